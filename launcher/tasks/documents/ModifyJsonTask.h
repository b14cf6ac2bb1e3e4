#pragma once

#include "config/TaskConfig.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace kickoff {

// Changes values inside a JSON document by path.
class ModifyJsonTask final : public Task {
public:
    ModifyJsonTask(std::int32_t id, std::wstring name, std::wstring src, KeyValuePairs edits)
        : Task(id, kTaskJson, std::move(name), 1), src(std::move(src)), edits(std::move(edits))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const KeyValuePairs edits;  // every other line of the section, in file order
};

// The JSON value an edit's text stands for: true/false in any case, an integer for text of
// digits and '-', otherwise a string without its surrounding double quotes.
[[nodiscard]] Json::Value JsonValueFromText(const std::wstring& text);

// Reads and strictly parses a document; logs its own failures. `bytes` receives the file's
// bytes as read, so that a failed write can restore them.
[[nodiscard]] bool LoadJson(const std::wstring& path, const std::wstring& taskName, Json::Value& root,
                            std::string& bytes);

}  // namespace kickoff
