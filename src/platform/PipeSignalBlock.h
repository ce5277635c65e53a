#pragma once

// Keeps SIGPIPE off the calling thread for a scope, so that a write into a pipe whose reader
// left fails with EPIPE there, where the signal would end the process: a device's sink (ALSA's
// file plug-in into a FIFO or a command) then fails as a device, a file written in place into a
// pipe as a failed write. The signal that such a write raised meanwhile is taken back before the
// thread's own mask returns. The thread's mask is the thread's own: any thread, each its own
// block.

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace Platform
{
class PipeSignalBlock
{
public:
    PipeSignalBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalBlock()
    {
        if (!sigismember(&m_old, SIGPIPE))
        {
            const timespec noWait{};
            while (sigtimedwait(&m_pipe, nullptr, &noWait) == SIGPIPE)
            {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
};
} // namespace Platform
