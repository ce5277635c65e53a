#pragma once

#include "dsp/element/ParameterInfo.h"

#include <cstdint>

namespace DSP
{
class ElementMetadata;
class ElementOfflineHost;

// What a host sees of a DSP element: one self-contained audio processor with a name, an
// audio format, latency, typed parameters, a saved state, a processing entry, a MIDI entry,
// an offline rendering entry and a command channel between the user-interface thread and
// the processing thread.
//
// Threads: the processing thread calls Process, ProcessMidi, Reset and the parameter
// setters with bUI false; the user-interface thread calls RunUICommands, the parameter
// setters with bUI true, GetName, GetMetadata and the state operations. RunOffline runs on
// the offline host's thread, never while the same element is being processed.
class Element
{
public:
    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Destroys the element; hosts call this instead of deleting.
    virtual void Release() = 0;
    // The name into a caller buffer: cut to uMaxLength - 1 bytes and zero-terminated;
    // nothing is written when uMaxLength is 0 or szName null.
    virtual void GetName(uint32_t uMaxLength, char* szName) = 0;
    virtual bool SupportsRealtime() = 0;
    virtual bool SupportsOffline() = 0;
    virtual ElementMetadata* GetMetadata() = 0;
    // The user-interface idle pump: completes commands that come back from the processing
    // side. User-interface thread.
    virtual void RunUICommands() = 0;
    virtual bool CanChangeAudioFormat() = 0;
    virtual void SetAudioFormat(float fSampleRate, uint32_t uChannelConfig) = 0;
    virtual float GetSampleRate() = 0;
    virtual uint32_t GetChannelConfig() = 0;
    virtual uint32_t GetChannelCount() = 0;
    virtual void ReservedHook() = 0;
    // Latencies and tail in frames.
    virtual uint32_t GetLatency() = 0;
    virtual uint32_t GetSecondaryLatency() = 0;
    virtual uint32_t GetTail() = 0;

    virtual uint32_t GetFloatCount() = 0;
    virtual ParameterInfo GetFloatInfo(uint32_t uIndex) = 0;
    virtual float GetFloat(bool bUI, uint32_t uIndex) = 0;
    virtual void SetFloat(bool bUI, uint32_t uIndex, float fValue) = 0;
    virtual uint32_t GetBoolCount() = 0;
    virtual ParameterInfo GetBoolInfo(uint32_t uIndex) = 0;
    virtual bool GetBool(bool bUI, uint32_t uIndex) = 0;
    virtual void SetBool(bool bUI, uint32_t uIndex, bool bValue) = 0;
    virtual uint32_t GetUintCount() = 0;
    virtual ParameterInfo GetUintInfo(uint32_t uIndex) = 0;
    virtual uint32_t GetUint(bool bUI, uint32_t uIndex) = 0;
    virtual void SetUint(bool bUI, uint32_t uIndex, uint32_t uValue) = 0;

    // The element's own state chunk. User-interface thread.
    virtual bool HasState() = 0;
    virtual uint32_t GetStateSize() = 0;
    virtual void GetDefaultState(uint32_t uSize, void* pBuffer) = 0;
    virtual void GetState(uint32_t uSize, void* pBuffer) = 0;
    virtual void SetState(uint32_t uSize, const void* pData) = 0;

    // Clears all running state. Processing thread.
    virtual void Reset() = 0;
    // Processes one host block in place. Processing thread.
    virtual void Process(uint32_t uFrames, float** ppBuffers) noexcept = 0;
    // Renders the offline host's selection; false when cancelled or on a failed transfer.
    virtual bool RunOffline(ElementOfflineHost* pHost) = 0;

    virtual ~Element() {}

    // The channel configuration codes with names; 3 to 24 name that many channels.
    enum ChannelConfig : uint32_t
    {
        kConfigMono = 0,
        kConfigStereo = 1,
        kConfigSurround = 2, // six channels
    };

    // Channels of a channel configuration code: 0 gives 1, 1 gives 2, 2 gives 6, 3 to 24
    // give that many, 25 and above give 0.
    static uint32_t ChannelCountOf(uint32_t uChannelConfig)
    {
        switch (uChannelConfig)
        {
        case kConfigMono:
            return 1;
        case kConfigStereo:
            return 2;
        case kConfigSurround:
            return 6;
        default:
            return uChannelConfig <= 24 ? uChannelConfig : 0;
        }
    }

    static constexpr uint32_t kMaxChannels = 24;
};
} // namespace DSP
