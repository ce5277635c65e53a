/*
 * Starts an Xvfb process, learns its display number through a pipe and later ends it through
 * EndChild. The constructor blocks until a whole line has arrived or the wait fails. Only a whole
 * line sets m_pid and m_strDisplay; a failure leaves m_pid at -1 and the reason in m_strError.
 */
#include "support/XvfbServer.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace TestSupport
{
XvfbServer::XvfbServer(int iWidth, int iHeight, int iDepth)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        m_strError = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // the child's fd 3, without close-on-exec
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string strScreen = std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x" + std::to_string(iDepth);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", strScreen};
    // The pointers lead into the strings of args, so args must not change before the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int iSpawn = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without closing our write end, read would never see the end of the data when Xvfb exits
    // early.
    close(fds[1]);
    if (iSpawn != 0)
    {
        close(fds[0]);
        m_strError = "Xvfb could not be started (is the package xvfb installed?)";
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string strNumber;
    pollfd pfd = {fds[0], POLLIN, 0};
    // The number may come in pieces: "1", then "2\n", gives display ":12". Without the newline it
    // could be cut short, so it is not accepted.
    while (strNumber.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0)
    {
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        strNumber.append(buf, size_t(n));
    }
    close(fds[0]);
    if (strNumber.find('\n') == std::string::npos)
    {
        // m_pid is not set yet, so Stop would not end this child; it is killed and reaped here.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_strError = "Xvfb did not come up within 10 seconds";
        return;
    }
    strNumber.erase(strNumber.find('\n'));
    m_pid = pid;
    m_strDisplay = ":" + strNumber;
}

XvfbServer::~XvfbServer()
{
    Stop();
}

void XvfbServer::Stop()
{
    // Makes a second call harmless, and keeps -1 from kill, where it would mean every process we
    // may signal.
    if (m_pid <= 0)
        return;
    EndChild(m_pid);
    m_pid = -1;
}

bool XvfbServer::MustRun()
{
    const char* pszCI = std::getenv("CI");
    return pszCI && std::strcmp(pszCI, "true") == 0;
}
} // namespace TestSupport
