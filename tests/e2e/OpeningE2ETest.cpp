// Documents reach the shipped tamborohost the ways a user hands them over: files dragged from
// a file manager onto the drum editor, a kit named on the command line, the desktop entry's
// "Open with", and the start-up kit, also when it is broken. Everything is judged from
// outside: the XDND answers, the window's pixels, the alert windows and the kit files on disk
// as python3 reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "OpeningDriver.h"

namespace
{
using namespace Opening;

// The drum editor fills the window: the channel list starts below the 42 rows of its top
// area, one strip every 37 rows.
constexpr int kListTop = 42;
constexpr int kStripHeight = 37;
// The program's window is titled with the maker's and the product's name.
constexpr const char* kHostTitle = "Korvane Tamboro";

const fs::path kFactoryKit = fs::path(TAMBORO_BINARY_DIR) / "generated/factory/Kits/default.tamboro";

fs::path KitFileOf(const fs::path& bundle)
{
    return bundle / "Contents/Resources/Tamboro.kit";
}

class OpeningE2E : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A program the desktop started (not a child of the test) goes with the test.
        const std::string strMark = "XDG_DATA_HOME=" + m_desktop.Folder("data").string();
        for (const auto& entry : fs::directory_iterator("/proc"))
        {
            const std::string strPid = entry.path().filename().string();
            if (strPid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code error;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
            if (error || exe.filename() != "tamborohost")
                continue;
            const std::string strEnvironment = ReadText(entry.path() / "environ");
            if (strEnvironment.find(strMark + '\0') != std::string::npos)
                kill(pid_t(std::stol(strPid)), SIGKILL);
        }
    }
    void SetUp() override
    {
        if (!m_desktop.IsUp())
        {
            if (TestSupport::XvfbServer::MustRun())
                FAIL() << "no X server: " << m_desktop.Why();
            GTEST_SKIP() << "no X server: " << m_desktop.Why();
        }
        for (const char* pszProgram : {"sox", "python3"})
            if (!TestSupport::HaveProgram(pszProgram))
                GTEST_SKIP() << pszProgram << " is missing";
        ASSERT_TRUE(fs::exists(KitFileOf(kFactoryKit))) << "the factory kit is built with the tests";
        m_factory = KitSampleNames(KitFileOf(kFactoryKit));
        ASSERT_GE(m_factory.size(), 3u);
    }

    // The factory kit as a bundle of the user's: the start-up kit, or elsewhere.
    fs::path CopyFactoryKit(const fs::path& bundle)
    {
        fs::create_directories(bundle.parent_path());
        fs::copy(kFactoryKit, bundle, fs::copy_options::recursive);
        return bundle;
    }
    fs::path InstallStartupKit() { return CopyFactoryKit(m_desktop.DataFolder() / "Kits/default.tamboro"); }
    // A short sine as a 16-bit mono WAV, made by sox.
    std::string Sample(const std::string& strName, int iHz)
    {
        const fs::path folder = m_desktop.Folder("home") / "Samples";
        fs::create_directories(folder);
        const std::string strPath = (folder / strName).string();
        EXPECT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + strPath + "' synth 0.2 sine " +
                                          std::to_string(iHz)),
                  0);
        return strPath;
    }
    // The program's window once its editor has drawn.
    ::Window WaitForHostWindow(const Program& program)
    {
        const ::Window host = m_desktop.WaitForWindow(kHostTitle, 30000);
        EXPECT_NE(host, 0u) << program.Err();
        // The window takes file drops once the editor is in it, the last step of the start.
        EXPECT_TRUE(host && m_desktop.WaitForProperty(host, "XdndAware"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return host;
    }
    std::set<::Window> Shown()
    {
        std::set<::Window> windows;
        for (const auto& [window, strTitle] : m_desktop.TopLevels())
            windows.insert(window);
        return windows;
    }
    // A viewable top-level window that is none of the known ones.
    ::Window WaitForNewWindow(const std::set<::Window>& known, int iLimitMs = 15000)
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                for (const auto& [window, strTitle] : m_desktop.TopLevels())
                    if (!known.count(window))
                        found = window;
                return found != 0;
            },
            std::chrono::milliseconds(iLimitMs));
        return found;
    }
    // Gives the window the keyboard with a click on its top left corner, then presses Return.
    void PressReturnIn(::Window window)
    {
        const std::vector<int> rect = m_desktop.ContentRect(window);
        XTestFakeMotionEvent(m_desktop.Client(), -1, rect[0] + 4, rect[1] + 4, CurrentTime);
        XTestFakeButtonEvent(m_desktop.Client(), 1, True, CurrentTime);
        XTestFakeButtonEvent(m_desktop.Client(), 1, False, CurrentTime);
        XSync(m_desktop.Client(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_desktop.PressKey(XK_Return);
    }
    // The screen point on the top row but two of strip i of the channel list.
    std::pair<int, int> OnStrip(::Window host, int i)
    {
        const std::vector<int> rect = m_desktop.ContentRect(host);
        return {rect[0] + 100, rect[1] + kListTop + i * kStripHeight + 2};
    }
    // Drops the files at the point as a file manager does; the XdndFinished words, or
    // {-1, -1} when the drop did not get that far.
    std::pair<long, long> DropFiles(::Window host, const std::pair<int, int>& point,
                                    const std::vector<std::string>& paths, const std::string& strShot = {})
    {
        m_desktop.MovePointer(point.first, point.second);
        FileManagerDrag drag(DisplayName());
        if (!drag.Hover(point.first, point.second, paths))
        {
            ADD_FAILURE() << "no XDND-aware top-level window answered at the point";
            return {-1, -1};
        }
        EXPECT_EQ(drag.Target(), host) << "the program's top-level window takes the drag";
        EXPECT_EQ(drag.AnsweredFor(), host) << "and answers for itself";
        if (!strShot.empty())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            m_hovered = m_desktop.Grab(host, strShot);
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
    // Closes the window with its close box and answers the save question with Return (Save).
    void CloseSaving(::Window host)
    {
        const std::set<::Window> before = Shown();
        m_desktop.Close(host);
        const ::Window question = WaitForNewWindow(before);
        ASSERT_NE(question, 0u) << "the changed kit is offered for saving";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_desktop.Grab(question, "opening-save-question.png");
        PressReturnIn(question);
    }
    std::string DisplayName() const { return DisplayString(m_desktop.Client()); }

    Desktop m_desktop;
    std::vector<std::string> m_factory;
    std::vector<uint32_t> m_hovered;
    long m_lActionCopy = 0;
};

TEST_F(OpeningE2E, ThreeSamplesDroppedFromAFileManagerBecomeChannelsAtTheInsertionLine)
{
    const fs::path kit = InstallStartupKit();
    const std::vector<std::string> samples = {Sample("one.wav", 220), Sample("two.wav", 330), Sample("three.wav", 440)};
    auto program = m_desktop.Start();
    const ::Window host = WaitForHostWindow(*program);
    ASSERT_NE(host, 0u);
    const std::vector<uint32_t> before = m_desktop.Grab(host, "opening-drop-before.png");

    const auto finished = DropFiles(host, OnStrip(host, 2), samples, "opening-drop-insertion-line.png");
    EXPECT_EQ(finished.first & 1, 1) << "the source is told that the drop was taken";
    EXPECT_EQ(finished.second, m_lActionCopy);

    // While the files hovered, a line of one colour lay across the list on the top rows of
    // strip 2, where there was none before.
    const int iWidth = m_desktop.ContentRect(host)[2];
    const int yLine = kListTop + 2 * kStripHeight;
    ASSERT_EQ(m_hovered.size(), before.size());
    const uint32_t uLine = m_hovered[size_t(yLine) * size_t(iWidth) + 20];
    int iChanged = 0;
    for (int x = 20; x < 600; ++x)
    {
        EXPECT_EQ(m_hovered[size_t(yLine) * size_t(iWidth) + size_t(x)], uLine) << "x " << x;
        iChanged += before[size_t(yLine) * size_t(iWidth) + size_t(x)] != uLine;
    }
    EXPECT_GT(iChanged, 400) << "the line is new";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m_desktop.Grab(host, "opening-drop-after.png");
    CloseSaving(host);
    ASSERT_EQ(program->Wait(), 0) << program->Err();
    // Each file went in at the line, so the last one dropped is on top.
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin() + 2, {"three.wav", "two.wav", "one.wav"});
    EXPECT_EQ(KitSampleNames(KitFileOf(kit)), expected);
}

TEST_F(OpeningE2E, AFileThatCannotBeAChannelIsRefusedAndChangesNothing)
{
    const fs::path kit = InstallStartupKit();
    const std::vector<uint8_t> kitBytes = ReadBytes(KitFileOf(kit));
    const fs::path notes = m_desktop.Folder("home") / "notes.txt";
    std::ofstream(notes) << "not a sample\n";
    auto program = m_desktop.Start();
    const ::Window host = WaitForHostWindow(*program);
    ASSERT_NE(host, 0u);

    const std::set<::Window> before = Shown();
    const auto finished = DropFiles(host, OnStrip(host, 1), {notes.string()});
    EXPECT_EQ(finished.first & 1, 0) << "refused";
    EXPECT_EQ(finished.second, 0) << "no action taken";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Shown(), before) << "no message for a file that is no sample";
    m_desktop.Grab(host, "opening-drop-refused.png");

    // Nothing changed, so nothing is offered for saving: the window just closes.
    m_desktop.Close(host);
    ASSERT_EQ(program->Wait(), 0) << program->Err();
    EXPECT_EQ(ReadBytes(KitFileOf(kit)), kitBytes);
}

// A kit opened shows in what is saved: a sample dropped on top of the list, saved on closing,
// lands in the opened kit's bundle in front of its own channels. Without the kit there would
// be no bundle to save into, and no channels of its own.
TEST_F(OpeningE2E, AKitNamedOnTheCommandLineOpens)
{
    const fs::path bundle = CopyFactoryKit(m_desktop.Folder("work") / "kits/Mine.tamboro");
    const std::string strSample = Sample("one.wav", 220);
    // As typed in a shell: relative to the working folder.
    auto program = m_desktop.Start({"kits/Mine.tamboro"}, m_desktop.Folder("work"));
    const ::Window host = WaitForHostWindow(*program);
    ASSERT_NE(host, 0u);
    m_desktop.Grab(host, "opening-command-line-kit.png");
    const auto finished = DropFiles(host, OnStrip(host, 0), {strSample});
    EXPECT_EQ(finished.first & 1, 1);
    CloseSaving(host);
    ASSERT_EQ(program->Wait(), 0) << program->Err();
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin(), "one.wav");
    EXPECT_EQ(KitSampleNames(KitFileOf(bundle)), expected) << "saved into the kit named on the command line";
}

TEST_F(OpeningE2E, TheDesktopEntryOpensAProjectThatAFileManagerHandsIt)
{
    if (!TestSupport::HaveProgram("gio"))
        GTEST_SKIP() << "gio is missing";
    const fs::path bundle = CopyFactoryKit(m_desktop.Folder("home") / "Music/Mine.tamboro");
    // The bundle's project marker, the file a file manager shows and opens.
    {
        std::ofstream marker(bundle / "Mine.tamboroproject", std::ios::binary);
        marker.write("TmbrProj\x3F\xD0\x00\x00", 12);
    }
    const std::string strSample = Sample("one.wav", 220);
    std::string strEnvironment;
    for (const auto& [strName, strValue] : m_desktop.Environment())
        strEnvironment += strName + "='" + strValue + "' ";
    const fs::path installer = fs::path(TAMBORO_SOURCE_DIR) / "scripts/install-desktop.sh";
    const fs::path host = fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app/Contents/Linux/tamborohost";
    ASSERT_EQ(TestSupport::RunCommand(strEnvironment + "bash '" + installer.string() + "' '" + host.string() +
                                      "' >/dev/null"),
              0);
    const fs::path entry = m_desktop.Folder("data") / "applications/tamboro.desktop";
    ASSERT_TRUE(fs::exists(entry));
    ASSERT_TRUE(fs::exists(m_desktop.Folder("data") / "mime/packages/tamboro.xml"));
    // The desktop's own type database, asked as a file manager asks it.
    EXPECT_EQ(TestSupport::CommandOutput(strEnvironment + "gio info -a standard::content-type '" +
                                         (bundle / "Mine.tamboroproject").string() +
                                         "' 2>/dev/null | grep -o 'application/x-tamboro-project'"),
              "application/x-tamboro-project\n");

    // "Open with Tamboro": GLib starts the entry's Exec with the file for %F.
    ASSERT_EQ(TestSupport::RunCommand("cd '" + m_desktop.Folder("work").string() + "' && " + strEnvironment +
                                      "gio launch '" + entry.string() + "' '" +
                                      (bundle / "Mine.tamboroproject").string() + "' >'" +
                                      m_desktop.Folder("launched.txt").string() + "' 2>&1"),
              0);
    const ::Window window = m_desktop.WaitForWindow(kHostTitle, 30000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(m_desktop.WaitForProperty(window, "XdndAware"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto finished = DropFiles(window, OnStrip(window, 0), {strSample});
    EXPECT_EQ(finished.first & 1, 1);
    CloseSaving(window);
    // Not a child of the test: it is gone when its window is.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return m_desktop.TopLevels().empty(); }, std::chrono::seconds(20)));
    std::vector<std::string> expected = m_factory;
    expected.insert(expected.begin(), "one.wav");
    EXPECT_EQ(KitSampleNames(KitFileOf(bundle)), expected) << "saved into the project the desktop handed over";
}

TEST_F(OpeningE2E, ABrokenStartUpKitIsReportedAndKeptAsItIs)
{
    const fs::path kit = InstallStartupKit();
    // Half a kit: the header promises channels that the file does not hold.
    std::vector<uint8_t> bytes = ReadBytes(KitFileOf(kit));
    bytes.resize(3000);
    {
        std::ofstream file(KitFileOf(kit), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto program = m_desktop.Start();
    const ::Window host = m_desktop.WaitForWindow(kHostTitle, 30000);
    ASSERT_NE(host, 0u) << program->Err();
    const ::Window alert = m_desktop.WaitForWindow("Error", 30000);
    ASSERT_NE(alert, 0u) << "the broken kit is reported";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_desktop.Grab(alert, "opening-broken-start-up-kit.png");
    m_desktop.Grab(host, "opening-broken-start-up-kit-editor.png");

    // Dismissed, the program goes on with an empty kit and closes without asking anything.
    PressReturnIn(alert);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !Shown().count(alert); }, std::chrono::seconds(5)));
    m_desktop.Close(host);
    ASSERT_EQ(program->Wait(), 0) << program->Err();
    EXPECT_EQ(ReadBytes(KitFileOf(kit)), bytes) << "the broken kit is kept byte for byte";
}
} // namespace
