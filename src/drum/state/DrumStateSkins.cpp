#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"

namespace DSP::Drum
{
namespace
{
constexpr char kSkinExtension[] = ".tamboroskin";
constexpr char kDefaultSkinName[] = "Default";
} // namespace

String DrumState::Translate(const String& strText) const
{
    return strText;
}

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
