// The drum editor's file and sample dialogs: the general open and save dialog, the dialog
// that picks a new channel's sample, and the one that picks a new sample for the selected
// channel, with its "Preview" and "Audition Sample In Place" boxes.

#include "drum/UI/MainWindow.h"

#include "UI/Native/FileDialog.h"
#include "Util/Preferences.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginFrame.h"

namespace UI
{
namespace
{
constexpr char kPreviewSampleKey[] = "PreviewSample";
constexpr char kAuditionSampleKey[] = "AuditionSample";
constexpr char kPartFolderKey[] = "LastPartFolder";

// The check box numbers of the sample dialog: each box of one dialog has its own.
constexpr uint32_t kPreviewCheckBox = 129;
constexpr uint32_t kAuditionCheckBox = 229;
} // namespace

// ---- Remembered locations

FolderPath MainWindow::GetRememberedFolder(const String& strKey, const String& strDefault) const
{
    const String strText = GetPlugin()->GetPreferences().GetString(strKey, strDefault);
    return strText.IsEmpty() ? FolderPath() : FolderPath(strText);
}

void MainWindow::RememberFolderOf(const String& strKey, const FilePath& chosen,
                                  const String& strPackageExtensions) const
{
    // The folder that holds the choice, so that the next dialog opens beside it.
    if (!chosen.IsEmpty())
        GetPlugin()->GetPreferences().SetString(strKey,
                                                Native::FolderToRemember(chosen, strPackageExtensions).GetString());
}

Native::PlatformWindow* MainWindow::GetDialogParent() const
{
    PluginFrame* pFrame = GetPluginFrame();
    return pFrame ? pFrame->GetNativeWindow() : nullptr;
}

Native::FileDialogParams MainWindow::DialogParams(const FolderPath& start, const String& strFileNames,
                                                  const String& strFilters, const String& strCaption) const
{
    Native::FileDialogParams params;
    params.startFolder = start;
    params.strFilterDescription = strFileNames;
    params.strFilterPattern = strFilters;
    params.strTitle = strCaption;
    params.pParent = GetDialogParent();
    return params;
}

MainWindow::FileDialogOptions MainWindow::MakeCheckBox(void (*pfnToggled)(void*, Native::PlatformWindow*),
                                                       uint32_t uCheckBoxID, bool bChecked, bool bEnabled,
                                                       const String& strLabel)
{
    FileDialogOptions option;
    option.pfnClicked = pfnToggled;
    option.pContext = this;
    option.uCheckBoxID = uCheckBoxID;
    option.bChecked = bChecked;
    option.bEnabled = bEnabled;
    option.strLabel = strLabel;
    return option;
}

String MainWindow::GetDataSubfolder(const char* szName) const
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (pState == nullptr || !pState->GetDataFolder().bSet)
        return String();
    return pState->GetDataFolder().value.GetString() + szName;
}

// ---- Slots

void MainWindow::slotBrowseFile(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey,
                                const String& strFileNames, const String& strFilters, const String& strExtensions,
                                const String& strCaption, const String& strStartFile)
{
    pathOutput = FilePath();
    // The part dialogs open in the presets folder until another folder was used.
    String strDefault;
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (strConfigKey == kPartFolderKey && pState != nullptr && pState->GetPartPresetsFolder().bSet)
        strDefault = pState->GetPartPresetsFolder().value.GetString();
    const FolderPath start = GetRememberedFolder(strConfigKey, strDefault);
    if (bSaveOrOpen)
    {
        Native::OpenFileDialogParams dialog{DialogParams(start, strFileNames, strFilters, strCaption)};
        dialog.strExtensions = strExtensions;
        pathOutput = Native::ShowOpenFileDialog(dialog);
    }
    else
    {
        Native::SaveFileDialogParams dialog{DialogParams(start, strFileNames, strFilters, strCaption)};
        dialog.strDefaultName = strStartFile;
        pathOutput = Native::ShowSaveFileDialog(dialog);
    }
    RememberFolderOf(strConfigKey, pathOutput);
}

void MainWindow::slotAddSample(FilePath& pathOutput, bool, const String& strConfigKey, const String& strFileNames,
                               const String& strFilters, const String& strExtensions, const String& strCaption,
                               const String&)
{
    Native::OpenFileDialogParams dialog{DialogParams(GetRememberedFolder(strConfigKey, GetDataSubfolder("Samples/")),
                                                     strFileNames, strFilters, strCaption)};
    dialog.strExtensions = strExtensions;
    // Bundles may be opened, so that a sample inside a kit can be chosen.
    dialog.bSupportPackages = true;
    dialog.bAllowOpenPackages = true;
    pathOutput = Native::ShowOpenFileDialog(dialog);
    RememberFolderOf(strConfigKey, pathOutput);
}

void MainWindow::slotReassignSample(FilePath& pathOutput, bool, const String& strConfigKey, const String& strFileNames,
                                    const String& strFilters, const String& strExtensions, const String& strCaption,
                                    const String&)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState == nullptr)
        return;
    const DSP::Drum::ChannelState* pChannel = pState->GetSelectedChannel();
    if (pChannel == nullptr)
        return;

    m_AuditionRestorePath = pChannel->m_SamplePath;
    m_bAuditionRestoreSet = true;
    if (m_bAuditionSample)
        m_bAuditionPending = true;

    // The channel's own folder first: the user most often wants a neighbour of its sample.
    const FolderPath start = pChannel->m_SamplePath.IsEmpty() ? GetRememberedFolder(strConfigKey, String())
                                                              : pChannel->m_SamplePath.GetFolder();

    const bool bPlaying = pState->GetShuttleState() != 0;
    const std::vector<FileDialogOptions> options{
        MakeCheckBox(&MainWindow::TogglePreviewSample, kPreviewCheckBox, m_bPreviewSample, true, "Preview"),
        MakeCheckBox(&MainWindow::ToggleAuditionSample, kAuditionCheckBox, m_bAuditionSample, bPlaying,
                     bPlaying ? GetText("Audition Sample In Place")
                              : GetText("Audition Sample In Place (Must be playing)"))};

    Native::OpenFileDialogParams dialog{DialogParams(start, strFileNames, strFilters, strCaption)};
    dialog.strExtensions = strExtensions;
    dialog.bSupportPackages = true;
    dialog.bAllowOpenPackages = true;
    dialog.pOptions = &options;
    dialog.pContext = this;
    dialog.pfnSelection = &MainWindow::OnFileDialogSelection;
    pathOutput = Native::ShowOpenFileDialog(dialog);
    RememberFolderOf(strConfigKey, pathOutput);

    // The channel gets its own sample back; a chosen file is assigned by the drum state after.
    RestoreChannelSample();
    m_AuditionRestorePath = FilePath();
    m_bAuditionRestoreSet = false;
}

// ---- Check boxes and selection

void MainWindow::SetPreviewSample(bool bPreview)
{
    if (bPreview == m_bPreviewSample)
        return;
    m_bPreviewSample = bPreview;
    GetPlugin()->GetPreferences().SetBool(kPreviewSampleKey, bPreview);
}

void MainWindow::SetAuditionSample(bool bAudition)
{
    if (bAudition == m_bAuditionSample)
        return;
    if (bAudition && !m_bAuditionPending)
        m_bAuditionPending = true;
    // Restored while the flag still says on: RestoreChannelSample acts only then.
    if (!bAudition && m_bAuditionPending)
        RestoreChannelSample();
    m_bAuditionSample = bAudition;
    GetPlugin()->GetPreferences().SetBool(kAuditionSampleKey, bAudition);
}

void MainWindow::TogglePreviewSample(void* pUserData, Native::PlatformWindow*)
{
    if (auto* pWindow = static_cast<MainWindow*>(pUserData))
        pWindow->SetPreviewSample(!pWindow->m_bPreviewSample);
}

void MainWindow::ToggleAuditionSample(void* pUserData, Native::PlatformWindow*)
{
    if (auto* pWindow = static_cast<MainWindow*>(pUserData))
        pWindow->SetAuditionSample(!pWindow->m_bAuditionSample);
}

void MainWindow::OnFileDialogSelection(void* pUserData, const String& strPath)
{
    auto* pWindow = static_cast<MainWindow*>(pUserData);
    if (pWindow == nullptr)
        return;
    DSP::Drum::DrumState* pState = pWindow->GetDrumState();
    if (pState == nullptr)
        return;
    // Preview first, then in place; the drum state ignores what is not a sample file.
    if (pWindow->m_bPreviewSample)
        pWindow->AuditionSelectedFile(strPath);
    if (pWindow->m_bAuditionSample)
        pState->AssignSampleToSelectedChannel(strPath);
}

void MainWindow::AuditionSelectedFile(const String& strPath)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState == nullptr)
        return;
    FilePath path;
    path.Set(strPath);
    // The file the preview channel holds already is not played again.
    if (DSP::Drum::DrumState::FileExists(path) && strPath != pState->GetAuditionedPath().GetString())
        pState->AuditionSample(strPath);
}

void MainWindow::RestoreChannelSample()
{
    if (!m_bAuditionSample)
        return;
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState == nullptr)
        return;
    const checked_uint idChannel = pState->GetFirstSelectedChannelID();
    if (!idChannel.IsValid())
        return;
    if (m_bAuditionRestoreSet)
    {
        // A channel that had no sample is emptied again, not left with the last one tried.
        if (m_AuditionRestorePath.IsEmpty())
            pState->ClearChannelSample(idChannel.uValue);
        else
            pState->AssignSample(idChannel.uValue, true, m_AuditionRestorePath, false);
    }
    m_bAuditionPending = false;
}
} // namespace UI
