#pragma once

namespace Util
{
class CriticalSection;
}

namespace DSP
{
class ElementCommand;

// What an element needs from the object that runs it.
class ElementHost
{
public:
    ElementHost() = default;
    ElementHost(const ElementHost&) = delete;
    ElementHost& operator=(const ElementHost&) = delete;

    // True while the host may call Process at any moment: while a processing call runs
    // and for a grace period (2500 ms) after the last one began. Commands then wait for
    // the processing thread. Any thread.
    virtual bool IsProcessing() = 0;
    // The lock the host holds around every processing call. The element takes it on the
    // user-interface thread to run processing-side work itself while the host is not
    // processing. Lock order: this lock, then a FIFO's write lock, then its read lock.
    virtual Util::CriticalSection* GetProcessingLock() = 0;
    // The first per-call flag of the current processing call; false outside one.
    virtual bool GetProcessFlag() { return false; }
    // The second per-call flag: the current processing call carries no valid input.
    virtual bool IsInputInvalid() { return false; }
    // An unused place of the interface; nothing by default.
    virtual void ReservedHook() {}
    // An element's latency changed. Any thread the element reports from.
    virtual void UpdateLatency(bool bChanged) = 0;
    // Once per command handed to PostCommand, before anything else happens to it.
    // User-interface thread (the posting thread).
    virtual void OnCommandPosted(ElementCommand* pCommand) = 0;
    // Once when a command's work has ended, right before the element deletes it; also for
    // commands still queued when the element is destroyed. User-interface thread.
    virtual void OnCommandDone(ElementCommand* pCommand) = 0;
    virtual ~ElementHost() {}
};
} // namespace DSP
