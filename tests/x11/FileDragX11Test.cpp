// A file dragged out of a host window to another X client speaking XDND 5: the test plays
// the target (a file manager's window) on a thread with a connection of its own, and moves
// and releases the pointer with XTest while the program's drag runs.
#include "X11Fixture.h"
#include "XdndTarget.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "UI/Native/FileDrop.h"
#include "UI/Native/HostWindow.h"
#include "UI/PixelBuffer.h"

using UI::Native::HostWindow;

namespace
{
// The target: an XDND-aware window at (600, 300), 200 x 200. It accepts every position,
// moves the pointer on after the first, notes where the drag picture is at the second and
// then releases the button; it reads the list on the drop and finishes.
class Target : public X11Testing::XdndTarget
{
public:
    explicit Target(const std::string& strDisplay) : XdndTarget(strDisplay, Rect(Point(600, 300), Size(200, 200))) {}
    void Serve() { XdndTarget::Serve(10000); }

    bool bVanish = false;
    std::vector<Point> positions;
    std::optional<Rect> picture; // where the 40 x 20 drag picture was at the second position

protected:
    void OnPosition(const Point& pt) override
    {
        positions.push_back(pt);
        Accept();
        if (positions.size() == 1 && bVanish)
        {
            // The window goes away while the drag is over it; the drop still ends the drag.
            XDestroyWindow(m_pDisplay, m_window);
            ClickButton();
            bDone = true;
        }
        else if (positions.size() == 1)
            XTestFakeMotionEvent(m_pDisplay, -1, 650, 350, CurrentTime);
        else if (pt == Point(650, 350) && !picture)
        {
            XSync(m_pDisplay, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            picture = FindPicture();
            ClickButton();
        }
        XSync(m_pDisplay, False);
    }
    std::optional<Rect> FindPicture()
    {
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned int uCount = 0;
        std::optional<Rect> found;
        if (XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &uCount))
            for (unsigned int i = 0; i < uCount; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_pDisplay, pChildren[i], &a) && a.map_state == IsViewable && a.width == 40 &&
                    a.height == 20)
                    found = Rect(Point(a.x, a.y), Size(a.width, a.height));
            }
        if (pChildren)
            XFree(pChildren);
        return found;
    }
};

// The suite starts a thread (the target): "Threads" gives it the label the race checker runs.
using FileDragX11Threads = X11Testing::X11Test;

TEST_F(FileDragX11Threads, AFileDraggedOutReachesTheTargetAsItsUriWithThePictureAroundTheMouse)
{
    const std::string strFile = m_config.Str() + "/Pattern 1.mid";
    std::ofstream(strFile) << "MThd";
    HostWindow host(m_pContext.get(), "Source");
    host.Create(nullptr, "Source", Rect(Point(50, 50), Size(200, 100)), false, true, nullptr, false);

    Target target(m_pServer->Display());
    std::thread serving([&] { target.Serve(); });
    UI::PixelBuffer image(Size(40, 20));
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image.GetData()[y * image.GetStride() + x] = 0x00FF0000u; // opaque red
    image.GetData()[0] = 0xFF000000u;                                 // one invisible pixel
    XTestFakeMotionEvent(m_pClient, -1, 620, 330, CurrentTime);
    XSync(m_pClient, False);
    Button(1, true); // the press that starts the drag; the target releases it
    const bool bDragged = host.BeginDrag(strFile.c_str(), Point(620, 330), &image, std::nullopt);
    serving.join();

    ASSERT_TRUE(bDragged);
    EXPECT_TRUE(target.bDone);
    EXPECT_EQ(target.iVersion, 5);
    ASSERT_GE(target.positions.size(), 2u);
    EXPECT_EQ(target.positions.front(), Point(620, 330));
    ASSERT_TRUE(target.picture.has_value());
    EXPECT_EQ(*target.picture, Rect(Point(650 - 20, 350 - 10), Size(40, 20))); // the centre under the mouse
    EXPECT_EQ(image.GetData()[1], 0xFFFF0000u); // transparency became alpha in the caller's copy
    EXPECT_EQ(image.GetData()[0], 0x00000000u);
    const std::vector<String> paths = UI::Native::PathsFromUriList(target.strList, UI::Native::LocalHostName());
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(std::string(paths[0].GetCString()), strFile);
    EXPECT_NE(target.strList.find("Pattern%201.mid"), std::string::npos) << target.strList;

    EXPECT_FALSE(host.BeginDrag((m_config.Str() + "/missing.mid").c_str(), Point(620, 330), nullptr, std::nullopt));
}

TEST_F(FileDragX11Threads, EscapeCancelsADragWithoutDroppingAnything)
{
    const std::string strFile = m_config.Str() + "/Pattern 2.mid";
    std::ofstream(strFile) << "MThd";
    HostWindow host(m_pContext.get(), "Source");
    host.Create(nullptr, "Source", Rect(Point(50, 50), Size(200, 100)), false, true, nullptr, false);
    Target target(m_pServer->Display()); // under the start point: it sees the drag enter
    std::atomic<bool> bDragEnded{false};
    std::thread pressing([&] {
        // Escape again and again until the drag has ended: however slow the machine, one of
        // them reaches the drag's keyboard grab (before the grab they go to the focus window).
        Display* pDisplay = XOpenDisplay(m_pServer->Display().c_str());
        while (!bDragEnded.load())
        {
            XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, XK_Escape), True, CurrentTime);
            XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, XK_Escape), False, CurrentTime);
            XSync(pDisplay, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(pDisplay);
    });
    Button(1, true);
    EXPECT_TRUE(host.BeginDrag(strFile.c_str(), Point(700, 400), nullptr, std::nullopt));
    bDragEnded = true;
    pressing.join();
    Button(1, false);
    const std::vector<std::string> received = target.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), "XdndEnter");
    EXPECT_EQ(received.back(), "XdndLeave"); // no drop
    EXPECT_EQ(std::count(received.begin(), received.end(), "XdndDrop"), 0);
}

TEST_F(FileDragX11Threads, ATargetThatVanishesDuringTheDragEndsItWithoutHarm)
{
    const std::string strFile = m_config.Str() + "/Pattern 3.mid";
    std::ofstream(strFile) << "MThd";
    HostWindow host(m_pContext.get(), "Source");
    host.Create(nullptr, "Source", Rect(Point(50, 50), Size(200, 100)), false, true, nullptr, false);
    Target target(m_pServer->Display());
    target.bVanish = true;
    std::thread serving([&] { target.Serve(); });
    Button(1, true);
    EXPECT_TRUE(host.BeginDrag(strFile.c_str(), Point(700, 400), nullptr, std::nullopt));
    serving.join();
    EXPECT_TRUE(target.strList.empty());
}

// A click whose release came before the drag could take the pointer: a click, not a drag.
// Nothing reaches the window under the mouse, and the call does not wait for a release that
// already happened (the next click would otherwise end that drag and be lost).
TEST_F(FileDragX11Threads, APressReleasedBeforeTheDragBeginsDragsNothing)
{
    const std::string strFile = m_config.Str() + "/Pattern 4.mid";
    std::ofstream(strFile) << "MThd";
    HostWindow host(m_pContext.get(), "Source");
    host.Create(nullptr, "Source", Rect(Point(50, 50), Size(200, 100)), false, true, nullptr, false);
    Target target(m_pServer->Display());
    MoveTo(700, 400);
    Button(1, true);
    Button(1, false);
    EXPECT_FALSE(host.BeginDrag(strFile.c_str(), Point(700, 400), nullptr, std::nullopt));
    EXPECT_TRUE(target.Received().empty());
}
} // namespace
