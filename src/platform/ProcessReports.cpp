/*
 * Prints a line to standard error the first time its text is passed in; a mutex-guarded set
 * remembers the texts already printed.
 */
#include "platform/ProcessReports.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace Platform
{
void ReportOncePerProcess(const std::string& strLine)
{
    static std::mutex s_lock;
    static std::set<std::string> s_said;
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_said.insert(strLine).second)
        return;
    std::fprintf(stderr, "%s\n", strLine.c_str());
    std::fflush(stderr);
}
} // namespace Platform
