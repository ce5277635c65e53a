#pragma once

namespace Atomic
{
class CommandPipe;

// A unit of work that one thread (the sender) hands to another (the receiver) through a
// CommandPipe. The sender allocates it, sends it, and gets it back: completion, a second
// send and deletion all happen on the sending thread, so the receiver neither allocates nor
// frees commands.
//
// Life of a command: OnSend (sender) -> Execute (receiver, or the sender under the
// receiver's lock while the receiver is stopped or silent) -> OnComplete (sender) -> sent
// again when OnComplete answers true, otherwise deleted. A command whose Execute answers
// false has finished: it travels back and is deleted without OnComplete.
class Command
{
public:
    Command() = default;
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Sending thread, as the command is sent (not again when OnComplete sends it again).
    virtual void OnSend() {}
    // The receiver's work, run while the receiver's main lock is held; true asks for
    // OnComplete. Real-time receivers: must not allocate, free, block or throw.
    virtual bool Execute() { return false; }
    // Receiving thread, when the receiver posts the command back unexecuted (SendBack).
    virtual void OnSendBack() {}
    // Sending thread, after the command came back, only while it is pending; true sends it
    // again.
    virtual bool OnComplete() { return false; }

    // Whether Execute and OnComplete still run: cleared when either answers false.
    bool IsPending() const { return m_bPending; }

protected:
    // The receiving object of the pipe the command passed (the engine, the disk reader);
    // null before the command was sent.
    void* GetTarget() const { return m_pTarget; }

private:
    friend class CommandPipe;

    void* m_pTarget = nullptr;
    bool m_bPending = true;
};
} // namespace Atomic
