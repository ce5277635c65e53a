#include "FakeElementHost.h"
#include "TestElement.h"

#include "dsp/element/ElementCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using TestSupport::FakeElementHost;
using TestSupport::TestElement;

namespace
{
struct Tally
{
    int iExecuted = 0;
    int iExecutedUI = 0;
    int iDeleted = 0;
};

// Execute answers true for its first uExecTrue calls, ExecuteUI for its first uUITrue calls;
// either may throw instead of answering false.
struct ScriptedCommand : DSP::ElementCommand
{
    ScriptedCommand(Tally& tally, int iExecTrue, int iUITrue, bool bThrow = false)
        : m_tally(tally)
        , m_iExecTrue(iExecTrue)
        , m_iUITrue(iUITrue)
        , m_bThrow(bThrow)
    {
    }
    ~ScriptedCommand() override { ++m_tally.iDeleted; }
    bool Execute() override
    {
        ++m_tally.iExecuted;
        if (m_tally.iExecuted <= m_iExecTrue)
            return true;
        if (m_bThrow)
            throw std::runtime_error("execute failed");
        return false;
    }
    bool ExecuteUI() override
    {
        ++m_tally.iExecutedUI;
        if (m_tally.iExecutedUI <= m_iUITrue)
            return true;
        if (m_bThrow)
            throw std::runtime_error("completion failed");
        return false;
    }
    Tally& m_tally;
    int m_iExecTrue, m_iUITrue;
    bool m_bThrow;
};

// Records its number when it executes; done after one pass.
struct Ordered : DSP::ElementCommand
{
    Ordered(std::vector<int>& v, int n) : m_v(v), m_n(n) {}
    bool Execute() override
    {
        m_v.push_back(m_n);
        return true;
    }
    bool ExecuteUI() override { return false; }
    std::vector<int>& m_v;
    int m_n;
};

struct RoundTripCase
{
    const char* szName;
    int iExecTrue, iUITrue;
    bool bThrow;
    int iExecutions, iCompletions; // over the whole trip
};

const RoundTripCase kRoundTrips[] = {
    {"DeclinesInExecute", 0, 0, false, 1, 0},  {"DeclinesInExecuteUI", 1, 0, false, 1, 1},
    {"RepeatsThreePasses", 3, 2, false, 3, 3}, {"ThrowsInExecute", 0, 0, true, 1, 0},
    {"ThrowsInExecuteUI", 1, 0, true, 1, 1},   {"ThrowsOnItsSecondPass", 2, 1, true, 2, 2},
};

class CommandRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, bool>>
{
};
} // namespace

// One pass per drain, whichever thread runs the processing side; a command that declines
// or throws is reported done once and deleted, never completed on the UI side after an
// Execute that did not return true.
TEST_P(CommandRoundTrip, MakesOnePassPerDrainAndIsReportedDoneOnce)
{
    const auto& [c, bProcessing] = GetParam();
    FakeElementHost host(bProcessing);
    TestElement element(&host);
    Tally tally;
    auto* pCommand = new ScriptedCommand(tally, c.iExecTrue, c.iUITrue, c.bThrow);
    element.PostCommand(pCommand);
    ASSERT_EQ(host.PostedCount(), 1u);

    float fSample = 0.0f;
    float* buffers[2] = {&fSample, &fSample};
    int iPasses = bProcessing ? 0 : 1; // without processing, PostCommand runs the first pass
    EXPECT_EQ(tally.iExecuted, std::min(iPasses, c.iExecutions));
    for (int iCycle = 0; iCycle < 10 && host.DoneCount() == 0; ++iCycle)
    {
        if (bProcessing)
        {
            host.ProcessLocked(element, 1, buffers);
            ++iPasses;
            EXPECT_EQ(tally.iExecuted, std::min(iPasses, c.iExecutions));
            EXPECT_EQ(tally.iExecutedUI, std::min(iPasses - 1, c.iCompletions));
            element.RunUICommands();
        }
        else
        {
            element.RunUICommands();
            ++iPasses;
        }
        EXPECT_EQ(tally.iExecuted, std::min(iPasses, c.iExecutions));
        EXPECT_EQ(tally.iExecutedUI, std::min(iPasses, c.iCompletions));
    }
    EXPECT_EQ(tally.iExecuted, c.iExecutions);
    EXPECT_EQ(tally.iExecutedUI, c.iCompletions);
    ASSERT_EQ(host.DoneCount(), 1u);
    EXPECT_EQ(host.Done()[0], pCommand);
    EXPECT_EQ(tally.iDeleted, 1);
    EXPECT_EQ(iPasses, c.iExecutions);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRoundTrips), ::testing::Bool()),
                         [](const auto& paramInfo) {
                             return std::string(std::get<0>(paramInfo.param).szName) +
                                    (std::get<1>(paramInfo.param) ? "_WhileProcessing" : "_WhileIdle");
                         });

TEST(ElementCommands, ADeclinedCommandPostedWhileIdleIsDoneBeforePostCommandReturns)
{
    FakeElementHost host(false);
    TestElement element(&host);
    Tally tally;
    element.PostCommand(new ScriptedCommand(tally, 0, 0));
    EXPECT_EQ(tally.iExecuted, 1);
    EXPECT_EQ(tally.iExecutedUI, 0);
    EXPECT_EQ(host.DoneCount(), 1u);
    EXPECT_EQ(tally.iDeleted, 1);
}

// A parameter change queued while the host processed must not land after a newer one that
// the host, now idle, executes at once.
TEST(ElementCommands, ACommandPostedWhileIdleRunsAfterThoseStillQueued)
{
    FakeElementHost host(true);
    TestElement element(&host);
    std::vector<int> order;
    element.PostCommand(new Ordered(order, 1));
    element.PostCommand(new Ordered(order, 2));
    host.SetProcessing(false);
    element.PostCommand(new Ordered(order, 3));
    EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
    element.RunUICommands();
    EXPECT_EQ(host.DoneCount(), 3u);
}

TEST(ElementCommands, CommandsStillQueuedAtDestructionAreReportedDoneThenDeleted)
{
    FakeElementHost host(true);
    Tally tally;
    {
        TestElement element(&host);
        element.PostCommand(new ScriptedCommand(tally, 5, 5));
        element.PostCommand(new ScriptedCommand(tally, 5, 5));
        float fSample = 0.0f;
        float* buffers[2] = {&fSample, &fSample};
        element.Process(1, buffers); // both now wait in the UI FIFO
        element.PostCommand(new ScriptedCommand(tally, 5, 5));
    }
    EXPECT_EQ(host.DoneCount(), 3u);
    EXPECT_EQ(tally.iDeleted, 3);
}

TEST(ElementCommands, ProcessingRunsQueuedCommandsInPostingOrderAndUIPumpReachesChildren)
{
    FakeElementHost host(true);
    TestElement element(&host);
    TestElement child(&host, "Child");
    element.m_children.push_back(&child);

    std::vector<int> order;
    for (int i = 0; i < 200; ++i)
        element.PostCommand(new Ordered(order, i));
    Tally tally;
    child.PostCommand(new ScriptedCommand(tally, 1, 0));
    float fSample = 0.0f;
    float* buffers[2] = {&fSample, &fSample};
    element.Process(0, buffers);
    child.Process(0, nullptr);
    // One block runs every queued command, more than the UI FIFO's first 127 included.
    ASSERT_EQ(order.size(), 200u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    element.RunUICommands();
    EXPECT_EQ(host.DoneCount(), 201u);
    EXPECT_EQ(tally.iExecutedUI, 1);
}
