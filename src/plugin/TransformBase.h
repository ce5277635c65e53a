#pragma once

#include <cstdint>

class Plugin;

namespace DSP
{
class PluginCoreDSPSet;

// The largest number of frames a transform's Process is given in one call: the instance
// cuts every host block into chunks of at most this many frames.
constexpr uint32_t GetMaxProcessFrames()
{
    return 8192;
}

// The adapter through which the plug-in instance drives the product's signal path: set-up,
// audio-format changes, processing, MIDI, state chunks, idle work and host messages. The
// product derives one and its factory makes it; the instance owns it, and it owns its DSP
// set. The defaults do nothing and fail soft.
//
// Every operation runs under the lock the entry point took for the operation that led to
// it: processing, MIDI and reset under the processing lock (processing thread); state
// chunks under the user-interface lock; idle work on the user-interface thread under the
// user-interface lock; the format change under both. The transform takes no lock itself.
class TransformBase
{
public:
    explicit TransformBase(Plugin* pPlugin) : m_pPlugin(pPlugin) {}
    TransformBase(const TransformBase&) = delete;
    TransformBase& operator=(const TransformBase&) = delete;

    virtual PluginCoreDSPSet* GetDSPSet() = 0;
    // Whether element uElement counts for the latency asked with uLockIndex.
    virtual bool IsElementActive(uint32_t uLockIndex, uint32_t uElement) = 0;
    // Hooks of the instance's life, here and below; a product without such work keeps them empty.
    virtual void Initialize() {}
    virtual void Uninitialize() {}
    // The instance's pulse, after every element ran its returned commands. UI thread.
    virtual void DoIdleWork() {}
    // Around a change of the audio format; nothing to do by default.
    virtual void OnBeforeFormatChange() {}
    virtual void OnAfterFormatChange() {}
    // Processing starts (true) or stops. Processing thread.
    virtual void SetProcessingState(bool /*bStart*/) {}
    // Resets every element of the DSP set in list order. Processing thread.
    virtual void ResetElements();
    // Builds the elements anew for the format (and at construction). Both locks held.
    virtual void CreateElements(float fSampleRate, uint32_t uChannelConfig) = 0;
    // Around every host processing call (which may be cut into several Process chunks).
    virtual void BeginProcess(uint32_t /*uAuxBusCount*/, float** const* /*ppAuxBuses*/) noexcept {}
    // After the host's processing call; nothing to give back by default.
    virtual void EndProcess() noexcept {}
    // Operation 23's bytes; false when not accepted.
    virtual bool LoadStateChunk(uint32_t /*uSize*/, const uint8_t* /*pData*/) { return false; }
    // One chunk of at most GetMaxProcessFrames frames, in place. Processing thread.
    virtual void Process(uint32_t /*uFrames*/, float** /*ppChannels*/) noexcept {}
    // MIDI events of the current block: status in bits 31-24, data in 23-16 and 15-8.
    virtual void ProcessMidi(uint32_t /*uCount*/, const uint32_t* /*pMessages*/, const uint32_t* /*pOffsets*/) noexcept
    {
    }
    // Private requests of hosts (operations 17 to 20).
    virtual uint32_t TransformQuery(uint32_t /*uWord*/) { return 0; }
    // Requests this product does not take: ignored.
    virtual void TransformSet(uint32_t /*uWord*/) {}
    virtual void TransformNotify() {}
    virtual bool TransformExchange(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* /*pWord*/, bool* /*pbFlag*/,
                                   uint8_t* /*pBuffer*/)
    {
        return false;
    }
    // A host message; true when handled.
    virtual bool HostMessage(uint32_t /*uLockIndex*/, uint32_t /*uCode*/, uint32_t /*uFlag*/, const void* /*pData*/)
    {
        return false;
    }
    virtual ~TransformBase() {}

    Plugin* GetPlugin() const { return m_pPlugin; }

protected:
    Plugin* m_pPlugin; // not owned
};
} // namespace DSP
