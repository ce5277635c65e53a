#pragma once

#include "host/devices/Plugin.h"
#include "host/devices/VST2.h"

#include "Util/FilePath.h"
#include "Util/checked_uint.h"

#include <array>
#include <memory>
#include <vector>

namespace Util
{
class DynamicLibrary;
}

namespace Travik
{
// A VST 2 effect loaded from a plug-in binary (a shared object exporting "main", or
// "VSTPluginMain") and held as a plug-in of the engine. Construction opens the effect and,
// unless it only scans, prepares it: block size (the given one, else 65536), sample rate,
// every output connected, resumed. Effects without replacing processing, parameter access
// or an editor of their own, and effects of more than 2048 outputs, are refused: the
// plug-in stays invalid, and only IsValid and the destructor may be used then.
//
// The host answers the effect as version 2400, vendor and product "Travik", vendor version
// 1000; its time info is fixed (position 0, 120 beats per minute, 4/4, playing).
//
// State: the effect's program chunk when it speaks chunks, else every parameter as a
// little-endian float32 (none beyond 10,000 parameters).
//
// Processing: the effect processes in place in work buffers of max(inputs, outputs)
// channels made at construction (inputs the caller has not got are silent), in slices no
// longer than the announced block size nor the work buffers; a caller block of any length
// is served without allocating. Threads as for Plugin: Process and ProcessMidi on the audio
// thread, everything else on the UI thread.
class VSTPlugin final : public Plugin
{
public:
    struct Program
    {
        String strName;
        std::vector<uint8_t> state;
    };

    static constexpr uint32_t kMaxOutputs = 2048;
    static constexpr uint32_t kDefaultBlockSize = 65536;
    // The work buffers hold at most this many frames per channel; longer blocks are sliced.
    static constexpr uint32_t kMaxWorkFrames = 8192;
    static constexpr uint32_t kMaxEventsPerCall = 100;

    VSTPlugin(const FilePath& path, uint32_t uSampleRate, uint32_t uChannelConfig, bool bScanOnly,
              const checked_uint& uBlockSize);
    // Closes the effect before the binary its code lives in.
    ~VSTPlugin() override;

    // The host callback given to every effect.
    static VST2::intptr HostCallback(VST2::AEffect* pEffect, int32_t iOpcode, int32_t iIndex, VST2::intptr value,
                                     void* ptr, float fOpt);

    bool IsValid() override { return m_pEffect != nullptr; }
    bool IsVSTPlugin() override { return true; }
    String GetName() override;
    void GetIOCounts(int& iInputs, int& iOutputs) override;
    int GetProgramCount() override { return int(m_programs.size()); }
    String GetProgramName(int iIndex) override;
    bool SelectProgram(int iIndex) override;
    void Idle() override;
    bool HasEditor() override;
    void GetEditorSize(int& iWidth, int& iHeight) override;
    // The editors of foreign plug-ins are not shown by this host.
    void OpenEditor() override {}
    void CloseEditor() override {}
    int GetParameterCount() override { return m_pEffect->numParams; }
    DSP::ParameterInfo GetParameterInfo(int iIndex) override;
    String GetParameterName(int iIndex) override;
    String GetParameterLabel(int iIndex) override;
    bool GetParameterFlag(int) override { return false; }
    String GetParameterValueText(int, uint32_t) override { return String(); }
    float GetParameter(bool bUI, int iIndex) override;
    void SetParameter(bool bUI, int iIndex, float fValue) override;
    void GetState(bool bUI, std::vector<uint8_t>& state) override;
    bool SetState(bool bUI, uint32_t uSize, const uint8_t* pData) override;
    // The effect keeps its own running state; Reactivate restarts it.
    void Reset() override {}
    void Reactivate() override;
    bool CanProcess() override { return true; }
    void Process(uint32_t uFrames, uint32_t uChannels, float** ppBuffers) override;
    // Nothing to do around processing.
    void ProcessHook() override {}
    void ProcessMidi(uint32_t uCount, const MIDIEvent* pEvents) override;
    bool CanRunOffline() override { return false; }
    bool RunOffline(DSP::ElementOfflineHost*) override { return false; }

    // Copies uFrames frames of work channels uFirst .. uFirst + uCount - 1 (what the last
    // Process without buffers left there) into ppDestinations; nothing when out of range.
    void CopyOutputs(uint32_t uFrames, uint32_t uFirst, uint32_t uCount, float** ppDestinations);

    bool IsSynth();
    int32_t GetUniqueID() const { return m_pEffect->uniqueID; }
    bool HasProgramChunks() const { return (m_pEffect->flags & VST2::effFlagsProgramChunks) != 0; }
    bool IsParameterAutomated() const { return m_bAutomated; }
    void ClearParameterAutomated() { m_bAutomated = false; }
    bool LoadLibrary();
    // The block length the effect was told (the given block size, else 65536).
    uint32_t GetBlockSize() const { return m_uBlockSize.bValid ? m_uBlockSize.uValue : kDefaultBlockSize; }

private:
    // The event list handed to effProcessEvents: room for 102 pointers, at most 100 used.
    struct EventBlock
    {
        int32_t numEvents = 0;
        VST2::intptr reserved = 0;
        std::array<VST2::VstEvent*, kMaxEventsPerCall + 2> events{};
    };

    VST2::intptr Dispatch(int32_t iOpcode, int32_t iIndex = 0, VST2::intptr value = 0, void* ptr = nullptr,
                          float fOpt = 0.0f);
    bool OpenEffect(VST2::EntryProc entry, bool bScanOnly);
    void ReadPrograms();
    // The instance's answer to an effect's call (opcodes beyond the host-wide ones).
    VST2::intptr Answer(int32_t iOpcode, VST2::intptr value);
    // A text the effect writes into a 1024-byte buffer, cut at its last byte.
    String TextFrom(int32_t iOpcode, int32_t iIndex, bool* pbAnswered = nullptr);

    std::unique_ptr<Util::DynamicLibrary> m_pLibrary;
    FilePath m_path;
    checked_uint m_uBlockSize;
    VST2::EntryProc m_entry = nullptr;
    VST2::AEffect* m_pEffect = nullptr;
    bool m_bNeedIdle = false;
    bool m_bSynth = false;
    std::vector<Program> m_programs;
    EventBlock m_eventBlock;
    std::array<VST2::VstMidiEvent, kMaxEventsPerCall> m_midiEvents{};
    VST2::VstTimeInfo m_timeInfo{};
    bool m_bAutomated = false;
    // Work buffers: m_uWorkChannels x m_uWorkFrames, made once the effect is prepared.
    uint32_t m_uWorkChannels = 0;
    uint32_t m_uWorkFrames = 0;
    uint32_t m_uLastFrames = 0; // frames of the last slice processed
    std::vector<float> m_samples;
    std::vector<float*> m_channels;
};
} // namespace Travik
