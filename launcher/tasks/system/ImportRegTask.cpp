#include "tasks/system/ImportRegTask.h"

#include "config/SectionReader.h"

namespace kickoff {

namespace {

// Key delimiter: 1 doubles backslashes as .reg strings need, 2 writes slashes, anything else
// keeps the separators as they are.
wchar_t DelimiterOf(std::int32_t code)
{
    switch (code) {
    case 1: return L'\\';
    case 2: return L'/';
    default: return L'\0';
    }
}

}  // namespace

std::shared_ptr<Task> ImportRegTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<ImportRegTask>(id, keys.section(),
                                           Settings{keys.Trimmed(L"src"), DelimiterOf(keys.Int(L"delimiter", 1))});
}

int ImportRegTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
