#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/Language.h"
#include "Util/Preferences.h"
#include "Util/TextTable.h"
#include "plugin/Plugin.h"
#include "plugin/PluginDefinition.h"

namespace DSP::Drum
{
namespace
{
constexpr char kSkinExtension[] = ".tamboroskin";
constexpr char kDefaultSkinName[] = "Default";
constexpr char kLanguageKey[] = "Lang";
constexpr char kCurrentSkinKey[] = "CurrentSkinName";
constexpr char kLanguageTable[] = "Lang/Tamboro.txt";
} // namespace

Util::Preferences* DrumState::GetPluginPreferences() const
{
    auto* pPlugin = dynamic_cast<Plugin*>(m_pPlugin);
    return pPlugin ? &pPlugin->GetPreferences() : nullptr;
}

// ---- Language

void DrumState::LoadLanguage(PluginCore* pPlugin)
{
    m_pPlugin = pPlugin;
    m_pDefinition = pPlugin ? &pPlugin->GetDefinition() : nullptr;
    if (m_pDefinition == nullptr || !m_pDefinition->GetTextTable())
        return;
    const Util::Preferences* pPreferences = GetPluginPreferences();
    const String strCode = pPreferences ? pPreferences->GetString(kLanguageKey, "en") : String("en");
    Util::TextTable& table = *m_pDefinition->GetTextTable();
    table.eLanguage = Util::LanguageFromCode(strCode);
    table.LoadResource(kLanguageTable);
}

String DrumState::Translate(const String& strText) const
{
    if (m_pDefinition == nullptr || !m_pDefinition->GetTextTable())
        return strText;
    // The table answers an empty text where a key has no line in the language (and in
    // every language it does not know): the text then stays as written.
    const String strTranslated = m_pDefinition->GetTextTable()->Translate(strText, String());
    return strTranslated.IsEmpty() ? strText : strTranslated;
}

// ---- Skin selection

uint32_t DrumState::GetCurrentSkinIndex() const
{
    const Util::Preferences* pPreferences = GetPluginPreferences();
    const String strName =
        pPreferences ? pPreferences->GetString(kCurrentSkinKey, kDefaultSkinName) : String(kDefaultSkinName);
    for (uint32_t i = 0; i < m_Skins.size(); ++i)
        if (m_Skins[i].strName == strName)
            return i;
    return 0;
}

bool DrumState::IsDefaultSkin() const
{
    return m_Skins[GetCurrentSkinIndex()].strName == kDefaultSkinName;
}

String DrumState::GetCurrentSkinPath() const
{
    if (IsDefaultSkin())
        return GetDefaultSkinPath();
    return m_Skins[GetCurrentSkinIndex()].path.GetString();
}

void DrumState::SelectSkin(uint32_t uIndex, PluginCore* pPlugin)
{
    if (uIndex >= m_Skins.size())
        return;
    // Stored at once: a choice made just before the editor closes is still used next time.
    if (Util::Preferences* pPreferences = GetPluginPreferences())
        pPreferences->SetString(kCurrentSkinKey, m_Skins[uIndex].strName);
    m_bSkinChangePending = true;
    m_pSkinChangeCore = pPlugin;
}

void DrumState::RefreshAfterSkinChange()
{
    sigUIUpdateAll();
    if (!IsDefaultSkin())
        sigShowAboutSkinBox();
}

// ---- Skin list

FlaggedValue<FolderPath> DrumState::SkinsFolder() const
{
    if (!m_DataFolder.bSet)
        return {};
    return {FolderPath(m_DataFolder.value.GetString() + "Skins\\"), true};
}

void DrumState::BuildSkinList()
{
    m_Skins.clear();
    m_Skins.push_back({kDefaultSkinName, FilePath()});

    const FlaggedValue<FolderPath> skins = SkinsFolder();
    if (!skins.bSet)
        return;
    const Util::Dir dir(skins.value);
    if (!dir.Exists())
        return;
    // Regular files only, matched without regard to case, sorted byte-wise; the extension
    // comes off the shown name only where it is written in exactly this case.
    std::vector<String> names;
    dir.List(names, String("*") + kSkinExtension, false, false);
    for (const String& strFile : names)
        m_Skins.push_back({strFile.Replace(kSkinExtension, String()), skins.value + strFile});
}

String DrumState::GetDefaultSkinPath()
{
    return String("skins/%1").Arg("Default.tamboroskin");
}
} // namespace DSP::Drum
