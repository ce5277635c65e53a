// The drum editor opened by the core inside a host's window on an Xvfb of its own.

#include "EditorBench.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "UI/Native/FileDialog.h"
#include "UI/Native/HostWindow.h"
#include "UI/design/Design.h"
#include "Util/FolderPath.h"
#include "Util/Preferences.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/ChannelView.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/BounceProgressPanel.h"
#include "drum/UI/MainWindow.h"
#include "drum/UI/MasterView.h"
#include "drum/engine/Drum.h"
#include "drum/plugin/Transform.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginFactoryImpl.h"
#include "plugin/PluginFrame.h"

// Xlib last: its macros (Bool, None, Status) would break the headers above.
#include "x11/X11Fixture.h"
#include "BuildPaths.h"

namespace
{
// Drives the drum plugin through the core's own entry points against a live X server and checks
// what a host would see. The fixture loads the resource bundle, registers the transform and window
// makers, creates an instance with two sample channels and makes an outer window over a second
// client connection. Each fixture test opens the editor in that window, acts on it and then pumps
// events or syncs before it reads geometry, pixels or preferences. The makers and the pulse switch
// are static state, so teardown puts them back for later tests. The last test needs no display and
// checks placement arithmetic alone.
class DrumEditorX11 : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        // The headless tests of this program found no display; try again on the Xvfb.
        if (!Platform::X11::GetOpenDisplay())
            Platform::X11::CloseDisplay();
        X11Test::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here. Leaving early keeps the pointers null and the window 0, which
        // TearDown tests for.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Points the user data directory at the temporary folder before the instance exists, so
        // that files looked up through this variable don't come from the real home directory.
        m_env.Set("XDG_DATA_HOME", m_data.Str());
        Plugin::SetAutomaticPulse(false);
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
        // Both makers have to be registered before the create call below, because the new instance
        // is asked for its transform right after it.
        PluginFactoryImpl::SetTransformMaker([](Plugin* pPlugin) -> std::unique_ptr<DSP::TransformBase> {
            return std::make_unique<DSP::Transform>(pPlugin);
        });
        PluginFactoryImpl::SetMainWindowMaker(&UI::MainWindow::Make);
        auto pArgs = std::make_unique<PluginInstanceArgs>();
        // Fields not assigned below reach the core as zero.
        std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
        std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "drum editor x11");
        pArgs->uHostKind = 2;
        // The core hands the new instance back through this address; the create call itself
        // returns just a result code.
        pArgs->ppInstance = &m_pInstance;
        pArgs->fSampleRate = 44100.0f;
        pArgs->uChannelConfig = 1;
        ASSERT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, pArgs.get()), kResultDone);
        // The same object as m_pInstance under its derived type, not a second one to release.
        m_pPlugin = static_cast<Plugin*>(m_pInstance);
        // Two channels to show.
        DSP::Drum::DrumState* pState =
            static_cast<DSP::Transform*>(m_pPlugin->GetTransform())->GetDrum()->GetDrumState();
        for (const char* pszName : {"kick.wav", "snare.wav"})
        {
            const std::string strPath = m_data.Str() + "/" + pszName;
            EditorBench::WriteWav(strPath, 4410, 0.5f);
            ASSERT_TRUE(pState->AddChannel(FilePath(strPath.c_str()), false, checked_uint()));
        }

        // The host's window, made by another client as a host program makes it.
        m_hostWindow = XCreateSimpleWindow(m_pClient, DefaultRootWindow(m_pClient), 100, 100, 800, 560, 0, 0, 0x303030);
        XMapWindow(m_pClient, m_hostWindow);
        // The core talks to the server over another connection, so the window must exist there
        // before its id is passed on. Without the sync the create request could still sit in this
        // client's buffer.
        XSync(m_pClient, False);
    }
    void TearDown() override
    {
        // The order matters: the editor goes first, then the instance it belongs to, and the
        // host's window last, since destroying a parent would take the child window with it. This
        // call also runs after a test that has already closed the editor.
        if (m_pPlugin)
            m_pPlugin->CloseEditor(false, false);
        if (m_pInstance)
            PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, m_pInstance, nullptr);
        if (m_hostWindow)
            XDestroyWindow(m_pClient, m_hostWindow);
        PluginFactoryImpl::SetMainWindowMaker(nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
        Plugin::SetAutomaticPulse(true);
        X11Test::TearDown();
        // The headless tests after this one must not find the server that is gone.
        Platform::X11::CloseDisplay();
    }

    // The cast holds because SetUp registers UI::MainWindow::Make as the window maker. Call it
    // once the editor is open.
    UI::MainWindow* Editor() const { return static_cast<UI::MainWindow*>(m_pPlugin->GetMainWindow()); }

    TestSupport::TempDir m_data;
    PluginCore* m_pInstance = nullptr;
    Plugin* m_pPlugin = nullptr;
    // An X window id; 0 means not created, and TearDown then leaves the server alone.
    unsigned long m_hostWindow = 0;
};

TEST_F(DrumEditorX11, TheEditorOpensAsAChildOfTheHostsWindowWithTheChannelAndMasterViews)
{
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(reinterpret_cast<WindowRef>(m_hostWindow), 20, 10, 0, holder));
    const unsigned long editor =
        UI::Native::X11WindowSystem::ToXWindow(static_cast<UI::Native::PlatformWindow*>(m_pPlugin->GetEditorWindow()));
    ASSERT_NE(editor, 0u);
    ASSERT_NE(editor, m_hostWindow) << "a child window of the editor's own";

    ::Window root = 0;
    ::Window parent = 0;
    ::Window* pChildren = nullptr;
    unsigned int uChildren = 0;
    // Asked over the host's connection, so the parent is what the server reports and not what the
    // editor believes. Xlib allocates the child list, which stays null for a window without
    // children.
    ASSERT_TRUE(XQueryTree(m_pClient, editor, &root, &parent, &pChildren, &uChildren));
    if (pChildren)
        XFree(pChildren);
    EXPECT_EQ(parent, m_hostWindow);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_pClient, editor, &attributes));
    // X gives the position relative to the parent, so these are the offsets passed to OpenEditor
    // and not screen coordinates.
    EXPECT_EQ(attributes.x, 20);
    EXPECT_EQ(attributes.y, 10);
    EXPECT_EQ(attributes.width, 650);
    EXPECT_EQ(attributes.height, 480);

    // Painted once exposed: the skin's pictures, not the window's black background.
    UI::MasterView* pMaster = Editor()->GetMasterView();
    UI::ChannelView* pChannels = Editor()->GetChannelView();
    ASSERT_NE(pMaster, nullptr);
    ASSERT_NE(pChannels, nullptr);
    std::vector<uint32_t> pixels;
    // Takes a new capture on each call and leaves the last one in pixels for the screenshot below.
    // With 650 x 480 = 312000 pixels, fewer than 31200 may be black.
    const auto Painted = [&] {
        pixels = Grab(editor, 650, 480);
        uint32_t uBlack = 0;
        for (uint32_t p : pixels)
            uBlack += p == 0;
        return !pixels.empty() && uBlack < pixels.size() / 10;
    };
    EXPECT_TRUE(PumpUntil(Painted));
    const std::string strShot = Screenshot("drum-editor", pixels, 650, 480);
    EXPECT_FALSE(strShot.empty());
    std::printf("screenshot: %s\n", strShot.c_str());

    m_pPlugin->CloseEditor(false, true);
    // The destroy request must have been handled by the server before the window is looked up
    // again.
    SyncWithServer();
    XWindowAttributes gone;
    // Querying a destroyed window raises an X error, and Xlib's default handler would end the
    // process.
    Platform::X11::BeginErrorTrap();
    const Status ok = XGetWindowAttributes(Platform::X11::GetDisplay(), editor, &gone);
    // EndErrorTrap stands on the left so that it runs whatever the query returned; a caught error
    // or a zero status both count as gone.
    EXPECT_TRUE(Platform::X11::EndErrorTrap() || !ok) << "the editor's child window is destroyed";
    EXPECT_TRUE(XGetWindowAttributes(m_pClient, m_hostWindow, &gone)) << "the host's window stays";
}

// Sub-operations 8 and 9 of the editor operation, as a host that lays out its window sends
// them: the editor's child window moves in the host's window and takes the new size.
TEST_F(DrumEditorX11, TheHostMovesAndResizesTheEditorInItsWindow)
{
    // The sub-operation starts at zero, which opens the editor. The record is then reused for the
    // steps, so the parent and the values of earlier steps stay in it.
    EditorCommandRecord editor = {};
    editor.hParent = reinterpret_cast<WindowRef>(m_hostWindow);
    editor.iX = 20;
    editor.iY = 10;
    ASSERT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpEditorCommand, 1, m_pInstance, &editor), kResultDone);
    const unsigned long child =
        UI::Native::X11WindowSystem::ToXWindow(static_cast<UI::Native::PlatformWindow*>(m_pPlugin->GetEditorWindow()));
    ASSERT_NE(child, 0u);
    // Reads position and size together, so that one comparison also shows that a move kept the
    // size and a resize kept the place.
    const auto Geometry = [&] {
        SyncWithServer();
        XWindowAttributes attributes;
        EXPECT_TRUE(XGetWindowAttributes(m_pClient, child, &attributes));
        return std::vector<int>{attributes.x, attributes.y, attributes.width, attributes.height};
    };
    // Shown and painted first, so that the host window's bounds have been read back once.
    EXPECT_TRUE(PumpUntil([&] { return !Grab(child, 650, 480).empty(); }));

    // iA and iB are x and y for sub-operation 8, width and height for 9. The expected values build
    // on the steps before: after the move to 60, 45 the resize to 500 x 300 must still report 60,
    // 45.
    struct Step
    {
        uint32_t uSubOperation;
        int32_t iA, iB;
        std::vector<int> expected;
    };
    // Zero is a valid coordinate but not a valid size: moving to 0, 0 takes effect, while a width
    // of 0 leaves 500 x 300 as it was.
    const Step steps[] = {
        {8, 60, 45, {60, 45, 650, 480}}, {9, 500, 300, {60, 45, 500, 300}},
        {9, 0, 300, {60, 45, 500, 300}}, // a side that is not above 0 changes nothing
        {8, 0, 0, {0, 0, 500, 300}},     {9, 650, 480, {0, 0, 650, 480}},
    };
    for (const Step& step : steps)
    {
        editor.uSubOperation = step.uSubOperation;
        if (step.uSubOperation == 8)
        {
            editor.iX = step.iA;
            editor.iY = step.iB;
        }
        else
        {
            editor.iWidth = step.iA;
            editor.iHeight = step.iB;
        }
        ASSERT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpEditorCommand, 1, m_pInstance, &editor), kResultDone);
        // The editor gets time to handle the events that the change causes before its geometry is
        // read.
        PumpFor(50);
        EXPECT_EQ(Geometry(), step.expected) << step.uSubOperation << " " << step.iA << " " << step.iB;
    }
    EXPECT_EQ(Editor()->GetPluginFrame()->GetSize(), Size(650, 480)) << "the frame follows the window";
    // Starting at -1 shows that the zeros below were written by the call.
    int32_t iX = -1, iY = -1;
    Editor()->GetFrameOrigin(iX, iY);
    EXPECT_EQ(iX, 0);
    EXPECT_EQ(iY, 0);
}

TEST_F(DrumEditorX11, TheInfoPanelOpensRightOfTheEditorAndClosingItStoresItsPlaceAndStopsAutoMap)
{
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(reinterpret_cast<WindowRef>(m_hostWindow), 0, 0, 0, holder));
    UI::MainWindow* pWindow = Editor();
    UI::Native::HostWindow* pPanelHost = pWindow->GetInfoPanelHost();
    ASSERT_NE(pPanelHost, nullptr);

    pWindow->slotShowInfoPanel();
    ASSERT_NE(pPanelHost->GetNativeWindow(), nullptr);
    // The outer rectangle is usable only after the server's answer about the new window has been
    // handled; until then left is not above 0.
    EXPECT_TRUE(PumpUntil([&] { return pPanelHost->GetStructureRect().left > 0; }));
    const Rect rcEditor = pWindow->GetHostWindow()->GetStructureRect();
    const Rect rcPanel = pPanelHost->GetStructureRect();
    // The right edge is inclusive: with the last editor column at 749, column 750 stays free and
    // the panel starts at 751.
    EXPECT_EQ(rcPanel.left, rcEditor.right + 2) << "right of the editor, one pixel free";
    EXPECT_EQ(rcPanel.top, rcEditor.top);
    {
        PumpFor(200);
        Screenshot("drum-info-panel",
                   Grab(UI::Native::X11WindowSystem::ToXWindow(pPanelHost->GetNativeWindow()),
                        pWindow->GetInfoPanel()->GetWidth(), pWindow->GetInfoPanel()->GetHeight()),
                   pWindow->GetInfoPanel()->GetWidth(), pWindow->GetInfoPanel()->GetHeight());
    }

    // Auto map is switched on so that closing the panel has something to stop.
    pWindow->GetInfoPanel()->slotAutoMapClicked();
    EXPECT_TRUE(pWindow->GetInfoPanel()->IsAutoMapping());
    // The close box.
    pPanelHost->RequestUserClose();
    // The host object outlives its native window, so the pointer stays valid and closing shows as
    // a null native window.
    EXPECT_TRUE(PumpUntil([&] { return pPanelHost->GetNativeWindow() == nullptr; }));
    EXPECT_FALSE(pWindow->GetInfoPanel()->IsAutoMapping());
    Util::Preferences& prefs = m_pPlugin->GetPreferences();
    // The preferences hold the content's corner, not the outer one, so the rectangle measured
    // before closing is converted first. The default of -1 stands for a key that was not stored.
    const Rect rcContent = UI::Native::HostWindow::ContentRectFor(rcPanel, false, nullptr, String());
    EXPECT_EQ(prefs.GetInt("InfoPanel_X", -1), rcContent.left);
    EXPECT_EQ(prefs.GetInt("InfoPanel_Y", -1), rcContent.top);

    // The info button shows it again; a second press hides it.
    pWindow->slotShowInfoPanel();
    EXPECT_NE(pPanelHost->GetNativeWindow(), nullptr);
    pWindow->slotShowInfoPanel();
    EXPECT_TRUE(PumpUntil([&] { return pPanelHost->GetNativeWindow() == nullptr; }));
}
TEST_F(DrumEditorX11, TheBounceProgressSheetShowsOverTheEditorUntilTheBounceEnds)
{
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(reinterpret_cast<WindowRef>(m_hostWindow), 20, 10, 0, holder));
    UI::MainWindow* pWindow = Editor();
    pWindow->slotShowBounceProgress();
    UI::Native::HostWindow* pSheet = pWindow->GetBounceProgressSheet();
    ASSERT_NE(pSheet, nullptr);
    ASSERT_NE(pSheet->GetNativeWindow(), nullptr);
    pWindow->slotShowBounceProgress(); // a second show keeps the one sheet
    EXPECT_EQ(pWindow->GetBounceProgressSheet(), pSheet);

    // Painted at once, before any event is handled (the bounce keeps the UI thread busy).
    const unsigned long sheet = UI::Native::X11WindowSystem::ToXWindow(pSheet->GetNativeWindow());
    const int32_t w = UI::BounceProgressPanel::kWidth;
    const int32_t h = UI::BounceProgressPanel::kHeight;
    // Captured without pumping on purpose: waiting here would hide a sheet that paints only when
    // events are handled.
    const std::vector<uint32_t> pixels = Grab(sheet, w, h);
    ASSERT_EQ(pixels.size(), size_t(w) * size_t(h));
    const Rect bar = UI::BounceProgressPanel::BarRect();
    std::set<uint32_t> barColours;
    // Walks one pixel row, four below the bar's top, and leaves out the first and last column. The
    // set comparison then demands both colours and rules out a third.
    for (int32_t x = bar.left + 1; x < bar.right; ++x)
        barColours.insert(pixels[size_t(bar.top + 4) * size_t(w) + size_t(x)]);
    EXPECT_EQ(barColours, (std::set<uint32_t>{0xE0A030, 0x9A6A18})) << "the bar's two stripe colours";
    Screenshot("drum-bounce-progress", pixels, w, h);

    pWindow->slotHideBounceProgress();
    EXPECT_EQ(pWindow->GetBounceProgressSheet(), nullptr);
}
TEST_F(DrumEditorX11, TheDesignersScreenshotOfTheEditorIsItsWholeFrame)
{
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(reinterpret_cast<WindowRef>(m_hostWindow), 0, 0, 0, holder));
    UI::Frame* pFrame = Editor()->GetHostWindow()->GetFrame();
    const std::string strPath = m_data.Str() + "/editor.png";
    // Answers the file dialog from code, so that saving doesn't wait for a user.
    pFrame->GetContext()->m_fileDialogScript = [&](const UI::Native::FileDialogRequest&) {
        UI::Native::FileDialogAnswer answer;
        answer.paths = {strPath.c_str()};
        return answer;
    };
    EXPECT_TRUE(UI::Design::SaveScreenshot(pFrame));
    // The lambda refers to this test's local path, while the editor stays open until TearDown, so
    // it must be removed before the test returns.
    pFrame->GetContext()->m_fileDialogScript = nullptr;
    const std::string strOut = m_data.Str() + "/read.txt";
    const std::string strScript = std::string(TAMBORO_SOURCE_DIR) + "/tests/UI/fixtures/read_png.py";
    // The quotes keep paths with spaces whole for the shell; the script's output goes to a file
    // because the command call yields only the exit status.
    ASSERT_EQ(TestSupport::RunCommand("python3 '" + strScript + "' '" + strPath + "' > '" + strOut + "'"), 0);
    std::ifstream in(strOut);
    std::string strSize;
    std::getline(in, strSize);
    EXPECT_EQ(strSize, "650 480 6");
}
} // namespace

// Where the info panel goes: right while the display leaves the panel's width and 20
// pixels, else left; the outer rectangle keeps the size a panel window needs.
TEST(InfoPanelPlacement, RightWithExactlyThePanelWidthAndTwentyPixelsOfRoomElseLeft)
{
    // Rect takes left, right, top, bottom with inclusive edges, so this editor is 749 - 100 + 1 =
    // 650 wide and 480 high.
    const Rect editor(100, 749, 50, 529);
    const Size panel(200, 300);
    // Inclusive as well: 204 x 326 outside for 200 x 300 of content.
    const Rect structure(0, 203, 0, 325); // 4 wider and 26 higher than the content
    struct Case
    {
        int32_t iDisplayRight;
        Rect expected;
    };
    // With 220 pixels of room the panel starts at 749 + 2 = 751 and ends at 751 + 203 = 954. One
    // pixel less sends it left: it ends at 100 - 2 = 98 and starts at 98 - 203 = -105, which is
    // not clamped to the display. Both keep the editor's top, so the bottom is 50 + 325 = 375.
    const Case cases[] = {
        {749 + 200 + 20, Rect(751, 954, 50, 375)},
        {749 + 200 + 19, Rect(-105, 98, 50, 375)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::MainWindow::InfoPanelBounds(editor, Rect(0, c.iDisplayRight, 0, 799), panel, structure),
                  c.expected)
            << c.iDisplayRight;
}
