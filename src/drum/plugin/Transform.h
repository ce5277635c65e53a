#pragma once

#include "drum/engine/DrumLimits.h"
#include "plugin/TransformBase.h"

#include <array>
#include <cstdint>
#include <memory>

class Plugin;

namespace DSP
{
class DSPSet;

namespace Drum
{
class Drum;
}

// The drum machine's adapter to the plug-in core: it owns the DSP set with the drum
// element, converts the host's transport into the drum's ticks before every chunk, passes
// blocks and MIDI to the element, restores the instance state from kit data, runs the drum
// state's idle work and opens the documents that the host names.
class Transform : public TransformBase
{
public:
    // The host message that carries the path of a document to open.
    static constexpr uint32_t kOpenDocumentMessage = 0x800680a2u;
    // The longest path it carries, its zero byte included.
    static constexpr uint32_t kOpenDocumentMaxBytes = 1024;
    // The standalone host ends without its display: a changed kit is written as the recovery
    // copy (DrumState::KeepRecoverable). No data.
    static constexpr uint32_t kKeepRecoverableMessage = 0x800680a3u;
    // The standalone host has started: a recovery copy left by an earlier run is offered
    // (DrumState::OfferRecovery). No data.
    static constexpr uint32_t kOfferRecoveryMessage = 0x800680a4u;

    // Creates the DSP set and at once the drum element for the plug-in's format.
    explicit Transform(Plugin* pPlugin);
    ~Transform() override;

    PluginCoreDSPSet* GetDSPSet() override;
    bool IsElementActive(uint32_t, uint32_t) override { return true; }
    // User-interface thread.
    void Initialize() override;
    void DoIdleWork() override;
    bool LoadStateChunk(uint32_t uSize, const uint8_t* pData) override;
    // The open-document message with a non-zero flag opens the path it carries.
    bool HostMessage(uint32_t uLockIndex, uint32_t uCode, uint32_t uFlag, const void* pData) override;
    // Both locks held.
    void CreateElements(float fSampleRate, uint32_t uChannelConfig) override;
    // Processing thread.
    void BeginProcess(uint32_t uAuxBusCount, float** const* ppAuxBuses) noexcept override;
    void EndProcess() noexcept override;
    void Process(uint32_t uFrames, float** ppChannels) noexcept override;
    void ProcessMidi(uint32_t uCount, const uint32_t* pMessages, const uint32_t* pOffsets) noexcept override;

    Drum::Drum* GetDrum() const;

    // The clock's resolution.
    static constexpr double kTicksPerQuarterNote = 480.0;
    // The host's musical position in quarter notes (the host record's unit, docs/host-time.md)
    // when it has one, else the one its sample position gives at its tempo; false when it
    // has neither.
    static bool HostPosition(bool bMusicalValid, double fMusical, bool bSampleValid, int64_t iSample,
                             double fSampleRate, double fTempo, double& fPosition);
    // A musical position in quarter notes as ticks (480 per quarter note), truncated toward
    // zero.
    static int64_t TicksFromPosition(double fPosition);

private:
    // Reads the host's time information and hands it to the drum element.
    void UpdateHostTransport();

    std::unique_ptr<DSPSet> m_pSet;
    // The auxiliary buses of the current host call and the frames already processed in it,
    // so that every chunk writes its own part of them.
    static constexpr uint32_t kAuxPairs = Drum::Limits::kAuxPairs;
    std::array<float*, 2 * kAuxPairs> m_AuxBase{};
    std::array<std::array<float*, 2>, kAuxPairs> m_AuxChunk{};
    std::array<float* const*, kAuxPairs> m_AuxTable{};
    bool m_bAux = false;
    uint32_t m_uChunkOffset = 0;
};
} // namespace DSP
