#pragma once

#include "Util/SharedPtr.h"
#include "Util/String.h"
#include "plugin/PluginCoreRecords.h"

#include <cstdint>
#include <memory>

class HostWindowHolder;
class PluginDefinition;
class ThreadController;

namespace DSP
{
class Element;
}

// The abstract base of every plug-in instance that the entry point creates: the host
// callback and context with the three calls back into the host, the core configuration
// text and the product definition it names, the resource folder text, the kind of host,
// and the thread controller with the instance's two recursive locks. It declares the
// operations the entry point calls and owns the editor and state sub-dispatchers.
//
// The entry point calls every operation under the lock it names (PluginCoreCallback.h):
// "lock" arguments carry that lock index (0 processing thread, 1 user-interface thread).
class PluginCore
{
public:
    // The host kind that our standalone host passes when it makes an instance.
    static constexpr uint32_t kStandaloneHost = 0;

    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // State (state sub-operations 0 to 4). User-interface thread.
    virtual uint32_t GetStateSize() = 0;
    virtual bool GetDefaultState(uint32_t uSize, uint8_t* pBuffer) = 0;
    virtual bool GetState(uint32_t uSize, uint8_t* pBuffer) = 0;
    virtual bool SetState(uint32_t uSize, const uint8_t* pData) = 0;
    // True when the chunk was well formed; bEqual tells whether it matches.
    virtual bool CompareState(uint32_t uSize, const uint8_t* pData, float fTolerance, bool& bEqual);
    // NotifyParameterEdit's kind for a change of every parameter at once (the other kinds are
    // the parameter kinds of DSP::ParameterInfo).
    static constexpr uint32_t kEveryParameterKind = 3;
    // Tells the host of an edit of one parameter of pElement: uKind 0 float, 1 bool,
    // 2 uint (uIndex within that kind), kEveryParameterKind every parameter changed; uPhase
    // kParameterEditBegins, kParameterEditValue (fValue), else the edit ends.
    virtual void NotifyParameterEdit(uint32_t uKind, uint32_t uPhase, DSP::Element* pElement, uint32_t uIndex,
                                     float fValue) = 0;

    virtual ~PluginCore();

    virtual void Initialize() = 0;
    virtual void Uninitialize() = 0;
    virtual int32_t GetParameterCount(uint32_t* puCount) = 0;
    virtual int32_t GetParameterInfo(uint32_t uCapacity, ParameterDescription* pRecords) = 0;
    virtual int32_t GetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord) = 0;
    virtual int32_t SetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord) = 0;
    virtual void SetAudioFormat(uint32_t uLockIndex, float fSampleRate, uint32_t uChannelConfig, float fSecondRate,
                                bool bSecondRateValid) = 0;
    virtual void ReapplyAudioFormat(bool bForce) = 0;
    virtual uint32_t GetLatency(uint32_t uLockIndex) = 0;
    virtual void SetProcessingState(uint32_t uLockIndex, bool bStart, bool bKeep) = 0;
    // Processing thread, under the processing lock.
    virtual void Reset() = 0;
    virtual void Process(uint32_t uFrames, float** ppChannels, const HostTimeInfo* pTimeInfo, bool bFlagA,
                         bool bFlagB) noexcept = 0;
    // Around processing and for MIDI input: a core without auxiliary buses or MIDI ignores them.
    virtual void BeginProcess(uint32_t /*uAuxBusCount*/, float** const* /*ppAuxBuses*/) noexcept {}
    virtual void EndProcess() noexcept {}
    // MIDI input; ignored by a core without it.
    virtual void ProcessMidi(uint32_t /*uCount*/, const uint32_t* /*pMessages*/, const uint32_t* /*pOffsets*/) noexcept
    {
    }
    virtual uint32_t TransformQuery(uint32_t uWord) = 0;
    virtual void TransformSet(uint32_t uWord) = 0;
    virtual void TransformNotify() = 0;
    virtual uint8_t TransformExchange(uint32_t uA, uint32_t uB, uint32_t uC, uint32_t uD, uint32_t* pWord, bool* pbFlag,
                                      uint8_t* pBuffer) = 0;
    // Editor (editor sub-operations 0 to 9). User-interface thread.
    virtual bool OpenEditor(WindowRef hParent, int32_t iX, int32_t iY, uint32_t uWindowMode,
                            SharedPtr<HostWindowHolder>& holder) = 0;
    virtual void CloseEditor(bool bClearReplies, bool bSaveParameters) = 0;
    virtual void EditorCommand2() = 0;
    virtual void EditorCommand3() = 0;
    virtual void InvalidateEditor() = 0;
    virtual bool ConfirmCloseEditor() = 0;
    virtual WindowRef GetEditorWindow() = 0;
    virtual void MoveEditorContent(int32_t iX, int32_t iY) = 0;
    virtual void ResizeEditorWindow(int32_t iWidth, int32_t iHeight) = 0;
    // 0 when handled, 6 when not.
    virtual int32_t HostMessage(uint32_t uLockIndex, uint32_t uCode, uint32_t uFlag, const void* pData) = 0;
    // Operation 23: false when the chunk is not accepted.
    virtual bool LoadStateChunk(uint32_t /*uSize*/, const uint8_t* /*pData*/) { return false; }

    // Calls into the host (host callback operations 0, 1 and 3), on the calling thread.
    int32_t NotifyHostParameter(uint32_t uLockIndex, uint32_t uKind, uint32_t uIndex, float fValue);
    int32_t NotifyHostLatency(uint32_t uLockIndex, uint32_t uLatency);
    int32_t QueryHost(uint32_t uLockIndex, uint32_t uCode, uint32_t uSize, void* pBuffer);

    // The argument with which product code re-applies the audio format
    // (ReapplyAudioFormat(ForceReapply())): the elements are rebuilt and the state kept.
    static bool ForceReapply() { return true; }

    // The sub-dispatchers of operations 21 and 22, under the user-interface lock.
    static int32_t DispatchEditorCommand(PluginCore* pInstance, EditorCommandRecord* pRecord);
    static int32_t DispatchStateCommand(PluginCore* pInstance, StateCommandRecord* pRecord);

    ThreadController& GetThreadController() const { return *m_pThreadController; }
    PluginDefinition& GetDefinition() const { return *m_pDefinition; }
    const String& GetCoreConfig() const { return m_strCoreConfig; }
    const String& GetResourceFolder() const { return m_strResourceFolder; }
    uint32_t GetHostKind() const { return m_uHostKind; }

protected:
    // Finds the definition for the configuration text (making its factory when needed)
    // and creates the thread controller "PluginCore".
    PluginCore(HostCallback pfnHostCallback, void* pHostContext, const String& strResourceFolder,
               const String& strCoreConfig, uint32_t uHostKind);

private:
    int32_t CallHost(uint32_t uOperation, uint32_t uLockIndex, void* pRecord);

    String m_strCoreConfig;
    PluginDefinition* m_pDefinition; // owned by the factory registry
    HostCallback m_pfnHostCallback;
    void* m_pHostContext;
    String m_strResourceFolder;
    uint32_t m_uHostKind;
    std::unique_ptr<ThreadController> m_pThreadController;
};
