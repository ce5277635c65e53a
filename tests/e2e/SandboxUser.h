#pragma once

// A user of its own for a program under test: a user id that no account has, that owns nothing
// and runs nothing, in no group; a home folder that only it may write, where its configuration,
// data, cache, temporary and run-time folders lie and where the files it may open are put; and,
// once the run is over, what that user owns anywhere else. Such a user can write outside its
// home only into the folders that everyone may write (/tmp, /var/tmp, /dev/shm, ...): they are
// listed on every mounted file system that can be written (a folder the user cannot enter is
// passed over, with all below it), and searched for what the user owns.
//
// Needs root: the program is started through `setpriv` as that user. The sandbox's own folder
// lies where no other user may write (the build tree), so that the world-writable folders
// are not one step away from the home in a file dialog.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace E2E
{
class SandboxUser
{
public:
    // The sandbox in the folder given (made afresh; it must not exist).
    explicit SandboxUser(const std::filesystem::path& root) : m_root(root)
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_root);
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        m_uid = PickUid();
        for (const char* pszFolder : {".config", ".local/share", ".cache", ".tmp", ".run"})
            fs::create_directories(Home() / pszFolder);
    }
    SandboxUser(const SandboxUser&) = delete;
    SandboxUser& operator=(const SandboxUser&) = delete;

    static bool CanSwitchUser() { return geteuid() == 0 && TestSupport::HaveProgram("setpriv"); }

    uid_t Uid() const { return m_uid; }
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Home() const { return m_root / "home"; }
    std::filesystem::path TempFolder() const { return Home() / ".tmp"; }

    // Gives everything in the home to the user (after the caller has put its files there) and
    // starts the search for the folders everyone may write, which runs while the program does.
    void HandOver()
    {
        TestSupport::RunCommand("chown -R " + std::to_string(m_uid) + ":" + std::to_string(m_uid) + " '" +
                                Home().string() + "'");
        std::filesystem::permissions(Home(), std::filesystem::perms::owner_all);
        std::filesystem::permissions(Home() / ".run", std::filesystem::perms::owner_all);
        m_pWritableSearch = std::make_unique<TestSupport::ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", WorldWritableSearch()}, TestSupport::Environment{},
            m_root / "world-writable");
    }

    // The environment of a program run as the user: its home and XDG folders, its temporary
    // and run-time folders inside the home, the system's XDG folders inside the sandbox (so
    // that nothing of the machine's desktop is read), the X display.
    TestSupport::Environment Environment(const std::string& strDisplay) const
    {
        return {{"HOME", Home().string()},
                {"USER", "sandbox"},
                {"LOGNAME", "sandbox"},
                {"XDG_CONFIG_HOME", (Home() / ".config").string()},
                {"XDG_DATA_HOME", (Home() / ".local/share").string()},
                {"XDG_CACHE_HOME", (Home() / ".cache").string()},
                {"XDG_RUNTIME_DIR", (Home() / ".run").string()},
                {"XDG_CONFIG_DIRS", (m_root / "etc-xdg").string()},
                {"XDG_DATA_DIRS", (m_root / "usr-share").string()},
                {"TMPDIR", TempFolder().string()},
                {"DISPLAY", strDisplay}};
    }
    // The command that runs the program as the user: setpriv, then the program.
    std::vector<std::string> Arguments(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments = {}) const
    {
        std::vector<std::string> command = {"--reuid=" + std::to_string(m_uid), "--regid=" + std::to_string(m_uid),
                                            "--clear-groups", program.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    static std::filesystem::path Setpriv() { return "/usr/bin/setpriv"; }

    // Ends every process that still runs as the user (what the program started and left
    // behind), each by its id.
    void EndLeftoverProcesses() const
    {
        for (pid_t pid : ProcessesOf(m_uid))
            kill(pid, SIGKILL);
    }

    // What the user owns outside the sandbox, as paths; the search for the folders everyone may
    // write ends first.
    std::vector<std::string> OwnedOutside()
    {
        std::vector<std::string> folders;
        if (m_pWritableSearch && m_pWritableSearch->Wait(std::chrono::minutes(5)) >= 0)
        {
            std::istringstream found(m_pWritableSearch->Out());
            for (std::string strPath; std::getline(found, strPath);)
                if (!strPath.empty() && std::find(folders.begin(), folders.end(), strPath) == folders.end())
                    folders.push_back(strPath);
        }
        else
            folders = {"/tmp", "/var/tmp", "/dev/shm"};
        std::vector<std::string> owned;
        for (const std::string& strFolder : folders)
        {
            std::istringstream found(TestSupport::CommandOutput("find '" + strFolder + "' -xdev -path '" +
                                                                m_root.string() + "' -prune -o -user " +
                                                                std::to_string(m_uid) + " -print 2>/dev/null"));
            for (std::string strPath; std::getline(found, strPath);)
                if (std::find(owned.begin(), owned.end(), strPath) == owned.end())
                    owned.push_back(strPath);
        }
        return owned;
    }

    // A shell command that prints the folders everyone may write, one a line: on each mounted
    // file system that can be written, leaving out the kernel's own (proc, sysfs and their
    // kind), and only below folders that any user can enter.
    static std::string WorldWritableSearch()
    {
        static const std::vector<std::string> kKernelTypes = {
            "proc",        "sysfs",   "cgroup", "cgroup2",    "devpts",   "securityfs",
            "debugfs",     "tracefs", "bpf",    "pstore",     "configfs", "fusectl",
            "binfmt_misc", "autofs",  "nsfs",   "rpc_pipefs", "efivarfs", "hugetlbfs"};
        std::vector<std::string> mounts;
        std::ifstream table("/proc/self/mounts");
        for (std::string strLine; std::getline(table, strLine);)
        {
            std::istringstream fields(strLine);
            std::string strDevice, strPoint, strType, strOptions;
            if (!(fields >> strDevice >> strPoint >> strType >> strOptions))
                continue;
            const bool bWritable = ("," + strOptions + ",").find(",rw,") != std::string::npos;
            if (bWritable && std::find(kKernelTypes.begin(), kKernelTypes.end(), strType) == kKernelTypes.end() &&
                strPoint.find('\'') == std::string::npos &&
                std::find(mounts.begin(), mounts.end(), strPoint) == mounts.end())
                mounts.push_back(strPoint);
        }
        std::string strCommand;
        for (const std::string& strMount : mounts)
            strCommand += "find '" + strMount +
                          "' -xdev -type d '(' '!' -perm -0001 -prune -o -perm -0002 -print ')' 2>/dev/null; ";
        return strCommand + "true";
    }

private:
    // A user id no account has, that runs no process and owns nothing in the usual shared
    // folders: taken at random from a range far above the ones accounts are given.
    static uid_t PickUid()
    {
        std::random_device random;
        for (int iTry = 0; iTry < 100; ++iTry)
        {
            const uid_t uid = uid_t(0x40000000u + (random() & 0x00FFFFFFu));
            if (getpwuid(uid) != nullptr || !ProcessesOf(uid).empty())
                continue;
            if (TestSupport::CommandOutput("find /tmp /var/tmp /dev/shm -xdev -user " + std::to_string(uid) +
                                           " -print -quit 2>/dev/null")
                    .empty())
                return uid;
        }
        return uid_t(0x40000000u);
    }
    static std::vector<pid_t> ProcessesOf(uid_t uid)
    {
        std::vector<pid_t> pids;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc"))
        {
            const std::string strName = entry.path().filename().string();
            if (strName.find_first_not_of("0123456789") != std::string::npos)
                continue;
            struct stat status
            {
            };
            if (stat(entry.path().c_str(), &status) == 0 && status.st_uid == uid)
                pids.push_back(pid_t(std::stol(strName)));
        }
        return pids;
    }

    std::filesystem::path m_root;
    uid_t m_uid = 0;
    std::unique_ptr<TestSupport::ChildProcess> m_pWritableSearch;
};
} // namespace E2E
