#pragma once

#include "Util/String.h"
#include "Util/checked_float.h"
#include "Util/checked_uint.h"

#include <cstdint>
#include <vector>

namespace Travik::DriverBridge
{
// The render callback of an opened device: fills uFrames floats into each of the planar
// channels ppChannels, one per channel-map entry, in map order. uTimeMs is the millisecond
// clock (low 32 bits) at which the block will be heard; iReserved is 0. Runs on the
// device's I/O thread: it must not block, allocate or throw.
using DeviceCallback = void (*)(void* pContext, uint32_t uFrames, float** ppChannels, uint32_t uTimeMs,
                                int32_t iReserved);

// An audio output device, as the engine opens, starts, stops and closes it. A device is
// created closed by its driver and owned by the device pool; deleting it stops and closes
// it.
//
// States: closed -> (Open) open -> (Start) started -> (a cycle after RequestStop) stopping
// -> (Stop, or Idle after more than one full cycle while stopping) open -> (Close) closed.
// A started device calls the callback once per hardware buffer on its own I/O thread.
//
// Threads: the owner's thread (the UI thread) calls everything here; only the callback
// runs on the I/O thread.
class Device
{
public:
    enum State : int32_t
    {
        kClosed = 0,
        kOpen = 1,
        kStarted = 2,
        kStopping = 3,
    };

    // Results of Open beside 0 (opened).
    enum OpenError : int32_t
    {
        kOpenNotClosed = 1,
        kOpenNoIOProc = 4,
        kOpenBufferSize = 6,
        kOpenChannelMap = 7,
        kOpenSampleRate = 9,
        // The sound system could not be had (busy, gone); strError names it and why.
        kOpenUnavailable = 10,
    };

    // Results of Start beside 0 (started, or already started).
    enum StartError : int32_t
    {
        kStartNotOpen = 1,
        kStartRefused = 2,
    };

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual int32_t GetState() = 0;
    // Housekeeping on the owner's thread: completes a requested stop.
    virtual void Idle() = 0;
    // Opens the device for the callback at fRate, else at fallback 1, else fallback 2, else
    // at the device's current rate; uChannels rendered channels, sent to the device
    // channels of channelMap (empty: the device's preferred pair); uBufferFrames frames
    // per cycle (invalid: the device's default). 0 on success, else an OpenError code;
    // strError may receive a message to show with the code.
    virtual int32_t Open(DeviceCallback callback, void* pContext, float fRate, const checked_float& fallbackRate1,
                         const checked_float& fallbackRate2, uint32_t uChannels,
                         const std::vector<uint32_t>& channelMap, const checked_uint& uBufferFrames,
                         const checked_uint& uSecond, String& strError) = 0;
    // The rate and the frames per cycle in use since the last Open.
    virtual float GetSampleRate() = 0;
    virtual uint32_t GetBufferFrames() = 0;
    virtual int32_t GetDriverType() = 0;
    virtual std::vector<uint32_t> GetChannelMap() = 0;
    virtual uint32_t GetDeviceChannelCount() = 0;
    // The display name of a device output channel; empty out of range.
    virtual String GetChannelName(uint32_t uIndex) = 0;
    virtual uint32_t GetDefaultBufferFrames() = 0;
    virtual uint32_t GetDefaultChannelCount() = 0;
    virtual std::vector<uint32_t> GetDefaultChannelMap() = 0;
    // The rate the device reports having switched to on its own; invalid when none.
    virtual checked_float GetReportedSampleRate() { return checked_float(); }
    // 0 when started (or already started), else a StartError code.
    virtual int32_t Start() = 0;
    // Asks for a stop after the buffers in flight; Idle completes it.
    virtual void RequestStop() = 0;
    virtual bool IsStopRequested() = 0;
    // Stops a started or stopping device; it stays open.
    virtual void Stop() = 0;
    // Releases what Open set up; no effect on a started device.
    virtual void Close() = 0;
    // An unused place of the interface; no device does anything there.
    virtual void EmptyHook() {}
    virtual ~Device() = default;
};
} // namespace Travik::DriverBridge
