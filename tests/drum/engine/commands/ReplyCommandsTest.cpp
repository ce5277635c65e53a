/*
 * Tests the drum commands that go out to audio processing and come back with a reply, using the
 * fixture's host and drum engine. A test posts a command, Block() lets the engine carry it out,
 * and Idle() brings it back to the user-interface side, where its signal is emitted; RoundTrip()
 * does all of this for one command. The receiver keeps what the signals carried, so a test can
 * compare the reply with the engine state. Some commands finish after one trip, while the event
 * collector and a meter that is listened to keep circulating, which the host's done count makes
 * visible.
 */
#include "drum/engine/MIDIMessage.h"
#include "drum/engine/commands/GetRecordedEventsCommand.h"
#include "drum/engine/commands/MeterCommand.h"
#include "drum/engine/commands/SetChannelBitDepthIndexCommand.h"
#include "drum/engine/commands/SetChannelDecayCommand.h"
#include "drum/engine/commands/SetChannelFiltersCommand.h"
#include "drum/engine/commands/SetChannelPitchCommand.h"
#include "drum/engine/commands/SetChannelSampleCommand.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetShuttleStateCommand.h"
#include "object/Object.h"

#include "../DrumFixture.h"
#include "../EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DSP::Drum;
using DrumTest::StepOn;

namespace
{
// Takes every reply signal and keeps what it carried.
class Receiver : public Object
{
    // These aliases let the slot signatures in the macro be spelled as in the connect strings,
    // with vector and uint8 and no namespace.
    template <class T>
    using vector = std::vector<T>;
    using uint8 = uint8_t;

    TAMBORO_OBJECT(Receiver, Object,
                   SLOTS((slotShuttle), (slotCleared, (DSP::Drum::Sample*, pSample)),
                         (slotEvents, (const vector<MIDI::MIDIMessage>&, events)),
                         (slotMeter, (const vector<uint8>&, lights), (const vector<uint8>&, flashes))))

public:
    Receiver() : Object("Receiver") {}

    void slotShuttle() { ++iShuttle; }
    // A null pointer is kept like any other, so the list also counts the replies that had no
    // sample to hand back.
    void slotCleared(DSP::Drum::Sample* pSample) { cleared.push_back(pSample); }
    // One entry per emission, not per message: the outer size tells how often the signal came, the
    // inner size how much it carried.
    void slotEvents(const std::vector<MIDI::MIDIMessage>& events) { recorded.push_back(events); }
    // Both lists grow together, so the same index in lights and flashes belongs to the same meter
    // cycle.
    void slotMeter(const std::vector<uint8_t>& l, const std::vector<uint8_t>& f)
    {
        lights.push_back(l);
        flashes.push_back(f);
    }

    int iShuttle = 0;
    std::vector<DSP::Drum::Sample*> cleared;
    std::vector<std::vector<MIDI::MIDIMessage>> recorded;
    std::vector<std::vector<uint8_t>> lights;
    std::vector<std::vector<uint8_t>> flashes;
};

class ReplyCommands : public DrumTest::DrumFixture
{
protected:
    // Connects the command before it is posted, so that its reply cannot be missed. The check is
    // EXPECT because an ASSERT returns without a value and would not compile in a function that
    // returns a pointer.
    SetShuttleStateCommand* Shuttle(int32_t iState)
    {
        auto* pCommand = new SetShuttleStateCommand(&Drum(), iState);
        EXPECT_TRUE(Object::Connect(pCommand, "2sigShuttleStateChanged()", &receiver, "1slotShuttle()"));
        return pCommand;
    }
    // A null sample asks for a clear. With bIsChannel false the command addresses the preview
    // instead of the numbered channel.
    SetChannelSampleCommand* SetSample(uint32_t uChannel, Sample* pChannelSample, bool bIsChannel = true)
    {
        auto* pCommand = new SetChannelSampleCommand(&Drum(), uChannel, bIsChannel, pChannelSample);
        EXPECT_TRUE(Object::Connect(pCommand, "2sigClearedSample(DSP::Drum::Sample*)", &receiver,
                                    "1slotCleared(DSP::Drum::Sample*)"));
        return pCommand;
    }

    Receiver receiver;
    // The fixture owns both samples and the commands get raw pointers, so these objects must
    // outlive their use by the engine. Two different samples let a test tell by address which one
    // was handed back.
    std::unique_ptr<Sample> pSample = DrumTest::MakeSample(1, 20000, [](uint32_t, uint32_t) { return 0.5f; });
    std::unique_ptr<Sample> pOther = DrumTest::MakeSample(2, 20000, [](uint32_t, uint32_t) { return 0.25f; });
};

TEST_F(ReplyCommands, AreObjectsWithTheirNamesAndClassNames)
{
    struct Case
    {
        // These commands are never posted, so the case itself has to own them.
        std::unique_ptr<Object> pObject;
        const char* szName;
        const char* szClass;
    };
    // The array is initialised in place because a case holding a unique_ptr can be moved but not
    // copied, which rules out filling a vector from an initialiser list.
    Case cases[] = {
        {std::make_unique<SetShuttleStateCommand>(&Drum(), 1), "Set Shuttle State Command",
         "DSP::Drum::SetShuttleStateCommand"},
        {std::make_unique<SetChannelSampleCommand>(&Drum(), 0, true, nullptr), "SetChannelSampleCommand",
         "DSP::Drum::SetChannelSampleCommand"},
        {std::make_unique<GetRecordedEventsCommand>(&Drum()), "GetRecordedEventsCommand",
         "DSP::Drum::GetRecordedEventsCommand"},
        {std::make_unique<MeterCommand>(&Drum()), "MeterCommand", "DSP::Drum::MeterCommand"},
        {std::make_unique<SetChannelBitDepthIndexCommand>(&Drum(), 0, 1), "Set Bit Depth Index Command",
         "DSP::Drum::SetChannelBitDepthIndexCommand"},
        {std::make_unique<SetChannelPitchCommand>(&Drum(), 0, 1), "Set Pitch Command",
         "DSP::Drum::SetChannelPitchCommand"},
        {std::make_unique<SetChannelFiltersCommand>(&Drum(), 0, 1.0f, 2.0f), "Set Channel Filters Command",
         "DSP::Drum::SetChannelFiltersCommand"},
        {std::make_unique<SetChannelDecayCommand>(&Drum(), 0, 0.5f), "Set Decay Command",
         "DSP::Drum::SetChannelDecayCommand"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.pObject->GetName(), c.szName);
        EXPECT_STREQ(c.pObject->GetClassName(), c.szClass);
        EXPECT_TRUE(c.pObject->Inherits("Object", true));
    }
}

// ---- Shuttle state

TEST_F(ReplyCommands, ShuttleStartsAndStopsTheClockAndReportsBack)
{
    // The steps of the round trip are written out here so that the state between Block() and
    // Idle() can be checked: the clock already runs, yet the signal has not come.
    Post(Shuttle(1));
    Block();
    EXPECT_TRUE(Clock().IsRunning());
    EXPECT_EQ(Drum().GetShuttleState(), 1);
    EXPECT_EQ(receiver.iShuttle, 0) << "signals come only from the user-interface side";
    Idle();
    EXPECT_EQ(receiver.iShuttle, 1);
    // Only the shuttle command counts as done; the drum state's event collector went round too but
    // stays in circulation.
    EXPECT_EQ(host.DoneCount(), 1u);

    RoundTrip(Shuttle(0));
    EXPECT_FALSE(Clock().IsRunning());
    EXPECT_EQ(Drum().GetShuttleState(), 0);
    EXPECT_EQ(receiver.iShuttle, 2);
}

TEST_F(ReplyCommands, ShuttleForTheCurrentStateChangesNothingButStillReports)
{
    RoundTrip(Shuttle(1));
    // The first trip has already moved the clock. A restart followed by the same processing would
    // reach this value again, so the later check asks for strictly more.
    const int64_t iPosition = Clock().GetPosition();
    RoundTrip(Shuttle(1));
    EXPECT_TRUE(Clock().IsRunning());
    EXPECT_GT(Clock().GetPosition(), iPosition) << "the clock was not restarted";
    EXPECT_EQ(receiver.iShuttle, 2);
}

TEST_F(ReplyCommands, StoppingWithAPendingPatternMakesItCurrentAtOnce)
{
    RoundTrip(Shuttle(1));
    RoundTrip(new SetPatternCommand(&Drum(), 5));
    // Makes sure the pattern really waits while the clock runs; otherwise the checks after the
    // stop would prove nothing.
    ASSERT_TRUE(Drum().GetPendingPattern().bPending);
    RoundTrip(Shuttle(0));
    EXPECT_EQ(Drum().GetCurrentPattern(), 5u);
    EXPECT_FALSE(Drum().GetPendingPattern().bPending);
}

// ---- Channel sample

TEST_F(ReplyCommands, AssigningASampleEmitsNothing)
{
    RoundTrip(SetSample(3, pSample.get()));
    EXPECT_EQ(Drum().GetChannelSample(3), pSample.get());
    // Replacing one sample by another is still an assignment: the outgoing pSample is not
    // reported, since only a null sample asks for a reply.
    RoundTrip(SetSample(3, pOther.get()));
    EXPECT_EQ(Drum().GetChannelSample(3), pOther.get());
    EXPECT_TRUE(receiver.cleared.empty());
    EXPECT_EQ(host.DoneCount(), 2u);
}

TEST_F(ReplyCommands, ClearingHandsBackTheSampleAfterItsVoicesStopAndResetsTheChannel)
{
    RoundTrip(SetSample(3, pSample.get()));
    // Channel 4 is the bystander: it plays its own sample during the clear and has to keep it.
    RoundTrip(SetSample(4, pOther.get()));
    // Each setting is moved away from its default first, so that the reset to defaults further
    // down can be told from a value that was never changed.
    Controller().SetChannelMixer(3, true, std::nullopt, 0.5f, 0.3f);
    Controller().SetChannelNote(3, 40);
    Controller().SetChannelChokeGroup(3, 2);
    Controller().SetChannelBus(3, 6);
    Controller().SetChannelPitch(3, 700);
    Controller().SetChannelDecay(3, 0.2f);
    Controller().SetChannelBitDepth(3, 2);
    Controller().SetChannelFilters(3, 300.0f, 5000.0f);
    Controller().SetChannelPattern(3, 30, std::vector<uint32_t>(64, StepOn(0)));
    // Takes back the mute set above, so that the trigger meets an unmuted channel.
    Controller().SetChannelMixer(3, false, std::nullopt, std::nullopt, std::nullopt);
    Controller().TriggerChannel(3, 100, 0);
    Controller().TriggerChannel(4, 100, 0);
    Block();
    // Read before the clear, because the filters are the one setting here that has to survive it.
    const float fHighPass = Controller().GetChannel(3).GetHighPassCoefficient();
    const float fLowPass = Controller().GetChannel(3).GetLowPassCoefficient();

    auto* pClear = SetSample(3, nullptr);
    Post(pClear);
    Block();
    // The command was built with a null sample and now holds the one it took out: the block swaps
    // them, and the reply carries the result. It is read before Idle(), where the command's trip
    // ends.
    EXPECT_EQ(pClear->GetSample(), pSample.get());
    // Looks at all voices and compares sample addresses, because the receiver of the signal may
    // free the sample, and a voice still pointing to it would then read freed memory.
    for (uint32_t v = 0; v < Controller::kVoices; ++v)
        EXPECT_NE(Controller().GetVoice(v).m_pSample, pSample.get()) << "no voice reads the outgoing sample";
    Idle();
    // An ASSERT, since the next line reads the first entry.
    ASSERT_EQ(receiver.cleared.size(), 1u);
    EXPECT_EQ(receiver.cleared[0], pSample.get());

    const EngineChannel& channel = Controller().GetChannel(3);
    EXPECT_EQ(channel.m_pSample, nullptr);
    EXPECT_EQ(channel.m_uNote, EngineChannel::kDefaultNote);
    EXPECT_EQ(channel.m_iChokeGroup, 0);
    EXPECT_EQ(channel.m_iOutputBus, 0);
    EXPECT_EQ(channel.m_iPitch, 0);
    EXPECT_EQ(channel.m_fDecay, 1.0f);
    EXPECT_EQ(channel.m_iBitDepth, 0);
    EXPECT_EQ(channel.m_fPan, 0.0f);
    EXPECT_EQ(channel.m_fVolume, EngineChannel::kDefaultVolume);
    // The pattern was filled with steps that are on. In the cleared word 0x7F0000 the bits 16 to
    // 23 hold 0x7F, which is velocity 127, and the on bit is gone.
    EXPECT_EQ(Controller().GetStep(3, 30, 0), 0x7F0000u) << "off, velocity 127";
    EXPECT_EQ(channel.GetHighPassCoefficient(), fHighPass) << "the filters stay";
    EXPECT_EQ(channel.GetLowPassCoefficient(), fLowPass);
    EXPECT_EQ(Drum().GetChannelSample(4), pOther.get()) << "other channels keep theirs";
}

TEST_F(ReplyCommands, ClearingTheOnlySoloedChannelUnsilencesTheOthers)
{
    RoundTrip(SetSample(2, pSample.get()));
    Controller().SetChannelMixer(2, std::nullopt, true, std::nullopt, std::nullopt);
    // Confirms that the solo on channel 2 silences another channel before the clear; without this
    // the loop below could pass trivially.
    ASSERT_TRUE(Controller().GetChannel(7).m_bSilencedBySolo);
    RoundTrip(SetSample(2, nullptr));
    // Resetting the solo flag of channel 2 is not enough: the silenced mark on every other channel
    // has to be worked out again.
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
        EXPECT_FALSE(Controller().GetChannel(c).m_bSilencedBySolo) << c;
}

TEST_F(ReplyCommands, ClearingAnEmptyOrMissingChannelEmitsNull)
{
    RoundTrip(SetSample(8, pSample.get()));
    RoundTrip(SetSample(5, nullptr));
    // One past the last channel: the meter's 128 flashes, for example, have indexes 0 to 127.
    RoundTrip(SetSample(128, nullptr));
    // Both requests are answered, each with null, so whoever waits for the reply is not left
    // waiting. The sample on channel 8 is neither reported nor removed.
    EXPECT_EQ(receiver.cleared, (std::vector<Sample*>{nullptr, nullptr}));
    EXPECT_EQ(Drum().GetChannelSample(8), pSample.get());
}

TEST_F(ReplyCommands, ClearingThePreviewHandsBackThePreviewSampleNotAChannels)
{
    RoundTrip(SetSample(0, pSample.get()));
    // Same number 0 as the channel above, so only the flag separates the preview from channel 0.
    RoundTrip(SetSample(0, pOther.get(), false));
    RoundTrip(SetSample(0, nullptr, false));
    EXPECT_EQ(receiver.cleared, (std::vector<Sample*>{pOther.get()}));
    EXPECT_EQ(Drum().GetPreviewSample(), nullptr);
    EXPECT_EQ(Drum().GetChannelSample(0), pSample.get());
}

// ---- Recorded events

TEST_F(ReplyCommands, RecordedEventsCirculateAndReportOnlyWhatArrived)
{
    // The drum state posts the one collector when it is made; the test listens to it too.
    auto* pCommand = dynamic_cast<GetRecordedEventsCommand*>(host.Posted(0));
    ASSERT_NE(pCommand, nullptr);
    ASSERT_TRUE(Object::Connect(pCommand, "2sigRecordedEvents(const vector<MIDI::MIDIMessage>&)", &receiver,
                                "1slotEvents(const vector<MIDI::MIDIMessage>&)"));
    Drum().SetRecordEnable(true);
    Drum().SetShuttleState(1);

    // Several empty cycles, to show that the collector goes round without finishing and without
    // sending empty lists.
    for (int i = 0; i < 3; ++i)
    {
        Block();
        Idle();
    }
    EXPECT_TRUE(receiver.recorded.empty()) << "no MIDI input, nothing emitted";
    EXPECT_EQ(host.DoneCount(), 0u) << "the command keeps circulating";

    // The status byte is in bits 24 to 31, the note in 16 to 23 and the velocity in 8 to 15. The
    // second word starts with 0x91, which is split below into channel 1 and status 0x90, with 38
    // as first data byte.
    const uint32_t words[] = {0x90000000u | (36u << 16) | (100u << 8), 0x91000000u | (38u << 16) | (90u << 8),
                              0x80000000u | (36u << 16)};
    const uint32_t offsets[] = {0, 10, 20};
    Drum().ProcessMidi(3, words, offsets);
    Block();
    Idle();
    // The three messages of one block arrive as one emission, in the order they were given.
    ASSERT_EQ(receiver.recorded.size(), 1u);
    ASSERT_EQ(receiver.recorded[0].size(), 3u);
    EXPECT_EQ(receiver.recorded[0][1].uChannel, 1);
    EXPECT_EQ(receiver.recorded[0][1].uStatus, 0x90);
    EXPECT_EQ(receiver.recorded[0][1].uData1, 38);
    EXPECT_EQ(receiver.recorded[0][2].uStatus, 0x80);

    // A further cycle shows that the messages were taken out when reported and are not sent twice.
    Block();
    Idle();
    EXPECT_EQ(receiver.recorded.size(), 1u) << "the next cycle emits nothing";
    EXPECT_TRUE(Drum().GetRecordedEvents().empty());
}

// ---- Meter

TEST_F(ReplyCommands, MeterLevelsDecayFromCycleToCycle)
{
    auto* pCommand = new MeterCommand(&Drum());
    // The space after the comma does not matter to the connection; the later meter tests write the
    // same signature without it.
    ASSERT_TRUE(Object::Connect(pCommand, "2sigData(const vector<uint8>&, const vector<uint8>&)", &receiver,
                                "1slotMeter(const vector<uint8>&, const vector<uint8>&)"));
    RoundTrip(SetSample(5, pSample.get()));
    Controller().SetStep(9, Controller().GetCurrentPattern(), StepOn(0)); // lights step light 0 when played
    Post(pCommand);
    Idle(); // the meter waits in the FIFO; nothing has happened yet

    Drum().SetShuttleState(1);
    Controller().TriggerChannel(5, 100, 0);
    Controller().TriggerChannel(6, 120, 0); // no sample: always 0
    for (int i = 0; i < 11; ++i)
    {
        Block(1);
        Idle();
        Drum().SetShuttleState(0); // step 0 only once
    }
    // Unlike the event collector, the meter emits in each of the eleven cycles, even when all its
    // values are 0.
    ASSERT_EQ(receiver.lights.size(), 11u);
    std::vector<uint8_t> lightTrail, flashTrail;
    for (size_t i = 0; i < receiver.lights.size(); ++i)
    {
        ASSERT_EQ(receiver.lights[i].size(), 16u);
        ASSERT_EQ(receiver.flashes[i].size(), 128u);
        lightTrail.push_back(receiver.lights[i][0]);
        flashTrail.push_back(receiver.flashes[i][5]);
        EXPECT_EQ(receiver.flashes[i][6], 0);
    }
    // The light starts at 255 and loses 30 per cycle: after eight cycles it is at 15, and the next
    // step stops at 0 instead of wrapping round below it.
    EXPECT_EQ(lightTrail, (std::vector<uint8_t>{255, 225, 195, 165, 135, 105, 75, 45, 15, 0, 0}));
    // The flash starts at the trigger velocity 100 and falls by 80 to 20; the next step would go
    // below zero and is held at 0.
    EXPECT_EQ(flashTrail, (std::vector<uint8_t>{100, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ReplyCommands, AMeterEndsItsRoundTripOnceNothingListens)
{
    // A listener of its own on the heap, because the test destroys it while the meter is still
    // circulating.
    auto pListener = std::make_unique<Receiver>();
    auto* pCommand = new MeterCommand(&Drum());
    ASSERT_TRUE(Object::Connect(pCommand, "2sigData(const vector<uint8>&,const vector<uint8>&)", pListener.get(),
                                "1slotMeter(const vector<uint8>&,const vector<uint8>&)"));
    Post(pCommand);
    Block();
    Idle();
    const size_t uDone = host.DoneCount();
    ASSERT_EQ(pListener->lights.size(), 1u);
    Block();
    Idle();
    EXPECT_EQ(pListener->lights.size(), 2u);
    EXPECT_EQ(host.DoneCount(), uDone) << "still circulating while listened to";
    // Destroying the listener removes the connection. The meter finds this out on its next trip
    // and then finishes, which raises the done count by one.
    pListener.reset();
    Block();
    Idle();
    EXPECT_EQ(host.DoneCount(), uDone + 1);
}

// ---- Channel sound settings

TEST_F(ReplyCommands, ChannelSoundCommandsStoreTheirValuesAndEmitNothing)
{
    RoundTrip(new SetChannelBitDepthIndexCommand(&Drum(), 10, 3));
    RoundTrip(new SetChannelPitchCommand(&Drum(), 10, -2400));
    RoundTrip(new SetChannelDecayCommand(&Drum(), 10, 0.25f));
    // Read just before the filter command, so that a difference afterwards can only come from that
    // command.
    const float fHighPass = Controller().GetChannel(10).GetHighPassCoefficient();
    RoundTrip(new SetChannelFiltersCommand(&Drum(), 10, 400.0f, 3000.0f));
    const EngineChannel& channel = Controller().GetChannel(10);
    EXPECT_EQ(channel.m_iBitDepth, 3);
    EXPECT_EQ(channel.m_iPitch, -2400);
    EXPECT_EQ(channel.m_fDecay, 0.25f);
    EXPECT_NE(channel.GetHighPassCoefficient(), fHighPass);
    EXPECT_EQ(host.DoneCount(), 4u);
}

TEST_F(ReplyCommands, ACommandDestroyedWithTheElementLeavesItsReceiverConnectedToNothing)
{
    auto* pCommand = new MeterCommand(&Drum());
    ASSERT_TRUE(Object::Connect(pCommand, "2sigData(const vector<uint8>&,const vector<uint8>&)", &receiver,
                                "1slotMeter(const vector<uint8>&,const vector<uint8>&)"));
    Post(pCommand);
    Block();
    pDrum.reset(); // deletes the circulating commands with their connections
    // The receiver outlives the commands here. A sender left in its list would be a pointer to a
    // deleted object.
    EXPECT_TRUE(receiver.GetSenders().empty());
    EXPECT_EQ(host.DoneCount(), 2u) << "the meter and the drum state's collector";
}
} // namespace
