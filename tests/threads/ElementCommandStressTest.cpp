/*
 * Stresses the hand-over of commands between a posting thread and a processing thread. The test's
 * own thread posts PassCommands and level changes and regularly pumps the element, while a second
 * thread processes blocks and flips the host between processing and idle. Each command tallies its
 * own passes and reports to shared atomics when it is deleted, so the totals are read only after
 * the processing thread has joined and the remaining commands have been pumped.
 */
#include "dsp/element/FakeElementHost.h"

#include "dsp/element/ElementDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using TestSupport::FakeElementHost;

namespace
{
class StressElement : public DSP::ElementDispatcher<StressElement>
{
public:
    explicit StressElement(DSP::ElementHost* pHost) : ElementDispatcher(pHost, "Stress", 44100.0f, 1)
    {
        SetParameterCounts(this, 1, 0, 0);
        m_floats[0].info = {DSP::ParameterInfo::Float, 0, 0.0f, 1.0f, 0.0f};
        // Bound to fLevel, so a change that reaches the parameter's value is the gain OnProcess
        // applies.
        m_floats[0].pValue = &fLevel;
        m_floats[0].rangeMin = 0.0f;
        m_floats[0].rangeMax = 1.0f;
        m_floats[0].bClamp = true;
    }
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < uFrames; ++i)
                ppBuffers[c][i] *= fLevel;
    }
    int32_t Pending() { return Atomic::Load(&m_floats[0].iPending); }
    float fLevel = 0.0f;
};

// Wants iPasses passes; records what ran where, checked when it is deleted.
struct PassCommand : DSP::ElementCommand
{
    PassCommand(int iPasses, std::atomic<int>& iCompleted, std::atomic<int>& iWrong)
        : m_iPasses(iPasses)
        , m_iCompleted(iCompleted)
        , m_iWrong(iWrong)
    {
    }
    ~PassCommand() override
    {
        // Both counts must match exactly, so a pass lost, repeated or cut short by an early
        // deletion counts as wrong.
        if (m_iExecuted != m_iPasses || m_iExecutedUI != m_iPasses)
            ++m_iWrong;
        ++m_iCompleted;
    }
    bool Execute() override
    {
        ++m_iExecuted;
        return true;
    }
    // True asks for another pass: with three passes wanted it returns true, true, then false.
    bool ExecuteUI() override { return ++m_iExecutedUI < m_iPasses; }

    int m_iPasses;
    int m_iExecuted = 0;
    int m_iExecutedUI = 0;
    std::atomic<int>& m_iCompleted;
    std::atomic<int>& m_iWrong;
};
} // namespace

// A user-interface thread posts commands and parameter changes and pumps the element
// while a processing thread processes it, the host switching between processing and idle.
// Every command completes all its passes exactly once and the last parameter value wins.
TEST(ElementCommandStress, CommandsCrossBetweenTheUIAndTheProcessingThread)
{
    FakeElementHost host(true);
    StressElement element(&host);
    std::atomic<bool> bStop{false};
    std::atomic<int> iCompleted{0}, iWrong{0};

    std::thread processing([&] {
        std::vector<float> left(64, 1.0f), right(64, 1.0f);
        float* buffers[2] = {left.data(), right.data()};
        for (int i = 0; !bStop.load(); ++i)
        {
            host.ProcessLocked(element, 64, buffers);
            // The mode flips after every 64 blocks, so commands can be in flight when the host
            // switches in either direction.
            if (i % 64 == 63)
                host.SetProcessing(!host.IsProcessing());
        }
    });

    const int kCommands = 6000;
    float fLast = 0.0f;
    for (int i = 0; i < kCommands; ++i)
    {
        element.PostCommand(new PassCommand(1 + i % 3, iCompleted, iWrong));
        fLast = float(i % 101) / 100.0f;
        element.SetFloat(true, 0, fLast);
        if (i % 16 == 0)
        {
            element.RunUICommands();
            element.SyncParameters();
        }
    }
    bStop.store(true);
    processing.join();

    // With the processing thread gone, idle mode lets this thread finish what is still queued; a
    // command wants three passes at most.
    host.SetProcessing(false);
    for (int i = 0; i < 8; ++i)
        element.RunUICommands();
    EXPECT_EQ(iCompleted.load(), kCommands);
    EXPECT_EQ(iWrong.load(), 0);
    EXPECT_EQ(host.DoneCount(), host.PostedCount());
    EXPECT_EQ(element.Pending(), 0);
    element.SyncParameters();
    EXPECT_EQ(element.GetFloat(false, 0), fLast);
    EXPECT_EQ(element.GetFloat(true, 0), fLast);
}
