#pragma once

// A program the test starts: its environment set, its standard output and error in files of a
// folder of its own, standard input empty. Killed when the object goes (or when the test
// process dies), unless it ended before.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace TestSupport
{
// Name and value; an empty value takes the name out of the environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

class ChildProcess
{
public:
    ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                 const Environment& environment, const std::filesystem::path& folder)
        : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            // A test that crashes leaves no program behind on its screen.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(125);
            for (const auto& [strName, strValue] : environment)
            {
                if (strValue.empty())
                    unsetenv(strName.c_str());
                else
                    setenv(strName.c_str(), strValue.c_str(), 1);
            }
            if (!freopen((folder / "stdout.txt").c_str(), "w", stdout) ||
                !freopen((folder / "stderr.txt").c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin))
                _exit(126);
            std::vector<char*> argv;
            const std::string strProgram = executable.string();
            argv.push_back(const_cast<char*>(strProgram.c_str()));
            for (const std::string& strArgument : arguments)
                argv.push_back(const_cast<char*>(strArgument.c_str()));
            argv.push_back(nullptr);
            execv(strProgram.c_str(), argv.data());
            _exit(127);
        }
    }
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_bEnded)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the program ended within the limit (128 + the signal when a signal
    // ended it); -1 while it still runs.
    int Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
    {
        if (m_bEnded)
            return m_iStatus;
        WaitUntil(
            [&] {
                int iStatus = 0;
                if (waitpid(m_pid, &iStatus, WNOHANG) != m_pid)
                    return false;
                m_bEnded = true;
                m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
                return true;
            },
            limit);
        return m_bEnded ? m_iStatus : -1;
    }
    bool IsRunning() { return Wait(std::chrono::milliseconds(0)) < 0; }
    void Signal(int iSignal) { kill(m_pid, iSignal); }
    pid_t Pid() const { return m_pid; }
    std::string Out() const { return ReadAll(m_folder / "stdout.txt"); }
    std::string Err() const { return ReadAll(m_folder / "stderr.txt"); }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_iStatus = -1;
};
} // namespace TestSupport
