#include "prerequisites/Prerequisites.h"

namespace kickoff {

void RunPrerequisites(const std::wstring& dir)
{
    // Runtime packages are not checked yet: the thread only marks the point that run, url,
    // shell and dlg tasks wait for.
    (void)dir;
}

}  // namespace kickoff
