/*
 * Hands addresses, files and folders to the desktop through xdg-open, and reads the kernel's
 * release through uname. Both opening calls end in one helper that passes the opener a single
 * argument; OpenURL returns the helper's outcome, while OpenWithFinder drops it. Nothing here
 * keeps state between calls.
 */
#include "Util/SystemServices.h"

#include <cctype>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "Util/FilePath.h"
#include "platform/DesktopLauncher.h"

namespace Util
{
namespace
{
constexpr const char* kOpener = "xdg-open";

Platform::LaunchOutcome OpenWithDesktop(const String& strArgument)
{
    // An empty argument starts nothing and counts as succeeded.
    if (strArgument.IsEmpty())
        return Platform::LaunchOutcome(kOpener, Platform::LaunchOutcome::State::Succeeded, -1);
    return Platform::LaunchDetached(kOpener, {std::string(strArgument.GetCString(), strArgument.GetLength())});
}
} // namespace

Platform::LaunchOutcome OpenURL(const String& strAddress, bool bIsFile)
{
    if (bIsFile)
        return OpenWithDesktop(FilePath(strAddress).GetString());
    return OpenWithDesktop(strAddress.Replace(" ", "%20"));
}

void OpenWithFinder(const String& strPath)
{
    struct stat info
    {
    };
    if (strPath.IsEmpty() || stat(strPath.GetCString(), &info) != 0)
        return;
    // A relative path beginning with '-' would read as an option.
    OpenWithDesktop(strPath[0] == '-' ? String("./") + strPath : strPath);
}

int16_t GetOSVersion()
{
    return 0;
}

bool GetOSVersionNumbers(int& iMajor, int& iMinor, int& iThird, int& iFourth, String& strText)
{
    utsname names{};
    if (uname(&names) != 0)
        return false;
    int* numbers[4] = {&iMajor, &iMinor, &iThird, &iFourth};
    for (int* p : numbers)
        *p = 0;
    // Up to four runs of digits, each ended by '.' or '-' or the end of the numbers.
    const char* pc = names.release;
    // A part that does not start with a digit ends the reading and leaves the rest 0: "6.8-rc1"
    // gives 6, 8, 0, 0.
    for (int i = 0; i < 4 && std::isdigit(static_cast<unsigned char>(*pc)); ++i)
    {
        long lValue = 0;
        while (std::isdigit(static_cast<unsigned char>(*pc)))
        {
            // Further digits are skipped but not added, which holds the value to at most
            // 999999999, within an int.
            if (lValue < 100000000)
                lValue = lValue * 10 + (*pc - '0');
            ++pc;
        }
        *numbers[i] = static_cast<int>(lValue);
        if (*pc != '.' && *pc != '-')
            break;
        ++pc;
    }
    strText = String(names.sysname) + " " + String(names.release);
    return true;
}
} // namespace Util
