#pragma once

#include "host/devices/Plugin.h"

#include "Util/FilePath.h"

#include <memory>

namespace DSP
{
class Element;
class ElementHost;
} // namespace DSP

namespace Util
{
class DynamicLibrary;
}

namespace Travik
{
// A DSP element held as a plug-in of the engine: the wrapper element that carries the drum
// machine, or an element class of an element library on disk. The plug-in owns its element
// (and the library the element's code lives in) and passes the engine's calls on.
//
// Parameters: the element's float, bool and uint parameters as one list, in that order.
// State chunk: little-endian, no header: every float (float32), then every bool (one byte,
// 1 or 0), then every uint (uint32), each group in parameter order.
//
// Threads as for Plugin: Process and Reset on the audio thread (Process with 0 frames runs
// only the element's pending commands), everything else on the UI thread. Only IsValid and
// the destructor may be asked of an invalid plug-in (one without an element).
class ElementPlugin final : public Plugin
{
public:
    // Takes over an element made with pHost; rate and channel configuration are the
    // element's own.
    ElementPlugin(DSP::Element* pElement, DSP::ElementHost* pHost);
    // Loads class iClassIndex of the element library at path through its
    // "ElementClassFactory"; a library that does not load, has no factory or makes no
    // element leaves the plug-in invalid.
    ElementPlugin(const FilePath& libraryPath, int iClassIndex, uint32_t uSampleRate, uint32_t uChannelConfig,
                  DSP::ElementHost* pHost);
    // Releases the element before the library its code lives in closes.
    ~ElementPlugin() override;

    bool IsValid() override { return m_pElement != nullptr; }
    bool IsVSTPlugin() override { return false; }
    String GetName() override;
    void Idle() override;
    bool HasEditor() override { return false; }
    // An element has no editor of its own (HasEditor is false).
    void GetEditorSize(int&, int&) override {}
    void OpenEditor() override {}
    void CloseEditor() override {}
    int GetParameterCount() override;
    DSP::ParameterInfo GetParameterInfo(int iIndex) override;
    String GetParameterName(int iIndex) override;
    String GetParameterLabel(int iIndex) override;
    bool GetParameterFlag(int iIndex) override;
    String GetParameterValueText(int iIndex, uint32_t uValue) override;
    float GetParameter(bool bUI, int iIndex) override;
    void SetParameter(bool bUI, int iIndex, float fValue) override;
    void GetState(bool bUI, std::vector<uint8_t>& state) override;
    bool SetState(bool bUI, uint32_t uSize, const uint8_t* pData) override;
    void Reset() override;
    bool CanProcess() override;
    void Process(uint32_t uFrames, uint32_t uChannels, float** ppBuffers) override;
    // The element takes its MIDI through the core's own path; nothing to do around processing.
    void ProcessHook() override {}
    void ProcessMidi(uint32_t, const MIDIEvent*) override {}
    bool CanRunOffline() override;
    bool RunOffline(DSP::ElementOfflineHost* pHost) override;

    DSP::Element* GetElement() const { return m_pElement; }
    DSP::ElementHost* GetHost() const { return m_pHost; }

private:
    enum class Kind
    {
        None,
        Float,
        Bool,
        Uint,
    };
    // Which parameter a plug-in index denotes, and its index within its kind.
    Kind Locate(int iIndex, uint32_t& uIndexInKind) const;

    std::unique_ptr<Util::DynamicLibrary> m_pLibrary;
    DSP::Element* m_pElement = nullptr;
    DSP::ElementHost* m_pHost;
};
} // namespace Travik
