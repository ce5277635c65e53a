// Documents reach the shipped tamborohost the ways a user hands them over: files dragged from
// a file manager onto the drum editor, a kit named on the command line, the desktop entry's
// "Open with", and the start-up kit, also when it is broken. Everything is judged from
// outside: the XDND answers, the window's pixels, the alert windows and the kit files on disk
// as python3 reads them.
#include "AlertDriver.h"
#include "ProgramDriver.h"

#include <csignal>

#include "MenuDriver.h"
#include "OpeningDriver.h"

namespace
{
using namespace E2E;
using Opening::FileManagerDrag;
using Opening::KitSampleNames;
using Opening::ReadBytes;

// The program's window is titled with the maker's and the product's name.
constexpr const char* kHostTitle = "Korvane Tamboro";

class OpeningDocuments : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!TestSupport::HaveProgram("python3"))
            GTEST_SKIP() << "python3 is missing";
        m_factory = KitSampleNames(KitFileOf(FactoryKitBundle()));
        ASSERT_GE(m_factory.size(), 3u) << "the factory kit is built with the suite";
    }
    void TearDown() override
    {
        // A program the desktop started is no child of the test: it goes with the test.
        for (pid_t pid : Opening::ProgramsOfUser(DataFolder()))
            kill(pid, SIGKILL);
        ProgramTest::TearDown();
    }

    // The factory kit as a bundle of the user's elsewhere than the start-up kit.
    static fs::path CopyFactoryKit(const fs::path& bundle)
    {
        fs::create_directories(bundle.parent_path());
        fs::copy(FactoryKitBundle(), bundle, fs::copy_options::recursive);
        return bundle;
    }
    std::string Sample(const std::string& strName, double dHz)
    {
        const fs::path path = Home() / "Samples" / strName;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(MakeSample(path, dHz, 0.2));
        return path.string();
    }

    // The viewable top-level window with the title, waited for; 0 when none came.
    ::Window WaitForTitle(const std::string& strTitle) const { return m_screen.WaitForWindowTitled(strTitle, 30000ms); }
    // The program's window once it takes file drops, the last step of its start.
    ::Window WaitForHostWindow(const Program& program)
    {
        const ::Window host = WaitForTitle(kHostTitle);
        EXPECT_NE(host, 0u) << program.Err();
        EXPECT_TRUE(host && Opening::WaitForProperty(m_screen.X(), host, "XdndAware")) << program.Err();
        if (host)
        {
            EXPECT_TRUE(WaitForPainted(host)) << program.Err();
        }
        return host;
    }
    // The screen point two rows below the top of strip i of the channel list, which starts
    // below the channel view's top area.
    std::pair<int, int> OnStrip(::Window host, int i) const
    {
        const ScreenRect rect = m_screen.Rect(host);
        const EditorPoint edge = StripTopEdge(i);
        return {rect.x + edge.x, rect.y + edge.y};
    }
    // Drops the files at the point as a file manager does; the XdndFinished words, or
    // {-1, -1} when the drop did not get that far. With a name, the editor is saved as it
    // shows while the files hover.
    std::pair<long, long> DropFiles(::Window host, const std::pair<int, int>& point,
                                    const std::vector<std::string>& paths, const std::string& strHovering = {})
    {
        const ScreenRect rect = m_screen.Rect(host);
        const Shot before = m_screen.Grab(host);
        m_screen.MoveTo(point.first, point.second);
        FileManagerDrag drag(m_screen.Name());
        if (!drag.Hover(point.first, point.second, paths))
        {
            ADD_FAILURE() << "no XDND-aware top-level window answered at the point";
            return {-1, -1};
        }
        EXPECT_EQ(drag.Target(), host) << "the program's top-level window takes the drag";
        EXPECT_EQ(drag.AnsweredFor(), host) << "and answers for itself";
        m_bHoverAccepted = drag.Accepted();
        if (!strHovering.empty())
        {
            // The status answers the position after the program took it in; the line it draws
            // at the strip boundary nearest the point follows at its next paint: a row of one
            // colour across the list, which was not there before.
            const int iStrip =
                (point.second - rect.y - DefaultSkin::kChannelTopHeight + DefaultSkin::kStripHeight / 2) /
                DefaultSkin::kStripHeight;
            const int yLine = DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight;
            WaitFor([&] {
                m_hovering = m_screen.Grab(host);
                if (m_hovering.IsEmpty() || before.IsEmpty())
                    return false;
                const uint32_t uLine = m_hovering.At(20, yLine);
                return m_hovering.CountUnlike(20, yLine, 580, 1, uLine, 0) == 0 &&
                       before.CountUnlike(20, yLine, 580, 1, uLine) > 400;
            });
            m_hovering.Save(strHovering);
        }
        if (!drag.Drop())
        {
            ADD_FAILURE() << "the drop was never finished";
            return {-1, -1};
        }
        EXPECT_EQ(drag.FinishedFor(), host);
        m_lActionCopy = drag.ActionCopy();
        return drag.Finished();
    }
    // Gives the window the keyboard with a click on its top left corner, then presses Return.
    void PressReturnIn(::Window window) { AlertDriver(m_screen).PressReturn(window); }
    // Closes the window with its close box and answers the save question with Return (Save).
    void CloseSaving(::Window host)
    {
        const ::Window question = m_screen.WaitForWindowAfter([&] { Close(host); }, 15000ms);
        ASSERT_NE(question, 0u) << "the changed kit is offered for saving";
        WaitForPainted(question);
        m_screen.Grab(question).Save("opening-save-question");
        PressReturnIn(question);
    }
    // The close box of the window manager: WM_DELETE_WINDOW.
    void Close(::Window window) { m_screen.SendDeleteWindow(window); }

    std::vector<std::string> m_factory;
    Shot m_hovering;
    bool m_bHoverAccepted = false;
    long m_lActionCopy = 0;
};

TEST_F(OpeningDocuments, ThreeSamplesDroppedFromAFileManagerBecomeChannelsAtTheInsertionLine)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const std::vector<std::string> samples = {Sample("one.wav", 220), Sample("two.wav", 330), Sample("three.wav", 440)};
    Program& program = Launch();
    const ::Window host = WaitForHostWindow(program);
    ASSERT_NE(host, 0u);
    const Shot before = m_screen.Grab(host);
    before.Save("opening-drop-before");

    const auto finished = DropFiles(host, OnStrip(host, 2), samples, "opening-drop-insertion-line");
    EXPECT_TRUE(m_bHoverAccepted) << "a drag of files is taken";
    EXPECT_EQ(finished.first & 1, 1) << "the source is told that the drop was taken";
    EXPECT_EQ(finished.second, m_lActionCopy);

    // While the files hovered, a line of one colour lay across the list on the top row of
    // strip 2, where there was none before.
    const int yLine = DefaultSkin::kChannelTopHeight + 2 * DefaultSkin::kStripHeight;
    ASSERT_FALSE(m_hovering.IsEmpty());
    const uint32_t uLine = m_hovering.At(20, yLine);
    EXPECT_EQ(m_hovering.CountUnlike(20, yLine, 580, 1, uLine, 0), 0) << "one colour across the list";
    EXPECT_GT(before.CountUnlike(20, yLine, 580, 1, uLine), 400) << "where there was none before";

    Shot after;
    EXPECT_TRUE(WaitFor([&] {
        after = m_screen.Grab(host);
        return after.CountUnlike(20, yLine, 580, 1, uLine) > 400;
    })) << "the line goes with the drop";
    after.Save("opening-drop-after");

    CloseSaving(host);
    ASSERT_EQ(program.Wait(), 0) << program.Err();
    // Each file went in at the line, so the last one dropped is on top.
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin() + 2, {"three.wav", "two.wav", "one.wav"});
    EXPECT_EQ(KitSampleNames(KitFile()), expected);
}

TEST_F(OpeningDocuments, AFileThatCannotBeAChannelIsRefusedAndChangesNothing)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const std::vector<uint8_t> kitBytes = ReadBytes(KitFile());
    const fs::path notes = Home() / "notes.txt";
    std::ofstream(notes) << "not a sample\n";
    Program& program = Launch();
    const ::Window host = WaitForHostWindow(program);
    ASSERT_NE(host, 0u);

    const std::vector<::Window> before = m_screen.TopLevels();
    const auto finished = DropFiles(host, OnStrip(host, 1), {notes.string()}, "opening-drop-refused-hovering");
    EXPECT_EQ(finished.first & 1, 0) << "refused";
    EXPECT_EQ(finished.second, 0) << "no action taken";
    // The command menu opens and closes again: the program has handled everything that came
    // before, a message about the drop among it.
    const ::Window menu = MenuDriver(m_screen).OpenCommandMenu(m_screen.Rect(host));
    ASSERT_NE(menu, 0u) << "the program takes no more input\n" << program.Err();
    EXPECT_EQ(m_screen.Title(menu), "") << "a window with a title came: " << m_screen.Title(menu);
    m_screen.Key(XK_Escape);
    EXPECT_TRUE(m_screen.WaitUntilGone(menu));
    EXPECT_EQ(m_screen.TopLevels(), before) << "no message for a file that is no sample";
    const int yLine = DefaultSkin::kChannelTopHeight + DefaultSkin::kStripHeight;
    Shot after;
    EXPECT_TRUE(WaitFor([&] {
        after = m_screen.Grab(host);
        return after.CountUnlike(20, yLine, 580, 1, m_hovering.At(20, yLine)) > 400;
    })) << "no line stays drawn";
    after.Save("opening-drop-refused");

    // Nothing changed, so nothing is offered for saving: the window just closes.
    Close(host);
    ASSERT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(ReadBytes(KitFile()), kitBytes);
}

// A kit opened shows in what is saved: a sample dropped on top of the list, saved on closing,
// lands in the opened kit's bundle in front of its own channels. Without the kit there would
// be no bundle to save into and no channels of its own.
TEST_F(OpeningDocuments, AKitNamedOnTheCommandLineOpens)
{
    E2E_REQUIRE_SCREEN();
    const fs::path bundle = CopyFactoryKit(Root() / "kits/Mine.tamboro");
    const std::string strSample = Sample("one.wav", 220);
    // As typed in a shell: relative to the working folder.
    Program& program = Launch({fs::relative(bundle, fs::current_path()).string()});
    const ::Window host = WaitForHostWindow(program);
    ASSERT_NE(host, 0u);
    m_screen.Grab(host).Save("opening-command-line-kit");
    const auto finished = DropFiles(host, OnStrip(host, 0), {strSample});
    EXPECT_EQ(finished.first & 1, 1);
    CloseSaving(host);
    ASSERT_EQ(program.Wait(), 0) << program.Err();
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin(), "one.wav");
    EXPECT_EQ(KitSampleNames(KitFileOf(bundle)), expected) << "saved into the kit named on the command line";
}

TEST_F(OpeningDocuments, TheDesktopEntryOpensAProjectThatAFileManagerHandsIt)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("gio"))
        GTEST_SKIP() << "gio is missing";
    const fs::path bundle = CopyFactoryKit(Home() / "Music/Mine.tamboro");
    // The bundle's project marker, the file a file manager shows and opens.
    {
        std::ofstream marker(bundle / "Mine.tamboroproject", std::ios::binary);
        marker.write("TmbrProj\x3F\xD0\x00\x00", 12);
    }
    const std::string strSample = Sample("one.wav", 220);
    std::string strEnvironment;
    for (const auto& [strName, strValue] : RunEnvironment(1))
        strEnvironment += strName + "='" + strValue + "' ";
    const fs::path installer = fs::path(TAMBORO_SOURCE_DIR) / "scripts/install-desktop.sh";
    ASSERT_EQ(TestSupport::RunCommand(strEnvironment + "bash '" + installer.string() + "' '" + HostProgram().string() +
                                      "' >/dev/null"),
              0);
    const fs::path entry = DataFolder() / "applications/tamboro.desktop";
    ASSERT_TRUE(fs::exists(entry));
    ASSERT_TRUE(fs::exists(DataFolder() / "mime/packages/tamboro.xml"));
    // The desktop's own type database, asked as a file manager asks it.
    EXPECT_EQ(TestSupport::CommandOutput(strEnvironment + "gio info -a standard::content-type '" +
                                         (bundle / "Mine.tamboroproject").string() +
                                         "' 2>/dev/null | grep -o 'application/x-tamboro-project'"),
              "application/x-tamboro-project\n");

    // "Open with Tamboro": GLib starts the entry's Exec with the file for %F.
    fs::create_directories(Root() / "run1");
    ASSERT_EQ(TestSupport::RunCommand(strEnvironment + "gio launch '" + entry.string() + "' '" +
                                      (bundle / "Mine.tamboroproject").string() + "' >'" +
                                      (Root() / "run1/launched.txt").string() + "' 2>&1"),
              0);
    const ::Window host = WaitForTitle(kHostTitle);
    ASSERT_NE(host, 0u) << ReadFile(Root() / "run1/launched.txt");
    ASSERT_TRUE(Opening::WaitForProperty(m_screen.X(), host, "XdndAware"));
    ASSERT_TRUE(WaitForPainted(host));
    const auto finished = DropFiles(host, OnStrip(host, 0), {strSample});
    EXPECT_EQ(finished.first & 1, 1);
    CloseSaving(host);
    EXPECT_TRUE(WaitFor([&] { return Opening::ProgramsOfUser(DataFolder()).empty(); }, 30000ms))
        << "the program ends when its window is closed";
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin(), "one.wav");
    EXPECT_EQ(KitSampleNames(KitFileOf(bundle)), expected) << "saved into the project the desktop handed over";
}

TEST_F(OpeningDocuments, ABrokenStartUpKitIsReportedAndKeptAsItIs)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // Half a kit: the header promises channels that the file does not hold.
    std::vector<uint8_t> bytes = ReadBytes(KitFile());
    bytes.resize(3000);
    {
        std::ofstream file(KitFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Program& program = Launch();
    const ::Window alert = WaitForTitle("Error");
    ASSERT_NE(alert, 0u) << "the broken kit is reported\n" << program.Err();
    ASSERT_TRUE(WaitForPainted(alert));
    m_screen.Grab(alert).Save("opening-broken-start-up-kit");
    EXPECT_GT(m_screen.Grab(alert).CountUnlike(0, 0, 200, 40, m_screen.Grab(alert).At(2, 2)), 50) << "it has a text";

    // Dismissed, the program goes on with an empty kit and closes without asking anything.
    PressReturnIn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert));
    const ::Window host = WaitForHostWindow(program);
    ASSERT_NE(host, 0u);
    m_screen.Grab(host).Save("opening-broken-start-up-kit-editor");
    Close(host);
    ASSERT_EQ(program.Wait(), 0) << program.Err();
    EXPECT_EQ(ReadBytes(KitFile()), bytes) << "the broken kit is kept byte for byte";
}
} // namespace
