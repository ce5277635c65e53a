// What a file manager or another client can hand the shipped tamborohost through drag and
// drop that is no sample file: a FIFO named like one, a folder, and forged drag messages in a
// loop. The program must never open the FIFO (a read of it waits for a writer forever), must
// say why nothing was added, must go on answering the user, and must keep its stderr short.
// Everything is judged from outside: the XDND answers, the FIFO's readers as the kernel
// counts them, the windows and pixels of the screen, and the program's stderr.
#include "AlertDriver.h"
#include "ProgramDriver.h"
#include "WindowManagerDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "OpeningDriver.h"

namespace
{
using namespace E2E;
using Opening::FileManagerDrag;

constexpr const char* kHostTitle = "Korvane Tamboro";

// True when some process holds the FIFO open for reading: a writer that does not wait
// finds one then, and ENXIO otherwise.
bool FifoHasReader(const fs::path& fifo)
{
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
    return fd >= 0 || errno != ENXIO;
}

int CountLines(const std::string& strText, const std::string& strNeedle)
{
    int iCount = 0;
    for (size_t u = strText.find(strNeedle); u != std::string::npos; u = strText.find(strNeedle, u + 1))
        ++iCount;
    return iCount;
}

class DropPath : public ManagedProgramTest
{
protected:
    // The program's window once it takes file drops, as the editor's window.
    ::Window StartProgram()
    {
        InstallFactoryKit();
        Program& program = Launch();
        m_pProgram = &program;
        if (!WaitForEditor(program))
            return 0;
        const ::Window host = EditorWindow();
        EXPECT_EQ(m_screen.Title(host), kHostTitle);
        EXPECT_TRUE(Opening::WaitForProperty(m_screen.X(), host, "XdndAware")) << program.Err();
        return host;
    }
    // The screen point on the name area of strip i.
    std::pair<int, int> OnStrip(int i) const
    {
        const EditorPoint edge = StripTopEdge(i);
        return {Editor().x + edge.x, Editor().y + edge.y};
    }
    // Rests the pointer on strip 1 and hovers the files there as a file manager does; true when
    // the program answered. m_before holds the top-level windows from before, for a message
    // the drop brings.
    bool HoverOnStrip(FileManagerDrag& drag, const std::vector<std::string>& paths)
    {
        const std::pair<int, int> point = OnStrip(1);
        m_screen.MoveTo(point.first, point.second);
        m_before = m_screen.TopLevels();
        return drag.Hover(point.first, point.second, paths);
    }
    // The user's click on a step cell of strip 0 lights it: the program answers the mouse.
    void ExpectAClickToLight(int iStep, const std::string& strShot)
    {
        const EditorPoint cell = StepCell(0, iStep);
        const Shot before = GrabEditor();
        ClickEditor(cell);
        Shot after;
        const int x0 = cell.x - DefaultSkin::kStepWidth / 2 + 2, y0 = cell.y - DefaultSkin::kStepHeight / 2 + 2;
        EXPECT_TRUE(WaitFor([&] {
            after = GrabEditor();
            int iChanged = 0;
            for (int y = y0; y < y0 + DefaultSkin::kStepHeight - 4; ++y)
                for (int x = x0; x < x0 + DefaultSkin::kStepWidth - 4; ++x)
                    iChanged += Shot::Distance(after.At(x, y), before.At(x, y)) > 40;
            return iChanged > 40;
        })) << "the step cell did not change after a click\n"
            << m_pProgram->Err();
        after.Save(strShot);
    }

    Program* m_pProgram = nullptr;
    std::vector<::Window> m_before;
};

TEST_F(DropPath, AFifoNamedLikeASampleAndAFolderAreRefusedUnopenedAndTheEditorGoesOn)
{
    E2E_REQUIRE_SCREEN();
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples / "Loops");
    const fs::path fifo = samples / "x.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ::Window host = StartProgram();
    ASSERT_NE(host, 0u);

    FileManagerDrag drag(m_screen.Name());
    ASSERT_TRUE(HoverOnStrip(drag, {fifo.string(), (samples / "Loops").string()}));
    // Before, the program opened the FIFO on its UI thread and never finished the drop.
    ASSERT_TRUE(drag.Drop()) << "the drop was never finished\n" << m_pProgram->Err();
    EXPECT_EQ(drag.Finished().first & 1, 0) << "refused to the source";
    EXPECT_FALSE(FifoHasReader(fifo)) << "the program holds the FIFO open";

    // The sample-like name is answered with the message for a sample that cannot be opened.
    const ::Window alert = m_screen.WaitForNewWindow(m_before, 10000ms);
    ASSERT_NE(alert, 0u) << "no message about the refused sample\n" << m_pProgram->Err();
    WaitForPainted(alert);
    m_screen.Grab(alert).Save("drop-path-refused-alert");
    const std::string strErr = m_pProgram->Err();
    EXPECT_NE(strErr.find("2 dropped items were refused (the first: \"" + fifo.string() + "\")"), std::string::npos)
        << strErr;

    // The alert goes with Return, and the editor takes a click as ever.
    AlertDriver(m_screen).PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert did not close";
    ExpectAClickToLight(3, "drop-path-after-refusal");
    EXPECT_FALSE(FifoHasReader(fifo));
    EXPECT_TRUE(m_pProgram->IsRunning());
}

// A file named like a sample that holds no audio: the program finishes the drop at once,
// refused, and only then says why with a message that waits for the user. Before, the file
// manager waited for the drop until the user answered the message.
class DropPathManagedOrNot : public DropPath, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DropPathManagedOrNot, ASampleThatCannotBeReadIsSaidAfterTheDropIsFinished)
{
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(!GetParam() || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    const fs::path notAudio = Home() / "Samples" / "notes.wav";
    fs::create_directories(notAudio.parent_path());
    std::ofstream(notAudio) << "These are the words of a text file, not a sample.\n";
    const ::Window host = StartProgram();
    ASSERT_NE(host, 0u);

    FileManagerDrag drag(m_screen.Name());
    ASSERT_TRUE(HoverOnStrip(drag, {notAudio.string()}));
    ASSERT_TRUE(drag.Drop()) << "the drop waits for the message\n" << m_pProgram->Err();
    EXPECT_EQ(drag.Finished().first & 1, 0) << "refused to the source";

    const ::Window alert = m_screen.WaitForNewWindow(m_before, 10000ms);
    ASSERT_NE(alert, 0u) << "no message about the sample\n" << m_pProgram->Err();
    const std::string strShot = std::string("drop-path-not-audio-") + (GetParam() ? "managed" : "bare");
    AlertDriver(m_screen).ExpectText(alert, "The selected sample is not a valid audio file.", strShot);
    AlertDriver(m_screen).PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert did not close";
    ExpectAClickToLight(3, strShot + "-after");
}

INSTANTIATE_TEST_SUITE_P(ManagedOrNot, DropPathManagedOrNot, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutManager";
                         });

// Another client sends the program's window thousands of drag messages naming a source
// window that does not exist. Nothing becomes a drag, the program keeps answering, and its
// stderr grows by a few lines, not by one per message.
TEST_F(DropPath, AFloodOfForgedDragMessagesKeepsStderrShortAndTheEditorAnswering)
{
    E2E_REQUIRE_SCREEN();
    const ::Window host = StartProgram();
    ASSERT_NE(host, 0u);
    const std::string strBefore = m_pProgram->Err();

    Display* pDisplay = XOpenDisplay(m_screen.Name().c_str());
    ASSERT_NE(pDisplay, nullptr);
    const auto atom = [&](const char* psz) { return long(XInternAtom(pDisplay, psz, False)); };
    const ::Window forged = 0x3FFFF01; // no client has made it
    const ScreenRect rect = m_screen.Rect(host);
    const long lPoint = long(rect.x + 100) << 16 | long(rect.y + 100);
    for (int i = 0; i < 1000; ++i)
    {
        X11Testing::SendXdndMessage(pDisplay, host, Atom(atom("XdndEnter")), forged, 5L << 24 | 1,
                                    atom("text/uri-list"), 0, 0);
        X11Testing::SendXdndMessage(pDisplay, host, Atom(atom("XdndEnter")), forged, 5L << 24, atom("text/uri-list"), 0,
                                    0);
        X11Testing::SendXdndMessage(pDisplay, host, Atom(atom("XdndPosition")), forged, 0, lPoint, CurrentTime,
                                    atom("XdndActionCopy"));
        X11Testing::SendXdndMessage(pDisplay, host, Atom(atom("XdndDrop")), forged, 0, CurrentTime, 0, 0);
        if (i % 100 == 0)
            XSync(pDisplay, False);
    }
    XSync(pDisplay, False);
    XCloseDisplay(pDisplay);

    // The click came after every forged message: once it shows, the program has read them all,
    // and said about them what it says.
    ExpectAClickToLight(5, "drop-path-after-flood");
    std::string strAdded;
    WaitFor([&] {
        const std::string strErr = m_pProgram->Err();
        strAdded = strErr.substr(std::min(strBefore.size(), strErr.size()));
        return CountLines(strAdded, "0x3ffff01") >= 1;
    });
    EXPECT_LE(std::count(strAdded.begin(), strAdded.end(), '\n'), 10) << strAdded;
    EXPECT_EQ(CountLines(strAdded, "BadWindow"), 0) << strAdded;
    EXPECT_GE(CountLines(strAdded, "0x3ffff01"), 1) << "the forged source is told once: " << strAdded;
    EXPECT_TRUE(m_pProgram->IsRunning());
}
} // namespace
