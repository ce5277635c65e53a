/*
 * Turns a help file's path and an optional page number into a file address, and passes that
 * address to the opener.
 */
#include "plugin/OpenHelpPage.h"

#include "Util/FilePath.h"
#include "Util/String.h"
#include "Util/SystemServices.h"
#include "plugin/Plugin.h"

namespace Util
{
String MakeHelpPageAddress(const FilePath& helpFile, const checked_uint& page, uint32_t uCount, const HelpPage* pPages)
{
    String strPage;
    if (page.IsValid() && uCount > 0 && pPages)
        for (uint32_t i = 0; i < uCount; ++i)
            if (pPages[i].uPage == page.Value())
            {
                // The first entry with the number decides: if its name is null, the address gets
                // no query, even when a later duplicate has a name.
                if (pPages[i].szPage)
                    strPage = pPages[i].szPage;
                break;
            }
    String strAddress = String("file://") + helpFile.GetString();
    // A name "Setup.HTM" adds "?page=pages/setup.htm".
    if (!strPage.IsEmpty())
        strAddress += String("?page=pages/%1").Arg(strPage.ToLower());
    return strAddress;
}

Platform::LaunchOutcome OpenHelpPage(const FilePath& helpFile, const checked_uint& page, uint32_t uCount,
                                     const HelpPage* pPages)
{
    return OpenURL(MakeHelpPageAddress(helpFile, page, uCount, pPages), false);
}
} // namespace Util
