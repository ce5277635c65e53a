#pragma once

#include <string>
#include <vector>

#include "platform/PlatformExport.h"

namespace Platform
{
// What became of a program LaunchDetached started, learnt without waiting for it: the shell
// that runs it writes its exit status into a pipe once it ends, and Poll reads whatever is
// there. The program is the system's child, not this process's: dropping the outcome (or
// ending the process) leaves it running. One thread at a time; any thread.
class TAMBORO_PLATFORM_API LaunchOutcome
{
public:
    enum class State
    {
        Running,    // started and not ended yet
        Succeeded,  // ended with status 0, or ended without saying how
        Failed,     // ended with another status (128 + the signal's number for one a signal ended)
        NotFound,   // no such program on PATH
        NotStarted, // the system refused what starting it takes: the status pipe or the shell
    };

    // A launch that never started (NotFound).
    LaunchOutcome() = default;
    LaunchOutcome(const std::string& strProgram, State eState, int iPipe);
    // A launch the system refused (NotStarted): strWhy names the call and the system's reason.
    static LaunchOutcome Refused(const std::string& strProgram, const std::string& strWhy);
    LaunchOutcome(LaunchOutcome&& other) noexcept;
    LaunchOutcome& operator=(LaunchOutcome&& other) noexcept;
    LaunchOutcome(const LaunchOutcome&) = delete;
    LaunchOutcome& operator=(const LaunchOutcome&) = delete;
    ~LaunchOutcome();

    // Reads what the program's end left, without waiting; the state from then on.
    State Poll();
    // The exit status of a program that ended (0 until then).
    int GetStatus() const { return m_iStatus; }
    // Why a launch failed, in words: "xdg-open was not found", "xdg-open ended with status 3",
    // "xdg-open could not be started: posix_spawn failed: Cannot allocate memory"; empty while
    // it runs or after it succeeded.
    std::string Describe() const;

private:
    void ClosePipe() noexcept;

    std::string m_strProgram;
    State m_eState = State::NotFound;
    int m_iStatus = 0;
    int m_iPipe = -1;      // the read end of the status pipe while the program runs
    std::string m_strRead; // what the pipe gave so far
    std::string m_strWhy;  // the refusal of a launch that never started
};

// Starts a program found on PATH with the given arguments, each passed as it is, through a
// shell that starts it in the background and ends at once: the program is the system's child,
// not this process's, so no finished child stays behind and no thread waits for it. The
// outcome says at once when there is no such program or the system refused the pipe or the
// shell, and later (Poll) how the program ended. Any thread.
TAMBORO_PLATFORM_API LaunchOutcome LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args);
} // namespace Platform
