// The shipped tamborohost started from a copy of its bundle whose hook configuration is
// malformed, as a user meets it: one alert, answered with Return, and nothing else; the program
// ends with status 1 and says why on standard error. The core's instance is made on a task
// beside the main thread, and the hook refuses most of a configuration there: the alert is shown
// from the main thread once that task is joined, never from the task (the test reads the
// program's thread names while the alert is up). The test watches every top-level window that
// maps on its own X server (as a second client, through SubstructureNotify on the root).
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProgramDriver.h"

namespace
{
using namespace E2E;

constexpr const char* kAlertTitle = "Fatal Error";
// The task that makes the core's instance names its thread so.
constexpr const char* kMakerThread = "Instance maker";

class StartupFailureE2ETest : public ProgramTest
{
protected:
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
    void WatchMaps()
    {
        XSelectInput(m_screen.X(), DefaultRootWindow(m_screen.X()), SubstructureNotifyMask);
        XSync(m_screen.X(), False);
    }
    // The titles of the managed top-level windows that mapped since the last call.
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

TEST_F(StartupFailureE2ETest, AMalformedHookConfigurationShowsOneAlertFromTheMainThreadAndEndsWithStatusOne)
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
    const Case cases[] = {
        // Refused while the instance is made on its task.
        {"unknown-key", "FixedChannelConfig:stereo|Bogus:1", "Invalid hook config string Bogus"},
        {"channels", "FixedChannelConfig:quad", "Invalid hook config fixed channel config quad"},
        {"media", "FixedChannelConfig:stereo|Media:XX-one",
         "Invalid hook config media strings XX-one, unknown hook format"},
        // Refused before the instance is begun, on the main thread.
        {"no-colon", "FixedChannelConfig stereo", "Invalid hook config string FixedChannelConfig stereo"},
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

        ::Window alert = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                CollectMaps();
                for (::Window window : m_screen.TopLevels())
                    if (m_screen.Title(window) == kAlertTitle)
                        alert = window;
                return alert != 0;
            },
            15000ms))
            << "no alert\n"
            << program.Err();
        // While the alert waits for its answer, the instance's task is over: the alert is not
        // its thread's.
        for (const std::string& strThread : ThreadNames(program.Pid()))
            EXPECT_NE(strThread, kMakerThread) << "the alert is up while the instance is still being made";
        m_screen.Grab(alert).Save(std::string("startup-failure-") + c.pszName);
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
