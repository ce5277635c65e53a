// The version text and the help pages.

#include "plugin/Plugin.h"

#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Preferences.h"
#include "Util/SpecialFolders.h"
#include "plugin/MessageAlert.h"
#include "plugin/OpenHelpPage.h"
#include "plugin/PluginDefinition.h"

namespace
{
// A name's position is the host kind it stands for, so kind 2 reads VST. Reordering the entries
// would mislabel hosts.
constexpr const char* kHostKindNames[] = {"Standalone", "DX", "VST", "RTAS", "AS", "HTDM", "AU", "MAS"};
constexpr const char* kHelpLanguages[] = {"en", "ja", "de", "fr", "it", "es", "ko"};
// The platform words of the version text: the system and the processor the core was built for.
constexpr const char* kSystemName = "Linux";
#if defined(__x86_64__)
constexpr const char* kProcessorName = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kProcessorName = "aarch64";
#else
constexpr const char* kProcessorName = "unknown";
#endif
} // namespace

String Plugin::GetVersionString() const
{
    const PluginDefinition& definition = GetDefinition();
    String strVersion = String("v%1.%1.").Arg(definition.GetVersionText()).Arg(definition.GetBuildNumber());
    uint32_t uHostKind = GetHostKind();
    strVersion += String("%1.%1.").Arg(kSystemName).Arg(kProcessorName);
    // A kind beyond the table, 8 or more, becomes a question mark instead of an index past the
    // array.
    strVersion += uHostKind < std::size(kHostKindNames) ? kHostKindNames[uHostKind] : "?";
    return strVersion;
}

// The comparison ignores case, but the preference is returned in its stored spelling: DE is
// accepted and comes back as DE, not de. A language outside the list gives en.
String Plugin::GetLanguageCode() const
{
    String strValue = m_pPreferences->GetString("Lang", "en");
    String strLower = strValue.ToLower();
    for (const char* szCode : kHelpLanguages)
        if (strLower == szCode)
            return strValue;
    return "en";
}

FilePath Plugin::GetHelpFilePath() const
{
    const PluginDefinition& definition = GetDefinition();
    // A fixed path from the definition wins; the page template is looked at only when there is
    // none.
    String strFixed = definition.GetHelpFilePath();
    if (!strFixed.IsEmpty())
        return FilePath(strFixed);
    String strPage = definition.GetHelpPageTemplate();
    // The marker is first turned into a numbered placeholder so that Arg can fill in the language.
    // A template without the marker is used as it stands, the same page for every language.
    if (strPage.Find("%LANGUAGE").IsValid())
        strPage = strPage.Replace("%LANGUAGE", "%1").Arg(GetLanguageCode());
    // An empty path tells LaunchHelp that there is no page to open. Testing here keeps the maker's
    // folder alone from being returned as if it were a help file.
    if (strPage.IsEmpty())
        return FilePath();
    FolderPath makerFolder(
        String("%1/%2").Arg(Util::GetLocalAppSupportFolder().GetString()).Arg(definition.GetMakerName()));
    return makerFolder + strPage;
}

// Returns what the first check of the opener reports, or false when the file is absent.
bool Plugin::LaunchHelp(const checked_uint& page, uint32_t uCount, const HelpPage* pPages)
{
    FilePath helpFile = GetHelpFilePath();
    if (!helpFile.IsEmpty() && Util::File(helpFile).Exists())
    {
        // A missing opener is said now; one that fails later, by the pulse. The grace runs
        // from before the launch, so that nothing the opener does counts as earlier.
        const uint32_t uLaunchedMs = Now();
        m_helpOpening.Watch(Util::OpenHelpPage(helpFile, page, uCount, pPages), helpFile, uLaunchedMs);
        return m_helpOpening.Check(m_pMainWindow.get(), Now());
    }
    // Without an open main window no alert is shown, and the false result is the caller's only
    // sign of the missing file.
    if (m_pMainWindow)
        MessageAlert::Show(
            m_pMainWindow.get(), "Help Not Found",
            String("The help file (%1) was not found. Please reinstall %2 in order to access its help file.")
                .Arg(helpFile.GetString())
                .Arg(GetDefinition().GetProductDisplayName()));
    return false;
}
