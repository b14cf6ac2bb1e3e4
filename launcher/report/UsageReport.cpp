#include "report/UsageReport.h"

namespace kickoff {

unsigned __stdcall UsageReportThread(void* /*unused*/)
{
    // The signed report to the statistics server is not sent yet.
    return 0;
}

}  // namespace kickoff
