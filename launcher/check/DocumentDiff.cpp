/*
 * Dry-runs the selected task sections of one game and collects, for those that edit a document,
 * its text before and after as a unified diff. The config is read first with its findings thrown
 * away; then each section gets its own key reader, task and findings, while a single MadePaths is
 * handed to every check in turn. Tasks that edit no document are checked too, but leave no entry
 * in the result.
 */
#include "check/DocumentDiff.h"

#include "app/TaskConfig.h"
#include "app/TaskFactory.h"
#include "base/TextEncoding.h"
#include "check/UnifiedDiff.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"

namespace kickoff {

std::string DiffableText(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return WideToUtf8(WideFromUtf16Le(bytes.substr(2)));
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::string swapped = bytes.substr(2);
        // Swaps each big-endian pair so that the little-endian decoder serves both orders: 00 41
        // becomes 41 00. An odd last byte has no partner and stays where it is.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
            std::swap(swapped[i], swapped[i + 1]);
        }
        return WideToUtf8(WideFromUtf16Le(swapped));
    }
    return bytes;
}

std::vector<DocumentChange> DiffDocuments(const GameFolder& game, const std::wstring& iniPath)
{
    std::vector<DocumentChange> changes;
    TaskConfig config;
    config.iniPath = iniPath;
    std::vector<const TaskSection*> selected;
    {
        Findings reading;  // the check's business, not the diff's
        CheckScope quiet(reading, std::wstring());
        ReadTaskConfig(config);
        selected = SelectSections(config);
    }
    const TaskInputs inputs = TaskInputsOf(config, game, LaunchContext{});
    MadePaths made;
    for (const TaskSection* section : selected) {
        const SectionReader keys(iniPath, section->sectionName);
        // Made anew for each section, so that a change carries only the findings of its own task.
        Findings findings;
        TaskCheck check(keys, game, findings, made);
        const std::shared_ptr<Task> task = MakeTask(section->id, section->type, keys, inputs);
        if (!task) {
            continue;
        }
        if (!task->EditsDocument()) {
            // Its steps still count: a copy may make a document a later edit reads, a message
            // may stop the run.
            task->Check(check);
            if (check.stopsRun) {
                break;
            }
            continue;
        }
        DocumentChange change;
        change.section = section->sectionName;
        DocumentPreview preview;
        change.written = task->PreviewDocument(check, preview);
        change.path = preview.path;
        // An edit that would not be written still gets its entry, with path and findings but an
        // empty diff.
        if (change.written) {
            const std::string name = WideToUtf8(preview.path);
            change.diff = UnifiedDiff(DiffableText(preview.before), DiffableText(preview.after), name + "\t(now)",
                                      name + "\t(after " + WideToUtf8(change.section) + ")");
        }
        change.findings = std::move(findings);
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace kickoff
