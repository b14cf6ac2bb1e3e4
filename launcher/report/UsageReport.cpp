#include "report/UsageReport.h"

namespace kickoff {

void SendUsageReport(const LaunchContext& /*context*/)
{
    // The signed report to the statistics server is not sent yet.
}

}  // namespace kickoff
