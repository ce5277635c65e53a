#include "host/engine/Command.h"
#include "host/engine/CommandPipe.h"

#include "Util/CriticalSection.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
std::atomic<uint32_t> g_uNowMs{0};
uint32_t FakeClock()
{
    return g_uNowMs.load();
}

// Writes what happens to it into a shared journal: "E3" executed, "C3" completed, "D3"
// deleted, for command 3.
class JournalCommand : public Atomic::Command
{
public:
    JournalCommand(std::vector<std::string>& journal, int iId, int iExecutions = 1, bool bComplete = true)
        : m_journal(journal)
        , m_iId(iId)
        , m_iExecutionsLeft(iExecutions)
        , m_bComplete(bComplete)
    {
    }
    ~JournalCommand() override { Note("D"); }

    bool Execute() override
    {
        Note("E");
        return m_bComplete;
    }
    void OnSendBack() override { Note("B"); }
    bool OnComplete() override
    {
        Note("C");
        return --m_iExecutionsLeft > 0;
    }

private:
    void Note(const char* szWhat) { m_journal.push_back(szWhat + std::to_string(m_iId)); }

    std::vector<std::string>& m_journal;
    int m_iId;
    int m_iExecutionsLeft;
    bool m_bComplete;
};

struct CommandPipeTest : ::testing::Test
{
    CommandPipeTest() { g_uNowMs = 1000; }

    Util::CriticalSection mutex{"Receiver Major"};
    std::vector<std::string> journal;
    Atomic::CommandPipe pipe{"Test Pipe", this, 1024, checked_uint(2000), &mutex, FakeClock};
};
} // namespace

TEST_F(CommandPipeTest, WithoutAReceiverTheSenderExecutesAtItsNextPassAndCompletesAtTheOneAfter)
{
    pipe.Send(new JournalCommand(journal, 1));
    EXPECT_TRUE(journal.empty());
    pipe.ProcessLowQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"E1"}));
    pipe.ProcessLowQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"E1", "C1", "D1"}));
}

TEST_F(CommandPipeTest, ExecuteAnsweringFalseEndsTheCommandWithoutCompletion)
{
    pipe.ProcessHighQueue();
    pipe.Send(new JournalCommand(journal, 1, 1, false));
    pipe.ProcessHighQueue();
    pipe.ProcessLowQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"E1", "D1"}));
}

TEST_F(CommandPipeTest, CompletionAnsweringTrueSendsTheCommandAgain)
{
    pipe.ProcessHighQueue();
    pipe.Send(new JournalCommand(journal, 1, 3));
    for (int i = 0; i < 3; ++i)
    {
        pipe.ProcessHighQueue();
        pipe.ProcessLowQueue();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"E1", "C1", "E1", "C1", "E1", "C1", "D1"}));
}

TEST_F(CommandPipeTest, TheSenderTakesOverOnlyOnceTheReceiverIsSilentForTheTimeOut)
{
    struct Case
    {
        uint32_t uHeartbeat;
        uint32_t uQuietBefore; // still relying on the receiver
        uint32_t uTakeOverAt;
    };
    // The last case stamps the heartbeat just before the 32-bit clock wraps.
    for (const Case& c : {Case{1000, 2999, 3000}, Case{0xFFFFFF00u, 0x000006CFu, 0x000006D0u}})
    {
        journal.clear();
        g_uNowMs = c.uHeartbeat;
        pipe.ProcessHighQueue();
        pipe.Send(new JournalCommand(journal, 7));
        g_uNowMs = c.uHeartbeat + 1;
        pipe.ProcessLowQueue();
        g_uNowMs = c.uQuietBefore;
        pipe.ProcessLowQueue();
        EXPECT_TRUE(journal.empty()) << c.uHeartbeat;
        EXPECT_TRUE(pipe.IsReceiverAlive());

        g_uNowMs = c.uTakeOverAt;
        pipe.ProcessLowQueue();
        EXPECT_EQ(journal, (std::vector<std::string>{"E7"})) << c.uHeartbeat;
        EXPECT_FALSE(pipe.IsReceiverAlive());
        pipe.ProcessLowQueue();

        // The receiver takes the queue back at its next pass.
        pipe.ProcessHighQueue();
        EXPECT_TRUE(pipe.IsReceiverAlive());
        pipe.Send(new JournalCommand(journal, 8));
        pipe.ProcessLowQueue();
        EXPECT_EQ(journal.back(), "D7");
        pipe.ProcessHighQueue();
        EXPECT_EQ(journal.back(), "E8");
        pipe.ProcessLowQueue();
    }
}

TEST_F(CommandPipeTest, WithoutATimeOutOnlyAStoppingReceiverHandsTheQueueToTheSender)
{
    Atomic::CommandPipe untimed("Untimed", this, 1024, checked_uint(), &mutex, FakeClock);
    untimed.ProcessHighQueue();
    untimed.Send(new JournalCommand(journal, 1));
    g_uNowMs = 1000000;
    untimed.ProcessLowQueue();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(untimed.IsReceiverAlive());

    untimed.ProcessHighQueueLocked();
    EXPECT_EQ(journal, (std::vector<std::string>{"E1"}));
    EXPECT_FALSE(untimed.IsReceiverAlive());
    untimed.Send(new JournalCommand(journal, 2));
    untimed.ProcessLowQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"E1", "C1", "D1", "E2"}));
    untimed.ProcessLowQueue();
}

TEST_F(CommandPipeTest, The1024thWaitingCommandDoublesTheQueueAndOrderIsKept)
{
    pipe.ProcessHighQueue();
    EXPECT_EQ(pipe.GetHighQueueCapacity(), 1024u);
    for (int i = 0; i < 1023; ++i)
        pipe.Send(new JournalCommand(journal, i));
    EXPECT_EQ(pipe.GetHighQueueCapacity(), 1024u);
    pipe.Send(new JournalCommand(journal, 1023));
    EXPECT_EQ(pipe.GetHighQueueCapacity(), 2048u);
    EXPECT_EQ(pipe.GetLowQueueCapacity(), 2048u); // room for every command in the pipe

    pipe.ProcessHighQueue();
    ASSERT_EQ(journal.size(), 1024u);
    for (int i = 0; i < 1024; ++i)
        EXPECT_EQ(journal[size_t(i)], "E" + std::to_string(i));
    pipe.ProcessLowQueue();
}

TEST(CommandPipe, DestroyingAPipeDeletesQueuedCommandsUnexecutedLowQueueFirst)
{
    g_uNowMs = 1000;
    Util::CriticalSection mutex("Receiver Major");
    std::vector<std::string> journal;
    {
        Atomic::CommandPipe pipe("Test Pipe", nullptr, 1024, checked_uint(2000), &mutex, FakeClock);
        pipe.ProcessHighQueue();
        pipe.Send(new JournalCommand(journal, 1));
        pipe.ProcessHighQueue();
        pipe.Send(new JournalCommand(journal, 2));
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"D1", "D2"}));
}

TEST_F(CommandPipeTest, TheReceiversPassAllocatesNothingEvenWhenTheQueuesGrew)
{
    pipe.ProcessHighQueue();
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        for (int i = 0; i < 3000; ++i)
            pipe.Send(new JournalCommand(journal, i));
        journal.reserve(journal.size() + 3000);
        TestSupport::AllocationCounter counter;
        pipe.ProcessHighQueue();
        EXPECT_EQ(counter.Count(), 0u);
        pipe.ProcessLowQueue();
    }
}

TEST_F(CommandPipeTest, ACommandSentBackUnexecutedCompletesOnTheSender)
{
    pipe.ProcessHighQueue();
    pipe.SendBack(new JournalCommand(journal, 4));
    pipe.ProcessLowQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"B4", "C4", "D4"}));
}
