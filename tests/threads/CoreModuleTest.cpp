// The built core driven only through PluginCoreCallback, as a host would: the module is
// loaded from the build tree, kits of real samples come in as the host's state, and a
// processing thread plays while the host's UI thread changes patterns, kits and states.
#include "KitBytes.h"
#include "LoadedCore.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One second of a mono sine at 44.1 kHz: 176,400 bytes once loaded as floats.
constexpr size_t kSampleBytes = 44100 * sizeof(float);

class CoreModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pHome = new TestSupport::TempDir;
        setenv("XDG_CONFIG_HOME", (s_pHome->Str() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_pHome->Str() + "/data").c_str(), 1);
        if (!TestSupport::HaveProgram("sox"))
            return;
        const fs::path folder = s_pHome->Path() / "samples";
        fs::create_directories(folder);
        const char* apszTones[] = {"synth 0.3 sine 60", "synth 0.2 sine 200", "synth 0.1 sine 1000"};
        for (int i = 0; i < 3; ++i)
            TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" +
                                    (folder / ("hit" + std::to_string(i) + ".wav")).string() + "' " + apszTones[i]);
        TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + (folder / "tone.wav").string() + "' synth 1 sine 440");
        for (int i = 0; i < 60; ++i)
            fs::copy_file(folder / "tone.wav", folder / ("tone" + std::to_string(i) + ".wav"));
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
    }
    void SetUp() override
    {
        if (!TestSupport::HaveProgram("sox"))
            GTEST_SKIP() << "sox makes the samples";
    }

    static std::string Sample(const std::string& strName) { return (s_pHome->Path() / "samples" / strName).string(); }

    // Waits up to five seconds, while the instance pulses and processes, for the process's
    // live memory to come back to at most uLimit bytes; returns what it last saw.
    static size_t SettledMemory(size_t uLimit)
    {
        size_t uLive = TestSupport::LiveAllocatedBytes();
        for (int i = 0; i < 100 && uLive > uLimit; ++i)
        {
            std::this_thread::sleep_for(50ms);
            uLive = TestSupport::LiveAllocatedBytes();
        }
        return uLive;
    }

    // The live memory once a few pulses have completed what came back.
    static size_t MemoryAfterPulses()
    {
        std::this_thread::sleep_for(400ms);
        return TestSupport::LiveAllocatedBytes();
    }

    // The live memory once nothing more comes back: no drop of more than 64 kB within half a
    // second (at most ten seconds).
    static size_t QuietMemory()
    {
        size_t uLast = TestSupport::LiveAllocatedBytes();
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(500ms);
            const size_t uLive = TestSupport::LiveAllocatedBytes();
            if (uLive + (64 << 10) >= uLast)
                return uLive;
            uLast = uLive;
        }
        return uLast;
    }

    static TestSupport::TempDir* s_pHome;
};
TestSupport::TempDir* CoreModule::s_pHome = nullptr;

// The host's processing thread: 512-frame blocks with the transport playing at 120 beats a
// minute, every block counted by the allocation counter.
class AudioThread
{
public:
    explicit AudioThread(CoreTest::CoreInstance& core) : m_core(core)
    {
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "host-audio");
            int64_t iPosition = 0;
            while (!m_bStop.load())
            {
                {
                    TestSupport::AllocationCounter counter;
                    m_iFailures += m_core.Process(512, iPosition, true) != kResultDone;
                    m_uAllocations += counter.Count();
                }
                for (float f : m_core.Left())
                    m_bSound = m_bSound || f != 0.0f;
                iPosition += 512;
                ++m_uBlocks;
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~AudioThread() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void WaitForBlocks(uint64_t uCount)
    {
        const uint64_t uTarget = m_uBlocks + uCount;
        while (m_uBlocks < uTarget)
            std::this_thread::sleep_for(1ms);
    }
    size_t Allocations() const { return m_uAllocations; }
    int Failures() const { return m_iFailures; }
    bool HeardSound() const { return m_bSound; }

private:
    CoreTest::CoreInstance& m_core;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<uint64_t> m_uBlocks{0};
    std::atomic<size_t> m_uAllocations{0};
    std::atomic<int> m_iFailures{0};
    std::atomic<bool> m_bSound{false};
};

bool LoadKit(CoreTest::CoreInstance& core, const std::vector<uint8_t>& kit)
{
    StateChunkRecord chunk{0, uint32_t(kit.size()), kit.data()};
    return core.Call(kOpLoadStateChunk, kLockUI, &chunk) == kResultDone && chunk.bFailed == 0;
}

// The process's resident memory as the kernel counts it.
size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t uPages = 0, uResident = 0;
    statm >> uPages >> uResident;
    return uResident * size_t(sysconf(_SC_PAGESIZE));
}

// The drum element's kit inside a state chunk: after its "Pattern" value and the length.
KitBytes::Summary KitOfState(const std::vector<uint8_t>& state)
{
    if (state.size() < 8)
        return KitBytes::Summary{0.0, -1, 0};
    return KitBytes::Read(state.data() + 8, uint32_t(state.size() - 8));
}
} // namespace

TEST_F(CoreModule, CommandsOfThreeHundredChangesWhilePlayingAllCompleteWithoutGrowthOrAllocationOnTheAudioThread)
{
    pthread_setname_np(pthread_self(), "host-ui");
    CoreTest::CoreInstance core;
    ASSERT_TRUE(core.IsValid());
    ASSERT_EQ(core.Call(kOpInitialize, kLockUI, nullptr), kResultDone);

    const std::vector<std::vector<uint8_t>> kits = {
        KitBytes::Make({{Sample("hit0.wav"), {{0, 0}, {0, 32}, {3, 16}}}, {Sample("hit1.wav"), {{0, 16}}}}, 0, 120.0),
        KitBytes::Make({{Sample("hit1.wav"), {{3, 0}, {3, 8}}}}, 3, 97.0),
        KitBytes::Make({{Sample("hit2.wav"), {{7, 4}}}, {Sample("hit0.wav"), {{7, 0}}}, {Sample("hit1.wav"), {}}}, 7,
                       133.0),
    };
    std::vector<uint8_t> savedState;

    AudioThread audio(core);
    auto change = [&](uint32_t i) {
        EXPECT_EQ(core.SetPatternParameter(i % 100), kResultDone);
        EXPECT_TRUE(LoadKit(core, kits[i % kits.size()]));
        if (i % 25 == 24)
        {
            EXPECT_TRUE(core.SetState(savedState));
        }
    };
    // Warm-up: every kind of change once, the rings grown to what the traffic needs.
    EXPECT_TRUE(LoadKit(core, kits[0]));
    audio.WaitForBlocks(20);
    savedState = core.GetState();
    for (uint32_t i = 0; i < 30; ++i)
        change(i);
    audio.WaitForBlocks(50);
    const size_t uBefore = MemoryAfterPulses();

    for (uint32_t i = 0; i < 300; ++i)
        change(i);
    EXPECT_TRUE(LoadKit(core, kits[1]));
    audio.WaitForBlocks(50);
    const size_t uAfter = SettledMemory(uBefore + (256 << 10));
    // The pulses take the host's tempo over into the document; a slow machine may need a few.
    KitBytes::Summary kit = KitOfState(core.GetState());
    for (int i = 0; i < 50 && (kit.dTempo != 120.0 || kit.iPattern != 3); ++i)
    {
        std::this_thread::sleep_for(100ms);
        kit = KitOfState(core.GetState());
    }
    audio.Stop();

    EXPECT_EQ(audio.Failures(), 0);
    EXPECT_EQ(audio.Allocations(), 0u) << "the processing thread allocated";
    EXPECT_TRUE(audio.HeardSound());
    EXPECT_LE(uAfter, uBefore + (256 << 10)) << "memory grew from " << uBefore << " to " << uAfter << " bytes";
    EXPECT_EQ(kit.dTempo, 120.0) << "the host's tempo, which the kit follows";
    EXPECT_EQ(kit.iPattern, 3) << "the last kit's pattern, even while it waits for the end of the bar";
    EXPECT_EQ(kit.uChannels, 1u);
}

TEST_F(CoreModule, SixtyKitsLoadedOneAfterAnotherLeaveTheSampleMemoryOfOneKit)
{
    CoreTest::CoreInstance core;
    ASSERT_TRUE(core.IsValid());
    ASSERT_EQ(core.Call(kOpInitialize, kLockUI, nullptr), kResultDone);
    std::vector<std::vector<uint8_t>> kits;
    for (int i = 0; i < 60; ++i)
        kits.push_back(KitBytes::Make({{Sample("tone" + std::to_string(i) + ".wav"), {{0, 0}}}}, 0, 120.0));

    AudioThread audio(core);
    ASSERT_TRUE(LoadKit(core, kits[0]));
    audio.WaitForBlocks(20);
    const size_t uOneKit = MemoryAfterPulses();
    for (const std::vector<uint8_t>& kit : kits)
        ASSERT_TRUE(LoadKit(core, kit));
    audio.WaitForBlocks(20);
    const size_t uAfter = SettledMemory(uOneKit + kSampleBytes / 4);
    audio.Stop();

    EXPECT_LE(uAfter, uOneKit + kSampleBytes / 4)
        << "after 60 kits " << (uAfter - uOneKit) / kSampleBytes << " samples' worth more than after one";
}

// A host that recalls its state and automates the pattern for a long time while it plays:
// rounds of a state set, a Pattern change and, every third round, a kit load, 5 ms apart.
// The commands they post must be executed and freed as they come, not only once the
// host stops processing: neither the heap nor the resident memory grows.
TEST_F(CoreModule, StateRecallsPatternChangesAndKitLoadsWhilePlayingLeaveMemoryFlat)
{
    pthread_setname_np(pthread_self(), "host-ui");
    CoreTest::CoreInstance core;
    ASSERT_TRUE(core.IsValid());
    ASSERT_EQ(core.Call(kOpInitialize, kLockUI, nullptr), kResultDone);
    const std::vector<std::vector<uint8_t>> kits = {
        KitBytes::Make({{Sample("hit0.wav"), {{0, 0}, {1, 8}}}, {Sample("hit1.wav"), {{0, 16}}}}, 0, 120.0),
        KitBytes::Make({{Sample("hit1.wav"), {{2, 0}}}}, 2, 97.0),
        KitBytes::Make({{Sample("hit2.wav"), {{3, 4}}}, {Sample("hit0.wav"), {}}, {Sample("hit1.wav"), {}}}, 3, 133.0),
    };
    ASSERT_TRUE(LoadKit(core, kits[0]));
    std::vector<uint8_t> state = core.GetState();

    AudioThread audio(core);
    audio.WaitForBlocks(20);
    auto round = [&](uint32_t i) {
        EXPECT_TRUE(core.SetState(state));
        EXPECT_EQ(core.SetPatternParameter(i % 100), kResultDone);
        if (i % 3 == 2)
        {
            EXPECT_TRUE(LoadKit(core, kits[i / 3 % kits.size()]));
        }
        std::this_thread::sleep_for(5ms);
    };
    // Warm-up: the rings and the allocator's pools grown to what the traffic needs.
    for (uint32_t i = 0; i < 100; ++i)
        round(i);
    const size_t uLiveBefore = QuietMemory();
    const size_t uResidentBefore = ResidentBytes();

    for (uint32_t i = 0; i < 1000; ++i)
        round(i);
    // A few pulses complete what the last blocks executed; nothing else may be left.
    const size_t uLiveAfter = MemoryAfterPulses();
    const size_t uResidentAfter = ResidentBytes();
    audio.Stop();

    RecordProperty("resident_before", std::to_string(uResidentBefore));
    RecordProperty("resident_after", std::to_string(uResidentAfter));
    RecordProperty("live_before", std::to_string(uLiveBefore));
    RecordProperty("live_after", std::to_string(uLiveAfter));
    EXPECT_EQ(audio.Failures(), 0);
    EXPECT_EQ(audio.Allocations(), 0u) << "the processing thread allocated";
    EXPECT_LE(uLiveAfter, uLiveBefore + (512 << 10))
        << "live memory grew from " << uLiveBefore << " to " << uLiveAfter << " bytes";
    // The address sanitizer keeps freed memory in quarantine, and the thread sanitizer's shadow
    // grows with every address touched: there only the live bytes count (the release build's
    // run holds the resident figure).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LE(uResidentAfter, uResidentBefore + (2 << 20))
        << "resident memory grew from " << uResidentBefore << " to " << uResidentAfter << " bytes";
#endif
}
