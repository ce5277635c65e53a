/*
 * Drives DevicePool through fakes and then through the real PortMidi library. The audio tests put
 * a FakeAudioDriver inside a DriverBridge inside a pool, select devices by driver type and id, and
 * read what happened from the driver's created ids and from the records its fake layers fill. The
 * MIDI tests set up a FakeMIDIBackend first, build the pool over it, queue messages in the
 * backend's pending lists and look at its counters and captured writes. One threading test holds
 * the audio listing behind a gate to show that it runs away from the thread that makes the pool.
 * The last two tests count PortMidi's users as pools come and go, one of them with a pool that
 * lives in a loaded module.
 */
#include "FakeMIDIBackend.h"
#include "FakePcmLayer.h"

#include "host/devices/AudioDriver.h"
#include "host/devices/DevicePool.h"
#include "host/devices/DriverBridge.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/PluginManager.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineEnvironment.h"

#include "platform/SoundSystem.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include "BuildPaths.h"

using DeviceFakes::FakeMIDIBackend;
using DeviceFakes::FakePcmLayer;
using Travik::DevicePool;
using Travik::MIDIEvent;
using Travik::MIDIPort;
using Travik::DriverBridge::AudioDriver;
using Travik::DriverBridge::Device;
using Travik::DriverBridge::DeviceDescriptor;
using Travik::DriverBridge::DriverBridge;
using Travik::DriverBridge::PcmDevice;

namespace
{
// A driver listing what the test says; its devices are PcmDevices over fake layers whose
// counters land in records when they are destroyed.
class FakeAudioDriver : public AudioDriver
{
public:
    explicit FakeAudioDriver(std::vector<DeviceDescriptor> devices) : m_devices(std::move(devices)) {}

    int32_t GetDriverType() const override { return DeviceDescriptor::kDriverALSA; }
    // Replaces the caller's list rather than adding to it, and counts the call so that a test can
    // check how often the pool really asked.
    void EnumerateDevices(std::vector<DeviceDescriptor>& out) override
    {
        ++iEnumerations;
        out = m_devices;
    }
    // Each call adds one id and one record at the same position, so records[n] tells what became
    // of the device made for createdIds[n].
    std::unique_ptr<Device> CreateDevice(uint32_t uDeviceId) override
    {
        createdIds.push_back(uDeviceId);
        Travik::DriverBridge::PcmLayerPtr pLayer = Travik::DriverBridge::MakePcmLayer<FakePcmLayer>();
        records.push_back(std::make_unique<FakePcmLayer::Record>());
        // The layer was made as a FakePcmLayer just above, so the cast holds. It must be done
        // before the layer moves into the device. The layer keeps a plain pointer, and since every
        // record has its own heap allocation, the pointer stays good when the vector grows. The
        // driver must outlive its devices, or they would write into a freed record.
        static_cast<FakePcmLayer*>(pLayer.get())->pRecord = records.back().get();
        return std::make_unique<PcmDevice>(std::move(pLayer));
    }

    int iEnumerations = 0;
    std::vector<uint32_t> createdIds;
    std::vector<std::unique_ptr<FakePcmLayer::Record>> records;

private:
    std::vector<DeviceDescriptor> m_devices;
};

// Builds a stereo output device of the driver type that FakeAudioDriver reports, so selecting
// kDriverALSA with uId reaches that driver. The input channels are left as a new descriptor has
// them.
DeviceDescriptor Card(const char* pszName, uint32_t uId, bool bDefault = false)
{
    DeviceDescriptor device;
    device.iDriverType = DeviceDescriptor::kDriverALSA;
    device.strName = pszName;
    device.uOutputChannels = checked_uint(2);
    device.bDefault = bDefault;
    device.uDeviceId = uId;
    return device;
}

// An audio-only pool over a fake driver.
struct AudioPool
{
    explicit AudioPool(std::vector<DeviceDescriptor> devices, Travik::EngineUI* pOwner = nullptr)
    {
        auto pDriver = std::make_unique<FakeAudioDriver>(std::move(devices));
        // Taken before ownership moves into the bridge. The driver stays at the same heap address,
        // so the pointer is good for as long as the pool keeps its bridge, even if the pool itself
        // is moved out of this struct.
        driver = pDriver.get();
        std::vector<std::unique_ptr<AudioDriver>> drivers;
        drivers.push_back(std::move(pDriver));
        pool = std::make_unique<DevicePool>(pOwner, std::make_unique<DriverBridge>(std::move(drivers)), nullptr);
    }

    FakeAudioDriver* driver = nullptr;
    std::unique_ptr<DevicePool> pool;
};

// A MIDI-only pool over the fake backend: Keys (in), Synth (out), a nameless device that is
// both, and a device without info.
struct MIDIPoolFixture : ::testing::Test
{
    MIDIPoolFixture()
    {
        // The lists must be filled before the pool is made below. The pool's inputs become Keys
        // (device 0) and the nameless device (device 2), its outputs Synth (device 1) and the
        // nameless device. Device 3 has no info and appears in neither list, so a port index and a
        // device id differ as soon as a device is skipped.
        midi.devices = {{"Keys", true, false}, {"Synth", false, true}, {nullptr, true, true}, {"Ghost", true, true}};
        midi.missingInfo = {3};
        pool = std::make_unique<DevicePool>(nullptr, nullptr, &midi);
    }

    // Input 0 is device 0, so what this port reads is what a test puts in midi.pending[0].
    std::shared_ptr<MIDIPort> Keys() { return pool->GetMIDIInput(0); }

    // Declared before the pool so that it is destroyed after it: the pool still closes its ports
    // and terminates the backend in its destructor.
    FakeMIDIBackend midi;
    std::unique_ptr<DevicePool> pool;
};

using DevicePoolMIDI = MIDIPoolFixture;
using MIDIPortReading = MIDIPoolFixture;
} // namespace

// ---- Audio

TEST(DevicePoolAudio, APoolWithoutAudioHasNoDevicesAndSelectsNone)
{
    FakeMIDIBackend midi;
    DevicePool pool(nullptr, nullptr, &midi);
    // The two stale values show different rules: without audio the list is emptied, while the
    // default device descriptor is left as the caller passed it.
    std::vector<DeviceDescriptor> devices{Card("stale", 1)};
    pool.GetAudioDevices(devices);
    EXPECT_TRUE(devices.empty());
    DeviceDescriptor device = Card("untouched", 7);
    pool.GetDefaultAudioDevice(device);
    EXPECT_STREQ(device.strName.GetCString(), "untouched");
    pool.SelectAudioDevice(DeviceDescriptor::kNoDriver, 0);
    EXPECT_EQ(pool.GetAudioDevice(), nullptr);
    EXPECT_FALSE(pool.ManagesAudio());
}

TEST(DevicePoolAudio, WithNoSoundCardTheDefaultIsTheEmptyDescriptorWhichSelectsTheNullDevice)
{
    AudioPool rig({});
    std::vector<DeviceDescriptor> devices;
    rig.pool->GetAudioDevices(devices);
    EXPECT_TRUE(devices.empty());
    // Every field checked below starts with some other value or is set by Card where it matters,
    // so the pool must overwrite the descriptor here. This differs from a pool without audio,
    // which leaves it alone.
    DeviceDescriptor device = Card("stale", 7, true);
    rig.pool->GetDefaultAudioDevice(device);
    EXPECT_EQ(device.iDriverType, DeviceDescriptor::kNoDriver);
    EXPECT_TRUE(device.strName.IsEmpty());
    EXPECT_FALSE(device.uOutputChannels.IsValid());
    EXPECT_FALSE(device.uInputChannels.IsValid());
    EXPECT_FALSE(device.bDefault);
    // The empty descriptor can be passed straight back: kNoDriver yields a real, closed device
    // object and not a null pointer, so a caller needs no special case for a machine without a
    // card.
    rig.pool->SelectAudioDevice(device.iDriverType, device.uDeviceId);
    ASSERT_NE(rig.pool->GetAudioDevice(), nullptr);
    EXPECT_EQ(rig.pool->GetAudioDevice()->GetDriverType(), DeviceDescriptor::kNoDriver);
    EXPECT_EQ(rig.pool->GetAudioDevice()->GetState(), Device::kClosed);
}

TEST(DevicePoolAudio, TheDefaultIsTheFlaggedDeviceElseTheFirst)
{
    struct Case
    {
        std::vector<DeviceDescriptor> devices;
        uint32_t uExpectedId;
    };
    // With no flag set the first device wins, 10. With both b and c flagged the first flagged one
    // wins, 11, so the order of the list decides between several defaults.
    const Case cases[] = {
        {{Card("a", 10), Card("b", 11), Card("c", 12)}, 10},
        {{Card("a", 10), Card("b", 11, true), Card("c", 12, true)}, 11},
    };
    for (const Case& c : cases)
    {
        AudioPool rig(c.devices);
        DeviceDescriptor device;
        rig.pool->GetDefaultAudioDevice(device);
        EXPECT_EQ(device.uDeviceId, c.uExpectedId);
        std::vector<DeviceDescriptor> listed;
        rig.pool->GetAudioDevices(listed);
        EXPECT_EQ(listed.size(), c.devices.size());
    }
}

TEST(DevicePoolAudio, SelectingReplacesTheDeviceAndAnUnknownDriverLeavesNone)
{
    AudioPool rig({Card("a", 10), Card("b", 11)});
    rig.pool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 11);
    // Good only until the next SelectAudioDevice, which destroys this device. After that the test
    // looks at the driver's records instead.
    Device* pFirst = rig.pool->GetAudioDevice();
    ASSERT_NE(pFirst, nullptr);
    String strError;
    // The device is opened and started so that its replacement has something to stop; a closed
    // device would not show whether the pool shuts it down.
    ASSERT_EQ(pFirst->Open(nullptr, nullptr, 44100.0f, {}, {}, 2, {}, checked_uint(64), {}, strError), 0);
    ASSERT_EQ(pFirst->Start(), 0);
    rig.pool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 10);
    // The ids are in order of selection, not of listing, so records[0] below belongs to device 11.
    EXPECT_EQ(rig.driver->createdIds, (std::vector<uint32_t>{11, 10}));
    // The replaced device was stopped and released as it went.
    EXPECT_EQ(rig.driver->records[0]->iStops, 1);
    EXPECT_EQ(rig.driver->records[0]->iReleases, 1);
    // No driver in the bridge has type 99. The pool does not keep device 10 as a fallback but ends
    // up with none, so callers must be ready for a null device after a failed selection.
    rig.pool->SelectAudioDevice(99, 0);
    EXPECT_EQ(rig.pool->GetAudioDevice(), nullptr);
    rig.pool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 10);
    rig.pool->ReleaseAudioDevice();
    EXPECT_EQ(rig.pool->GetAudioDevice(), nullptr);
}

TEST(DevicePoolAudio, RefreshingTheBridgeTwiceGivesTheSameList)
{
    std::vector<std::unique_ptr<AudioDriver>> drivers;
    drivers.push_back(std::make_unique<FakeAudioDriver>(std::vector<DeviceDescriptor>{Card("a", 1), Card("b", 2)}));
    DriverBridge bridge(std::move(drivers));
    // Making a bridge lists nothing by itself; the devices appear only after a refresh.
    EXPECT_TRUE(bridge.GetDevices().empty());
    bridge.RefreshDevices();
    // The second refresh must start from an empty list: adding to the old one would give 4 devices
    // instead of 2.
    bridge.RefreshDevices();
    EXPECT_EQ(bridge.GetDevices().size(), 2u);
    // For kNoDriver the id plays no part, and 12345 still gives the null device. A type that no
    // driver here has gives a null pointer instead.
    EXPECT_EQ(bridge.CreateDevice(DeviceDescriptor::kNoDriver, 12345)->GetDriverType(), DeviceDescriptor::kNoDriver);
    EXPECT_EQ(bridge.CreateDevice(2, 0), nullptr);
}

// The engine owns its pool; changing the device while it plays stops it first.
TEST(DevicePoolAudio, SelectingWhileTheOwnerEngineRunsStopsTheEngineFirst)
{
    FakeAudioDriver* pDriver = nullptr;
    Travik::EngineEnvironment environment;
    // The engine calls this with itself as the owner, which is how the pool knows whom to stop.
    // The rig dies at the end of the call, but its pool is moved out first and the driver goes
    // along on the heap, so pDriver stays usable.
    environment.makeDevicePool = [&](Travik::EngineUI& owner) -> std::unique_ptr<Travik::DevicePoolUI> {
        AudioPool rig({Card("a", 10)}, &owner);
        pDriver = rig.driver;
        return std::move(rig.pool);
    };
    Travik::PluginManager manager;
    bool bOk = false;
    Travik::EngineUI* pEngine = nullptr;
    Travik::DevicePoolUI* pPool = nullptr;
    Atomic::CommandPipeLow *pUIPipe = nullptr, *pDiskReaderPipe = nullptr;
    Travik::Engine engine(bOk, pEngine, pPool, pUIPipe, pDiskReaderPipe, &manager, environment);
    ASSERT_TRUE(bOk);
    ASSERT_NE(pPool, nullptr);
    pPool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 10);
    String strError;
    ASSERT_TRUE(pEngine->Start(strError)) << strError.GetCString();
    EXPECT_EQ(pPool->GetAudioDevice()->GetState(), Device::kStarted);
    // Selecting the same id again is not skipped: the running device is torn down and a new one
    // made. The new one has its own record, so records[0] is still that of the first device, and
    // the state checked at the end is that of the second.
    pPool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 10);
    EXPECT_EQ(pEngine->GetState(), Travik::EngineUI::kStopped);
    // The engine stopped and closed its device before the pool deleted it.
    EXPECT_EQ(pDriver->records[0]->iStops, 1);
    EXPECT_GE(pDriver->records[0]->iReleases, 1);
    EXPECT_EQ(pPool->GetAudioDevice()->GetState(), Device::kClosed);
}

// Probing the sound system is slow, so the pool lists its audio devices on a helper while its
// maker goes on; the first question about the list (or the pool's end) waits for it.
TEST(DevicePoolThreads, TheAudioListIsMadeBesideTheMakerAndWaitedForByWhatNeedsIt)
{
    // A driver that lists only once the test lets it, and says on which thread it listed.
    class GatedDriver : public FakeAudioDriver
    {
    public:
        // The listing has two devices with b flagged, so a list cut short or a default taken too
        // early would show as a wrong count or a wrong id.
        GatedDriver(std::shared_future<void> gate, std::promise<std::thread::id>& lister)
            : FakeAudioDriver({Card("a", 10), Card("b", 11, true)})
            , m_gate(std::move(gate))
            , m_lister(lister)
        {
        }
        void EnumerateDevices(std::vector<DeviceDescriptor>& out) override
        {
            // Tells the test that listing has begun, before waiting at the gate. A promise takes a
            // value once and throws on a second try, so each driver made here can be listed only
            // once.
            m_lister.set_value(std::this_thread::get_id());
            // Bounded, so that a pool listing on its maker's thread fails below instead of hanging.
            m_gate.wait_for(std::chrono::seconds(10));
            FakeAudioDriver::EnumerateDevices(out);
        }

    private:
        std::shared_future<void> m_gate;
        std::promise<std::thread::id>& m_lister;
    };
    // The first thing done to the pool after it is made. Each choice gets a new pool, because once
    // the list has been waited for, later calls no longer show whether they wait by themselves.
    enum class First
    {
        kList,
        kDefault,
        kSelect,
        kEnd
    };
    for (First first : {First::kList, First::kDefault, First::kSelect, First::kEnd})
    {
        SCOPED_TRACE(int(first));
        std::promise<void> open;
        // The driver keeps a reference to this promise and the helper thread uses it, so it has to
        // outlive the pool.
        std::promise<std::thread::id> lister;
        std::vector<std::unique_ptr<AudioDriver>> drivers;
        auto pDriver = std::make_unique<GatedDriver>(open.get_future().share(), lister);
        GatedDriver* pGated = pDriver.get();
        drivers.push_back(std::move(pDriver));
        auto pPool = std::make_unique<DevicePool>(nullptr, std::make_unique<DriverBridge>(std::move(drivers)), nullptr);
        // Waits until the listing has begun while the gate is still shut, then compares threads.
        // If the constructor did the listing itself, it would return only after the gate's time
        // limit, and the two ids would be equal.
        EXPECT_NE(lister.get_future().get(), std::this_thread::get_id());
        // Opened before the call under test, since that call blocks this thread until the list is
        // complete and nobody else could open the gate.
        open.set_value();
        switch (first)
        {
        case First::kList:
        {
            std::vector<DeviceDescriptor> devices;
            pPool->GetAudioDevices(devices);
            EXPECT_EQ(devices.size(), 2u);
            break;
        }
        case First::kDefault:
        {
            DeviceDescriptor device;
            pPool->GetDefaultAudioDevice(device);
            EXPECT_EQ(device.uDeviceId, 11u);
            break;
        }
        case First::kSelect:
            pPool->SelectAudioDevice(DeviceDescriptor::kDriverALSA, 10);
            EXPECT_EQ(pGated->createdIds, (std::vector<uint32_t>{10}));
            // Selecting waits for the listing already under way and does not start another.
            EXPECT_EQ(pGated->iEnumerations, 1);
            break;
        case First::kEnd:
            break;
        }
        // With kEnd this is the first call that has to wait for the helper, which may still be
        // inside the driver that the pool is about to destroy.
        pPool.reset();
    }
}

// ---- MIDI

TEST_F(DevicePoolMIDI, ListsInputsAndOutputsInDeviceOrderAndNamesTheNameless)
{
    ASSERT_EQ(pool->GetMIDIInputCount(), 2u);
    ASSERT_EQ(pool->GetMIDIOutputCount(), 2u);
    EXPECT_STREQ(pool->GetMIDIInputName(0).GetCString(), "Keys");
    EXPECT_STREQ(pool->GetMIDIInputName(1).GetCString(), "Unnamed MIDI Device");
    EXPECT_STREQ(pool->GetMIDIOutputName(0).GetCString(), "Synth");
    EXPECT_STREQ(pool->GetMIDIOutputName(1).GetCString(), "Unnamed MIDI Device");
    // Port index 1 is device 2 in both lists: each list counts only the devices that fit it, while
    // the port keeps the backend's own number.
    EXPECT_EQ(pool->GetMIDIInput(1)->GetDeviceId(), 2);
    EXPECT_EQ(pool->GetMIDIOutput(1)->GetDeviceId(), 2);
    // Out of range: empty names, no ports.
    EXPECT_TRUE(pool->GetMIDIInputName(2).IsEmpty());
    // The largest index would pass a check that adds one before comparing, because the sum wraps
    // to 0.
    EXPECT_TRUE(pool->GetMIDIOutputName(UINT32_MAX).IsEmpty());
    EXPECT_EQ(pool->GetMIDIInput(2), nullptr);
    // A MIDI-only pool has no audio.
    DeviceDescriptor device = Card("untouched", 3);
    pool->GetDefaultAudioDevice(device);
    EXPECT_STREQ(device.strName.GetCString(), "untouched");
}

TEST_F(DevicePoolMIDI, OpensAndClosesPortsToTheAskedState)
{
    struct Step
    {
        bool bInput;
        uint32_t uIndex;
        bool bOpen;
        bool bResult;
        bool bOpenAfter;
    };
    // The steps build on one another: each starts from the state the one before left. The result
    // says whether the port reached the asked state, so repeating a request succeeds, while an
    // index out of range fails even when asked to close.
    const Step steps[] = {
        {true, 0, true, true, true},   // opens
        {true, 0, true, true, true},   // already open: true, stays open
        {true, 0, false, true, false}, // closes
        {true, 0, false, true, false}, // already closed: true
        {true, 2, true, false, false}, // out of range
        {false, 1, true, true, true},  // an output
        {false, 2, false, false, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(::testing::Message()
                     << (step.bInput ? "input " : "output ") << step.uIndex << " open " << step.bOpen);
        if (step.bInput)
        {
            EXPECT_EQ(pool->SetMIDIInputOpen(step.uIndex, step.bOpen), step.bResult);
            EXPECT_EQ(pool->IsMIDIInputOpen(step.uIndex), step.bOpenAfter);
        }
        else
        {
            EXPECT_EQ(pool->SetMIDIOutputOpen(step.uIndex, step.bOpen), step.bResult);
            EXPECT_EQ(pool->IsMIDIOutputOpen(step.uIndex), step.bOpenAfter);
        }
    }
    // Two opens: input 0 in the first step and output 1 later. One close: input 0 in the third
    // step. The repeated requests never reached the backend, and output 1 is still open here.
    EXPECT_EQ(midi.iOpens, 2);
    EXPECT_EQ(midi.iCloses, 1);
    // Open called on an open port refuses.
    EXPECT_FALSE(pool->GetMIDIOutput(1)->Open());
}

TEST_F(DevicePoolMIDI, APortPortMidiWillNotOpenStaysClosed)
{
    // Set after the pool was made, which works because the backend looks at this flag when a port
    // is opened and not when devices are listed.
    midi.devices[0].bOpenFails = true;
    EXPECT_FALSE(pool->SetMIDIInputOpen(0, true));
    EXPECT_FALSE(pool->IsMIDIInputOpen(0));
}

TEST(DevicePoolMIDILifetime, EachPoolInitialisesOnceAndClosesItsPortsBeforeItTerminates)
{
    FakeMIDIBackend midi;
    midi.devices = {{"Keys", true, true}};
    {
        DevicePool pool(nullptr, nullptr, &midi);
        EXPECT_EQ(midi.iInitializes, 1);
        ASSERT_TRUE(pool.SetMIDIInputOpen(0, true));
        ASSERT_TRUE(pool.SetMIDIOutputOpen(0, true));
        EXPECT_EQ(midi.iTerminates, 0);
    }
    // Input and output of one device are separate streams, so one device accounts for two closes.
    EXPECT_EQ(midi.iCloses, 2);
    EXPECT_EQ(midi.iTerminates, 1);
    EXPECT_FALSE(midi.IsStreamOpen(0));
}

TEST_F(MIDIPortReading, ANoteOnReadsAsChannelCommandAndDataWithTimeZero)
{
    ASSERT_TRUE(Keys()->Open());
    // A message packs status, first and second data byte. The port splits the status into its high
    // and low half: 0x90 is command 0x90 on channel 0, and 0xB5 is command 0xB0 on channel 5. The
    // data bytes 0x3C and 0x64 come out as 60 and 100.
    midi.pending[0] = {Pm_Message(0x90, 0x3C, 0x64), Pm_Message(0xB5, 7, 127)};
    std::vector<MIDIEvent> events;
    Keys()->ReadEvents(events, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].uChannel, 0);
    EXPECT_EQ(events[0].uCommand, 0x90);
    EXPECT_EQ(events[0].uData1, 60);
    EXPECT_EQ(events[0].uData2, 100);
    EXPECT_EQ(events[0].dTime, 0.0);
    EXPECT_EQ(events[0].uFlags, 0);
    EXPECT_EQ(events[1].uChannel, 5);
    EXPECT_EQ(events[1].uCommand, 0xB0);
}

TEST_F(MIDIPortReading, ServesEachReaderEveryBatchOnce)
{
    ASSERT_TRUE(Keys()->Open());
    const int32_t A = 1, B = 2;
    struct Call
    {
        int32_t iReader;
        PmMessage queuedBefore; // 0: nothing new
        size_t uExpected;
        uint8_t uFirstData1;
    };
    // The key number doubles as a tag that tells which batch an event came from.
    const auto noteOn = [](int iKey) { return Pm_Message(0x90, iKey, 100); };
    // A, B, A, B: each reader gets every batch.
    const Call alternating[] = {{A, noteOn(1), 1, 1}, {B, 0, 1, 1}, {A, noteOn(2), 1, 2}, {B, 0, 1, 2}};
    std::vector<MIDIEvent> events;
    for (const Call& call : alternating)
    {
        if (call.queuedBefore != 0)
            midi.pending[0].push_back(call.queuedBefore);
        // A read by a reader that already had the current batch fetches a new one; the other
        // reader is then given that same batch from the port. That is why B gets an event in the
        // rows where nothing new was queued.
        Keys()->ReadEvents(events, call.iReader);
        ASSERT_EQ(events.size(), call.uExpected);
        EXPECT_EQ(events[0].uData1, call.uFirstData1);
    }
    // A, A, B: A's second call reads anew, and B never sees the batch of A's first.
    midi.pending[0] = {noteOn(3)};
    // B was the last to read, with key 2, and A has had that batch too, so A fetches key 3 here.
    // Its next call replaces the batch with key 4, which is then all that B can get. A reader that
    // falls behind loses batches, so two readers must take turns to see everything.
    Keys()->ReadEvents(events, A);
    ASSERT_EQ(events.size(), 1u);
    midi.pending[0] = {noteOn(4)};
    Keys()->ReadEvents(events, A);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uData1, 4);
    Keys()->ReadEvents(events, B);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uData1, 4);
}

TEST_F(MIDIPortReading, AClosedInputOrAnOutputLeavesTheEventsAsTheyWere)
{
    // Three default events serve as a marker: a port that cannot read must leave the vector alone,
    // not empty it as a read that finds nothing does.
    const std::vector<MIDIEvent> stale(3);
    std::vector<MIDIEvent> events = stale;
    midi.pending[0] = {Pm_Message(0x90, 1, 1)};
    Keys()->ReadEvents(events, 1);
    EXPECT_EQ(events.size(), 3u);
    ASSERT_TRUE(pool->SetMIDIOutputOpen(0, true));
    pool->GetMIDIOutput(0)->ReadEvents(events, 1);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(MIDIPortReading, AReadErrorGivesAnEmptyBatchAndAtMost1024EventsComeAtOnce)
{
    ASSERT_TRUE(Keys()->Open());
    // Starts with old events so that the failed read is seen to clear them; a caller must not play
    // the previous batch again after an error.
    std::vector<MIDIEvent> events(5);
    midi.iReadError = pmHostError;
    Keys()->ReadEvents(events, 1);
    EXPECT_TRUE(events.empty());
    midi.iReadError = 0;
    for (int i = 0; i < 1500; ++i)
        midi.pending[0].push_back(Pm_Message(0x80, i & 0x7F, 0));
    // 1500 messages wait and one read takes at most 1024, which leaves 1500 - 1024 = 476 for the
    // next. The same reader asks both times, so the second call fetches anew instead of repeating
    // the batch.
    Keys()->ReadEvents(events, 1);
    EXPECT_EQ(events.size(), 1024u);
    Keys()->ReadEvents(events, 1);
    EXPECT_EQ(events.size(), 476u);
}

TEST_F(MIDIPortReading, FlushDropsTheBatchAndWhatWaits)
{
    EXPECT_EQ(Keys()->Flush(), pmBadPtr); // closed: nothing to read from
    ASSERT_TRUE(Keys()->Open());
    midi.pending[0] = {Pm_Message(0x90, 1, 1), Pm_Message(0x90, 2, 1)};
    // The result is the number of waiting messages dropped, here 2. A closed port gives an error
    // code instead, so the sign must be checked before it is used as a count.
    EXPECT_EQ(Keys()->Flush(), 2);
    std::vector<MIDIEvent> events(1);
    Keys()->ReadEvents(events, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(DevicePoolMIDI, WritesGoOutInOrderInChunksOf1024)
{
    auto output = pool->GetMIDIOutput(0);
    std::vector<MIDIEvent> events(1500);
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Command and channel are kept apart in the event and joined on the way out: 0x90 with
        // channel 3 is sent as status 0x93.
        events[i].uCommand = 0x90;
        events[i].uChannel = 3;
        events[i].uData1 = uint8_t(i & 0x7F);
        events[i].uData2 = 64;
        events[i].dTime = double(i) + 0.5; // rounds away from zero
    }
    output->WriteEvents(events); // closed: nothing
    EXPECT_TRUE(midi.writes.empty());
    ASSERT_TRUE(output->Open());
    output->WriteEvents(events);
    ASSERT_EQ(midi.writes.size(), 2u);
    EXPECT_EQ(midi.writes[0].size(), 1024u);
    EXPECT_EQ(midi.writes[1].size(), 476u);
    // The second chunk starts with event 1024, with no event lost or sent twice at the border. Its
    // first data byte is 1024 & 0x7F = 0, and its time 1024.5 rounds to 1025.
    EXPECT_EQ(midi.writes[1][0].message, Pm_Message(0x93, 1024 & 0x7F, 64));
    EXPECT_EQ(midi.writes[1][0].timestamp, 1025);
    // Halves round away from zero on the negative side as well: -2.5 becomes -3, not -2.
    EXPECT_EQ(MIDIPort::ToPortMidi(MIDIEvent{-2.5, 0, 0x80, 0, 0, 0}).timestamp, -3);
    // Times beyond a PortMidi time stamp stay within it; no time at all is 0.
    EXPECT_EQ(MIDIPort::ToPortMidi(MIDIEvent{1e12, 0, 0x80, 0, 0, 0}).timestamp, INT32_MAX);
    EXPECT_EQ(MIDIPort::ToPortMidi(MIDIEvent{-1e12, 0, 0x80, 0, 0, 0}).timestamp, INT32_MIN);
    EXPECT_EQ(MIDIPort::ToPortMidi(MIDIEvent{std::nan(""), 0, 0x80, 0, 0, 0}).timestamp, 0);
    // An input writes nothing.
    ASSERT_TRUE(Keys()->Open());
    Keys()->WriteEvents(events);
    EXPECT_EQ(midi.writes.size(), 2u);
}

// ---- PortMidi itself

// The host's pool and the core's pool live in one process and share PortMidi: only the first
// initialises it and only the last shuts it down. Without the ALSA sequencer the lists are
// empty and every port index is out of range.
TEST(DevicePoolPortMidi, TwoPoolsShareOnePortMidiAndWorkWithoutASequencer)
{
#if defined(__SANITIZE_ADDRESS__)
    // PortMidi keeps the default device names it looks up in Pm_Initialize.
    __lsan::ScopedDisabler portMidiKeepsDefaultNames;
#endif
    // The counts are compared with this starting value and not with 0, so the test also holds if
    // something else in the process is already using PortMidi.
    const uint32_t uBefore = Platform::PortMidiUsers();
    auto pHostPool = std::make_unique<DevicePool>(nullptr, false, true);
    EXPECT_TRUE(pHostPool->ManagesMIDI());
    EXPECT_FALSE(pHostPool->ManagesAudio());
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore + 1);
    auto pCorePool = std::make_unique<DevicePool>(nullptr, false, true);
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore + 2);
    // The pool that came first goes first, so the library must stay up for the second user and not
    // depend on whoever initialised it.
    pHostPool.reset();
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore + 1);
    // PortMidi is still up for the second pool.
    EXPECT_EQ(int(pCorePool->GetMIDIInputCount() + pCorePool->GetMIDIOutputCount()) > 0, Pm_CountDevices() > 0);
    // Checked only where the sequencer's device node is absent; on a machine that has it, the
    // number of ports depends on the hardware.
    if (access("/dev/snd/seq", F_OK) != 0)
    {
        EXPECT_EQ(pCorePool->GetMIDIInputCount(), 0u);
        EXPECT_EQ(pCorePool->GetMIDIOutputCount(), 0u);
        EXPECT_FALSE(pCorePool->SetMIDIInputOpen(0, true));
        EXPECT_FALSE(pCorePool->IsMIDIOutputOpen(0));
        EXPECT_TRUE(pCorePool->GetMIDIInputName(0).IsEmpty());
    }
    pCorePool.reset();
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore);
    Platform::ReleasePortMidi(); // one release too many changes nothing
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore);
}

// The core carries its own copy of the pool code; its pool still counts in the process's
// one PortMidi.
TEST(DevicePoolPortMidi, APoolInAnotherModuleCountsInTheSamePortMidi)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler portMidiKeepsDefaultNames;
#endif
    // RTLD_NOW makes a missing symbol fail here, with a message from dlerror, and not later in the
    // middle of a call. RTLD_LOCAL keeps the module's symbols from being offered to libraries
    // loaded afterwards.
    void* pModule = dlopen(TAMBORO_TEST_MIDI_POOL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pModule, nullptr) << dlerror();
    using Create = void* (*)();
    using Destroy = void (*)(void*);
    auto create = reinterpret_cast<Create>(dlsym(pModule, "TamboroTestCreateMIDIPool"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(pModule, "TamboroTestDestroyMIDIPool"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);

    const uint32_t uBefore = Platform::PortMidiUsers();
    auto pHostPool = std::make_unique<DevicePool>(nullptr, false, true);
    // The module's pool is held as an untyped pointer and must go back to the module's own destroy
    // function; deleting it here would not run its destructor.
    void* pCorePool = create();
    // Both pools are in the same count although they were made by different modules. If each
    // module kept its own count, this one would have risen by 1 only.
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore + 2);
    pHostPool.reset();
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore + 1);
    destroy(pCorePool);
    EXPECT_EQ(Platform::PortMidiUsers(), uBefore);
    // Unloaded last, because destroying the pool runs code that lives in the module.
    dlclose(pModule);
}
