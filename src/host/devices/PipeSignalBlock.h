#pragma once

// Keeps SIGPIPE off the calling thread for a scope, so that a write into a pipe whose reader
// left (ALSA's file plug-in into a FIFO or a command) fails with EPIPE there and the device
// fails as a device, where the signal would end the process. The signal that such a write
// raised meanwhile is taken back before the thread's own mask returns.

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace Travik::DriverBridge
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
} // namespace Travik::DriverBridge
