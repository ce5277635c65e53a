#pragma once

namespace Util
{
class WaitCondition;
}

namespace Atomic
{
class Command;

// The sending side of a command pipe: all a sender holds.
class CommandPipeLow
{
public:
    // Completes, re-sends or deletes the commands that came back, and executes the queued
    // ones itself when the receiver is stopped or has been silent too long. Sending thread,
    // regularly.
    virtual void ProcessLowQueue() = 0;
    // Hands a heap-allocated command to the pipe until it comes back. Sending thread.
    virtual void Send(Command* pCommand) = 0;
    // Broadcast after every command queued back for the sender; null for none. Set before
    // the threads start.
    virtual void SetLowCondition(Util::WaitCondition* pCondition) = 0;
    virtual ~CommandPipeLow() = default;
};
} // namespace Atomic
