#pragma once

#include "platform/EventLoop.h"

namespace TestSupport
{
// Takes back, when it goes, the declaration that the program runs the process's event loop
// itself. An Application makes that declaration and keeps it for the rest of the process, so
// that the loop never starts a thread of its own; a test that makes an Application holds a
// guard made before it, and later tests of the same process find the loop's posts, ticks and
// deliveries served again.
class ProgramLoopGuard
{
public:
    ProgramLoopGuard() = default;
    ProgramLoopGuard(const ProgramLoopGuard&) = delete;
    ProgramLoopGuard& operator=(const ProgramLoopGuard&) = delete;
    ~ProgramLoopGuard() { Platform::EventLoop::Instance().DeclareProgramLoop(false); }
};
} // namespace TestSupport
