// The shipped tamborohost with files that are not what their names say, judged from outside:
// preferences files that are FIFOs or another program's bytes, a kit file of a gigabyte, and a
// start-up held up by a display that never answers. The test reads exit statuses, standard
// error, files, the program's memory and the pixels of its alerts.
#include <gtest/gtest.h>

#include "LifecycleDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace
{
using namespace E2E;

// The program's preferences: the application's, the core's and the maker's.
const char* const kPreferencesFiles[] = {"com.korvane.tamboro.prefs", "com.korvane.audioplugins.Tamboro.prefs",
                                         "com.korvane.prefs"};
constexpr const char* kApplicationPreferences = "com.korvane.tamboro.prefs";

class HostileFiles : public LifecycleTest
{
protected:
    // The copies of the file kept beside it as "<name>.unreadable-<date>".
    std::vector<fs::path> KeptCopies(const fs::path& file) const
    {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) == 0)
                kept.push_back(entry.path());
        return kept;
    }
    // The largest resident size the running program has held, in KiB (0 once it ended).
    static long PeakMemoryKb(const Program& program)
    {
        std::ifstream status("/proc/" + std::to_string(program.Pid()) + "/status");
        std::string strLine;
        while (std::getline(status, strLine))
            if (strLine.rfind("VmHWM:", 0) == 0)
                return std::stol(strLine.substr(6));
        return 0;
    }
};
} // namespace

// Preferences files that are FIFOs held the program at its start for good, waiting for a
// writer. Now it starts as usual; its close writes the preferences it keeps anew and keeps
// each FIFO beside as an unreadable file, saying so on stderr.
TEST_F(HostileFiles, PreferencesFilesThatAreFifosNeitherHoldTheStartNorTheClose)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    for (const char* pszFile : kPreferencesFiles)
        ASSERT_EQ(mkfifo((ConfigFolder() / pszFile).c_str(), 0600), 0);
    Program& program = Launch();
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << "the start waits\n" << program.Err();
    m_screen.Grab(window).Save("hostile-fifo-preferences-editor");
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(), 0) << program.Err();

    // The program keeps its window's place: its preferences are a file now, the FIFO beside.
    const fs::path application = ConfigFolder() / kApplicationPreferences;
    EXPECT_TRUE(fs::is_regular_file(application));
    EXPECT_NE(ReadFile(application).find("HostWindowGeometry"), std::string::npos) << ReadFile(application);
    for (const char* pszFile : kPreferencesFiles)
    {
        SCOPED_TRACE(pszFile);
        const fs::path file = ConfigFolder() / pszFile;
        const std::vector<fs::path> kept = KeptCopies(file);
        if (fs::is_fifo(file))
        {
            EXPECT_TRUE(kept.empty()) << "a file nothing was written to stays as it is";
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(fs::is_fifo(kept.front()));
        EXPECT_NE(program.Err().find(file.string() + " could not be read; it is kept as " + kept.front().string()),
                  std::string::npos)
            << program.Err();
    }
}

// Another program's bytes in the application's preferences: the program starts, and its close
// keeps that file byte for byte beside the new one and says so on stderr, instead of writing
// over it.
TEST_F(HostileFiles, APreferencesFileThatDoesNotReadIsKeptBesideTheNewOne)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    std::string strForeign = "<?xml version=\"1.0\"?>\n<plist><dict><key>Geometry</key></dict></plist>\n";
    for (int i = 0; i < 256; ++i)
        strForeign += char(i);
    const fs::path file = ConfigFolder() / kApplicationPreferences;
    std::ofstream(file, std::ios::binary) << strForeign;
    Program& program = Launch();
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    SendDeleteWindow(window);
    ASSERT_EQ(program.Wait(), 0) << program.Err();

    const std::vector<fs::path> kept = KeptCopies(file);
    ASSERT_EQ(kept.size(), 1u) << program.Err();
    EXPECT_EQ(ReadFile(kept.front()), strForeign) << "kept byte for byte";
    EXPECT_NE(program.Err().find("Tamboro: the preferences file " + file.string() +
                                 " could not be read; it is kept as " + kept.front().string() +
                                 " and a new one is written\n"),
              std::string::npos)
        << program.Err();
    EXPECT_EQ(ReadFile(file).rfind("# Tamboro preferences", 0), 0u) << "a new file of ours: " << ReadFile(file);
    EXPECT_NE(ReadFile(file).find("HostWindowGeometry"), std::string::npos) << ReadFile(file);
}

// A kit file of a gigabyte (sparse: it costs nothing on disk) named on the command line, as a
// file manager opens a kit: refused by its size before any of it is read, at once and without
// the memory it would take, with the message every kit that cannot be opened gets. The
// start-up kit stays.
TEST_F(HostileFiles, AHugeKitFileOpenedByTheUserIsRefusedAtOnceWithTheMessage)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path bundle = Home() / "Huge.tamboro";
    fs::create_directories(KitFileOf(bundle).parent_path());
    {
        std::ofstream kit(KitFileOf(bundle), std::ios::binary);
        kit.write("\x3F\xD0\x00\x00", 4);
    }
    fs::resize_file(KitFileOf(bundle), uint64_t(1) << 30);
    Program& program = Launch({bundle.string()});
    const ::Window alert = AlertDriver(m_screen).WaitForAlert("Error", 20000ms);
    ASSERT_NE(alert, 0u) << program.Err();
    const long lPeakKb = PeakMemoryKb(program);
    std::printf("[ memory   ] with the alert shown the program has held %ld KiB\n", lPeakKb);
    EXPECT_LT(lPeakKb, 768L * 1024) << "the kit file was read";
    const Shot shot = ShootQuestion(alert, "hostile-huge-kit-alert");
    EXPECT_EQ(AlertDriver::TextDifferences(shot, "There was an error opening the kit Huge.tamboro."), "")
        << "see hostile-huge-kit-alert.png";

    AlertDriver(m_screen).PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert));
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    m_screen.Grab(window).Save("hostile-huge-kit-editor");
    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(), 0) << "nothing changed, nothing to save\n" << program.Err();
}

// A display that takes the connection and never answers holds the start in Xlib. A SIGTERM
// (how a session ends its programs) ends it all the same, with the status of a normal close.
TEST_F(HostileFiles, ASigtermEndsAStartThatWaitsForADisplayThatNeverAnswers)
{
    E2E_REQUIRE_SCREEN(); // the harness's screen, which this program is not given
    InstallFactoryKit();
    // A display of the test's own, in the abstract namespace where Xlib looks first: it
    // takes connections and says nothing.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    int iDisplay = 0;
    for (iDisplay = 700 + getpid() % 200; iDisplay < 1000; ++iDisplay)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string strName = "/tmp/.X11-unix/X" + std::to_string(iDisplay);
        std::memcpy(address.sun_path + 1, strName.data(), strName.size());
        if (!fs::exists(strName) && bind(fd, reinterpret_cast<sockaddr*>(&address),
                                         socklen_t(offsetof(sockaddr_un, sun_path) + 1 + strName.size())) == 0)
            break;
    }
    ASSERT_LT(iDisplay, 1000);
    ASSERT_EQ(listen(fd, 8), 0);

    Environment environment = {{"DISPLAY", ":" + std::to_string(iDisplay)}};
    Program& program = Launch({}, environment);
    pollfd waiting{fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30000), 1) << "the program never asked for its display\n" << program.Err();
    // The program's greeting, the 12 bytes that open an X connection's setup: from there on it
    // waits for an answer that never comes.
    const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    std::string strGreeting;
    pollfd greeting{connection, POLLIN, 0};
    while (strGreeting.size() < 12 && poll(&greeting, 1, 30000) == 1)
    {
        char acBytes[256];
        const ssize_t n = read(connection, acBytes, sizeof acBytes);
        if (n <= 0)
            break;
        strGreeting.append(acBytes, size_t(n));
    }
    ASSERT_GE(strGreeting.size(), 12u) << "the program never greeted its display\n" << program.Err();
    ASSERT_TRUE(program.IsRunning()) << program.Err();

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(15000ms), 0) << "the start went on waiting, or ended otherwise\n" << program.Err();
    EXPECT_EQ(program.Err().find("Sanitizer"), std::string::npos) << program.Err();
    close(connection);
    close(fd);
}
