/*
 * Puts host windows on a real X server and judges them by what a second client, m_pClient, reads
 * back: pixels, window properties and attributes. A test makes its windows through the program's
 * side, pumps the event loop until the server has caught up, and then compares. The pixel test
 * follows colours from the recording windows through the frame's draw buffer to the screen. The
 * remaining tests cover style hints, a window adopted from another client, a server that goes
 * away, and window groups as python3-xlib sees them.
 */
#include "X11Fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "UI/MemoryDrawContext.h"
#include "UI/Native/HostWindow.h"
#include "UI/PixelBuffer.h"

using UI::Native::HostWindow;
using UI::Native::WindowStyle;
using UI::Native::X11WindowSystem;
using X11Testing::RecordingWindow;

namespace
{
class HostWindowX11 : public X11Testing::X11Test
{
protected:
    // A shown host window "Main" of 320 x 240 at (100, 80), painting enabled.
    std::unique_ptr<HostWindow> MakeMain(const WindowStyle* pStyle = nullptr)
    {
        auto pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Main");
        pWindow->Create(nullptr, "Main", Rect(Point(100, 80), Size(320, 240)), false, true, pStyle, false);
        pWindow->GetFrame()->SetPaintingEnabled(true);
        return pWindow;
    }
    // A frame without dirty rectangles is not enough, since the window may not be mapped yet; the
    // server and the frame must both be done.
    bool WaitUntilPainted(HostWindow& window)
    {
        return PumpUntil([&] {
            UI::Frame* pFrame = window.GetFrame();
            return IsMapped(window) && pFrame->GetDirtyRects().empty() && !pFrame->IsRedrawPending();
        });
    }
    bool IsMapped(HostWindow& window)
    {
        XWindowAttributes attributes;
        // XGetWindowAttributes returns zero on failure and attributes is then unset, so the map
        // state is read only behind the &&. IsViewable also requires the window's ancestors to be
        // mapped.
        return XGetWindowAttributes(m_pClient, X11WindowSystem::ToXWindow(window.GetNativeWindow()), &attributes) &&
               attributes.map_state == IsViewable;
    }
    // Gives the atoms of a property in their stored order, or an empty vector when the property is
    // missing, has another type than ATOM or is not in 32-bit units. Callers can compare the
    // result without a separate check for absence.
    std::vector<Atom> AtomsOf(unsigned long xid, const char* pszProperty)
    {
        std::vector<Atom> atoms;
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0;
        unsigned long uAfter = 0;
        unsigned char* pData = nullptr;
        if (XGetWindowProperty(m_pClient, xid, XInternAtom(m_pClient, pszProperty, False), 0, 64, False, XA_ATOM, &type,
                               &iFormat, &uItems, &uAfter, &pData) == Success &&
            pData && iFormat == 32)
        {
            // Xlib delivers format 32 data as an array of long, even where long has 64 bits. Atom
            // is an unsigned long, so the items can be read in place; a cast to uint32_t would
            // read halves.
            const auto* pAtoms = reinterpret_cast<const Atom*>(pData);
            atoms.assign(pAtoms, pAtoms + uItems);
        }
        if (pData)
            XFree(pData);
        return atoms;
    }
    Atom Named(const char* pszName) { return XInternAtom(m_pClient, pszName, False); }
};
} // namespace

namespace
{
// How the frame buffer reaches the screen.
struct CopyPath
{
    const char* pszName;
    int iDepth;         // of the server's screen: 16 makes the rows be converted
    bool bSharedMemory; // MIT-SHM, or the socket
};

class FrameBufferOnScreen : public HostWindowX11, public ::testing::WithParamInterface<CopyPath>
{
protected:
    int ScreenDepth() const override { return GetParam().iDepth; }
};

// A 0x00RRGGBB colour as the screen's visual keeps it, read back as 0x00RRGGBB.
uint32_t AsShown(uint32_t uColour, int iDepth)
{
    if (iDepth != 16)
        return uColour & 0xFFFFFF;
    // Scales the channels to five, six and five bits, with 127 added so that the division rounds
    // to the nearest step. For 0xD02020 red is (208 * 31 + 127) / 255 = 25, green (32 * 63 + 127)
    // / 255 = 8 and blue (32 * 31 + 127) / 255 = 4.
    const uint32_t r = ((uColour >> 16 & 0xFF) * 31 + 127) / 255;
    const uint32_t g = ((uColour >> 8 & 0xFF) * 63 + 127) / 255;
    const uint32_t b = ((uColour & 0xFF) * 31 + 127) / 255;
    // Packed as the 16-bit pixel itself: 25, 8 and 4 give 0xC904, and that is what the grabbed
    // pixel is compared with.
    return (r << 11) | (g << 5) | b;
}
} // namespace

TEST_P(FrameBufferOnScreen, AHostWindowShowsItsFramesWindowsAndTheScreenHoldsTheFrameBuffer)
{
    const CopyPath& path = GetParam();
    if (!path.bSharedMemory)
        m_pSystem->DisableSharedMemory();
    std::unique_ptr<HostWindow> pMain = MakeMain();
    ASSERT_NE(pMain->GetNativeWindow(), nullptr);
    UI::Frame* pFrame = pMain->GetFrame();
    EXPECT_EQ(pFrame->GetSize(), Size(320, 240)) << "the frame takes the window's content size";
    pFrame->SetBackgroundColor(0x202020);
    const struct
    {
        const char* pszName;
        Color fill;
        Rect rect;
    } windows[] = {
        {"Red", 0xD02020, Rect(Point(10, 10), Size(120, 100))},
        {"Green", 0x20B040, Rect(Point(90, 60), Size(120, 100))},  // overlaps red: painted above it
        {"Blue", 0x3050E0, Rect(Point(180, 120), Size(130, 110))}, // touches the frame's edge
    };
    for (const auto& spec : windows)
    {
        // The frame owns its windows, so nothing here deletes them. The order of creation is the
        // stacking order: a later window is painted above an earlier one.
        auto* pWindow = new RecordingWindow(pFrame, spec.pszName, spec.fill);
        pWindow->SetGeometry(spec.rect.left, spec.rect.top, spec.rect.Width(), spec.rect.Height());
    }
    ASSERT_TRUE(WaitUntilPainted(*pMain));

    // The window is exposed once it is mapped: the screen comes to hold the buffer.
    const unsigned long xid = X11WindowSystem::ToXWindow(pMain->GetNativeWindow());
    const UI::PixelBuffer& buffer = *pMain->GetDrawContext()->GetBuffer();
    std::vector<uint32_t> screen;
    size_t uDiffering = 0;
    // The result of the wait is not needed: after a timeout uDiffering still holds the count of
    // the last try, and the check below reports it.
    PumpUntil([&] {
        screen = Grab(xid, 320, 240);
        uDiffering = 0;
        // The buffer's rows are GetStride() pixels apart, which may be more than the window's
        // width, while the grab is packed at 320 pixels a row; the two indices therefore differ.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (AsShown(buffer.GetData()[size_t(y) * size_t(buffer.GetStride()) + size_t(x)], path.iDepth) !=
                    screen[size_t(y) * 320 + size_t(x)])
                    ++uDiffering;
        return uDiffering == 0;
    });
    ASSERT_EQ(screen.size(), size_t(320 * 240));
    EXPECT_EQ(m_pSystem->UsesSharedMemory(), path.bSharedMemory);
    EXPECT_EQ(m_pSystem->UsesDirectPixels(), path.iDepth == 24);
    // The grab holds plain RGB values only at this depth; at 16 bits they are packed pixels that a
    // screenshot would show in wrong colours.
    if (path.iDepth == 24)
    {
        const std::string strShot =
            Screenshot(std::string("host-window-three-windows-") + path.pszName, screen, 320, 240);
        EXPECT_FALSE(strShot.empty());
    }
    EXPECT_EQ(uDiffering, 0u);
    // The index is y * 320 + x. Point (20, 20) lies in red alone, (100, 100) in both red and
    // green, (300, 200) in blue alone, and (5, 230) outside the three.
    EXPECT_EQ(screen[20 * 320 + 20], AsShown(0xD02020, path.iDepth));
    EXPECT_EQ(screen[100 * 320 + 100], AsShown(0x20B040, path.iDepth)) << "the later window lies above";
    EXPECT_EQ(screen[200 * 320 + 300], AsShown(0x3050E0, path.iDepth));
    EXPECT_EQ(screen[230 * 320 + 5], AsShown(0x202020, path.iDepth)) << "the frame's background";
}

INSTANTIATE_TEST_SUITE_P(HostWindowX11, FrameBufferOnScreen,
                         ::testing::Values(CopyPath{"shared-memory", 24, true}, CopyPath{"socket", 24, false},
                                           CopyPath{"converted-16-bit", 16, false}),
                         [](const auto& testParam) {
                             std::string str = testParam.param.pszName;
                             std::replace(str.begin(), str.end(), '-', '_');
                             return str;
                         });

TEST_F(HostWindowX11, WindowStylesBecomeWindowManagerHints)
{
    std::unique_ptr<HostWindow> pMain = MakeMain();
    m_pContext->m_pMainFrame = pMain->GetFrame();
    const unsigned long mainXid = X11WindowSystem::ToXWindow(pMain->GetNativeWindow());

    struct Case
    {
        const char* pszName;
        WindowStyle style;
        const char* pszType;
        bool bOverrideRedirect;
        bool bTransient;
        bool bModal;
        bool bFixedSize;
    };
    WindowStyle document;
    WindowStyle floating;
    floating.bFloating = true;
    floating.bResizable = false;
    WindowStyle borderless;
    borderless.bBorderless = true;
    WindowStyle modal;
    // bResizable keeps its default here, yet the case expects equal minimum and maximum sizes.
    // They must come from the modal flag, as the borderless case has no fixed size.
    modal.bMovableModal = true;
    modal.bBorderless = true; // the modal flag wins
    const Case cases[] = {
        {"document", document, "_NET_WM_WINDOW_TYPE_NORMAL", false, false, false, false},
        {"floating", floating, "_NET_WM_WINDOW_TYPE_UTILITY", false, true, false, true},
        {"borderless", borderless, "_NET_WM_WINDOW_TYPE_TOOLTIP", true, false, false, false},
        {"modal", modal, "_NET_WM_WINDOW_TYPE_DIALOG", false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        HostWindow window(m_pContext.get(), c.pszName);
        window.Create(nullptr, c.pszName, Rect(Point(40, 40), Size(200, 100)), false, false, &c.style, false);
        ASSERT_NE(window.GetNativeWindow(), nullptr);
        const unsigned long xid = X11WindowSystem::ToXWindow(window.GetNativeWindow());
        // X keeps requests in order only within one connection. The window was made on the
        // program's connection and is read on m_pClient, so the two are brought together first.
        SyncWithServer();
        EXPECT_EQ(AtomsOf(xid, "_NET_WM_WINDOW_TYPE"), std::vector<Atom>{Named(c.pszType)});
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(m_pClient, xid, &attributes));
        EXPECT_EQ(attributes.override_redirect != 0, c.bOverrideRedirect);
        Window owner = None;
        const bool bTransient = XGetTransientForHint(m_pClient, xid, &owner) && owner == mainXid;
        EXPECT_EQ(bTransient, c.bTransient);
        const std::vector<Atom> state = AtomsOf(xid, "_NET_WM_STATE");
        EXPECT_EQ(std::find(state.begin(), state.end(), Named("_NET_WM_STATE_MODAL")) != state.end(), c.bModal);
        // Zeroed because the result of XGetWMNormalHints is not looked at: without hints the flags
        // stay 0 and bFixed comes out false.
        XSizeHints hints = {};
        long lSupplied = 0;
        XGetWMNormalHints(m_pClient, xid, &hints, &lSupplied);
        const bool bFixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == 200 &&
                            hints.max_width == 200 && hints.min_height == 100 && hints.max_height == 100;
        EXPECT_EQ(bFixed, c.bFixedSize);
        EXPECT_EQ(window.GetTitle(), String(c.pszName));
    }
    m_pContext->m_pMainFrame = nullptr;
}

TEST_F(HostWindowX11, AnAdoptedWindowIsDrawnIntoAndLeftAsItWas)
{
    const Window foreign = XCreateSimpleWindow(m_pClient, DefaultRootWindow(m_pClient), 50, 50, 200, 150, 0, 0, 0);
    XStoreName(m_pClient, foreign, "Foreign");
    XMapWindow(m_pClient, foreign);
    // The window must exist on the server before the program's connection names it; a request
    // still waiting in Xlib's buffer would make the adoption hit an unknown window.
    XSync(m_pClient, False);
    {
        HostWindow adopter(m_pContext.get(), "Adopter");
        // The title and rectangle must have no effect: the checks at the end expect "Foreign" and
        // a width of 200, not 10.
        adopter.Create(X11WindowSystem::ToPlatformWindow(foreign), "Ignored", Rect(Point(0, 0), Size(10, 10)), false,
                       true, nullptr, false);
        ASSERT_EQ(adopter.GetNativeWindow(), X11WindowSystem::ToPlatformWindow(foreign));
        EXPECT_FALSE(adopter.OwnsWindow());
        UI::Frame* pFrame = adopter.GetFrame();
        // The arguments are left, right, top and bottom, edges included, so this is 200 x 150, the
        // size of the foreign window.
        pFrame->SetSize(Rect(0, 199, 0, 149)); // the owner of an adopted window sizes the frame
        pFrame->SetPaintingEnabled(true);
        auto* pFill = new RecordingWindow(pFrame, "Fill", 0x4080C0);
        pFrame->SetMainWindow(pFill);
        EXPECT_TRUE(PumpUntil([&] {
            pFrame->InvalidateRect(pFrame->GetRect(), true);
            return Grab(foreign, 200, 150)[75 * 200 + 100] == 0x4080C0u;
        }));
        adopter.SetTitle("Changed");
        adopter.SetGeometry(0, 0, 20, 20);
        EXPECT_EQ(adopter.GetTitle(), String());
    }
    // The host window is gone; the window it adopted is as it was.
    SyncWithServer();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_pClient, foreign, &attributes));
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.map_state, IsViewable);
    char* pszName = nullptr;
    ASSERT_TRUE(XFetchName(m_pClient, foreign, &pszName));
    EXPECT_STREQ(pszName, "Foreign");
    XFree(pszName);
    XDestroyWindow(m_pClient, foreign);
}

TEST_F(HostWindowX11, AServerThatGoesAwayLeavesTheProgramRunning)
{
    std::unique_ptr<HostWindow> pMain = MakeMain();
    ASSERT_TRUE(WaitUntilPainted(*pMain));
    // The test's own connection is closed while the server still lives, because Xlib's default
    // handler for a lost connection ends the process.
    XCloseDisplay(m_pClient);
    m_pClient = nullptr;
    m_pServer->Stop();
    // The loop notices the dead connection and stops watching it; requests on it are dropped.
    PumpFor(300);
    // These calls and the destructor below concern a window whose server is gone; they have to
    // return without ending the process.
    pMain->SetTitle("After the server");
    pMain->Hide();
    pMain->GetFrame()->InvalidateRect(pMain->GetFrame()->GetRect(), true);
    PumpFor(300);
    pMain.reset();
    SUCCEED() << "still running";
}

namespace
{
// The about windows' window groups as another X client reads them (python3-xlib): each floating
// window made after CreateFloatingGroup carries a group leader of its own in WM_HINTS, is
// transient for the main window, and the leader's group is itself.
TEST_F(HostWindowX11, AFloatingGroupIsAWindowGroupThatOtherClientsReadInWmHints)
{
    // The Debian package installs for the system's interpreter, which may not be the first on PATH.
    std::string strPython;
    // Takes the first interpreter that can import Xlib: the command's exit status is 0 only then,
    // and once strPython is set the second name is not tried.
    for (const char* pszPython : {"python3", "/usr/bin/python3"})
        if (strPython.empty() && TestSupport::RunCommand(std::string(pszPython) + " -c 'import Xlib' 2>/dev/null") == 0)
            strPython = pszPython;
    if (strPython.empty())
    {
        if (TestSupport::XvfbServer::MustRun())
            FAIL() << "CI needs python3-xlib";
        GTEST_SKIP() << "python3-xlib is missing";
    }
    std::unique_ptr<HostWindow> pMain = MakeMain();
    m_pContext->m_pMainFrame = pMain->GetFrame();
    WindowStyle floating;
    floating.bFloating = true;
    floating.bResizable = false;
    std::vector<std::unique_ptr<HostWindow>> about;
    for (const char* pszName : {"About", "About Skin"})
    {
        about.push_back(std::make_unique<HostWindow>(m_pContext.get(), pszName));
        about.back()->CreateFloatingGroup();
        about.back()->Create(nullptr, pszName, Rect(Point(150, 120), Size(200, 100)), false, true, &floating, true);
    }
    XSync(m_pClient, False);
    PumpFor(200);
    // Prints a line for each of the two about windows: whether the group flag is set, whether the
    // leader is another window, whether the leader's group is itself, whether the owner is the
    // main window, and last the leader's id. A matching line begins with four times True.
    const std::string strScript =
        "import sys\n"
        "from Xlib import display, Xutil\n"
        "d = display.Display()\n"
        "for xid in sys.argv[1:3]:\n"
        "    w = d.create_resource_object('window', int(xid))\n"
        "    h = w.get_wm_hints()\n"
        "    t = w.get_wm_transient_for()\n"
        "    leader = d.create_resource_object('window', h.window_group.id)\n"
        "    lh = leader.get_wm_hints()\n"
        "    print(bool(h.flags & Xutil.WindowGroupHint), h.window_group.id != int(xid), lh.window_group.id == h.window_group.id,\n"
        "          t.id == int(sys.argv[3]), h.window_group.id)\n";
    const TestSupport::TempDir files;
    const std::string strFile = (files.Path() / "hints.py").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the interpreter opens it.
    std::ofstream(strFile) << strScript;
    const std::string strOut = TestSupport::CommandOutput(
        strPython + " " + strFile + " " + std::to_string(X11WindowSystem::ToXWindow(about[0]->GetNativeWindow())) +
        " " + std::to_string(X11WindowSystem::ToXWindow(about[1]->GetNativeWindow())) + " " +
        std::to_string(X11WindowSystem::ToXWindow(pMain->GetNativeWindow())) + " 2>&1");
    std::istringstream lines(strOut);
    std::string strLine;
    std::vector<std::string> leaders;
    while (std::getline(lines, strLine))
    {
        EXPECT_EQ(strLine.rfind("True True True True ", 0), 0u) << strOut;
        leaders.push_back(strLine.substr(strLine.rfind(' ') + 1));
    }
    ASSERT_EQ(leaders.size(), 2u) << strOut;
    EXPECT_NE(leaders[0], leaders[1]) << "each about window has a group of its own";
    about.clear();
    m_pContext->m_pMainFrame = nullptr;
}
} // namespace
