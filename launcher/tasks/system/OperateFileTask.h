#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Copies, moves or deletes files and folder trees.
class OperateFileTask final : public Task {
public:
    OperateFileTask(std::int32_t id, std::wstring name, std::int32_t wait, std::wstring src, std::wstring dst,
                    std::int32_t op, std::int32_t os)
        : Task(id, kTaskFile, std::move(name), wait), src(std::move(src)), dst(std::move(dst)), op(op), os(os)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const std::wstring dst;
    const std::int32_t op;
    const std::int32_t os;  // 0: any Windows version
};

}  // namespace kickoff
