/*
 * The tests cover the processing side of a plugin: how blocks are cut up, the processing mark,
 * latency, format changes, the pulse and posted commands. A fake clock stands in for time, and the
 * fakes write what reaches them into m_journal, whose counts and order the tests compare. Block
 * processes one host block directly; the format, latency and processing state go through host
 * operations 11, 12 and 13. A block also marks the plugin as processing, and this decides whether
 * a command runs at once or waits.
 */
#include "PluginTestSupport.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "support/FakeClock.h"

#include "Util/CriticalSection.h"
#include "Util/Preferences.h"
#include "Util/ScopedLock.h"
#include "platform/EventLoop.h"
#include "plugin/ThreadController.h"

using namespace PluginTest;

namespace
{
class Processing : public PluginFixture
{
protected:
    // The clock is in place before a plugin is made. It moves only when a test sets it, so a limit
    // can be hit to the millisecond.
    void SetUp() override
    {
        TestSupport::FakeClock::Set(1000);
        Plugin::SetClock(&TestSupport::FakeClock::Now);
    }
    // One host block of uFrames frames on the channels of m_buffers.
    void Block(uint32_t uFrames)
    {
        // The extra sample keeps the pointers non-null for a block of 0 frames, since an empty
        // vector may return null. 24 channels cover the widest configuration tested.
        m_buffers.assign(24, std::vector<float>(uFrames + 1, 0.0f));
        // The pointers are taken after assign, which may move the samples. They stay in the
        // fixture so that a test can compare them with what the transform got.
        for (uint32_t c = 0; c < 24; ++c)
            m_pointers[c] = m_buffers[c].data();
        m_pPlugin->Process(uFrames, m_pointers, nullptr, true, true);
    }
    std::vector<std::vector<float>> m_buffers;
    float* m_pointers[24] = {};
};
} // namespace

TEST_F(Processing, LongBlocksRunInChunksOfAtMost8192Frames)
{
    Make();
    Block(20000);
    // 20000 is 8192 + 8192 + 3616, and each chunk's pointers must start where the one before
    // ended.
    EXPECT_EQ(m_journal.chunkFrames, (std::vector<uint32_t>{8192, 8192, 3616}));
    ASSERT_EQ(m_journal.chunkChannels.size(), 3u);
    for (uint32_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(m_journal.chunkChannels[1][c], m_pointers[c] + 8192);
        EXPECT_EQ(m_journal.chunkChannels[2][c], m_pointers[c] + 16384);
    }
    m_journal.chunkFrames.clear();
    // One frame over the limit must be processed in a chunk of its own and not dropped.
    Block(8193);
    EXPECT_EQ(m_journal.chunkFrames, (std::vector<uint32_t>{8192, 1}));
}

TEST_F(Processing, TheChannelConfigurationNamesTheChannelCount)
{
    // Configurations 0, 1 and 2 stand for 1, 2 and 6 channels. From 3 on the number is the count
    // itself, up to 24; 25 and above give no channels.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 2}, {2, 6}, {3, 3}, {24, 24}, {25, 0}, {1000, 0}};
    for (auto [uConfig, uChannels] : cases)
    {
        m_journal.chunkChannels.clear();
        Make(48000.0f, uConfig);
        EXPECT_EQ(m_pPlugin->GetChannelCount(), uChannels) << uConfig;
        Block(16);
        // The transform is called once even when the configuration has no channels; it then gets
        // an empty list.
        ASSERT_EQ(m_journal.chunkChannels.size(), 1u);
        EXPECT_EQ(m_journal.chunkChannels[0].size(), uChannels);
    }
}

TEST_F(Processing, TheProcessingMarkLastsFromABlockFor2500Ms)
{
    Make();
    EXPECT_FALSE(m_pPlugin->IsProcessing());
    TestSupport::FakeClock::Set(5000);
    // A block without frames still sets the mark, which other tests use to start processing
    // without audio.
    Block(0);
    EXPECT_FALSE(m_pPlugin->GetProcessFlagA()) << "the flags hold only during the call";
    EXPECT_TRUE(m_pPlugin->IsProcessing());
    // 2499 ms after the block the mark still holds; at 2500 ms it has ended.
    TestSupport::FakeClock::Set(7499);
    EXPECT_TRUE(m_pPlugin->IsProcessing());
    TestSupport::FakeClock::Set(7500);
    EXPECT_FALSE(m_pPlugin->IsProcessing());

    Block(4);
    EXPECT_TRUE(m_journal.bProcessingSeenInChunk);
    // The first field is the state, 0 for stop, and the second asks to keep.
    ProcessingStateRecord keep{0, 1};
    EXPECT_EQ(Call(13, 1, &keep), 0);
    EXPECT_TRUE(m_pPlugin->IsProcessing()) << "a stop that keeps follows the 2500 ms rule";
    ProcessingStateRecord stop{0, 0};
    EXPECT_EQ(Call(13, 1, &stop), 0);
    EXPECT_FALSE(m_pPlugin->IsProcessing());

    // Across the clock's wrap.
    TestSupport::FakeClock::Set(0xFFFFFF00u);
    Block(1);
    // From 0xFFFFFF00 to 100 is 256 + 100 = 356 ms, which comes out right only as an unsigned
    // difference.
    TestSupport::FakeClock::Set(100);
    EXPECT_TRUE(m_pPlugin->IsProcessing());
}

TEST_F(Processing, StartingProcessingResetsTheElements)
{
    Make();
    ProcessingStateRecord start{1, 0};
    EXPECT_EQ(Call(13, 1, &start), 0);
    // The same start arrives with both lock indices: each call resets the element, but only the
    // one with index 0 reaches the transform.
    EXPECT_EQ(Call(13, 0, &start), 0);
    EXPECT_EQ(m_journal.Count("element Reset"), 2u);
    EXPECT_EQ(m_journal.Count("SetProcessingState 1"), 1u) << "the transform hears it on the processing thread only";
    // A start that keeps must not reset the elements again, so the count stays at 2.
    ProcessingStateRecord startKeep{1, 1};
    EXPECT_EQ(Call(13, 0, &startKeep), 0);
    EXPECT_EQ(m_journal.Count("element Reset"), 2u);
}

TEST_F(Processing, LatencyIsTheSumOfTheElementsUnlessThePreferencesFixIt)
{
    m_setup.uElements = 2;
    Make();
    Element(0).m_uLatency = 64;
    Element(1).m_uLatency = 100;
    LatencyRecord latency{0};
    EXPECT_EQ(Call(12, 1, &latency), 0);
    EXPECT_EQ(latency.uLatency, 164u);
    EXPECT_EQ(m_host.Count(1), 0u) << "asking does not tell the host";

    // The argument picks the lock index of the report to the host: true gives 1 and false gives 0.
    m_pPlugin->UpdateLatency(true);
    ASSERT_EQ(m_host.Count(1), 1u);
    EXPECT_EQ(m_host.calls.back().auWords[0], 164u);
    EXPECT_EQ(m_host.calls.back().uLockIndex, 1u);
    m_pPlugin->UpdateLatency(false);
    EXPECT_EQ(m_host.Count(1), 1u) << "unchanged latency is not reported again";
    // The sum drops from 164 to 64, so the next update has something new to report.
    Element(1).m_uLatency = 0;
    m_pPlugin->UpdateLatency(false);
    EXPECT_EQ(m_host.calls.back().uLockIndex, 0u);
    EXPECT_EQ(m_host.calls.back().auWords[0], 64u);

    // Preferences read at construction: one key shared by two instances.
    std::string strKey = NewKey();
    {
        Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
        // A stored 0 is a fixed latency of its own and not a sign that nothing is set: the
        // element's 500 samples must not show.
        prefs.SetInt("FrozenSystemDelay", 0);
    }
    MakeWithKey(strKey);
    Element(0).m_uLatency = 500;
    EXPECT_EQ(m_pPlugin->GetLatency(1), 0u);
    {
        Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
        prefs.SetInt("FrozenSystemDelay", 333);
    }
    MakeWithKey(strKey);
    EXPECT_EQ(m_pPlugin->GetLatency(0), 333u);
    {
        Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
        // The 333 is still stored under this key, so 0 shows that switching compensation off wins
        // over a fixed latency.
        prefs.SetBool("DelayCompensationEnable", false);
    }
    MakeWithKey(strKey);
    EXPECT_EQ(m_pPlugin->GetLatency(0), 0u);
}

// A rate far below what audio uses had the drum machine convert its samples to it for minutes
// and gigabytes (1 Hz) through both operations that take a rate from a host. Outside 1 kHz to
// 768 kHz (or no number at all) operation 1 makes no instance and operation 11 changes
// nothing: the instance goes on at its rate. The edges themselves are taken.
TEST_F(Processing, AHostRateOutsideTheUsableRangeIsRefusedAndTheInstanceKeepsItsRate)
{
    // 999.5 and 768000.5 lie just outside the edges, and a float holds both exactly. NaN needs a
    // check that doesn't rely on comparing below or above a limit, because both are false for it.
    const float afRefused[] = {0.0f,   std::nanf(""), -44100.0f, 1.0f,     50.0f,
                               999.5f, 768000.5f,     1e9f,      INFINITY, -INFINITY};
    for (float fRate : afRefused)
    {
        SCOPED_TRACE(fRate);
        auto pArgs = std::make_unique<PluginInstanceArgs>();
        std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
        std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "%s", NewKey().c_str());
        // A non-null pointer that is no instance; it is there to be overwritten and must not be
        // used as one.
        auto* pLeftOver = reinterpret_cast<PluginCore*>(pArgs.get());
        PluginCore* pInstance = pLeftOver;
        pArgs->ppInstance = &pInstance;
        pArgs->fSampleRate = fRate;
        pArgs->uChannelConfig = 1;
        EXPECT_EQ(PluginCoreCallback(1013, 1, 0, nullptr, pArgs.get()), 6);
        EXPECT_EQ(pInstance, nullptr) << "no instance, and none left where the host looks";
    }
    EXPECT_NE(Make(1000.0f), nullptr);
    EXPECT_NE(Make(768000.0f), nullptr);

    Make(44100.0f, 1);
    // Emptied so that a CreateElements found below can come only from a refused format.
    m_journal.calls.clear();
    for (float fRate : afRefused)
    {
        SCOPED_TRACE(fRate);
        // Configuration 2 would give six channels, so a count still at 2 shows that the format was
        // refused as a whole and not just its rate.
        AudioFormatRecord format{fRate, 0.0f, 0, 2};
        EXPECT_EQ(Call(11, 0, &format), 6);
        EXPECT_EQ(Call(11, 1, &format), 6);
    }
    EXPECT_FALSE(m_journal.Called("CreateElements"));
    EXPECT_EQ(m_pPlugin->GetSampleRate(), 44100.0f);
    EXPECT_EQ(m_pPlugin->GetChannelCount(), 2u) << "nothing of the refused format is taken";
    EXPECT_EQ(Element().GetSampleRate(), 44100.0f);

    // Still usable at its rate: it processes, and a usable rate is taken as before.
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    ProcessRecord process{};
    process.uFrames = 64;
    process.ppChannels = channels;
    EXPECT_EQ(Call(15, 0, &process), 0);
    EXPECT_EQ(m_journal.chunkFrames, std::vector<uint32_t>{64});
    AudioFormatRecord usable{48000.0f, 0.0f, 0, 1};
    EXPECT_EQ(Call(11, 0, &usable), 0);
    EXPECT_EQ(m_pPlugin->GetSampleRate(), 48000.0f);
}

TEST_F(Processing, ASameFormatChangesNothing)
{
    Make(44100.0f, 1);
    AudioFormatRecord format{44100.0f, 0.0f, 0, 1};
    EXPECT_EQ(Call(11, 0, &format), 0);
    EXPECT_FALSE(m_journal.Called("CreateElements"));

    format.fSecondRate = 96000.0f; // ignored while not valid
    EXPECT_EQ(Call(11, 0, &format), 0);
    EXPECT_FALSE(m_journal.Called("CreateElements"));

    // The same 96000 Hz begins to count once it is marked valid, so the elements are rebuilt once.
    // Sending the format again changes nothing, and another second rate rebuilds them again.
    format.bSecondRateValid = 1;
    EXPECT_EQ(Call(11, 0, &format), 0);
    EXPECT_EQ(m_journal.Count("CreateElements"), 1u) << "a second rate alone rebuilds";
    EXPECT_EQ(Call(11, 1, &format), 0);
    EXPECT_EQ(m_journal.Count("CreateElements"), 1u);
    format.fSecondRate = 88200.0f;
    EXPECT_EQ(Call(11, 1, &format), 0);
    EXPECT_EQ(m_journal.Count("CreateElements"), 2u);
}

TEST_F(Processing, AFormatChangeRebuildsTheElementsAndKeepsTheirState)
{
    Make(44100.0f, 1);
    ParameterValueRecord gain{0, 0.25f};
    EXPECT_EQ(Call(10, 1, &gain), 0);
    ParameterValueRecord width{1, 1.5f};
    EXPECT_EQ(Call(10, 1, &width), 0);
    // Data that is no parameter, so it can survive the rebuild only through the element's saved
    // state.
    Element().m_data = {1, 2, 3, 4, 5, 6};
    m_journal.calls.clear();

    AudioFormatRecord format{96000.0f, 0.0f, 0, 2};
    EXPECT_EQ(Call(11, 1, &format), 0);
    EXPECT_EQ(m_pPlugin->GetSampleRate(), 96000.0f);
    EXPECT_EQ(m_pPlugin->GetChannelCount(), 6u);
    EXPECT_EQ(Element().GetSampleRate(), 96000.0f);
    EXPECT_EQ(Element().GetFloat(true, 0), 0.25f) << "state parameters come back from the snapshot";
    EXPECT_EQ(Element().GetFloat(true, 1), 1.5f) << "preference parameters come back from the preferences";
    EXPECT_EQ(Element().m_data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // The order matters: the state can be set only on elements that exist again, and the two
    // notices enclose the whole change.
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"OnBeforeFormatChange", "CreateElements", "element SetState",
                                                         "OnAfterFormatChange"}));

    m_journal.calls.clear();
    // The format is unchanged, so only the forced reapply makes the elements anew; the gain must
    // come back here as well.
    m_pPlugin->ReapplyAudioFormat(PluginCore::ForceReapply());
    EXPECT_EQ(m_journal.Count("CreateElements"), 1u);
    EXPECT_EQ(Element().GetFloat(true, 0), 0.25f);
}

TEST_F(Processing, ThePulseRunsIdleWorkOnlyOnceInitialized)
{
    Make();
    m_pPlugin->RunPulse();
    EXPECT_FALSE(m_journal.Called("DoIdleWork"));
    // Operation 4 initializes the plugin, and from then on a pulse does idle work. Operation 5
    // does not stop this.
    EXPECT_EQ(Call(4, 1, nullptr), 0);
    EXPECT_TRUE(m_pPlugin->IsInitialized());
    m_pPlugin->RunPulse();
    EXPECT_EQ(m_journal.Count("DoIdleWork"), 1u);
    EXPECT_EQ(Call(5, 0, nullptr), 0);
    m_pPlugin->RunPulse();
    EXPECT_EQ(m_journal.Count("DoIdleWork"), 2u) << "uninitializing leaves the pulse running";
    EXPECT_EQ(m_pPlugin->GetPulseInterval(), 100u);
}

TEST_F(Processing, ThePulseRunsByItselfOnTheEventLoopUnderTheUILock)
{
    // The switch is static and would reach later plugins, so it is turned off right after Make;
    // the plugin made in between keeps its pulse.
    Plugin::SetAutomaticPulse(true);
    Make();
    Plugin::SetAutomaticPulse(false);
    EXPECT_EQ(Call(4, 1, nullptr), 0);
    // No loop of ours runs here (a foreign host): the loop's own thread ticks the pulse.
    EXPECT_TRUE(Platform::EventLoop::Instance().HasOwnThread());
    Util::CriticalSection& uiLock = m_pPlugin->GetThreadController().GetUILock();
    // Real time and not the fake clock, since the loop's thread runs by itself; ten seconds bound
    // the wait if no pulse comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t uPulses = 0;
    while (uPulses < 2 && std::chrono::steady_clock::now() < end)
    {
        // The sleep comes before the lock is taken, so the pulse has time to get the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Util::ScopedLock lock(uiLock); // the journal is written under it
        uPulses = m_journal.Count("DoIdleWork");
    }
    EXPECT_GE(uPulses, 2u);
}

TEST_F(Processing, CommandsPostedByElementsAreTrackedUntilDone)
{
    Make();
    EXPECT_EQ(Call(4, 1, nullptr), 0);
    // Not processing: a user-interface set runs its command at once.
    ParameterValueRecord gain{0, 0.75f};
    EXPECT_EQ(Call(10, 1, &gain), 0);
    EXPECT_EQ(Element().GetFloat(false, 0), 0.75f);
    EXPECT_EQ(m_pPlugin->GetPendingCommandCount(), 0u);

    // Processing: the command waits for the next block, then the pulse completes it.
    Block(0);
    gain.fValue = 0.5f;
    EXPECT_EQ(Call(10, 1, &gain), 0);
    // The user-interface side has changed, but the command that carries 0.5 to the processing side
    // is still waiting, so that side keeps 0.75.
    EXPECT_EQ(m_pPlugin->GetPendingCommandCount(), 1u);
    EXPECT_EQ(Element().GetFloat(false, 0), 0.75f);
    // The block runs the command; the pulse afterwards takes it off the list of pending ones.
    Block(8);
    EXPECT_EQ(Element().GetFloat(false, 0), 0.5f);
    m_pPlugin->RunPulse();
    EXPECT_EQ(m_pPlugin->GetPendingCommandCount(), 0u);
}
