/*
 * Edits an XML document from its settings: checking, previewing and running build the same plan in
 * memory, and only Run passes it on to FinishDocumentEdit.
 */
#pragma once

#include "tasks/model/Task.h"
#include "tasks/documents/DocumentEdit.h"

#include <string>

namespace kickoff {

// Changes elements and attributes inside an XML document by path.
class ModifyXmlTask final : public Task {
public:
    using Settings = DocumentSection;

    ModifyXmlTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskXml, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    // Returns Next::Go even when planning fails; a key that fails is skipped and the other edits
    // still count.
    Next Run() override;
    void Check(TaskCheck& check) const override;
    // When planning fails this returns false with only preview.path assigned.
    [[nodiscard]] bool PreviewDocument(PlanSteps& steps, DocumentPreview& preview) const override;
    [[nodiscard]] bool EditsDocument() const noexcept override { return true; }

    const Settings settings;
};

}  // namespace kickoff
