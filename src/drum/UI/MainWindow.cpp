#include "drum/UI/MainWindow.h"

#include "UI/Context.h"
#include "UI/Cursor.h"
#include "UI/Font.h"
#include "UI/ImageCache.h"
#include "UI/Native/Alert.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/ExposedAreas.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowSystem.h"
#include "Util/Preferences.h"
#include "drum/UI/AboutPanel.h"
#include "drum/UI/BounceProgressPanel.h"
#include "drum/UI/ChannelView.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/MasterView.h"
#include "drum/UI/ProgressIndicator.h"
#include "drum/UI/Skin.h"
#include "drum/UI/SkinPreparation.h"
#include "drum/UI/SkinValidator.h"
#include "drum/engine/Drum.h"
#include "drum/plugin/DSPSet.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumState.h"
#include "plugin/EditorPreparation.h"
#include "plugin/Plugin.h"
#include "plugin/PluginFrame.h"

#include <new>

namespace UI
{
namespace
{
constexpr char kInfoPanelTitle[] = "Info Panel";
// The free room, besides the panel's width, that the display must leave right of the
// editor for the info panel to open there.
constexpr int32_t kInfoPanelMargin = 20;
} // namespace

Native::WindowStyle MainWindow::PanelStyle()
{
    // Floating, fixed in size.
    return Native::WindowStyle(false, true, false, false, false, true, false, false);
}

MainWindow::MainWindow(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY, Plugin* pPlugin,
                       SharedPtr<HostWindowHolder>& holder)
    : MainPluginWindow(pContext, hParent, iX, iY, pPlugin, holder)
    , m_PanelStyle(PanelStyle())
{
    const Util::Preferences& prefs = pPlugin->GetPreferences();
    m_bSaveSamplesWithKit = prefs.GetBool("SaveSamplesWithKit", true);
    m_bBounceChannelsSeparately = prefs.GetBool("BounceChannelsSeparately", false);
    m_bPreviewSample = prefs.GetBool("PreviewSample", true);
    m_bAuditionSample = prefs.GetBool("AuditionSample", false);
    m_eBounceType = DSP::Drum::BounceType(prefs.GetUInt("BounceType", DSP::Drum::kBounceAIFF));
    LoadSkin();
}

std::unique_ptr<MainPluginWindow> MainWindow::Make(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY,
                                                   Plugin* pPlugin, SharedPtr<HostWindowHolder>& holder)
{
    return std::make_unique<MainWindow>(pContext, hParent, iX, iY, pPlugin, holder);
}

MainWindow::~MainWindow()
{
    m_pBounceProgressSheet.reset();
    m_pProgressIndicatorHost.reset();
    m_pAboutSkinPanelHost.reset();
    m_pAboutPanelHost.reset();
    m_pInfoPanelHost.reset();
    m_pProgressIndicator = nullptr;
    m_pAboutSkinPanel = nullptr;
    m_pAboutPanel = nullptr;
    m_pInfoPanel = nullptr;
    m_pSkin.reset();
}

namespace
{
// The pictures the views and panels are about to ask for one by one -- the skin's files and the
// panels' resource pictures -- decoded together on a few threads first; the look-ups then find
// them decoded, with the results and the skin's failures they would have had. A skin prepared
// ahead has them already, and nothing is decoded again.
void DecodeImagesAhead(const Skin& skin)
{
    try
    {
        DecodeSkinPicturesAhead(skin, &PreloadImages);
    }
    catch (const std::bad_alloc&) // no memory to hold them all at once: the look-ups decode them one by one
    {
    }
}
} // namespace

void MainWindow::LoadSkin()
{
    // The texts first, so that everything built from here on speaks the user's language.
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState)
        pState->LoadLanguage(GetPlugin());
    const bool bBuiltIn = !pState || pState->IsDefaultSkin();
    const String strPath = bBuiltIn ? Skin::GetDefaultResourceName() : pState->GetCurrentSkinPath();
    // The skin the instance began loading when it was made, taken by the first editor only:
    // used when it is this one, else discarded (a later editor, another skin or language,
    // loads its own).
    std::unique_ptr<EditorPreparation> pPreparation = GetPlugin() ? GetPlugin()->TakeEditorPreparation() : nullptr;
    auto* pPrepared = dynamic_cast<SkinPreparation*>(pPreparation.get());
    try
    {
        if (pPrepared && pPrepared->IsFor(strPath, bBuiltIn))
            m_pSkin = pPrepared->Take();
        else
        {
            // What the preparation holds goes before another skin asks for memory.
            pPreparation.reset();
            m_pSkin = std::make_unique<Skin>(strPath, bBuiltIn);
        }
        if (m_pSkin)
        {
            DecodeImagesAhead(*m_pSkin);
            // A user's skin whose pictures cannot be had is refused here, like one whose
            // description is broken, rather than leaving the views unbuilt.
            if (!bBuiltIn)
                RequireSkinPictures(*m_pSkin);
        }
    }
    catch (const Exception::InvalidSkin& error)
    {
        m_pSkin.reset();
        if (bBuiltIn)
            return;
        // A skin archive that is gone or broken: the idle call that built this editor
        // rebuilds it with the built-in skin and then says why. Not here: the editor is
        // built under the processing lock, where no question may wait for the user.
        pState->SelectSkin(0, GetPlugin());
        pState->SetSkinError(error.GetMessage());
    }
    catch (const std::bad_alloc&)
    {
        m_pSkin.reset();
        GiveWayForMemory();
    }
}

void MainWindow::GiveWayForMemory()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // Without memory for the built-in skin no editor can be built: the opening fails.
    if (!pState || pState->IsDefaultSkin())
        throw std::bad_alloc();
    // A user's skin too large for the memory left is given up like a broken one.
    const uint32_t uSkin = pState->GetCurrentSkinIndex();
    const String strName = uSkin < pState->GetSkins().size() ? pState->GetSkins()[uSkin].strName : String();
    pState->SelectSkin(0, GetPlugin());
    pState->SetSkinError(
        GetText("There is not enough memory to load the skin '%1'. Close other programs, then choose it again.")
            .Arg(strName));
}

DSP::Drum::DrumState* MainWindow::GetDrumState() const
{
    PluginFrame* pFrame = GetPluginFrame();
    return pFrame ? DSP::DSPSet::DrumStateOf(pFrame->GetDSPSet()) : nullptr;
}

String MainWindow::GetText(const String& strKey) const
{
    // The table answers an empty text where the key has no line in the language (and in
    // every language it does not know): the key then shows as written.
    const String strText = MainPluginWindow::GetText(strKey, String());
    return strText.IsEmpty() ? strKey : strText;
}

// ---------------------------------------------------------------- building

std::unique_ptr<Native::HostWindow> MainWindow::MakePanelHost(const String& strName)
{
    PluginFrame* pFrame = GetPluginFrame();
    return std::make_unique<Native::HostWindow>(pFrame ? pFrame->GetContext() : nullptr, strName);
}

void MainWindow::CreateContent()
{
    CreateViews();
    ConnectSignals();
}

void MainWindow::CreateViews()
{
    PluginFrame* pFrame = GetPluginFrame();
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pFrame || !pState)
        return;
    // Without a skin nothing can be built: the editor stays empty until the rebuild with
    // the built-in skin replaces it.
    Skin* pSkin = m_pSkin.get();
    if (!pSkin)
        return;
    try
    {
        FontSpec spec;
        spec.strFace = "Lucida Grande";
        spec.fSize = 11.0f;
        spec.iMode = 1;
        SharedPtr<Font> font(new Font(spec));
        for (uint32_t i = 0; i < 3; ++i)
            pFrame->GetContext()->SetFont(i, font);

        m_pChannelView = new ChannelView(pFrame, pSkin);
        m_pMasterView = new MasterView(pFrame, pSkin);
        pFrame->ActivateNativeWindow();
        Object::Connect(m_pMasterView, "2sigRemoveSelectedChannels()", m_pChannelView, "1slotRemoveSelectedChannels()");

        m_pInfoPanelHost = MakePanelHost("Info Panel HostWindow");
        Frame* pInfoFrame = m_pInfoPanelHost->GetFrame();
        m_pInfoPanel = new InfoPanel(*pState, pInfoFrame, GetPlugin(), nullptr, pSkin);
        pInfoFrame->SetMainWindow(m_pInfoPanel);
        pInfoFrame->SetPaintingEnabled(true);

        if (Native::HostWindow* pHost = GetHostWindow())
            Object::Connect(pHost, "2sigHidden()", this, "1slotMainWindowHidden()");

        m_pAboutPanelHost = MakePanelHost("About Panel HostWindow");
        m_pAboutPanelHost->CreateFloatingGroup();
        Frame* pAboutFrame = m_pAboutPanelHost->GetFrame();
        m_pAboutPanel = new AboutPanel(pState, pAboutFrame, nullptr, GetPlugin()->GetVersionString());
        pAboutFrame->SetMainWindow(m_pAboutPanel);
        pAboutFrame->SetPaintingEnabled(true);

        m_pAboutSkinPanelHost = MakePanelHost("About Skin Panel HostWindow");
        m_pAboutSkinPanelHost->CreateFloatingGroup();
        Frame* pAboutSkinFrame = m_pAboutSkinPanelHost->GetFrame();
        m_pAboutSkinPanel = new AboutSkinPanel(pState, pAboutSkinFrame, nullptr, pSkin);
        pAboutSkinFrame->SetMainWindow(m_pAboutSkinPanel);
        pAboutSkinFrame->SetPaintingEnabled(true);

        m_pProgressIndicatorHost = MakePanelHost("Progress Indicator HostWindow");
        Frame* pIndicatorFrame = m_pProgressIndicatorHost->GetFrame();
        m_pProgressIndicator = new ProgressIndicator(pIndicatorFrame, nullptr, "Progress Indicator");
        pIndicatorFrame->SetMainWindow(m_pProgressIndicator);
        pIndicatorFrame->SetPaintingEnabled(true);
    }
    catch (const Exception::InvalidSkin&)
    {
        // The views and panels not built stay null; the connections are made all the same.
    }
    catch (const std::bad_alloc&)
    {
        // The views of a large kit, or a skin's pictures looked up as they are built: as for
        // the skin itself, those built stay until the rebuild with the built-in skin.
        GiveWayForMemory();
    }
}

void MainWindow::ConnectSignals()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    struct Row
    {
        const char* szSignal;
        const char* szSlot;
    };
    if (m_pMasterView)
    {
        Object::Connect(m_pMasterView, "2sigShowInfoPanel()", this, "1slotShowInfoPanel()");
        Object::Connect(m_pMasterView, "2sigAddChannel()", this, "1slotAddChannel()");
        Object::Connect(m_pMasterView, "2sigDeleteSelectedChannels()", this, "1slotDeleteSelectedChannels()");
    }
    static constexpr Row kStateRows[] = {
        {"2sigUIUpdateInfoPanel(DSP::Drum::ChannelID)", "1slotUpdateInfoPanel(DSP::Drum::ChannelID)"},
        {"2sigUIUpdateAll()", "1slotUpdate()"},
        {"2sigUIUpdateChannelSelectionChanged()", "1slotChannelSelectionChanged()"},
        {"2sigUIUpdateChannel(DSP::Drum::ChannelID)", "1slotUpdateChannel(DSP::Drum::ChannelID)"},
        {"2sigError(DSP::Drum::ErrorCode)", "1slotError(DSP::Drum::ErrorCode)"},
        {"2sigError(DSP::Drum::ErrorCode,const String&)", "1slotError(DSP::Drum::ErrorCode,const String&)"},
        {"2sigDirty()", "1slotDirty()"},
        {"2sigUIPromptSaveProject(DSP::Drum::SaveReply&)", "1slotPromptSaveProject(DSP::Drum::SaveReply&)"},
        {"2sigBrowseFile(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)",
         "1slotBrowseFile(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)"},
        {"2sigReassignSample(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)",
         "1slotReassignSample(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)"},
        {"2sigAddSample(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)",
         "1slotAddSample(FilePath&,bool,const String&,const String&,const String&,const String&,const "
         "String&,const String&)"},
        {"2sigBrowseProjectSaveAs(FilePath&,const String&,const String&,const String&,const String&,const "
         "String&,bool&,const String&)",
         "1slotBrowseProjectSaveAs(FilePath&,const String&,const String&,const String&,const String&,const "
         "String&,bool&,const String&)"},
        {"2sigBrowseProjectOpen(FilePath&,const String&,const String&,const String&,const String&,const "
         "String&)",
         "1slotBrowseProjectOpen(FilePath&,const String&,const String&,const String&,const String&,const "
         "String&)"},
        {"2sigBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)",
         "1slotBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)"},
        {"2sigPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)",
         "1slotPromptYesNo(DSP::Drum::PromptReply&,const String&,const String&)"},
        {"2sigPromptOK(const String&,const String&)", "1slotPromptOK(const String&,const String&)"},
        {"2sigShowAboutBox()", "1slotShowAboutBox()"},
        {"2sigShowAboutSkinBox()", "1slotShowAboutSkinBox()"},
        {"2sigUIChangeCursor(DSP::Drum::DrumCursor)", "1slotChangeCursor(DSP::Drum::DrumCursor)"},
        {"2sigShowBounceProgress()", "1slotShowBounceProgress()"},
        {"2sigBounceProgress()", "1slotBounceProgress()"},
        {"2sigHideBounceProgress()", "1slotHideBounceProgress()"},
    };
    for (const Row& row : kStateRows)
        Object::Connect(pState, row.szSignal, this, row.szSlot);
    Native::HostWindow* pHost = GetHostWindow();
    if (pHost)
        pHost->EnableFileDrops();
    if (pHost && m_pChannelView)
    {
        Object::Connect(pHost, "2sigFilenamesDropped(const std::vector<String>&)", m_pChannelView,
                        "1slotFilenamesDropped(const std::vector<String>&)");
        Object::Connect(pHost, "2sigDragMoved(const Point&)", m_pChannelView, "1slotDragMoved(const Point&)");
        Object::Connect(pHost, "2sigDragLeft()", m_pChannelView, "1slotDragLeft()");
        Object::Connect(pHost, "2sigDropRefused(const std::vector<String>&)", m_pChannelView,
                        "1slotDropRefused(const std::vector<String>&)");
    }
    if (m_pMasterView && m_pChannelView)
    {
        Object::Connect(m_pMasterView, "2sigMIDIDragStarted()", m_pChannelView, "1slotMIDIDragStarted()");
        Object::Connect(m_pMasterView, "2sigMIDIDragEnded()", m_pChannelView, "1slotMIDIDragEnded()");
    }
}

// ---------------------------------------------------------------- editor operations

bool MainWindow::ConfirmClose()
{
    // The close is one more command that would lose a changed kit: the drum state's rule
    // offers to save it first, through this window's question.
    DSP::Drum::DrumState* pState = GetDrumState();
    return !pState || pState->SaveChangesFirst();
}

void MainWindow::OnTick()
{
    if (!m_pMasterView)
        return;
    // The drum state's mirror takes a chosen pattern at once and sends no signal when the
    // engine catches up (at once while stopped, at the end of the bar while playing), so
    // the display is brought to the engine's pattern on every pulse, flashing while one is
    // queued. It repaints only what changed.
    m_pMasterView->UpdatePatternDisplay();
    m_pMasterView->PollShuttleState();
}

bool MainWindow::OnKey(bool bKeyUp, uint32_t uKey, char, uint32_t, bool)
{
    if (bKeyUp || GetPlugin()->GetHostKind() != PluginCore::kStandaloneHost)
        return false;
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return false;
    switch (uKey)
    {
    case 32:
        if (pState->GetShuttleState() == 1)
            pState->SetShuttleState(0);
        else if (pState->GetShuttleState() == 0)
            pState->SetShuttleState(1);
        break;
    case 38:
        pState->SelectPreviousChannel();
        break;
    case 40:
        pState->SelectNextChannel();
        break;
    default:
        break;
    }
    // The bang keys: the home row from A to the apostrophe plays the channels at those
    // places of the list.
    static constexpr uint32_t kBangKeys[] = {65, 83, 68, 70, 71, 72, 74, 75, 76, 186, 222};
    for (uint32_t i = 0; i < std::size(kBangKeys) && i < pState->GetChannelCount(); ++i)
        if (uKey == kBangKeys[i])
            pState->BangChannelAt(i);
    // The key goes on to the focused widget.
    return false;
}

// ---------------------------------------------------------------- info panel

void MainWindow::slotShowInfoPanel()
{
    if (!m_pInfoPanelHost)
        return;
    if (m_pInfoPanelHost->IsShown())
        HideInfoPanel();
    else
        ShowInfoPanel();
}

Rect MainWindow::InfoPanelBounds(const Rect& rcEditor, const Rect& rcDisplay, const Size& panelSize,
                                 const Rect& rcPanelStructure)
{
    const int32_t iOuterWidth = rcPanelStructure.right - rcPanelStructure.left;
    const int32_t iOuterHeight = rcPanelStructure.bottom - rcPanelStructure.top;
    Rect bounds;
    if (rcDisplay.right >= rcEditor.right + panelSize.width + kInfoPanelMargin)
    {
        bounds.left = rcEditor.right + 2;
        bounds.right = bounds.left + iOuterWidth;
    }
    else
    {
        bounds.right = rcEditor.left - 2;
        bounds.left = bounds.right - iOuterWidth;
    }
    bounds.top = rcEditor.top;
    bounds.bottom = rcEditor.top + iOuterHeight;
    return bounds;
}

void MainWindow::ShowInfoPanel()
{
    Native::HostWindow* pEditor = GetHostWindow();
    if (!m_pInfoPanel || !pEditor)
        return;
    const Rect rcEditor = pEditor->GetStructureRect();
    const Rect rcDisplay = Native::GetLargestOverlapDisplayRect(rcEditor);
    const Size size(m_pInfoPanel->GetWidth(), m_pInfoPanel->GetHeight());
    const bool bRight = rcDisplay.right >= rcEditor.right + size.width + kInfoPanelMargin;
    const int32_t x = bRight ? rcEditor.right + 1 : rcEditor.left - size.width;
    const Rect rcContent(x, x + size.width - 1, rcEditor.top, rcEditor.top + size.height - 1);
    const Rect rcStructure =
        Native::HostWindow::StructureRectFor(rcContent, false, &m_PanelStyle, String(kInfoPanelTitle));
    m_pInfoPanelHost->Create(nullptr, kInfoPanelTitle, InfoPanelBounds(rcEditor, rcDisplay, size, rcStructure), false,
                             true, &m_PanelStyle, true);
    Object::Connect(m_pInfoPanelHost.get(), "2sigConfirmClose()", this, "1slotPreDestroyInfoPanel()");
}

void MainWindow::HideInfoPanel()
{
    if (!m_pInfoPanelHost || !m_pInfoPanelHost->GetNativeWindow() || m_pInfoPanelHost->IsClosing())
        return;
    const Rect rcContent =
        Native::HostWindow::ContentRectFor(m_pInfoPanelHost->GetStructureRect(), false, &m_PanelStyle, String());
    Util::Preferences& prefs = GetPlugin()->GetPreferences();
    prefs.SetInt("InfoPanel_X", rcContent.left);
    prefs.SetInt("InfoPanel_Y", rcContent.top);
    m_pInfoPanelHost->slotPostClose();
    if (m_pInfoPanel)
        m_pInfoPanel->CancelAutoMap();
}

void MainWindow::slotMainWindowHidden()
{
    if (m_pInfoPanelHost && m_pInfoPanelHost->IsShown())
        HideInfoPanel();
}

void MainWindow::slotPreDestroyInfoPanel()
{
    HideInfoPanel();
}

// ---------------------------------------------------------------- drum state updates

void MainWindow::slotUpdate()
{
    if (m_pMasterView)
        m_pMasterView->UpdateAll();
    if (m_pChannelView)
        m_pChannelView->RefreshChannels();
}

void MainWindow::slotUpdateInfoPanel(DSP::Drum::ChannelID idChannel)
{
    if (!m_pInfoPanel)
        return;
    const DSP::Drum::ChannelState* pShown = m_pInfoPanel->GetChannel();
    if (pShown && pShown->m_ID == idChannel)
        m_pInfoPanel->ShowSelectedChannel();
}

void MainWindow::slotAddChannel()
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->InsertNewChannel(true);
}

void MainWindow::slotDeleteSelectedChannels()
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->DeleteSelectedChannels();
}

void MainWindow::slotUpdateChannel(DSP::Drum::ChannelID)
{
    if (m_pInfoPanel)
        m_pInfoPanel->ShowSelectedChannel();
}

void MainWindow::slotChannelSelectionChanged()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!m_pInfoPanel || !pState)
        return;
    const checked_uint first = pState->GetFirstSelectedChannelIndex();
    m_pInfoPanel->SetChannel(first.uValue, first.bValid);
}

void MainWindow::slotChangeCursor(DSP::Drum::DrumCursor cursor)
{
    Cursor(cursor == DSP::Drum::kDrumCursorBusy ? Cursor::Busy : Cursor::Arrow).Apply();
}

void MainWindow::slotDirty()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // Every parameter may have changed with the document: the host reads them all again.
    GetPlugin()->NotifyParameterEdit(PluginCore::kEveryParameterKind, kParameterEditValue,
                                     pState ? pState->GetDrum() : nullptr, 0, 0.0f);
}

// ---------------------------------------------------------------- about boxes

void MainWindow::ShowAboutHost(Native::HostWindow* pHost, Window* pPanel, const String& strTitle)
{
    Native::HostWindow* pMain = GetHostWindow();
    PluginFrame* pFrame = GetPluginFrame();
    if (!pMain || !pFrame)
        return;
    ShowAboutWindow(pHost, pPanel, pMain->GetBounds(), pFrame->GetScreenOrigin(), strTitle);
}

void MainWindow::slotShowAboutBox()
{
    if (m_pAboutPanelHost && m_pAboutPanelHost->IsShown())
    {
        m_pAboutPanelHost->ShowAndSelect(false, true);
        return;
    }
    ShowAboutHost(m_pAboutPanelHost.get(), m_pAboutPanel, String());
}

void MainWindow::slotShowAboutSkinBox()
{
    if (!m_pSkin || !m_pSkin->ImageExists("Splash"))
        return;
    ShowAboutHost(m_pAboutSkinPanelHost.get(), m_pAboutSkinPanel, m_pSkin->GetName());
}

// ---------------------------------------------------------------- bounce progress

// A sheet over the editor's top edge that the bounce (which runs on the UI thread) leaves
// on screen until it is done. No event is handled before the bounce ends but the server's
// exposures, which the render's progress paints (slotBounceProgress): a window manager maps the
// sheet only once it has framed it, and the painting here reaches the screen only where no
// manager stands between.
void MainWindow::slotShowBounceProgress()
{
    Native::HostWindow* pEditor = GetHostWindow();
    if (m_pBounceProgressSheet || !pEditor || !pEditor->GetNativeWindow())
        return;
    std::unique_ptr<Native::HostWindow> pSheet = MakePanelHost("Bounce Progress HostWindow");
    Frame* pFrame = pSheet->GetFrame();
    if (!pFrame)
        return;
    auto* pPanel = new BounceProgressPanel(pFrame, GetText("Bouncing..."));
    pFrame->SetMainWindow(pPanel);
    Native::WindowStyle style;
    style.bMovableModal = true;
    style.bResizable = false;
    const Rect rcEditor = pEditor->GetStructureRect();
    const Point origin = pEditor->GetContentOrigin();
    const int32_t x = rcEditor.left + (rcEditor.Width() - BounceProgressPanel::kWidth) / 2;
    const Rect rcContent(Point(x, origin.y), Size(BounceProgressPanel::kWidth, BounceProgressPanel::kHeight));
    const String strTitle = GetText("Bouncing...");
    pSheet->Create(nullptr, strTitle, Native::HostWindow::StructureRectFor(rcContent, false, &style, strTitle), false,
                   true, &style, true);
    pFrame->SetPaintingEnabled(true);
    pFrame->InvalidateRect(Rect(Point(0, 0), pFrame->GetSize()), false);
    pFrame->Paint(true);
    m_pBounceProgressSheet = std::move(pSheet);
    // What the question before the bounce covered is drawn again before the render starts.
    Native::PaintExposedAreas(true);
}

void MainWindow::slotBounceProgress()
{
    if (!m_pBounceProgressSheet || !m_pBounceProgressSheet->GetFrame())
        return;
    Frame* pFrame = m_pBounceProgressSheet->GetFrame();
    auto* pPanel = dynamic_cast<BounceProgressPanel*>(pFrame->GetMainWindow());
    if (!pPanel || !pPanel->StepIfDue(Native::GetTimeMs()))
        return;
    try
    {
        Native::PaintExposedAreas();
        pFrame->Paint(true);
    }
    catch (const std::bad_alloc&)
    {
        // A picture that finds no memory stays as it was; the bounce goes on.
    }
}

void MainWindow::slotHideBounceProgress()
{
    m_pBounceProgressSheet.reset();
}

void MainWindow::SetBounceType(DSP::Drum::BounceType eType)
{
    m_eBounceType = eType;
    GetPlugin()->GetPreferences().SetUInt("BounceType", eType);
}
} // namespace UI
