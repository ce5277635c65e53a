#include "host/engine/Command.h"
#include "host/engine/CommandPipe.h"

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// What the sender and the receiver saw; checked by the test thread after both joined.
struct Tally
{
    std::thread::id sender;
    std::atomic<uint32_t> uWrongThread{0};
    std::atomic<uint32_t> uOutOfOrder{0};
    std::atomic<uint32_t> uExecutedOnSender{0};
    std::atomic<uint32_t> uExecutions{0};
    uint32_t uNextExecuted = 0; // receiver side, under the pipe's mutex
    uint32_t uCompleted = 0;    // sender side
    uint32_t uDeleted = 0;      // sender side
};

// Created, completed and deleted on the sender; executed once or, every fifth command,
// three times (its completion sends it again).
class StressCommand : public Atomic::Command
{
public:
    StressCommand(Tally& tally, uint32_t uNumber) : m_tally(tally), m_uNumber(uNumber)
    {
        CheckSender();
        m_iExecutionsLeft = uNumber % 5 == 0 ? 3 : 1;
    }
    ~StressCommand() override
    {
        CheckSender();
        ++m_tally.uDeleted;
    }

    bool Execute() override
    {
        ++m_tally.uExecutions;
        if (std::this_thread::get_id() == m_tally.sender)
            ++m_tally.uExecutedOnSender;
        if (!m_bExecuted)
        {
            // First executions arrive in the order sent.
            if (m_uNumber != m_tally.uNextExecuted)
                ++m_tally.uOutOfOrder;
            m_tally.uNextExecuted = m_uNumber + 1;
            m_bExecuted = true;
        }
        return true;
    }
    bool OnComplete() override
    {
        CheckSender();
        ++m_tally.uCompleted;
        return --m_iExecutionsLeft > 0;
    }

private:
    void CheckSender()
    {
        if (std::this_thread::get_id() != m_tally.sender)
            ++m_tally.uWrongThread;
    }

    Tally& m_tally;
    uint32_t m_uNumber;
    int m_iExecutionsLeft;
    bool m_bExecuted = false;
};

std::atomic<uint32_t> g_uNowMs{0};
uint32_t FakeClock()
{
    return g_uNowMs.load();
}
} // namespace

// A sender thread pushes bursts that outgrow the queues while a receiver thread executes
// them under its main lock, taking that lock only by try, as the device callback does.
TEST(CommandPipeThreads, EveryCommandIsCreatedCompletedAndDeletedOnTheSenderInOrder)
{
    constexpr uint32_t kCommands = 40000;
    Util::CriticalSection major("Stress Major");
    Tally tally;
    Atomic::CommandPipe pipe("Stress Pipe", nullptr, 1024, checked_uint(2000), &major);
    std::atomic<bool> bStop{false};

    std::thread receiver([&] {
        while (!bStop.load())
        {
            if (major.TryLock())
            {
                pipe.ProcessHighQueue();
                major.Unlock();
            }
            std::this_thread::yield();
        }
    });
    std::thread sender([&] {
        tally.sender = std::this_thread::get_id();
        uint32_t uSent = 0;
        // The first burst goes in while the receiver cannot take the lock, so that the queue
        // must grow however quickly the receiver would otherwise keep up.
        major.Lock();
        for (; uSent < 3000; ++uSent)
            pipe.Send(new StressCommand(tally, uSent));
        major.Unlock();
        while (uSent < kCommands)
        {
            // Bursts of up to 3000 make both queues double while the receiver works.
            const uint32_t uBurst = std::min<uint32_t>(kCommands - uSent, 1 + (uSent * 7919u) % 3000u);
            for (uint32_t u = 0; u < uBurst; ++u)
                pipe.Send(new StressCommand(tally, uSent++));
            pipe.ProcessLowQueue();
        }
        while (tally.uDeleted < kCommands)
        {
            pipe.ProcessLowQueue();
            std::this_thread::yield();
        }
    });
    // The sender's identity is set before its first command.
    sender.join();
    bStop = true;
    receiver.join();

    const uint32_t uRepeated = (kCommands + 4) / 5;
    EXPECT_EQ(tally.uWrongThread.load(), 0u);
    EXPECT_EQ(tally.uOutOfOrder.load(), 0u);
    EXPECT_EQ(tally.uDeleted, kCommands);
    EXPECT_EQ(tally.uCompleted, kCommands + 2 * uRepeated);
    EXPECT_EQ(tally.uExecutions.load(), kCommands + 2 * uRepeated);
    EXPECT_GE(pipe.GetHighQueueCapacity(), 2048u);
}

// The receiver goes silent without saying so: the sender keeps relying on it until the
// time-out has passed on the pipe's clock, then runs the commands itself under the lock.
TEST(CommandPipeThreads, ASilentReceiverHandsItsCommandsToTheSenderAfterTheTimeOut)
{
    g_uNowMs = 5000;
    Util::CriticalSection major("Stress Major");
    Tally tally;
    Atomic::CommandPipe pipe("Silent Pipe", nullptr, 1024, checked_uint(2000), &major, FakeClock);

    std::thread receiver([&] {
        Util::ScopedLock lock(major);
        pipe.ProcessHighQueue(); // the last sign of life, at 5000 ms
    });
    receiver.join();

    std::thread sender([&] {
        tally.sender = std::this_thread::get_id();
        for (uint32_t u = 0; u < 100; ++u)
            pipe.Send(new StressCommand(tally, u));
        g_uNowMs = 6999;
        pipe.ProcessLowQueue();
        const uint32_t uBeforeTimeOut = tally.uExecutions;
        g_uNowMs = 7000;
        while (tally.uDeleted < 100)
            pipe.ProcessLowQueue();
        EXPECT_EQ(uBeforeTimeOut, 0u);
    });
    sender.join();

    EXPECT_EQ(tally.uWrongThread.load(), 0u);
    EXPECT_EQ(tally.uExecutedOnSender.load(), tally.uExecutions.load());
    EXPECT_EQ(tally.uExecutions.load(), 100u + 2 * 20u);
    EXPECT_FALSE(pipe.IsReceiverAlive());
}
