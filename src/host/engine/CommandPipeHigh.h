#pragma once

namespace Util
{
class WaitCondition;
}

namespace Atomic
{
class Command;

// The receiving side of a command pipe.
class CommandPipeHigh
{
public:
    // Executes the queued commands and queues them back for the sender; marks the receiver
    // alive. Receiving thread, holding its main lock (the audio thread included): waits for
    // no lock, allocates nothing.
    virtual void ProcessHighQueue() = 0;
    // Posts a command back to the sender without executing it. Receiving thread; not the
    // audio thread (it may grow the return queue).
    virtual void SendBack(Command* pCommand) = 0;
    // The receiver stops: executes what is queued under the pipe's mutex and hands the
    // execution to the sender from then on. Receiving side, never the audio thread.
    virtual void ProcessHighQueueLocked() = 0;
    // Broadcast after every command queued for the receiver; null for none. Set before the
    // threads start.
    virtual void SetHighCondition(Util::WaitCondition* pCondition) = 0;
    virtual ~CommandPipeHigh() = default;
};
} // namespace Atomic
