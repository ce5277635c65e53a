#pragma once

// What a PCM output device asks of the sound system under it, and how such a layer is made and
// ended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Travik::DriverBridge
{
// One output buffer of a device cycle: uChannels interleaved float channels (0 or 1: one
// plain channel) in uByteSize bytes at pData.
struct OutputBuffer
{
    uint32_t uChannels = 0;
    uint32_t uByteSize = 0;
    float* pData = nullptr;
};

// The buffers a device cycle fills. A buffer holds the device channels that follow those of
// the buffers before it: buffer b starts at the sum of uChannels of buffers 0 .. b-1.
struct OutputBufferList
{
    uint32_t uNumberBuffers = 0;
    OutputBuffer* pBuffers = nullptr;
};

// What a PCM layer has counted since it was made; any thread reads it.
struct PcmStats
{
    uint64_t uCycles = 0;         // cycles handed to the I/O procedure
    uint64_t uDeadlineMisses = 0; // cycles finished after the moment their period began to play
    uint64_t uUnderruns = 0;      // times the output ran dry and was recovered
    uint64_t uLostPeriods = 0;    // periods a layer on a timer skipped in those underruns
    bool bRealTime = false;       // the I/O thread runs with first-in-first-out scheduling
};

// The sound system under one PCM output device: the calls a device makes to set a stream up
// and the I/O procedure that the layer runs once per period on its own I/O thread. The
// device (PcmDevice) keeps the states and rules; a layer only answers and runs. The ALSA
// layer, the null layer (a timer) and the tests' fake implement it.
//
// Threads: everything but the I/O procedure and GetStats is called on the owner's thread
// (the UI thread), never on the I/O thread. Results: true means done, false refused or
// unreadable, with nothing changed.
//
// A layer is made by MakePcmLayer and goes only through its Disposer (PcmLayerPtr), never by
// delete: a layer that runs a thread stops it there before any part of the layer goes.
class PcmLayer
{
public:
    // The I/O procedure: fills the cycle's buffers. The layer zeroes them before each call,
    // so whatever the procedure leaves unwritten plays as silence. Runs on the I/O thread.
    using IOProc = int32_t (*)(void* pClient, const OutputBufferList* pList);

    PcmLayer() = default;
    PcmLayer(const PcmLayer&) = delete;
    PcmLayer& operator=(const PcmLayer&) = delete;

    struct Disposer
    {
        void operator()(PcmLayer* pLayer) const noexcept { pLayer->Dispose(); }
    };

    virtual int32_t GetDriverType() const = 0;
    // The name the layer opens ("hw:0,0", "null"); for messages.
    virtual std::string GetName() const = 0;

    // Makes the device usable for set-up (opens it); false with a message when it cannot be.
    virtual bool Acquire(std::string& strError) = 0;
    // Gives the device back; the stream and whatever set-up chose are gone.
    virtual void Release() = 0;

    // The nominal rate: set exactly (refused when the device cannot run at it), or read
    // (the rate it would run at when none was set).
    virtual bool SetNominalRate(double dRate) = 0;
    virtual bool GetNominalRate(double& dRate) = 0;
    // Frames per period: asked for (the device may choose a nearby size), then read back.
    virtual bool SetPeriodFrames(uint32_t uFrames) = 0;
    virtual bool GetPeriodFrames(uint32_t& uFrames) = 0;
    // Frames that play between the end of a cycle and the moment its first frame is heard,
    // the cycle's own period aside.
    virtual bool GetLatencyFrames(uint32_t& uFrames) = 0;
    // The device's output buffers and the channels of each.
    virtual bool GetStreamLayout(std::vector<uint32_t>& channelsPerBuffer) = 0;
    // The device's own stereo pair, 1-based channel numbers.
    virtual bool GetPreferredStereoPair(uint32_t& uLeft, uint32_t& uRight) = 0;
    // The device's name for a 1-based output channel; false when it has none.
    virtual bool GetChannelName(uint32_t uChannel, std::string& strName) = 0;

    // Fixes the stream as set up and installs the I/O procedure; false when the stream
    // cannot be made.
    virtual bool AddIOProc(IOProc proc, void* pClient) = 0;
    virtual void RemoveIOProc() = 0;
    // Starts and stops calling the I/O procedure. StopIO returns once it will not run again,
    // or once it gave up on a thread stuck in the sound system (see ThreadedPcmLayer); it never
    // waits for a lock the I/O procedure may hold.
    virtual bool StartIO() = 0;
    virtual void StopIO() = 0;

    virtual PcmStats GetStats() const = 0;

protected:
    virtual ~PcmLayer() = default;
    // Ends the layer (the owner's thread). A layer with an I/O thread stops it first; one whose
    // thread is stuck in the sound system leaves itself to that thread, which ends it when it
    // comes back.
    virtual void Dispose() noexcept { delete this; }
};

using PcmLayerPtr = std::unique_ptr<PcmLayer, PcmLayer::Disposer>;

template <class Layer, class... Arguments>
PcmLayerPtr MakePcmLayer(Arguments&&... arguments)
{
    return PcmLayerPtr(new Layer(std::forward<Arguments>(arguments)...));
}
} // namespace Travik::DriverBridge
