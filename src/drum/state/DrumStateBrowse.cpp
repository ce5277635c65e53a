#include "drum/state/DrumState.h"

#include "plugin/Plugin.h"

#include "Util/Dir_linux.h"
#include "drum/state/DocumentFiles.h"

namespace DSP::Drum
{
namespace
{
constexpr const char* kKitsFolder = "Kits/";
} // namespace

bool DrumState::LoadStartupKit()
{
    // Only the start-up kit brings its song mode; without a data folder there is none.
    // The kits folder is "Kits", the one the kit browser lists: on a file system that
    // tells capitals apart "kits" would be another folder.
    if (!m_DataFolder.bSet)
    {
        m_bProjectOpened = true;
        return false;
    }
    return OpenPath(FolderPath(m_DataFolder.value.GetString() + kKitsFolder), "default.tamboro\\");
}

bool DrumState::OpenProjectDialog()
{
    FilePath path;
    sigBrowseProjectOpen(path, "LastTamboroFolder", "Tamboro files (*.tamboro, *.tamboroproject, *.kit)",
                         "*.tamboro;*.tamboroproject;*.kit", ".tamboro\n*.tamboroproject\n*.kit",
                         Translate("Open Tamboro Project"));
    if (path.IsEmpty())
        return true;
    return OpenPath(path.GetFolder(), path.GetFileName());
}

void DrumState::StepKit(bool bNext)
{
    if (!m_ProjectFolder.bSet || !m_ProjectName.bSet)
        return;
    BuildKitList(m_ProjectFolder);
    const size_t uCount = m_Kits.size();
    if (uCount < 2)
        return;

    const String strFolder = m_ProjectFolder.value.GetString().ToLower();
    const String strName = m_ProjectName.value.ToLower();
    checked_uint uCurrent;
    for (size_t u = 0; u < uCount; ++u)
        if (m_Kits[u].folder.GetString().ToLower() == strFolder && m_Kits[u].strName.ToLower() == strName)
            uCurrent = checked_uint(static_cast<uint32_t>(u));
    if (!uCurrent.IsValid())
        return;

    const size_t uTarget = bNext ? (uCurrent.Value() + 1) % uCount : (uCurrent.Value() + uCount - 1) % uCount;
    const KitListEntry target = m_Kits[uTarget];
    OpenPath(target.folder, target.strName + "\\");
}

bool DrumState::OpenDocumentPath(const String& strPath)
{
    if (strPath.IsEmpty())
        return false;
    const FolderPath folder(strPath);
    if (Util::Dir(folder).Exists())
    {
        OpenPath(folder.GetParent(), folder.GetName() + "\\");
        return true;
    }
    const FilePath file(strPath);
    if (!FileExists(file))
        return false;
    // A sample is no kit: opened, it joins the kit as a channel, as when dropped on the
    // editor without an insertion line.
    if (IsSampleFileName(strPath))
        AddChannel(file, true, checked_uint());
    else
        OpenPath(file.GetFolder(), file.GetFileName());
    return true;
}

void DrumState::OpenStartupDocument()
{
    // Only the standalone host names a document on its command line: the program and one
    // argument.
    auto* pPlugin = dynamic_cast<Plugin*>(m_pPlugin);
    if (!pPlugin || pPlugin->GetHostKind() != 0)
        return;
    if (pPlugin->QueryHostValue() != 2)
        return;
    const String strPath = pPlugin->QueryHostString(1);
    if (!strPath.IsEmpty())
        OpenDocumentPath(strPath);
}

bool DrumState::LoadDefaultKit(const String& strPath)
{
    if (OpenDocumentPath(strPath))
        return true;
    return LoadStartupKit();
}

void DrumState::BuildKitList(const FlaggedValue<FolderPath>& folder)
{
    if (!folder.bSet)
        return;
    m_Kits = DocumentFiles::ListKitBundles(folder.value);
}

void DrumState::ListKits(vector<KitListEntry>& kits)
{
    if (m_ProjectFolder.bSet)
        BuildKitList(m_ProjectFolder);
    else if (m_DataFolder.bSet)
        BuildKitList({FolderPath(m_DataFolder.value.GetString() + kKitsFolder), true});
    else
        m_Kits.clear();
    kits = m_Kits;
}
} // namespace DSP::Drum
