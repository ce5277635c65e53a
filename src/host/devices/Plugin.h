#pragma once

#include "Util/String.h"
#include "dsp/element/Element.h"
#include "dsp/element/ParameterInfo.h"

#include <cstdint>
#include <vector>

namespace DSP
{
class ElementOfflineHost;
}

namespace Travik
{
struct MIDIEvent;

// An audio processor inserted on a track or on the master bus of the engine: a hosted DSP
// element or an effect plug-in. The engine uses Process in every render, Reset when the
// transport starts or stops, and deletes a plug-in it owns when it is removed or the engine
// goes; it reads the channel count of a track insert to adapt the track's buffer.
//
// Threads: Process, ProcessHook, ProcessMidi and Reset run on the audio thread (or under the
// engine's lock while it is stopped); everything else on the UI thread.
class Plugin
{
public:
    // The channel count follows from the code as for elements (0: 1, 1: 2, 2: 6, 3 to 24:
    // the same, others 0).
    Plugin(float fSampleRate, uint32_t uChannelConfig)
        : m_fSampleRate(fSampleRate)
        , m_uChannelConfig(uChannelConfig)
        , m_uChannelCount(DSP::Element::ChannelCountOf(uChannelConfig))
    {
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual bool IsValid() = 0;
    virtual bool IsVSTPlugin() = 0;
    virtual String GetName() = 0;
    // Optional queries and hooks: a plug-in without them leaves the outputs alone.
    virtual void GetIOCounts(int& /*iInputs*/, int& /*iOutputs*/) {}
    virtual int GetProgramCount() { return 0; }
    virtual String GetProgramName(int /*iIndex*/) { return String(); }
    virtual bool SelectProgram(int /*iIndex*/) { return false; }
    // Idle time for the plug-in; nothing by default.
    virtual void Idle() {}
    virtual bool HasEditor() = 0;
    virtual void GetEditorSize(int& iWidth, int& iHeight) = 0;
    virtual bool IsEditorOpen() { return false; }
    virtual void OpenEditor() = 0;
    virtual void CloseEditor() = 0;
    // An unused editor hook; nothing by default.
    virtual void EditorHook() {}
    virtual int GetParameterCount() = 0;
    virtual DSP::ParameterInfo GetParameterInfo(int iIndex) = 0;
    virtual String GetParameterName(int iIndex) = 0;
    virtual String GetParameterLabel(int iIndex) = 0;
    virtual bool GetParameterFlag(int iIndex) = 0;
    virtual String GetParameterValueText(int iIndex, uint32_t uValue) = 0;
    virtual float GetParameter(bool bUI, int iIndex) = 0;
    virtual void SetParameter(bool bUI, int iIndex, float fValue) = 0;
    virtual void GetState(bool bUI, std::vector<uint8_t>& state) = 0;
    virtual bool SetState(bool bUI, uint32_t uSize, const uint8_t* pData) = 0;
    // Clears the running state. Audio thread.
    virtual void Reset() = 0;
    // After a format change; nothing by default.
    virtual void Reactivate() {}
    virtual bool CanProcess() = 0;
    // Processes uFrames frames of uChannels planar buffers in place; (0, 0, null) only runs
    // pending work. Audio thread: no allocation, no blocking.
    virtual void Process(uint32_t uFrames, uint32_t uChannels, float** ppBuffers) = 0;
    virtual void ProcessHook() = 0;
    virtual void ProcessMidi(uint32_t uCount, const MIDIEvent* pEvents) = 0;
    virtual bool CanRunOffline() = 0;
    virtual bool RunOffline(DSP::ElementOfflineHost* pHost) = 0;
    virtual ~Plugin() = default;

    float GetSampleRate() const { return m_fSampleRate; }
    uint32_t GetChannelConfig() const { return m_uChannelConfig; }
    uint32_t GetChannelCount() const { return m_uChannelCount; }

private:
    const float m_fSampleRate;
    const uint32_t m_uChannelConfig;
    const uint32_t m_uChannelCount;
};
} // namespace Travik
