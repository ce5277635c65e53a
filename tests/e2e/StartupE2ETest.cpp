// The shipped tamborohost's start-up as a user meets it when something it needs is missing. The
// core's instance and the engine are made side by side, yet a program whose engine cannot come
// up (no temporary folder can be used, neither TMPDIR's nor the system's), or whose bundle's hook
// configuration is malformed, shows one alert and nothing else, and ends with status 1 saying
// why on standard error. A TMPDIR that is gone, read-only or a file is passed over for the
// system's temporary folder, and the program starts. One whose configuration cannot be read, or
// holds an item the hook refuses (a media entry, an unknown key, a channel setting), shows one
// alert and goes on. The hook refuses most of a configuration while the instance is made on its
// task: the alert is shown from the main thread once that task is joined, never from the task
// (the tests read the program's thread names while the alert is up). The tests watch every
// top-level window that maps on their own X server (as a second client, through
// SubstructureNotify on the root) and answer the alert with the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "AlertDriver.h"
#include "ProgramDriver.h"
#include "support/ReadOnlySystemTemp.h"
#include "support/ScratchDisk.h"

namespace
{
using namespace E2E;

constexpr const char* kHostTitle = "Korvane Tamboro";
constexpr const char* kAlertTitle = "Fatal Error";
// The task that makes the core's instance names its thread so.
constexpr const char* kMakerThread = "Instance maker";

class StartupE2ETest : public ProgramTest
{
protected:
    // Starts watching the root for windows that map.
    void WatchMaps()
    {
        XSelectInput(m_screen.X(), DefaultRootWindow(m_screen.X()), SubstructureNotifyMask);
        XSync(m_screen.X(), False);
    }
    // The titles of the managed top-level windows that mapped since the last call, read as
    // they map ("?" for one already gone).
    void CollectMaps()
    {
        Display* pDisplay = m_screen.X();
        while (XPending(pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const std::string strTitle = m_screen.Title(event.xmap.window);
            m_mapped.push_back(strTitle.empty() ? "?" : strTitle);
        }
    }

    // A copy of the program's bundle beside the test's folders, whose hook configuration holds
    // the text; its core is the build tree's, named by its full path.
    fs::path BrokenBundle(const std::string& strName, const std::string& strHookConfig) const
    {
        const fs::path bundle = Root() / strName / "tamborohost.app";
        fs::create_directories(bundle.parent_path());
        fs::copy(HostBundle(), bundle, fs::copy_options::recursive);
        std::ofstream(bundle / "Contents/Resources/KvHook.config", std::ios::trunc) << strHookConfig;
        std::ofstream(bundle / "Contents/Resources/KvCore.path", std::ios::trunc) << CoreBundle().string();
        return bundle;
    }
    // The alert of the start-up, once it maps (0 when none came).
    ::Window WaitForAlert()
    {
        const ::Window alert = m_screen.WaitForWindow(
            [&](::Window window) {
                CollectMaps();
                return m_screen.Title(window) == kAlertTitle;
            },
            15000ms);
        CollectMaps();
        return alert;
    }
    // True once the instance's task is over, while what the caller waits on stays: a thread that
    // has returned may still be listed for a moment as it exits, one that shows an alert never
    // goes while the alert waits.
    bool MakerThreadEnds(pid_t pid) const
    {
        return WaitFor([&] {
            const std::vector<std::string> names = ThreadNames(pid);
            return std::find(names.begin(), names.end(), kMakerThread) == names.end();
        });
    }
    // The names of the program's threads, as the system shows them.
    static std::vector<std::string> ThreadNames(pid_t pid)
    {
        std::vector<std::string> names;
        const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(tasks, error))
        {
            std::string strName;
            std::getline(std::ifstream(entry.path() / "comm"), strName);
            names.push_back(strName);
        }
        return names;
    }

    std::vector<std::string> m_mapped;
};
} // namespace

// TAMBORO_CPU_MASK naming no instruction set: the program and the core it loads each carry a
// copy of the library that reads it, and the user is told once, on standard error, that the name
// hides nothing. Both copies have read it once the kit has played: the program's as its engine
// starts (the resampler of its test tone asks which sets may run), the core's as it renders the
// kit (its voices and mixing ask). Before, each copy said it: twice.
TEST_F(StartupE2ETest, AnUnknownNameInTheCpuMaskIsReportedOnceThoughBothCopiesOfTheLibraryReadIt)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch({}, {{"TAMBORO_CPU_MASK", "avx512,bogus"}});
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(StartPlaying()) << "Play did not start the engine\n" << program.Err();
    // A second of the render log after Play: the core rendered the kit's hits.
    const unsigned uFrom = LastLogTime(1);
    ASSERT_TRUE(WaitForLogTime(1, uFrom + 1000)) << program.Err();
    EXPECT_GT(PeakOfSpan(1, uFrom, 1000), 0.01) << "nothing played";
    m_screen.SendDeleteWindow(EditorWindow());
    ASSERT_EQ(program.Wait(20000ms), 0) << program.Err();

    const std::string strErr = program.Err();
    const std::string strReport = "TAMBORO_CPU_MASK: no instruction set is named \"bogus\" (avx, avx2, avx512)\n";
    size_t uReports = 0;
    for (size_t uAt = strErr.find(strReport); uAt != std::string::npos; uAt = strErr.find(strReport, uAt + 1))
        ++uReports;
    EXPECT_EQ(uReports, 1u) << strErr;
    EXPECT_EQ(strErr.find("TAMBORO_CPU_MASK: no instruction set is named \"avx512\""), std::string::npos) << strErr;
}

// A TMPDIR that a session's cleaning removed, one that is a file, one on a read-only disk: the
// engine's temporary files go to the system's temporary folder instead, which the program says on
// standard error, and it starts as always.
TEST_F(StartupE2ETest, ATemporaryFolderThatCannotBeUsedIsPassedOverForTheSystemsAndTheProgramStarts)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    TestSupport::ScratchDisk disk(1024 * 1024);
    const bool bReadOnly = disk.IsMounted() && disk.MakeReadOnly();
    if (!bReadOnly && TestSupport::XvfbServer::MustRun())
        FAIL() << "CI runs as root and mounts a scratch disk: " << disk.WhyNot();
    const fs::path notAFolder = Root() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    const struct
    {
        const char* pszCase;
        fs::path folder;
        const char* pszReason;
    } cases[] = {
        {"gone", Root() / "session-cleaned-since", "No such file or directory"},
        {"file", notAFolder, "Not a directory"},
        {"read-only", disk.Path(), "Read-only file system"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        if (std::string(c.pszCase) == "read-only" && !bReadOnly)
        {
            std::printf("[ skipped  ] %s: no scratch disk: %s\n", c.pszCase, disk.WhyNot().c_str());
            continue;
        }
        Program& program = Launch({}, {{"TMPDIR", c.folder.string()}});
        ASSERT_TRUE(WaitForEditor(program)) << program.Err();
        GrabEditor(std::string("startup-temp-") + c.pszCase);
        for (::Window window : m_screen.TopLevels())
            EXPECT_NE(m_screen.Title(window), kAlertTitle);
        const std::string strLine = "tamborohost: the temporary folder " + c.folder.string() + " (" + c.pszReason +
                                    ") cannot be used; the engine's temporary files go to /tmp/\n";
        EXPECT_NE(program.Err().find(strLine), std::string::npos) << program.Err();
        m_screen.SendDeleteWindow(EditorWindow());
        EXPECT_EQ(program.Wait(10000ms), 0) << program.Err();
    }
}

// Where neither TMPDIR's folder nor the system's can be used (here /tmp is read-only, in a mount
// namespace of the program's own), the engine cannot come up: only its alert shows, never an
// empty window, and it names each folder and the reason; the program then ends with status 1.
TEST_F(StartupE2ETest, WithoutAnEngineOnlyTheAlertShowsNeverAnEmptyWindowAndTheProgramEndsWithStatusOne)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const TestSupport::ReadOnlySystemTemp readOnlyTemp(Root());
    E2E_REQUIRE(readOnlyTemp.IsAvailable(), "CI runs as root and may mount: " + readOnlyTemp.WhyNot(),
                readOnlyTemp.WhyNot());
    // A temporary folder that is a file: the engine can make nothing in it, while the core's
    // instance (made at the same time) comes up as always.
    const fs::path notAFolder = Root() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    WatchMaps();
    Environment environment = RunEnvironment(1);
    environment.emplace_back("TMPDIR", notAFolder.string());
    const TestSupport::ReadOnlySystemTemp::Command command = readOnlyTemp.Wrap(HostProgram(), {});
    Program program(command.executable, command.arguments, environment, Root() / "run1");

    const ::Window alert = WaitForAlert();
    ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
    // Watched for a while: a window made beside the instance would show by then.
    EXPECT_FALSE(WaitFor(
        [&] {
            CollectMaps();
            return m_mapped.size() > 1;
        },
        1000ms));
    const std::string strText = "The audio engine could not be instantiated (check temp file). No temporary folder "
                                "can be used: " +
                                notAFolder.string() + " (Not a directory), /tmp (Read-only file system).";
    AlertDriver(m_screen).ExpectText(alert, strText, "startup-no-engine-alert");
    EXPECT_EQ(m_mapped, std::vector<std::string>{kAlertTitle});
    for (::Window window : m_screen.TopLevels())
        EXPECT_NE(m_screen.Title(window), kHostTitle);

    // The alert's default button answers Return; the program then ends as it said.
    m_screen.Key(XK_Return);
    EXPECT_EQ(program.Wait(10000ms), 1) << program.Err();
    EXPECT_NE(program.Err().find("tamborohost: " + strText + "\n"), std::string::npos) << program.Err();
    CollectMaps();
    EXPECT_EQ(m_mapped, std::vector<std::string>{kAlertTitle});
}

TEST_F(StartupE2ETest, AMalformedHookConfigurationShowsOneAlertFromTheMainThreadAndEndsWithStatusOne)
{
    if (!StartScreen())
        return;
    InstallFactoryKit();
    struct Case
    {
        const char* pszName;
        const char* pszHookConfig;
        const char* pszMessage;
    };
    // An item that does not split into a key and a value is refused before the instance is
    // begun, on the main thread, by the reading that gives the core its configuration: nothing
    // can be asked of the core without it.
    const Case cases[] = {
        {"no-colon", "FixedChannelConfig stereo", "Invalid hook config string FixedChannelConfig stereo"},
        {"two-colons", "FixedChannelConfig:stereo:mono", "Invalid hook config string FixedChannelConfig:stereo:mono"},
    };
    WatchMaps();
    int iRun = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_mapped.clear();
        const fs::path bundle = BrokenBundle(c.pszName, c.pszHookConfig);
        ++iRun;
        Program program(bundle / "Contents/Linux/tamborohost", {}, RunEnvironment(iRun),
                        Root() / ("run" + std::to_string(iRun)));

        const ::Window alert = WaitForAlert();
        ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
        // While the alert waits for its answer, the instance's task is over: the alert is not
        // its thread's.
        EXPECT_TRUE(MakerThreadEnds(program.Pid())) << "the alert is up while the instance is still being made";
        AlertDriver(m_screen).Shoot(alert, std::string("startup-failure-") + c.pszName);
        CollectMaps();

        // The alert's default button answers Return; the program then ends as it said, and
        // nothing else ever showed.
        m_screen.Key(XK_Return);
        EXPECT_EQ(program.Wait(10000ms), 1) << program.Err();
        const std::string strErr = program.Err();
        const std::string strLine = std::string("tamborohost: ") + c.pszMessage + "\n";
        const size_t uAt = strErr.find(strLine);
        EXPECT_NE(uAt, std::string::npos) << strErr;
        if (uAt != std::string::npos)
        {
            EXPECT_EQ(strErr.find(strLine, uAt + 1), std::string::npos) << "said twice\n" << strErr;
        }
        CollectMaps();
        EXPECT_EQ(m_mapped, std::vector<std::string>{kAlertTitle});
    }
}

// A hook configuration resource that cannot be read (missing, oversized), or holds an item the
// hook refuses (a media entry of no known format, an unknown key, a channel setting that is
// neither mono nor stereo), is told by one alert, shown from the main thread, and start-up goes
// on with what the hook took: the main window comes, and a close ends the program with status 0.
// Every binding reads the resource again; its failure is told once.
TEST_F(StartupE2ETest, AnUnreadableOrPartlyValidHookConfigurationShowsOneAlertAndStartUpGoesOn)
{
    if (!StartScreen())
        return;
    InstallFactoryKit();
    struct Case
    {
        const char* pszName;
        std::string strHookConfig; // "-": no resource at all
        const char* pszMessage;    // the alert's beginning
    };
    const Case cases[] = {
        // Read by the first binding on the main thread, and again by the instance's.
        {"missing", "-", "Can't read hook config resource: "},
        {"oversized", std::string(100001, 'x'), "Hook config string too long"},
        {"too-long", "FixedChannelConfig:stereo|CoreConfig:" + std::string(1000, 'c'), "Invalid hook config resource"},
        // Parsed while the instance is made on its task; parsing goes on after the entry.
        {"media", "FixedChannelConfig:stereo|Media:XX-one",
         "Invalid hook config media strings XX-one, unknown hook format"},
        // Parsing stops at the item; the hook keeps what came before it, and is stereo.
        {"unknown-key", "FixedChannelConfig:stereo|Bogus:1", "Invalid hook config string Bogus"},
        {"channels", "FixedChannelConfig:quad", "Invalid hook config fixed channel config quad"},
    };
    WatchMaps();
    int iRun = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_mapped.clear();
        const fs::path bundle = BrokenBundle(c.pszName, c.strHookConfig);
        if (c.strHookConfig == "-")
            fs::remove(bundle / "Contents/Resources/KvHook.config");
        ++iRun;
        Program program(bundle / "Contents/Linux/tamborohost", {}, RunEnvironment(iRun),
                        Root() / ("run" + std::to_string(iRun)));

        const ::Window alert = WaitForAlert();
        ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
        EXPECT_TRUE(MakerThreadEnds(program.Pid())) << "the alert is up while the instance is still being made";
        AlertDriver(m_screen).Shoot(alert, std::string("startup-goes-on-") + c.pszName);
        // Its map is read while it still shows, so that its title counts.
        EXPECT_TRUE(WaitFor([&] {
            CollectMaps();
            return std::count(m_mapped.begin(), m_mapped.end(), kAlertTitle) >= 1;
        }));
        m_screen.Key(XK_Return);
        ASSERT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";

        // The program goes on to its main window; no other alert shows on the way.
        ::Window host = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                CollectMaps();
                for (::Window window : m_screen.TopLevels())
                    if (m_screen.Title(window) == kHostTitle)
                        host = window;
                return host != 0 || !program.IsRunning();
            },
            20000ms));
        ASSERT_NE(host, 0u) << "the program ended instead of going on\n" << program.Err();
        EXPECT_EQ(std::count(m_mapped.begin(), m_mapped.end(), kAlertTitle), 1) << program.Err();
        const std::string strLine = std::string("tamborohost: ") + c.pszMessage;
        const std::string strErr = program.Err();
        const size_t uAt = strErr.find(strLine);
        EXPECT_NE(uAt, std::string::npos) << strErr;
        if (uAt != std::string::npos)
        {
            EXPECT_EQ(strErr.find(strLine, uAt + 1), std::string::npos) << "said twice\n" << strErr;
        }

        m_screen.SendDeleteWindow(host);
        EXPECT_EQ(program.Wait(10000ms), 0) << program.Err();
        CollectMaps();
        EXPECT_EQ(std::count(m_mapped.begin(), m_mapped.end(), kAlertTitle), 1) << program.Err();
    }
}
