// The drum editor's kit and bounce dialogs: opening a kit or project, saving the kit bundle
// with its "Copy Samples to Tamboro Kit" box, and naming a bounce with its WAV/AIFF choice and
// its "Bounce channels to separate files" box.

#include "drum/UI/MainWindow.h"

#include "UI/Native/FileDialog.h"
#include "Util/Preferences.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"

namespace UI
{
namespace
{
constexpr char kSaveSamplesWithKitKey[] = "SaveSamplesWithKit";
constexpr char kBounceChannelsSeparatelyKey[] = "BounceChannelsSeparately";
constexpr char kLastBounceFolderKey[] = "LastBounceFolder";
constexpr uint32_t kOptionCheckBox = 129;

// The type pop-up's extra control does nothing of its own.
void IgnoreTypeControl(void*, Native::PlatformWindow*) {}

} // namespace

void MainWindow::slotBrowseProjectOpen(FilePath& pathOutput, const String& strConfigKey, const String& strFileNames,
                                       const String& strFilters, const String& strExtensions, const String& strCaption)
{
    pathOutput = FilePath();
    Native::OpenFileDialogParams dialog{DialogParams(GetRememberedFolder(strConfigKey, GetDataSubfolder("Kits/")),
                                                     strFileNames, strFilters, strCaption)};
    dialog.strExtensions = strExtensions;
    // A kit bundle is chosen as a whole, never opened.
    dialog.bSupportPackages = true;
    pathOutput = Native::ShowOpenFileDialog(dialog);
    // A kit file typed by its path inside a bundle is remembered by the bundle's folder.
    RememberFolderOf(strConfigKey, pathOutput, strExtensions);
}

void MainWindow::slotBrowseProjectSaveAs(FilePath& pathOutput, const String& strConfigKey, const String& strFileNames,
                                         const String& strFilters, const String& strExtensions,
                                         const String& strCaption, bool& bSaveSamplesToKit, const String& strStartFile)
{
    const std::vector<FileDialogOptions> options{MakeCheckBox(&MainWindow::ToggleSaveSamplesWithKit, kOptionCheckBox,
                                                              m_bSaveSamplesWithKit, true,
                                                              "Copy Samples to Tamboro Kit")};
    pathOutput = FilePath();
    Native::SaveFileDialogParams dialog{DialogParams(GetRememberedFolder(strConfigKey, GetDataSubfolder("Kits/")),
                                                     strFileNames, strFilters, strCaption)};
    dialog.strDefaultName = strStartFile;
    // A kit bundle is one item: an existing one is answered as a file, never entered, so that
    // no kit is saved inside another's bundle.
    dialog.strExtensions = strExtensions;
    dialog.bSupportPackages = true;
    // The drum state asks before it replaces a bundle (the name it saves has the bundle's
    // extension, typed or not): one question, not two.
    dialog.bAskReplace = false;
    dialog.pOptions = &options;
    pathOutput = Native::ShowSaveFileDialog(dialog);
    // The folder that holds the saved bundle, not the bundle: the next kit dialog opens
    // beside it (the open dialog stores the same).
    RememberFolderOf(strConfigKey, pathOutput);
    // The box as it was when the dialog closed, also on a cancel.
    bSaveSamplesToKit = m_bSaveSamplesWithKit;
}

void MainWindow::slotBrowseBounce(bool bSong, FilePath& pathOutput, bool& bSeparateChannels,
                                  DSP::Drum::BounceType& bounceType, const String& strStartFile)
{
    const std::vector<FileDialogOptions> options{MakeCheckBox(&MainWindow::ToggleBounceChannelsSeparately,
                                                              kOptionCheckBox, m_bBounceChannelsSeparately, true,
                                                              "Bounce channels to separate files")};
    pathOutput = FilePath();
    int32_t iType = 0;
    // A stored type other than AIFF (a preference edited by hand) counts as WAV.
    const int32_t iInitialType = m_eBounceType == DSP::Drum::kBounceAIFF ? 1 : 0;
    const String strTitle = bSong ? GetText("Bounce Song") : GetText("Bounce Pattern");
    const FolderPath start = GetRememberedFolder(kLastBounceFolderKey, String());
    // The name's extension follows the WAV/AIFF pop-up; the dialog writes the final choice
    // into iType whenever it closes. The bounce writes the typed name with the type's
    // extension, or one file per channel, and asks itself about those files that exist.
    Native::SaveFileDialogParams dialog{
        DialogParams(start, "WAV files (*.wav)\nAIFF files (*.aif)", "*.wav;*.aif;", strTitle)};
    dialog.strDefaultName = strStartFile;
    dialog.bSupportPackages = true;
    dialog.pOptions = &options;
    dialog.pContext = this;
    dialog.iInitialType = iInitialType;
    dialog.pTypeIndex = &iType;
    dialog.pfnTypeControl = &IgnoreTypeControl;
    dialog.bSyncExtension = true;
    dialog.bAskReplace = false;
    pathOutput = Native::ShowSaveFileDialog(dialog);
    SetBounceType(iType == DSP::Drum::kBounceAIFF ? DSP::Drum::kBounceAIFF : DSP::Drum::kBounceWAV);
    bounceType = m_eBounceType;
    RememberFolderOf(kLastBounceFolderKey, pathOutput);
    bSeparateChannels = m_bBounceChannelsSeparately;
}

// ---- Check boxes

void MainWindow::SetSaveSamplesWithKit(bool bSave)
{
    m_bSaveSamplesWithKit = bSave;
    GetPlugin()->GetPreferences().SetBool(kSaveSamplesWithKitKey, bSave);
}

void MainWindow::SetBounceChannelsSeparately(bool bSeparately)
{
    m_bBounceChannelsSeparately = bSeparately;
    GetPlugin()->GetPreferences().SetBool(kBounceChannelsSeparatelyKey, bSeparately);
}

void MainWindow::ToggleSaveSamplesWithKit(void* pUserData, Native::PlatformWindow*)
{
    if (auto* pWindow = static_cast<MainWindow*>(pUserData))
        pWindow->SetSaveSamplesWithKit(!pWindow->m_bSaveSamplesWithKit);
}

void MainWindow::ToggleBounceChannelsSeparately(void* pUserData, Native::PlatformWindow*)
{
    if (auto* pWindow = static_cast<MainWindow*>(pUserData))
        pWindow->SetBounceChannelsSeparately(!pWindow->m_bBounceChannelsSeparately);
}
} // namespace UI
