#pragma once

#include "UI/Native/FileDialog.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/FilePath.h"
#include "Util/String.h"
#include "drum/state/BounceType.h"
#include "drum/state/ChannelID.h"
#include "drum/state/DrumCursor.h"
#include "drum/state/ErrorCode.h"
#include "drum/state/PromptReply.h"
#include "plugin/MainPluginWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Drum
{
class DrumState;
}

namespace UI
{
class AboutPanel;
class AboutSkinPanel;
class ChannelView;
class InfoPanel;
class MasterView;
class ProgressIndicator;
class Skin;
class Window;

// The drum machine's editor window: the product main window the plug-in's factory makes
// when the host opens the editor.
//
// It loads the language and the one skin of this editor, builds the channel view and the
// master view in the editor frame, and the info panel, the two about panels and a progress
// indicator in floating host windows of its own, and wires the drum state's signals to its
// slots. The drum state talks to the user only through these slots: errors, prompts, file
// dialogs, the cursor and the bounce progress. Questions arrive as signals with reference
// arguments, which the slots fill before the emission returns.
//
// The editor frame owns the two views and each panel's host frame owns its panel; this
// window owns the four panel host windows and the skin. A view or panel that could not be
// built stays null, and every slot does nothing with it. UI thread only, under the plug-in's
// UI lock.
class MainWindow : public MainPluginWindow
{
    TAMBORO_OBJECT(UI::MainWindow, UI::MainPluginWindow,
                   SLOTS((slotUpdate), (slotShowInfoPanel), (slotMainWindowHidden),
                         (slotUpdateInfoPanel, (DSP::Drum::ChannelID, idChannel)), (slotAddChannel),
                         (slotDeleteSelectedChannels), (slotUpdateChannel, (DSP::Drum::ChannelID, idChannel)),
                         (slotChannelSelectionChanged), (slotChangeCursor, (DSP::Drum::DrumCursor, cursor)),
                         (slotPreDestroyInfoPanel), (slotPromptSaveProject, (DSP::Drum::SaveReply&, reply)),
                         (slotBrowseFile, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                          (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                          (const String&, strCaption), (const String&, strStartFile)),
                         (slotReassignSample, (FilePath&, pathOutput), (bool, bSaveOrOpen),
                          (const String&, strConfigKey), (const String&, strFileNames), (const String&, strFilters),
                          (const String&, strExtensions), (const String&, strCaption), (const String&, strStartFile)),
                         (slotAddSample, (FilePath&, pathOutput), (bool, bSaveOrOpen), (const String&, strConfigKey),
                          (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                          (const String&, strCaption), (const String&, strStartFile)),
                         (slotBrowseProjectSaveAs, (FilePath&, pathOutput), (const String&, strConfigKey),
                          (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                          (const String&, strCaption), (bool&, bSaveSamplesToKit), (const String&, strStartFile)),
                         (slotBrowseProjectOpen, (FilePath&, pathOutput), (const String&, strConfigKey),
                          (const String&, strFileNames), (const String&, strFilters), (const String&, strExtensions),
                          (const String&, strCaption)),
                         (slotBrowseBounce, (bool, bSong), (FilePath&, pathOutput), (bool&, bSeparateChannels),
                          (DSP::Drum::BounceType&, bounceType), (const String&, strStartFile)),
                         (slotPromptYesNo, (DSP::Drum::PromptReply&, reply), (const String&, strCaptionMain),
                          (const String&, strCaptionSub)),
                         (slotPromptOK, (const String&, strCaptionMain), (const String&, strCaptionSub)),
                         (slotError, (DSP::Drum::ErrorCode, error)),
                         (slotError, (DSP::Drum::ErrorCode, error), (const String&, strAdditional)), (slotDirty),
                         (slotBounceProgress), (slotShowAboutBox), (slotShowAboutSkinBox), (slotShowBounceProgress),
                         (slotHideBounceProgress)))

public:
    // One check box that a slot adds to a file dialog.
    using FileDialogOptions = Native::FileDialogOptions;

    // The caption of the questions.
    static constexpr const char* kPromptCaption = "Korvane Tamboro";
    // The look of the info panel's window: floating, a close box only, fixed size.
    static Native::WindowStyle PanelStyle();

    MainWindow(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY, Plugin* pPlugin,
               SharedPtr<HostWindowHolder>& holder);
    // The plug-in factory's maker of the editor window (PluginFactoryImpl::SetMainWindowMaker).
    static std::unique_ptr<MainPluginWindow> Make(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY,
                                                  Plugin* pPlugin, SharedPtr<HostWindowHolder>& holder);
    ~MainWindow() override;

    // ---- MainPluginWindow

    // The font, the views, the floating panels and the connections.
    void CreateContent() override;
    // Whether the editor may close: the drum state's save-first rule (SaveChangesFirst), as
    // for every command that would lose a changed kit; false keeps the editor open.
    bool ConfirmClose() override;
    // The pending pattern and the transport state, at most every 30 ms.
    void OnTick() override;
    // The shortcuts of the standalone host; never consumes a key.
    bool OnKey(bool bKeyUp, uint32_t uKey, char cChar, uint32_t uModifiers, bool bRepeat) override;

    // ---- Access

    // The drum state of the plug-in this editor shows (looked up anew on every call); null
    // when the plug-in has no drum element.
    DSP::Drum::DrumState* GetDrumState() const;
    // The localised text of the key (empty context), or the key itself.
    String GetText(const String& strKey) const;

    Skin* GetSkin() const noexcept { return m_pSkin.get(); }
    ChannelView* GetChannelView() const noexcept { return m_pChannelView; }
    MasterView* GetMasterView() const noexcept { return m_pMasterView; }
    InfoPanel* GetInfoPanel() const noexcept { return m_pInfoPanel; }
    AboutPanel* GetAboutPanel() const noexcept { return m_pAboutPanel; }
    AboutSkinPanel* GetAboutSkinPanel() const noexcept { return m_pAboutSkinPanel; }
    Native::HostWindow* GetInfoPanelHost() const noexcept { return m_pInfoPanelHost.get(); }
    Native::HostWindow* GetAboutPanelHost() const noexcept { return m_pAboutPanelHost.get(); }
    Native::HostWindow* GetAboutSkinPanelHost() const noexcept { return m_pAboutSkinPanelHost.get(); }
    Native::HostWindow* GetBounceProgressSheet() const noexcept { return m_pBounceProgressSheet.get(); }

    // Stores the info panel's position ("InfoPanel_X", "InfoPanel_Y"), closes its native
    // window and stops a running Auto-Map; nothing while it has no window or is closing.
    void HideInfoPanel();
    // The outer bounds of the info panel beside the editor's outer bounds rcEditor: right of
    // it when the display leaves room for the panel's content size and 20 pixels, else
    // left; one pixel apart, tops aligned. rcPanelStructure is the outer rectangle a panel
    // window needs around its content (only its size counts).
    static Rect InfoPanelBounds(const Rect& rcEditor, const Rect& rcDisplay, const Size& panelSize,
                                const Rect& rcPanelStructure);
    // Remembers the bounce file type (preference "BounceType").
    void SetBounceType(DSP::Drum::BounceType eType);
    DSP::Drum::BounceType GetBounceType() const noexcept { return m_eBounceType; }

    // ---- Slots: the views and the drum state's updates

    void slotUpdate();
    void slotShowInfoPanel();
    void slotMainWindowHidden();
    void slotUpdateInfoPanel(DSP::Drum::ChannelID idChannel);
    void slotAddChannel();
    void slotDeleteSelectedChannels();
    void slotUpdateChannel(DSP::Drum::ChannelID idChannel);
    void slotChannelSelectionChanged();
    void slotChangeCursor(DSP::Drum::DrumCursor cursor);
    void slotPreDestroyInfoPanel();
    void slotDirty();
    void slotShowBounceProgress();
    // A step of the render, which holds the UI thread: at most once a tick of the sheet's bar,
    // the areas the X server exposed meanwhile are painted (the sheet once it is on screen,
    // the editor where a question stood) and the bar moves on. No input is served.
    void slotBounceProgress();
    void slotHideBounceProgress();

    // ---- Slots: prompts (MainWindowPrompts.cpp) and errors (MainWindowErrors.cpp)

    // Save, Don't Save or Cancel on saving the changes, always written: the question's own
    // close and a question that cannot be shown or ends unanswered count as Cancel, so nothing
    // is lost without an answer.
    void slotPromptSaveProject(DSP::Drum::SaveReply& reply);
    // Yes or No; NotAnswered when the question's own window was closed, its loop ended without
    // an answer (a close request, a quit) or it could not be shown.
    void slotPromptYesNo(DSP::Drum::PromptReply& reply, const String& strCaptionMain, const String& strCaptionSub);
    void slotPromptOK(const String& strCaptionMain, const String& strCaptionSub);
    void slotError(DSP::Drum::ErrorCode error);
    void slotError(DSP::Drum::ErrorCode error, const String& strAdditional);

    // ---- Slots: the about boxes

    void slotShowAboutBox();
    void slotShowAboutSkinBox();

    // ---- Slots: file, sample, kit and bounce dialogs (MainWindowDialogs.cpp)

    void slotBrowseFile(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey, const String& strFileNames,
                        const String& strFilters, const String& strExtensions, const String& strCaption,
                        const String& strStartFile);
    void slotReassignSample(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey,
                            const String& strFileNames, const String& strFilters, const String& strExtensions,
                            const String& strCaption, const String& strStartFile);
    void slotAddSample(FilePath& pathOutput, bool bSaveOrOpen, const String& strConfigKey, const String& strFileNames,
                       const String& strFilters, const String& strExtensions, const String& strCaption,
                       const String& strStartFile);
    void slotBrowseProjectSaveAs(FilePath& pathOutput, const String& strConfigKey, const String& strFileNames,
                                 const String& strFilters, const String& strExtensions, const String& strCaption,
                                 bool& bSaveSamplesToKit, const String& strStartFile);
    void slotBrowseProjectOpen(FilePath& pathOutput, const String& strConfigKey, const String& strFileNames,
                               const String& strFilters, const String& strExtensions, const String& strCaption);
    void slotBrowseBounce(bool bSong, FilePath& pathOutput, bool& bSeparateChannels, DSP::Drum::BounceType& bounceType,
                          const String& strStartFile);

private:
    // Loads the skin of the drum state (the built-in one from the resources); on failure
    // tells the user why, selects the built-in skin and asks for the rebuild.
    void LoadSkin();
    // Builds the views and panels from the skin (InvalidSkin ends it where it occurs).
    void CreateViews();
    // After the memory for a skin or its views ran out: a user's skin gives way to the
    // built-in one, which the idle call then builds, saying why; without memory for the
    // built-in skin, std::bad_alloc goes on to the opening of the editor, which fails.
    void GiveWayForMemory();
    void ConnectSignals();
    // A host window for one floating panel, with painting of its frame on.
    std::unique_ptr<Native::HostWindow> MakePanelHost(const String& strName);
    void ShowInfoPanel();
    // Opens an about panel's window centred over the editor.
    void ShowAboutHost(Native::HostWindow* pHost, Window* pPanel, const String& strTitle);

    std::unique_ptr<Skin> m_pSkin;
    ChannelView* m_pChannelView = nullptr;
    MasterView* m_pMasterView = nullptr;
    std::unique_ptr<Native::HostWindow> m_pInfoPanelHost;
    std::unique_ptr<Native::HostWindow> m_pAboutPanelHost;
    std::unique_ptr<Native::HostWindow> m_pAboutSkinPanelHost;
    std::unique_ptr<Native::HostWindow> m_pProgressIndicatorHost;
    InfoPanel* m_pInfoPanel = nullptr;
    AboutPanel* m_pAboutPanel = nullptr;
    AboutSkinPanel* m_pAboutSkinPanel = nullptr;
    ProgressIndicator* m_pProgressIndicator = nullptr;
    // Settings of the dialogs, read from the preferences at construction; the dialogs keep
    // them and write them back.
    DSP::Drum::BounceType m_eBounceType = DSP::Drum::kBounceAIFF;
    bool m_bSaveSamplesWithKit = true;
    bool m_bBounceChannelsSeparately = false;
    bool m_bPreviewSample = true;
    bool m_bAuditionSample = false;
    // The selected channel may hold a sample auditioned in place, to be given back.
    bool m_bAuditionPending = false;
    // The sample the selected channel had when the sample dialog opened.
    FilePath m_AuditionRestorePath;
    bool m_bAuditionRestoreSet = false;
    Native::WindowStyle m_PanelStyle;
    // The bounce progress sheet while it is shown: a modal window over the editor with a
    // moving bar.
    std::unique_ptr<Native::HostWindow> m_pBounceProgressSheet;

    // ---- Helpers of the file, sample, kit and bounce dialogs (their own .cpp files)

public:
    // The dialogs' check boxes: each setter stores its preference; the toggles are the boxes'
    // click callbacks, with this window as user data (null does nothing).
    void SetPreviewSample(bool bPreview);
    // Switching off while the channel may hold an auditioned sample gives it its own back.
    void SetAuditionSample(bool bAudition);
    void SetSaveSamplesWithKit(bool bSave);
    void SetBounceChannelsSeparately(bool bSeparately);
    static void TogglePreviewSample(void* pUserData, Native::PlatformWindow* pDialog);
    static void ToggleAuditionSample(void* pUserData, Native::PlatformWindow* pDialog);
    static void ToggleSaveSamplesWithKit(void* pUserData, Native::PlatformWindow* pDialog);
    static void ToggleBounceChannelsSeparately(void* pUserData, Native::PlatformWindow* pDialog);
    // The sample dialog's selection: previews the file and, while auditioning in place, puts
    // it into the selected channel.
    static void OnFileDialogSelection(void* pUserData, const String& strPath);
    // Plays an existing file through the preview channel unless it is already there.
    void AuditionSelectedFile(const String& strPath);
    // Gives the selected channel the sample it had when the sample dialog opened (empties it
    // when it had none); only while auditioning in place.
    void RestoreChannelSample();

private:
    // The folder stored under the key (the default text when none is), as a dialog's start.
    FolderPath GetRememberedFolder(const String& strKey, const String& strDefault) const;
    // Stores the folder that holds the chosen path under the key; nothing for an empty path.
    // For a dialog that takes packages as items (their extensions, one per line), a path inside
    // one is remembered by the folder that holds the package (Native::FolderToRemember).
    void RememberFolderOf(const String& strKey, const FilePath& chosen,
                          const String& strPackageExtensions = String()) const;
    // The data folder's text followed by the name; empty without a data folder.
    String GetDataSubfolder(const char* szName) const;
    // The native window of the editor frame, handed to the dialogs.
    Native::PlatformWindow* GetDialogParent() const;
    // What every file request of the drum state gives its dialog: the start folder, the
    // filter texts and the title; the dialog belongs to the editor frame's window.
    Native::FileDialogParams DialogParams(const FolderPath& start, const String& strFileNames, const String& strFilters,
                                          const String& strCaption) const;
    // A check box of a dialog whose clicks reach pfnToggled with this window.
    FileDialogOptions MakeCheckBox(void (*pfnToggled)(void*, Native::PlatformWindow*), uint32_t uCheckBoxID,
                                   bool bChecked, bool bEnabled, const String& strLabel);
};
} // namespace UI
