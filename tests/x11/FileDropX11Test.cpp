// Files dropped on a host window by another X client speaking XDND 5: the test plays the
// file manager (the drag source) on its own connection.
#include "X11Fixture.h"
#include "XdndTarget.h"

#include <X11/Xatom.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/TestSupport.h"

#include "UI/Native/HostWindow.h"
#include "UI/Native/X11FileDrop.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

namespace UI::Testing
{
class DropLog : public Object
{
    TAMBORO_OBJECT(UI::Testing::DropLog, Object,
                   SLOTS((slotDropped, (const std::vector<String>&, files)), (slotMoved, (const Point&, pt)),
                         (slotRefused, (const std::vector<String>&, files)), (slotLeft)))

public:
    DropLog() : Object("Drop Log") {}
    std::vector<std::vector<std::string>> drops;
    std::vector<Point> moves;
    // The window whose drops this log uses (null: it only looks at them).
    UI::Native::HostWindow* pUser = nullptr;

    void slotDropped(const std::vector<String>& files)
    {
        std::vector<std::string> names;
        for (const String& str : files)
            names.emplace_back(str.GetCString());
        drops.push_back(names);
        if (pUser)
            pUser->MarkDropUsed();
    }
    void slotMoved(const Point& pt) { moves.push_back(pt); }
    std::vector<std::vector<std::string>> refusals;
    int iLefts = 0;
    void slotRefused(const std::vector<String>& files)
    {
        std::vector<std::string> names;
        for (const String& str : files)
            names.emplace_back(str.GetCString());
        refusals.push_back(names);
    }
    void slotLeft() { ++iLefts; }
};
} // namespace UI::Testing

namespace
{
class FileDropX11 : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pHost = std::make_unique<HostWindow>(m_pContext.get(), "Drop");
        m_pHost->Create(nullptr, "Drop", Rect(Point(100, 80), Size(320, 240)), false, true, nullptr, false);
        ASSERT_TRUE(m_pHost->EnableFileDrops());
        Object::Connect(m_pHost.get(), "2sigFilenamesDropped(const std::vector<String>&)", &m_log,
                        "1slotDropped(const std::vector<String>&)");
        Object::Connect(m_pHost.get(), "2sigDragMoved(const Point&)", &m_log, "1slotMoved(const Point&)");
        Object::Connect(m_pHost.get(), "2sigDropRefused(const std::vector<String>&)", &m_log,
                        "1slotRefused(const std::vector<String>&)");
        Object::Connect(m_pHost.get(), "2sigDragLeft()", &m_log, "1slotLeft()");
        m_target = X11WindowSystem::ToXWindow(m_pHost->GetNativeWindow());
        m_source = XCreateSimpleWindow(m_pClient, DefaultRootWindow(m_pClient), 0, 0, 10, 10, 0, 0, 0);
        XSetSelectionOwner(m_pClient, Named("XdndSelection"), m_source, CurrentTime);
        XSync(m_pClient, False);
        ASSERT_TRUE(PumpUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(m_pClient, m_target, &attributes) && attributes.map_state == IsViewable;
        }));
    }
    void TearDown() override
    {
        m_pHost.reset();
        X11Test::TearDown();
    }

    Atom Named(const char* psz) { return XInternAtom(m_pClient, psz, False); }
    // A regular file of the test's own folder: only such files come through a drop.
    std::string File(const std::string& strName)
    {
        const std::filesystem::path path = m_files.Path() / strName;
        std::ofstream(path) << "RIFF";
        return path.string();
    }
    void Send(const char* pszType, long l1, long l2, long l3, long l4)
    {
        X11Testing::SendXdndMessage(m_pClient, m_target, Named(pszType), m_source, l1, l2, l3, l4);
        XSync(m_pClient, False);
    }
    // The source's side: answers the request for the list, records status and finish.
    void ServeSource()
    {
        while (XPending(m_pClient))
        {
            XEvent event;
            XNextEvent(m_pClient, &event);
            if (event.type == SelectionRequest)
            {
                X11Testing::AnswerUriListRequest(m_pClient, event.xselectionrequest, m_strList);
                ++m_iRequests;
            }
            else if (event.type == ClientMessage && event.xclient.message_type == Named("XdndStatus"))
            {
                m_status.push_back(event.xclient.data.l[1]);
                m_statusFrom.push_back(static_cast<unsigned long>(event.xclient.data.l[0]));
            }
            else if (event.type == ClientMessage && event.xclient.message_type == Named("XdndFinished"))
            {
                m_finished.push_back(event.xclient.data.l[1]);
                m_finishedFrom.push_back(static_cast<unsigned long>(event.xclient.data.l[0]));
            }
        }
    }
    // Enter with the types, one position at the frame point, then the drop; true when the
    // window finished the drop.
    bool Drag(Atom type1, Atom type2, const Point& ptFrame)
    {
        Send("XdndEnter", 5L << 24, long(type1), long(type2), 0);
        Point origin;
        EXPECT_TRUE(m_pSystem->GetContentOrigin(m_pHost->GetNativeWindow(), origin));
        Send("XdndPosition", 0, long((origin.x + ptFrame.x) << 16 | (origin.y + ptFrame.y)), CurrentTime,
             long(Named("XdndActionCopy")));
        if (!PumpUntil([&] {
                ServeSource();
                return !m_status.empty() && !m_log.moves.empty();
            }))
            return false;
        Send("XdndDrop", 0, CurrentTime, 0, 0);
        return PumpUntil([&] {
            ServeSource();
            return !m_finished.empty();
        });
    }

    TestSupport::TempDir m_files;
    std::unique_ptr<HostWindow> m_pHost;
    UI::Testing::DropLog m_log;
    unsigned long m_target = 0;
    Window m_source = 0;
    std::string m_strList;
    int m_iRequests = 0;
    std::vector<long> m_status;
    std::vector<long> m_finished;
    std::vector<unsigned long> m_statusFrom;
    std::vector<unsigned long> m_finishedFrom;
};

TEST_F(FileDropX11, ThreeDroppedFilesComeAsOneSignalWithThePathsInOrder)
{
    m_log.pUser = m_pHost.get();
    const std::string strKick = File("kick.wav"), strSnare = File("Snare 1.aif"), strHat = File("hat.wav");
    m_strList =
        "file://" + strKick + "\r\nfile://" + m_files.Str() + "/Snare%201.aif\r\nfile://localhost" + strHat + "\r\n";
    ASSERT_TRUE(Drag(Named("text/uri-list"), Named("text/plain"), Point(30, 40)));
    EXPECT_EQ(m_status.front() & 1, 1);            // accepted
    EXPECT_EQ(m_log.moves.front(), Point(30, 40)); // frame coordinates
    EXPECT_EQ(m_finished.front() & 1, 1);
    PumpFor(50);
    ASSERT_EQ(m_log.drops.size(), 1u);
    EXPECT_EQ(m_log.drops[0], (std::vector<std::string>{strKick, strSnare, strHat}));
    EXPECT_TRUE(m_log.refusals.empty());
}

TEST_F(FileDropX11, FilesThatNoReceiverUsesAreRefusedToTheSource)
{
    m_strList = "file://" + File("notes.txt") + "\r\n";
    ASSERT_TRUE(Drag(Named("text/uri-list"), None, Point(30, 40)));
    EXPECT_EQ(m_finished.front() & 1, 0) << "refused";
    EXPECT_EQ(m_finished.front() >> 1, 0);
    PumpFor(50);
    EXPECT_EQ(m_log.drops.size(), 1u) << "the receiver saw them";
}

TEST_F(FileDropX11, ADropWithoutFilesIsRefusedAndEmitsNothing)
{
    const struct
    {
        const char* szName;
        const char* szType;
        const char* szList;
    } cases[] = {
        {"plain text", "text/plain", ""},
        {"a list of foreign URIs", "text/uri-list", "http://example.org/a.wav\r\nfile://far/b.wav\r\n"},
    };
    for (const auto& c : cases)
    {
        m_strList = c.szList;
        m_status.clear();
        m_finished.clear();
        m_log.moves.clear();
        ASSERT_TRUE(Drag(Named(c.szType), None, Point(5, 6))) << c.szName;
        EXPECT_EQ(m_finished.front() & 1, 0) << c.szName;
        PumpFor(50);
        EXPECT_TRUE(m_log.drops.empty()) << c.szName;
    }
    EXPECT_EQ(m_iRequests, 1); // only the URI list was asked for
}

// A window that hands its drops to an XDND-aware window inside it (as the host program's
// window hands them to the core's editor): the source talks to the outer window only, the
// inner one takes the files, and every answer names the outer window.
TEST_F(FileDropX11, ADelegatedDropReachesTheInnerWindowAndIsAnsweredForTheOuterOne)
{
    HostWindow inner(m_pContext.get(), "Drop Inner");
    inner.CreateChild(m_pHost->GetNativeWindow(), Rect(Point(0, 0), Size(320, 240)), true);
    EXPECT_FALSE(m_pHost->DelegateFileDrops(inner.GetNativeWindow())) << "not aware yet: the outer window keeps them";
    ASSERT_TRUE(inner.EnableFileDrops());
    ASSERT_TRUE(m_pHost->DelegateFileDrops(inner.GetNativeWindow()));
    UI::Testing::DropLog innerLog;
    innerLog.pUser = &inner;
    Object::Connect(&inner, "2sigFilenamesDropped(const std::vector<String>&)", &innerLog,
                    "1slotDropped(const std::vector<String>&)");
    Object::Connect(&inner, "2sigDragMoved(const Point&)", &innerLog, "1slotMoved(const Point&)");
    const std::string strKick = File("kick.wav");
    m_strList = "file://" + strKick + "\r\n";
    // The outer window's log sees nothing: Drag waits for the inner one's.
    Send("XdndEnter", 5L << 24, long(Named("text/uri-list")), 0, 0);
    Point origin;
    ASSERT_TRUE(m_pSystem->GetContentOrigin(m_pHost->GetNativeWindow(), origin));
    Send("XdndPosition", 0, long((origin.x + 30) << 16 | (origin.y + 40)), CurrentTime, long(Named("XdndActionCopy")));
    ASSERT_TRUE(PumpUntil([&] {
        ServeSource();
        return !m_status.empty() && !innerLog.moves.empty();
    }));
    EXPECT_EQ(innerLog.moves.front(), Point(30, 40));
    Send("XdndDrop", 0, CurrentTime, 0, 0);
    ASSERT_TRUE(PumpUntil([&] {
        ServeSource();
        return !m_finished.empty();
    }));
    EXPECT_EQ(m_finished.front() & 1, 1);
    EXPECT_EQ(m_statusFrom.front(), m_target) << "answered for the window the source talks to";
    EXPECT_EQ(m_finishedFrom.front(), m_target);
    ASSERT_EQ(innerLog.drops.size(), 1u);
    EXPECT_EQ(innerLog.drops[0], (std::vector<std::string>{strKick}));
    EXPECT_TRUE(m_log.drops.empty());
    EXPECT_TRUE(m_log.moves.empty());
    m_pHost->DelegateFileDrops(nullptr);
}

// What is no regular file never reaches a receiver as a file: a FIFO named like a sample
// would hang the one that opens it. The files of the drop come as usual, the rest after them
// as a refusal; a drop of refused items alone ends the drag and is refused to the source.
TEST_F(FileDropX11, FoldersFifosAndDevicesComeAsARefusalNotAsFiles)
{
    m_log.pUser = m_pHost.get();
    const std::string strFifo = m_files.Str() + "/x.wav";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::string strFolder = m_files.Str() + "/Kit.tamboro";
    std::filesystem::create_directory(strFolder);
    const std::string strKick = File("kick.wav");

    m_strList = "file://" + strFifo + "\r\nfile://" + strKick + "\r\nfile://" + strFolder + "\r\n";
    ASSERT_TRUE(Drag(Named("text/uri-list"), None, Point(30, 40)));
    EXPECT_EQ(m_finished.front() & 1, 1) << "the regular file was used";
    PumpFor(50);
    EXPECT_EQ(m_log.drops, (std::vector<std::vector<std::string>>{{strKick}}));
    EXPECT_EQ(m_log.refusals, (std::vector<std::vector<std::string>>{{strFifo, strFolder}}));

    m_status.clear();
    m_finished.clear();
    m_log.moves.clear();
    m_log.iLefts = 0;
    m_strList = "file://" + strFifo + "\r\nfile:///dev/zero\r\n";
    ASSERT_TRUE(Drag(Named("text/uri-list"), None, Point(30, 40)));
    EXPECT_EQ(m_finished.front() & 1, 0) << "refused";
    PumpFor(50);
    EXPECT_EQ(m_log.drops.size(), 1u) << "no files this time";
    EXPECT_EQ(m_log.iLefts, 1) << "the drag ended for the views";
    ASSERT_EQ(m_log.refusals.size(), 2u);
    EXPECT_EQ(m_log.refusals[1], (std::vector<std::string>{strFifo, "/dev/zero"}));
}

// A source that dies in the middle of a drag sends no leave: the window ends the drag itself
// once the source is gone, so that the views stop showing it, and a new drag works as ever.
TEST_F(FileDropX11, ADragWhoseSourceDiesEndsAndTheNextDragWorks)
{
    const Window dying = XCreateSimpleWindow(m_pClient, DefaultRootWindow(m_pClient), 0, 0, 10, 10, 0, 0, 0);
    X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndEnter"), dying, 5L << 24, long(Named("text/uri-list")),
                                0, 0);
    Point origin;
    ASSERT_TRUE(m_pSystem->GetContentOrigin(m_pHost->GetNativeWindow(), origin));
    X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndPosition"), dying, 0,
                                long((origin.x + 30) << 16 | (origin.y + 40)), CurrentTime,
                                long(Named("XdndActionCopy")));
    XSync(m_pClient, False);
    ASSERT_TRUE(PumpUntil([&] { return !m_log.moves.empty(); }));
    XDestroyWindow(m_pClient, dying);
    XSync(m_pClient, False);
    EXPECT_TRUE(PumpUntil([&] { return m_log.iLefts == 1; })) << "the drag of the dead source ended";

    // A live source that holds still over the window for longer than the watch looks keeps
    // its drag.
    m_log.pUser = m_pHost.get();
    const std::string strKick = File("kick.wav");
    m_strList = "file://" + strKick + "\r\n";
    Send("XdndEnter", 5L << 24, long(Named("text/uri-list")), 0, 0);
    Send("XdndPosition", 0, long((origin.x + 30) << 16 | (origin.y + 40)), CurrentTime, long(Named("XdndActionCopy")));
    PumpFor(2500);
    ServeSource();
    EXPECT_EQ(m_log.iLefts, 1) << "the live drag is not taken for a dead one";
    Send("XdndDrop", 0, CurrentTime, 0, 0);
    ASSERT_TRUE(PumpUntil([&] {
        ServeSource();
        return !m_finished.empty();
    }));
    EXPECT_EQ(m_finished.front() & 1, 1);
    PumpFor(50);
    EXPECT_EQ(m_log.drops, (std::vector<std::vector<std::string>>{{strKick}}));
}

// Messages that name a source window that never existed, sent in a loop by another client:
// none of them reaches the views as a drag, none counts as an error of the program's
// connection (the fixture checks), and stderr gets a line or two, not one per message.
TEST_F(FileDropX11, AFloodOfForgedMessagesLeavesNoDragAndAShortLog)
{
    const Window forged = 0x3FFFF01;
    Point origin;
    ASSERT_TRUE(m_pSystem->GetContentOrigin(m_pHost->GetNativeWindow(), origin));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 300; ++i)
    {
        // Bit 0 of the enter: the types are in the source's XdndTypeList, read from it.
        X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndEnter"), forged, 5L << 24 | 1,
                                    long(Named("text/uri-list")), 0, 0);
        X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndEnter"), forged, 5L << 24,
                                    long(Named("text/uri-list")), 0, 0);
        X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndPosition"), forged, 0,
                                    long((origin.x + 30) << 16 | (origin.y + 40)), CurrentTime,
                                    long(Named("XdndActionCopy")));
        X11Testing::SendXdndMessage(m_pClient, m_target, Named("XdndDrop"), forged, 0, CurrentTime, 0, 0);
    }
    XSync(m_pClient, False);
    PumpFor(1500);
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m_log.moves.empty());
    EXPECT_TRUE(m_log.drops.empty());
    EXPECT_LE(std::count(strErr.begin(), strErr.end(), '\n'), 3) << strErr;
    EXPECT_NE(strErr.find("0x3ffff01"), std::string::npos) << "the first one is told: " << strErr;
}
} // namespace
