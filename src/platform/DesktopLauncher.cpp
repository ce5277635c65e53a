#include "platform/DesktopLauncher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace Platform
{
namespace
{
// The shell looks the program up on PATH and ends at once with 127 when there is none. Else it
// starts, in the background, a subshell that runs the program with the arguments as they are
// ("$@": nothing is interpreted) and then writes its exit status into descriptor 3, the
// status pipe; the program itself does not get the pipe, so a program it starts in turn (a
// browser) never holds it open. Whoever watched may have closed the pipe by then (Help stops
// watching after a few seconds): that write then fails unheard.
constexpr const char* kStarter = "command -v -- \"$0\" >/dev/null 2>&1 || exit 127\n"
                                 "{ \"$0\" \"$@\" </dev/null 3>&-; echo \"$?\" >&3 2>/dev/null; } &";
constexpr int kNotFound = 127;
constexpr int kStatusDescriptor = 3;

// "<call> failed: <the system's reason>" for the error number a call of the launch gave.
std::string CallFailed(const char* pszCall, int iErrno)
{
    return std::string(pszCall) + " failed: " + std::strerror(iErrno);
}
} // namespace

LaunchOutcome::LaunchOutcome(const std::string& strProgram, State eState, int iPipe)
    : m_strProgram(strProgram)
    , m_eState(eState)
    , m_iPipe(iPipe)
{
}

LaunchOutcome LaunchOutcome::Refused(const std::string& strProgram, const std::string& strWhy)
{
    LaunchOutcome outcome(strProgram, State::NotStarted, -1);
    outcome.m_strWhy = strWhy;
    return outcome;
}

LaunchOutcome::LaunchOutcome(LaunchOutcome&& other) noexcept
    : m_strProgram(std::move(other.m_strProgram))
    , m_eState(other.m_eState)
    , m_iStatus(other.m_iStatus)
    , m_iPipe(std::exchange(other.m_iPipe, -1))
    , m_strRead(std::move(other.m_strRead))
    , m_strWhy(std::move(other.m_strWhy))
{
}

LaunchOutcome& LaunchOutcome::operator=(LaunchOutcome&& other) noexcept
{
    if (this != &other)
    {
        ClosePipe();
        m_strProgram = std::move(other.m_strProgram);
        m_eState = other.m_eState;
        m_iStatus = other.m_iStatus;
        m_iPipe = std::exchange(other.m_iPipe, -1);
        m_strRead = std::move(other.m_strRead);
        m_strWhy = std::move(other.m_strWhy);
    }
    return *this;
}

LaunchOutcome::~LaunchOutcome()
{
    ClosePipe();
}

void LaunchOutcome::ClosePipe() noexcept
{
    if (m_iPipe >= 0)
        close(m_iPipe);
    m_iPipe = -1;
}

LaunchOutcome::State LaunchOutcome::Poll()
{
    while (m_eState == State::Running && m_iPipe >= 0)
    {
        char buffer[32];
        const ssize_t nRead = read(m_iPipe, buffer, sizeof buffer);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            break; // nothing yet
        if (nRead > 0)
        {
            m_strRead.append(buffer, size_t(nRead));
            continue;
        }
        // The subshell has ended: with its status written, or killed before it could say.
        ClosePipe();
        int iStatus = 0;
        bool bNumber = !m_strRead.empty() && m_strRead.back() == '\n';
        for (size_t u = 0; bNumber && u + 1 < m_strRead.size(); ++u)
        {
            bNumber = m_strRead[u] >= '0' && m_strRead[u] <= '9' && iStatus < 1000;
            iStatus = iStatus * 10 + (m_strRead[u] - '0');
        }
        m_iStatus = bNumber ? iStatus : 0;
        m_eState = m_iStatus == 0 ? State::Succeeded : State::Failed;
    }
    return m_eState;
}

std::string LaunchOutcome::Describe() const
{
    switch (m_eState)
    {
    case State::NotFound:
        return m_strProgram + " was not found";
    case State::Failed:
        return m_strProgram + " ended with status " + std::to_string(m_iStatus);
    case State::NotStarted:
        return m_strProgram + " could not be started: " + m_strWhy;
    case State::Running:
    case State::Succeeded:
        break;
    }
    return std::string();
}

LaunchOutcome LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args)
{
    std::vector<std::string> copies = {"sh", "-c", kStarter, strProgram};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& str : copies)
        argv.push_back(str.data());
    argv.push_back(nullptr);

    // Both ends close on exec: the shell gets the write end as descriptor 3 alone.
    int pipeEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return LaunchOutcome::Refused(strProgram, CallFailed("pipe2", errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], kStatusDescriptor);
    pid_t pid = 0;
    // posix_spawn answers its error number rather than setting errno.
    const int iSpawnError = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (iSpawnError != 0)
    {
        close(pipeEnds[0]);
        return LaunchOutcome::Refused(strProgram, CallFailed("posix_spawn", iSpawnError));
    }
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0)
    {
        if (errno != EINTR)
            break; // collected elsewhere: the program was started, its pipe says the rest
    }
    if (WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == kNotFound)
    {
        close(pipeEnds[0]);
        return LaunchOutcome(strProgram, LaunchOutcome::State::NotFound, -1);
    }
    return LaunchOutcome(strProgram, LaunchOutcome::State::Running, pipeEnds[0]);
}
} // namespace Platform
