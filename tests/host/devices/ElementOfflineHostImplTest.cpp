/*
 * Renders over a real clip through offline hosts: a host reads version 0 of the clip and writes
 * version 1, which comes into being at the first change. The fixture opens a generated two-channel
 * WAV file and hands out hosts that share one cancel flag. The tests run a gain element through a
 * host, edit the output directly, and check ranges, progress texts and pausing. The progress test
 * builds its host by hand, because it has to supply its own clock.
 */
#include "host/devices/ElementOfflineHostImpl.h"
#include "host/devices/ElementPlugin.h"
#include "host/engine/Decode/WAV/Decoder.h"

#include "../engine/DiskReaderFixture.h"
#include "../engine/GainElement.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A clip opened into a real engine, and offline hosts over it made by the engine.
struct OfflineHostTest : DiskReaderFixture
{
    // The fatal ASSERT macros need a function returning void, so a failed open is only recorded
    // here and each caller checks the pointer for null before going on.
    Travik::Clip* Open(uint32_t uFrames)
    {
        // The inner parentheses matter: without them this line would declare a function named
        // errors instead of a variable.
        Travik::ErrorContext errors((String()));
        Travik::Clip* pClip = AddClip(errors, 1, MakeWav("clip.wav", uFrames));
        EXPECT_FALSE(errors.IsFailed());
        return pClip;
    }
    // Reads version 0 and writes version 1. The host is given the address of bCancel, so it must
    // not outlive the fixture; as a local or temporary of a test body it is gone before that.
    std::unique_ptr<Travik::ElementOfflineHostImpl>
    Host(Travik::Clip* pClip, Travik::SampleRange selection = Travik::SampleRange(), float_range band = float_range())
    {
        return pEngineUI->CreateOfflineHost(pClip, 0, 1, selection, band, &bCancel);
    }
    // Every frame of a version, planar.
    static std::vector<std::vector<float>> ReadVersion(Travik::Clip& clip, uint32_t uVersion)
    {
        const uint32_t uFrames = uint32_t(clip.GetLength(uVersion));
        std::vector<float> interleaved(size_t(uFrames) * 2);
        std::unique_ptr<Travik::EditList::Reader> pReader = clip.CreateReader(uVersion);
        uint32_t uRead = 0;
        // A failed or short read is reported without stopping, and the frames that were not read
        // stay zero.
        EXPECT_TRUE(clip.ReadFloat(*pReader, uFrames, interleaved.data(), &uRead, nullptr));
        EXPECT_EQ(uRead, uFrames);
        std::vector<std::vector<float>> planar(2, std::vector<float>(uFrames));
        // Samples lie left, right, left, right: frame 3 of the right channel is interleaved[7].
        for (uint32_t f = 0; f < uFrames; ++f)
            for (int c = 0; c < 2; ++c)
                planar[size_t(c)][f] = interleaved[2 * size_t(f) + size_t(c)];
        return planar;
    }

    // Atomic because the pause test sets it while a rendering thread may be reading it.
    std::atomic<bool> bCancel{false};
};
// The same, for tests that start threads.
struct OfflineHostThreads : OfflineHostTest
{
};

// Two planar channels of one value each.
struct Frames
{
    Frames(uint32_t uFrames, float fLeft, float fRight) : left(uFrames, fLeft), right(uFrames, fRight) {}
    // Fills the array anew at each call, so the pointers fit the vectors of this very object, even
    // in a copy. They are valid only while it lives.
    float** Pointers()
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }
    std::vector<float> left;
    std::vector<float> right;
    float* pointers[2] = {};
};

// Keeps its value between tests, so a test sets it before building a host. It is a plain integer
// because the test using it starts no thread.
uint32_t g_uNowMs = 0;
uint32_t FakeNow()
{
    return g_uNowMs;
}
} // namespace

TEST_F(OfflineHostTest, AGainElementRunOverAClipMakesVersionOneOfTheInputTimesTheGain)
{
    Travik::Clip* pClip = Open(20000);
    ASSERT_NE(pClip, nullptr);
    std::unique_ptr<Travik::ElementOfflineHostImpl> pHost = Host(pClip);
    ASSERT_NE(pHost, nullptr);
    // Declared before the plug-in, so it is destroyed after the plug-in and the element that were
    // given its address.
    Travik::ElementHostImpl elementHost;
    Travik::ElementPlugin plugin(new EngineFakes::GainElement(&elementHost, 0.5f), &elementHost);
    ASSERT_TRUE(plugin.RunOffline(pHost.get()));

    EXPECT_EQ(pClip->GetVersionCount(), 2u);
    ASSERT_EQ(pClip->GetLength(1), 20000u);
    const std::vector<std::vector<float>> input = ReadVersion(*pClip, 0);
    const std::vector<std::vector<float>> output = ReadVersion(*pClip, 1);
    size_t nSilent = 0;
    for (int c = 0; c < 2; ++c)
        for (uint32_t f = 0; f < 20000; ++f)
        {
            // Exact comparison works because halving a float only lowers its exponent, short of
            // the very smallest values. ASSERT stops at the first mismatch instead of reporting up
            // to 40000.
            ASSERT_EQ(output[size_t(c)][f], input[size_t(c)][f] * 0.5f) << c << ", " << f;
            // Silence would pass the gain check at any gain, so zero samples are counted; the
            // check below allows fewer than 1000 of the 40000.
            nSilent += input[size_t(c)][f] == 0.0f ? 1 : 0;
        }
    EXPECT_LT(nSilent, 1000u); // the sines are really there

    // Version 0 is still the file sox made.
    bool bOpened = false;
    Travik::Decode::WAV::Decoder decoder(File("clip.wav"), &bOpened);
    std::vector<float> reference(40000);
    int iError = 0;
    ASSERT_TRUE(decoder.ReadFloat(0, 20000, reference.data(), &iError));
    // Index 1555 is the right sample of frame 777, read from the file itself and not through the
    // clip.
    EXPECT_EQ(reference[2 * 777 + 1], input[1][777]);

    // Ranges include both ends, so 20000 frames end at 19999.
    EXPECT_EQ(pHost->GetModifiedRange(), (Travik::SampleRange{0, 19999}));
    EXPECT_EQ(pHost->GetCurrentVersion(), 1u);
    const std::string strStatus = pHost->GetStatusText().GetCString();
    // Only the start is compared, as a remaining time may follow, depending on how fast the run
    // went.
    EXPECT_EQ(strStatus.rfind("Running Gain", 0), 0u) << strStatus;
}

TEST_F(OfflineHostTest, TheSelectionAndTheBandReachTheElement)
{
    Travik::Clip* pClip = Open(1000);
    ASSERT_NE(pClip, nullptr);
    struct Case
    {
        Travik::SampleRange selection;
        uint64_t uStart;
        uint64_t uLength;
    };
    // {1, 0} starts after its end and so is empty, which selects the whole clip. {100, 199} is 100
    // frames and {0, 0} is a single one.
    for (const Case& c : {Case{{1, 0}, 0, 1000}, Case{{100, 199}, 100, 100}, Case{{0, 0}, 0, 1}})
    {
        // 7 is none of the expected results, so an output left unset would show.
        uint64_t uStart = 7;
        uint64_t uLength = 7;
        Host(pClip, c.selection)->GetRange(&uStart, &uLength);
        EXPECT_EQ(uStart, c.uStart);
        EXPECT_EQ(uLength, c.uLength);
    }
    float fLow = -1.0f;
    float fHigh = -1.0f;
    // A band whose low end lies above its high end means no band: the call returns false and
    // leaves both outputs alone.
    EXPECT_FALSE(Host(pClip, {}, float_range(1.0f, 0.0f))->GetFrequencyRange(&fLow, &fHigh));
    EXPECT_EQ(fLow, -1.0f);
    EXPECT_EQ(fHigh, -1.0f);
    EXPECT_TRUE(Host(pClip, {}, float_range(200.0f, 2000.0f))->GetFrequencyRange(&fLow, &fHigh));
    EXPECT_EQ(fLow, 200.0f);
    EXPECT_EQ(fHigh, 2000.0f);
}

TEST_F(OfflineHostTest, WritesInsertsAndDeletesEditOnlyTheOutputVersion)
{
    Travik::Clip* pClip = Open(1000);
    ASSERT_NE(pClip, nullptr);
    std::unique_ptr<Travik::ElementOfflineHostImpl> pHost = Host(pClip);
    Frames probe(1, 9.0f, 9.0f);
    // An empty read succeeds even past the end, while a single frame at 1000 fails because the
    // last one is 999.
    EXPECT_TRUE(pHost->ReadInput(5000, 0, probe.Pointers()));
    EXPECT_FALSE(pHost->ReadInput(1000, 1, probe.Pointers()));
    // Start plus length wraps to 0 here, so a bounds check that merely added them would let this
    // through.
    EXPECT_FALSE(pHost->ReadInput(UINT64_MAX, 1, probe.Pointers()));
    EXPECT_TRUE(pHost->ReadInput(999, 1, probe.Pointers()));
    const float fLastLeft = probe.left[0];

    // Before the first change the output is the input.
    Frames before(10, 0.0f, 0.0f);
    ASSERT_TRUE(pHost->ReadOutput(990, 10, before.Pointers()));
    EXPECT_EQ(before.left[9], fLastLeft);
    EXPECT_EQ(pHost->GetModifiedRange(), Travik::SampleRange());
    EXPECT_EQ(pClip->GetVersionCount(), 1u);

    Frames ones(100, 1.0f, -1.0f);
    Frames twos(100, 0.25f, -0.25f);
    ASSERT_TRUE(pHost->WriteOutput(0, 100, ones.Pointers()));
    EXPECT_EQ(pClip->GetVersionCount(), 2u);
    ASSERT_TRUE(pHost->WriteOutput(500, 100, twos.Pointers()));
    // One span covers all changes: 0 to 99 and 500 to 599 give 0 to 599, with the untouched gap
    // included.
    EXPECT_EQ(pHost->GetModifiedRange(), (Travik::SampleRange{0, 599}));
    EXPECT_FALSE(pHost->WriteOutput(950, 100, ones.Pointers())); // past the end
    EXPECT_TRUE(pHost->WriteOutput(5000, 0, ones.Pointers()));
    Frames back(600, 0.0f, 0.0f);
    ASSERT_TRUE(pHost->ReadOutput(0, 600, back.Pointers()));
    EXPECT_EQ(back.left[0], 1.0f);
    EXPECT_EQ(back.right[99], -1.0f);
    EXPECT_EQ(back.left[550], 0.25f);
    ASSERT_TRUE(pHost->ReadInput(0, 1, probe.Pointers()));
    EXPECT_NE(probe.left[0], 1.0f); // the input version is untouched

    // A passed-through channel stores the input.
    pHost->SetChannelPassThrough(1, true);
    pHost->SetChannelPassThrough(2, true); // no such channel: ignored
    ASSERT_TRUE(pHost->WriteOutput(800, 100, twos.Pointers()));
    Frames passed(100, 0.0f, 0.0f);
    Frames original(100, 0.0f, 0.0f);
    ASSERT_TRUE(pHost->ReadOutput(800, 100, passed.Pointers()));
    ASSERT_TRUE(pHost->ReadInput(800, 100, original.Pointers()));
    EXPECT_EQ(passed.left, twos.left);
    EXPECT_EQ(passed.right, original.right);
    pHost->SetChannelPassThrough(1, false);

    // Inserting at the end lengthens the output; beyond it fails; deleting shortens it.
    ASSERT_TRUE(pHost->InsertOutput(1000, 50, ones.Pointers()));
    EXPECT_EQ(pHost->GetOutputLength(), 1050u);
    EXPECT_EQ(pHost->GetInputLength(), 1000u);
    EXPECT_EQ(pHost->GetModifiedRange(), (Travik::SampleRange{0, 1049}));
    EXPECT_FALSE(pHost->InsertOutput(2000, 10, ones.Pointers()));
    ASSERT_TRUE(pHost->DeleteOutput(0, 10));
    EXPECT_EQ(pHost->GetOutputLength(), 1040u);
    // 1030 + 100 is 1130, beyond the 1040 frames left; the request is refused whole, not cut to
    // the 10 that exist.
    EXPECT_FALSE(pHost->DeleteOutput(1030, 100)); // more than the output holds: nothing changes
    EXPECT_EQ(pHost->GetOutputLength(), 1040u);
    EXPECT_TRUE(pHost->DeleteOutput(1030, 0));
    ASSERT_TRUE(pHost->ReadOutput(0, 1, probe.Pointers()));
    // Frame 0 is now the former frame 10, which the first write also set to 1.
    EXPECT_EQ(probe.left[0], 1.0f);
}

TEST(OfflineHostTimes, RemainingTimeTextsCountSecondsMinutesAndHours)
{
    struct Case
    {
        uint32_t uSeconds;
        const char* szText;
    };
    // Larger units appear only once reached: 3599 s still has no hours, and 3725 s is 3600 + 2 *
    // 60 + 5.
    for (const Case& c :
         {Case{0, ":  0 s remaining"}, Case{59, ":  59 s remaining"}, Case{90, ":  1 min 30 s remaining"},
          Case{3599, ":  59 min 59 s remaining"}, Case{3725, ":  1 h 2 min 5 s remaining"}})
        EXPECT_STREQ(Travik::ElementOfflineHostImpl::RemainingTimeText(c.uSeconds).GetCString(), c.szText);
}

TEST_F(OfflineHostTest, ProgressMakesARemainingTimeFromTheThirdChangedValueOn)
{
    Travik::Clip* pClip = Open(100);
    ASSERT_NE(pClip, nullptr);
    // 7296 ms before the wrap, so the first step below stays short of it and the second crosses it
    // to 4704. Unsigned subtraction still gives 12000 ms elapsed.
    g_uNowMs = 4294960000u; // the clock wraps during the run
    Travik::ElementOfflineHostImpl host(pClip, 0, 1, pClip->GetTempFile(), {}, {}, nullptr, nullptr, FakeNow);
    host.SetStatusText("Running Gain");
    host.SetProgress(0.1f);
    host.SetProgress(0.1f); // unchanged: not counted
    host.SetProgress(0.2f);
    EXPECT_STREQ(host.GetStatusText().GetCString(), "Running Gain");
    g_uNowMs += 3000;
    // The time left is the elapsed time times the share left over the share done: 3 * 0.7 / 0.3.
    host.SetProgress(0.3f); // 3 s for 0.3: 7 s to go
    EXPECT_STREQ(host.GetStatusText().GetCString(), "Running Gain:  7 s remaining");
    g_uNowMs += 9000;
    host.SetProgress(0.5f); // 12 s for half
    EXPECT_STREQ(host.GetStatusText().GetCString(), "Running Gain:  12 s remaining");
    // A null text empties the label but keeps the time already worked out.
    host.SetStatusText(nullptr);
    EXPECT_STREQ(host.GetStatusText().GetCString(), ":  12 s remaining");
    EXPECT_FALSE(host.IsCancelled()); // no flag, no observer
}

TEST_F(OfflineHostThreads, APausedRunHoldsTheRenderingThreadButNotThePausingOne)
{
    Travik::Clip* pClip = Open(100);
    ASSERT_NE(pClip, nullptr);
    std::unique_ptr<Travik::ElementOfflineHostImpl> pHost = Host(pClip);
    pHost->SetPaused(true);
    EXPECT_TRUE(pHost->IsPaused());
    // The thread that paused must not be held, since it is also the one that has to resume the
    // run.
    EXPECT_FALSE(pHost->IsCancelled()); // the pausing thread goes on
    std::atomic<bool> bAnswered{false};
    std::atomic<bool> bAnswer{false};
    std::thread renderer([&] {
        bAnswer = pHost->IsCancelled();
        bAnswered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(bAnswered.load());
    // Set before the pause ends, so the renderer finds it on waking; the other way round it could
    // answer false.
    bCancel = true;
    pHost->SetPaused(false);
    renderer.join();
    EXPECT_TRUE(bAnswered.load());
    EXPECT_TRUE(bAnswer.load()); // the cancel set by another thread
}
