/*
 * Runs one engine against a scripted audio device, device pool and disk reader, and checks that
 * their states move together. The tests build the engine, start and stop it, break one stage of
 * Start at a time, change settings and send transport commands. The suite names are aliases of a
 * single EngineFixture, so they share its setup and differ only in the name under which the tests
 * are reported. A typical test scripts the fakes first, calls the engine, then reads both the
 * engine's getters and the fakes' counters and flags.
 */
#include "EngineFixture.h"

#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/ErrorContext.h"

#include <cmath>
#include <limits>

using EngineFakes::FakeDevice;

using EngineLifecycle = EngineFixture;

// The body makes no Build call, so these are the defaults of the engine as the fixture sets it up:
// 128 tracks, 44100 Hz, blocks of 512, two outputs and one input. Other tests rely on these
// numbers. The loop region starts out empty, and the engine must survive destruction without ever
// having been started.
TEST_F(EngineLifecycle, BuildsWithItsOutputsAndIsDestroyed)
{
    EXPECT_TRUE(bOk);
    EXPECT_EQ(pEngineUI, pEngine.get());
    EXPECT_EQ(pPoolOut, pPool);
    EXPECT_EQ(pUIPipe, &Engine().GetUIPipe());
    EXPECT_EQ(Engine().GetTrackCount(), 128u);
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    EXPECT_EQ(Engine().GetSampleRate(), 44100.0f);
    EXPECT_EQ(Engine().GetBlockSize(), 512u);
    EXPECT_EQ(Engine().GetOutputChannelCount(), 2u);
    EXPECT_EQ(Engine().GetInputChannelCount(), 1u);
    Travik::SampleRange loop;
    Engine().GetLoopRegion(loop);
    EXPECT_TRUE(loop.IsEmpty());
    pEngine.reset();
}

// A failed build still leaves an engine object that can be queried and destroyed. The signs of
// failure are bOk, the null UI pointer and a track count of 0.
TEST_F(EngineLifecycle, ADiskReaderThatCannotComeUpLeavesAnUnusableEngineThatStillGoesAway)
{
    Build(false);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(pEngineUI, nullptr);
    EXPECT_EQ(Engine().GetTrackCount(), 0u);
    pEngine.reset();
}

TEST_F(EngineLifecycle, StartRunsTheDeviceAndStopClosesEverything)
{
    // Two MIDI inputs and one output, all closed. Start has to open them itself.
    pPool->inputsOpen.assign(2, false);
    pPool->outputsOpen.assign(1, false);
    String strError;
    ASSERT_TRUE(Engine().Start(strError)) << strError.GetCString();
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kRunning);
    EXPECT_EQ(Device().GetState(), FakeDevice::kStarted);
    EXPECT_TRUE(pPool->IsMIDIInputOpen(1) && pPool->IsMIDIOutputOpen(0));
    EXPECT_TRUE(pDiskReader->bRunning);
    // The device is asked for the engine's own settings, the 44100 Hz and 512 frames it was built
    // with.
    EXPECT_EQ(Device().fRequestedRate, 44100.0f);
    EXPECT_EQ(Device().requestedFrames, checked_uint(512));

    // The refusal must come before the device is touched. The fake counts an Open even when it
    // refuses it, so iOpens staying at 1 shows that no second attempt was made.
    EXPECT_FALSE(Engine().Start(strError));
    EXPECT_STREQ(strError.GetCString(), "Not stopped");
    EXPECT_EQ(Device().iOpens, 1);

    Engine().Stop();
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    EXPECT_EQ(Device().GetState(), FakeDevice::kClosed);
    EXPECT_FALSE(pPool->AnyPortOpen());
    EXPECT_FALSE(pDiskReader->bRunning);

    // Comparing with the count taken here keeps the check independent of how many Close calls the
    // first Stop makes.
    const int iClosesBefore = Device().iCloses;
    Engine().Stop(); // stopped already: nothing
    EXPECT_EQ(Device().iCloses, iClosesBefore);
}

TEST_F(EngineLifecycle, WithoutADeviceStartStillRunsPortsAndDiskReader)
{
    // The pool now answers null for the audio device. Start must treat that as having no device to
    // open, not as an error.
    pPool->pDevice.reset();
    pPool->inputsOpen.assign(1, false);
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kRunning);
    EXPECT_TRUE(pPool->IsMIDIInputOpen(0));
    EXPECT_TRUE(pDiskReader->bRunning);
}

// Every failure of Start leaves nothing open, so that the next Start succeeds once the
// cause is gone.
TEST_F(EngineLifecycle, AFailedStartRollsBackAndARetrySucceeds)
{
    // script makes one stage of Start fail, cure takes away just that cause, and szError is the
    // exact text expected. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers; they reach the fakes through the fixture they are given.
    struct Case
    {
        const char* szName;
        void (*script)(EngineFixture&);
        void (*cure)(EngineFixture&);
        const char* szError;
    };
    // Codes appear in hexadecimal, so 9 becomes [0x9] and 10 becomes [0xA]. A text from the device
    // goes in front of the code, while an empty one adds nothing, not even a space. The failing
    // input is number 1 of two, so input 0 is able to open and must not be left that way.
    const Case cases[] = {
        {"device open refused", [](EngineFixture& f) { f.Device().iOpenResult = 9; },
         [](EngineFixture& f) { f.Device().iOpenResult = 0; }, "[0x9]"},
        {"device open with its text",
         [](EngineFixture& f) {
             f.Device().iOpenResult = 7;
             // The cure can leave this text set, because the fake hands it out only when
             // iOpenResult is not 0.
             f.Device().strOpenError = "Channel map";
         },
         [](EngineFixture& f) { f.Device().iOpenResult = 0; }, "Channel map [0x7]"},
        {"device start refused", [](EngineFixture& f) { f.Device().iStartResult = 10; },
         [](EngineFixture& f) { f.Device().iStartResult = 0; }, "[0xA]"},
        {"MIDI input", [](EngineFixture& f) { f.pPool->iFailingInput = 1; },
         [](EngineFixture& f) { f.pPool->iFailingInput = -1; }, "Can't open MIDI input device 1"},
        {"MIDI output", [](EngineFixture& f) { f.pPool->iFailingOutput = 0; },
         [](EngineFixture& f) { f.pPool->iFailingOutput = -1; }, "Can't open MIDI output device 0"},
        {"disk reader", [](EngineFixture& f) { f.pDiskReader->bStartResult = false; },
         [](EngineFixture& f) { f.pDiskReader->bStartResult = true; }, "Can't start the disk reader"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Each case gets a newly built engine. The ports are set up after Build and before the
        // fault is scripted.
        Build();
        pPool->inputsOpen.assign(2, false);
        pPool->outputsOpen.assign(1, false);
        c.script(*this);
        String strError;
        EXPECT_FALSE(Engine().Start(strError));
        EXPECT_STREQ(strError.GetCString(), c.szError);
        EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
        // In the case where the device refuses to start, its Open has already succeeded and the
        // fake is in kOpen. Only a Close by the engine brings it back to kClosed.
        EXPECT_EQ(Device().GetState(), FakeDevice::kClosed);
        EXPECT_FALSE(pPool->AnyPortOpen());
        EXPECT_FALSE(pDiskReader->bRunning);
        EXPECT_FALSE(Engine().GetUIPipe().IsReceiverAlive()); // the UI executes its commands

        c.cure(*this);
        // The same engine is started again without a rebuild. Anything the failed attempt left
        // behind, such as a device that is still open, would make this fail, since the fake opens
        // only from kClosed.
        EXPECT_TRUE(Engine().Start(strError));
        EXPECT_EQ(Device().GetState(), FakeDevice::kStarted);
        Engine().Stop();
    }
}

TEST(EngineRates, FallbackRatesFollowTheRequestedRate)
{
    struct Case
    {
        float fRate;
        checked_float first, second;
    };
    // The candidates are 96000 and 44100, and one equal to the requested rate is dropped. So 44100
    // leaves only 96000, while 48000 gets 96000 and then 44100. The low rate 22050 reverses the
    // order, and NaN gets the same answer as the low rate.
    const Case cases[] = {
        {44100.0f, checked_float(96000.0f), checked_float()},
        {96000.0f, checked_float(44100.0f), checked_float()},
        {48000.0f, checked_float(96000.0f), checked_float(44100.0f)},
        {192000.0f, checked_float(96000.0f), checked_float(44100.0f)},
        {22050.0f, checked_float(44100.0f), checked_float(96000.0f)},
        {std::numeric_limits<float>::quiet_NaN(), checked_float(44100.0f), checked_float(96000.0f)},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with a value that no case expects, so an output the function forgets
        // to write is noticed.
        checked_float first(1.0f), second(1.0f);
        Travik::Engine::GetFallbackRates(c.fRate, first, second);
        EXPECT_EQ(first.bValid, c.first.bValid) << c.fRate;
        // The value is compared even where the result is invalid: a missing fallback must equal a
        // default checked_float, not keep an old rate.
        EXPECT_EQ(first.fValue, c.first.fValue) << c.fRate;
        EXPECT_EQ(second.bValid, c.second.bValid) << c.fRate;
        EXPECT_EQ(second.fValue, c.second.fValue) << c.fRate;
    }
}

using EngineConfiguration = EngineFixture;

TEST_F(EngineConfiguration, SettersStopARunningEngineOnlyWhenTheValueChanges)
{
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    // These three calls repeat the settings already in force, so none of them may interrupt the
    // running engine.
    Engine().SetSampleRate(44100.0f);
    Engine().SetBufferSize(checked_uint(512), checked_uint(2));
    Engine().SetInputMode(0);
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kRunning);

    // Going from valid values to invalid ones counts as a change and stops the engine.
    Engine().SetBufferSize(checked_uint(), checked_uint());
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    ASSERT_TRUE(Engine().Start(strError));
    // The invalid frame count is passed on to the device as it is, not replaced by the earlier
    // 512.
    EXPECT_EQ(Device().requestedFrames, checked_uint());
    Engine().SetBufferSize(checked_uint(), checked_uint()); // both invalid, as stored
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kRunning);

    Engine().SetSampleRate(48000.0f);
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    ASSERT_TRUE(Engine().Start(strError));
    EXPECT_EQ(Device().fRequestedRate, 48000.0f);
    // 48000 is neither of the two fallback rates, so both are offered, the higher one first.
    EXPECT_EQ(Device().requestedFallback1.fValue, 96000.0f);
    EXPECT_EQ(Device().requestedFallback2.fValue, 44100.0f);
    // The device runs at 44100: the engine converts between the two.
    EXPECT_EQ(Engine().GetDeviceSampleRate(), 44100.0f);
    // The fake reports 44100 whatever it was asked for, so with the engine at 48000 a converter
    // must exist.
    EXPECT_NE(Engine().GetRateConverter(), nullptr);

    // Input mode 1 has two channels where mode 0 had one, so the change stops the engine.
    Engine().SetInputMode(1);
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    EXPECT_EQ(Engine().GetInputChannelCount(), 2u);
}

TEST_F(EngineConfiguration, ChannelMutesIgnoreChannelsBeyondTheOutputs)
{
    // There are two outputs, so channel 1 is the last valid one and channel 2 is ignored. The
    // result reads as a bit mask: channel 1 gives 1 << 1 = 2, and channel 2 would have added 4.
    Engine().SetChannelMute(1, true);
    Engine().SetChannelMute(2, true);
    EXPECT_EQ(Engine().ClearChannelMutes(), 2u);
}

TEST_F(EngineConfiguration, BuffersAreSizedForTheDeviceBlockOnStart)
{
    // The device uses half of the 512 frames the engine asks for. Block size and capacity must
    // follow the device, and no converter is needed because both rates are 44100.
    Device().uFramesInUse = 256;
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    EXPECT_EQ(Engine().GetBlockSize(), 256u);
    EXPECT_EQ(Engine().GetBlockCapacity(), checked_uint(256));
    EXPECT_EQ(Engine().GetRateConverter(), nullptr);
}

using EngineTransport = EngineFixture;

TEST_F(EngineTransport, CommandsSentWhileStoppedRunOnTheUIThreadAndClearTheirPendingCounts)
{
    // Both variables start with values that differ from the expected answers, so the checks prove
    // that the calls write them.
    bool bPlaying = true;
    Travik::SampleIndex position = 1;
    EXPECT_TRUE(Engine().IsPlaying(bPlaying));
    EXPECT_FALSE(bPlaying);

    // The commands are handed over as raw pointers and the test does not delete them.
    pUIPipe->Send(new Travik::PlayStopCommand(true));
    pUIPipe->Send(new Travik::SeekCommand(1000));
    // The return value tells whether the answer is settled. With a command still queued it is
    // false, and the variable receives the state from before that command.
    EXPECT_FALSE(Engine().IsPlaying(bPlaying)); // pending
    EXPECT_FALSE(bPlaying);
    EXPECT_FALSE(Engine().GetPosition(position));

    pUIPipe->ProcessLowQueue(); // the engine is stopped: the UI thread executes
    EXPECT_TRUE(Engine().IsPlaying(bPlaying));
    EXPECT_TRUE(bPlaying);
    EXPECT_TRUE(Engine().GetPosition(position));
    EXPECT_EQ(position, 1000u);
    pUIPipe->ProcessLowQueue();
    EXPECT_EQ(pDiskReader->iWakes, 2); // the seek, then its completion
}

TEST_F(EngineTransport, StartWhilePlayingWaitsForTheClipRingsAgain)
{
    // Playback is switched on while the engine is stopped, which alone causes no waiting. The wait
    // must come from Start.
    SendAndRun(new Travik::PlayStopCommand(true));
    EXPECT_FALSE(Engine().IsWaitingForSourceBuffers());
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    EXPECT_TRUE(Engine().IsWaitingForSourceBuffers());
    Engine().Stop();
    // Set to true so that the false below must come from the call: Stop ends playback as well as
    // the device.
    bool bPlaying = true;
    Engine().IsPlaying(bPlaying);
    EXPECT_FALSE(bPlaying);
}

TEST_F(EngineLifecycle, ARequestedStopEndsInStopAndIdleFollowsTheDeviceRate)
{
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    // A request only marks the engine and the device. The fake stays in kStarted until its thread
    // is simulated below.
    Engine().RequestStop();
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopRequested);
    EXPECT_TRUE(Device().IsStopRequested());
    // Plays the part of the device's thread. Without this step the fake would still be in
    // kStarted, and its Idle acts only on kStopping.
    Device().EnterStopping();
    Engine().Idle(); // the device completes its stop
    EXPECT_EQ(Device().GetState(), FakeDevice::kOpen);
    // Idle brought the device only as far as kOpen. Stop is what closes it and returns the engine
    // to kStopped.
    Engine().Stop();
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    EXPECT_EQ(Device().GetState(), FakeDevice::kClosed);

    ASSERT_TRUE(Engine().Start(strError));
    EXPECT_EQ(Engine().GetRateConverter(), nullptr);
    // Only the reported rate changes, while the fake's GetSampleRate still answers 44100. The
    // 48000 seen after Idle therefore comes from the report, and the converter appears while the
    // engine keeps running at 44100.
    Device().reportedRate = checked_float(48000.0f);
    Engine().Idle();
    EXPECT_EQ(Engine().GetDeviceSampleRate(), 48000.0f);
    EXPECT_NE(Engine().GetRateConverter(), nullptr);
}

TEST_F(EngineLifecycle, AddClipStopsTheEngineAndAnswersTheClipOnlyOnSuccess)
{
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    Travik::ErrorContext error("");
    FilePath temporary;
    Travik::Clip* pClip = nullptr;
    Engine().AddClip(error, 1, 0, FilePath("/tmp/a.wav"), FilePath(), temporary, pClip, nullptr);
    // The fake notes the engine's state from inside LoadClip, so this proves that the engine
    // stopped before the load and not just by the end of AddClip.
    EXPECT_TRUE(pDiskReader->bEngineStoppedAtLoad);
    EXPECT_EQ(Engine().GetState(), Travik::EngineUI::kStopped);
    EXPECT_EQ(pClip, pDiskReader->pClip);

    // pClip still holds the clip of the first call, and the fake's GetClip would answer it again.
    // The null below must come from AddClip reacting to the error.
    pDiskReader->bLoadFails = true;
    Travik::ErrorContext failing("");
    Engine().AddClip(failing, 2, 0, FilePath("/tmp/b.wav"), FilePath(), temporary, pClip, nullptr);
    EXPECT_TRUE(failing.IsFailed());
    EXPECT_EQ(pClip, nullptr);
}
