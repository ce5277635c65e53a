#pragma once

#include "Util/String.h"
#include "Util/checked_uint.h"
#include "dsp/element/ElementHost.h"
#include "plugin/HelpOpening.h"
#include "plugin/PluginCore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FilePath;
class EditorEventQueue;
class EditorPreparation;

namespace Util
{
class Preferences;
}

namespace DSP
{
class PluginCoreDSPSet;
class TransformBase;
} // namespace DSP

namespace UI
{
class Context;
class MainPluginWindow;
} // namespace UI

// One entry of a help table: a page number and the page's file name (or null).
struct HelpPage
{
    uint32_t uPage;
    const char* szPage;
};

// An optional value of the host's transport.
template <typename T>
struct HostValue
{
    T value{};
    bool bValid = false;
};

// The one instance class of the core. Operation 1 creates it; every later operation
// reaches it through PluginCore's operations. It owns the product's transform (which owns
// the DSP set and its elements), keeps the audio format and rebuilds the elements when it
// changes, runs processing in chunks, hands the host's time information to the transform
// during a processing call, computes the latency, keeps the parameters that live in the
// preferences, saves and loads the state chunk, and serves its elements as their
// DSP::ElementHost.
class Plugin : public PluginCore, public DSP::ElementHost
{
public:
    // Allocates and constructs an instance; a failing constructor frees the memory and
    // the failure propagates. The entry point releases it to the host. Never the audio thread.
    static std::unique_ptr<Plugin> Create(HostCallback pfnHostCallback, void* pHostContext,
                                          const String& strResourceFolder, const String& strCoreConfig,
                                          uint32_t uHostKind, float fSampleRate, uint32_t uChannelConfig);
    ~Plugin() override;

    // ---- PluginCore: state (PluginState.cpp). User-interface thread.
    uint32_t GetStateSize() override;
    bool GetDefaultState(uint32_t uSize, uint8_t* pBuffer) override;
    bool GetState(uint32_t uSize, uint8_t* pBuffer) override;
    bool SetState(uint32_t uSize, const uint8_t* pData) override;
    bool CompareState(uint32_t uSize, const uint8_t* pData, float fTolerance, bool& bEqual) override;
    // The load proper of SetState.
    bool ApplyState(uint32_t uSize, const uint8_t* pData);

    // ---- PluginCore: parameters (PluginParameters.cpp).
    void NotifyParameterEdit(uint32_t uKind, uint32_t uPhase, DSP::Element* pElement, uint32_t uIndex,
                             float fValue) override;
    int32_t GetParameterCount(uint32_t* puCount) override;
    int32_t GetParameterInfo(uint32_t uCapacity, ParameterDescription* pRecords) override;
    // Index 0 reads and writes the processing-side values, any other the UI-side values.
    int32_t GetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord) override;
    int32_t SetParameterValue(uint32_t uLockIndex, ParameterValueRecord* pRecord) override;
    // The parameters whose storage is the preferences, read and written under
    // "Params.<element>.<Float|Bool|Enum>.<name>".
    void LoadParametersFromPreferences();
    void SaveParametersToPreferences();
    String MakeFloatParameterKey(DSP::Element* pElement, uint32_t uIndex);
    String MakeBoolParameterKey(DSP::Element* pElement, uint32_t uIndex);
    String MakeEnumParameterKey(DSP::Element* pElement, uint32_t uIndex);

    // ---- PluginCore: life cycle, format and processing.
    void Initialize() override;
    void Uninitialize() override;
    void SetAudioFormat(uint32_t uLockIndex, float fSampleRate, uint32_t uChannelConfig, float fSecondRate,
                        bool bSecondRateValid) override;
    // Applies the current format again, forced: rebuilds the elements (and an open
    // editor) with their state kept. Never the audio thread.
    void ReapplyAudioFormat(bool bForce) override;
    uint32_t GetLatency(uint32_t uLockIndex) override;
    void SetProcessingState(uint32_t uLockIndex, bool bStart, bool bKeep) override;
    void Reset() override;
    // Processing thread, under the processing lock; allocates nothing.
    void Process(uint32_t uFrames, float** ppChannels, const HostTimeInfo* pTimeInfo, bool bFlagA,
                 bool bFlagB) noexcept override;
    void BeginProcess(uint32_t uAuxBusCount, float** const* ppAuxBuses) noexcept override;
    void EndProcess() noexcept override;
    void ProcessMidi(uint32_t uCount, const uint32_t* pMessages, const uint32_t* pOffsets) noexcept override;
    uint32_t TransformQuery(uint32_t uWord) override;
    void TransformSet(uint32_t uWord) override;
    void TransformNotify() override;
    uint8_t TransformExchange(uint32_t uA, uint32_t uB, uint32_t uC, uint32_t uD, uint32_t* pWord, bool* pbFlag,
                              uint8_t* pBuffer) override;
    int32_t HostMessage(uint32_t uLockIndex, uint32_t uCode, uint32_t uFlag, const void* pData) override;
    bool LoadStateChunk(uint32_t uSize, const uint8_t* pData) override;

    // ---- PluginCore: editor (PluginEditor.cpp). User-interface thread, UI lock held.
    bool OpenEditor(WindowRef hParent, int32_t iX, int32_t iY, uint32_t uWindowMode,
                    SharedPtr<HostWindowHolder>& holder) override;
    void CloseEditor(bool bClearReplies, bool bSaveParameters) override;
    // Editor sub-operations 2 and 3: answered, with nothing to do.
    void EditorCommand2() override {}
    void EditorCommand3() override {}
    void InvalidateEditor() override;
    // The main window's answer; true when no editor is open.
    bool ConfirmCloseEditor() override;
    WindowRef GetEditorWindow() override { return m_hEditorWindow; }
    void MoveEditorContent(int32_t iX, int32_t iY) override;
    void ResizeEditorWindow(int32_t iWidth, int32_t iHeight) override;

    // ---- DSP::ElementHost.
    // Any thread.
    bool IsProcessing() override;
    Util::CriticalSection* GetProcessingLock() override;
    // The two flags of the current processing call; false outside one. Processing thread.
    bool GetProcessFlag() override { return m_bProcessFlagA; }
    bool IsInputInvalid() override { return m_bProcessFlagB; }
    bool GetProcessFlagA() const { return m_bProcessFlagA; }
    bool GetProcessFlagB() const { return m_bProcessFlagB; }
    // Recomputes the latency and tells the host when it changed (lock index 1 for true).
    void UpdateLatency(bool bUILock) override;
    // User-interface thread.
    void OnCommandPosted(DSP::ElementCommand* pCommand) override;
    void OnCommandDone(DSP::ElementCommand* pCommand) override;

    // ---- Host time (PluginHostTime.cpp): valid only during a processing call, on the
    // processing thread; outside one (or without a record) nothing is valid.
    int32_t GetHostTransportState() const;
    HostValue<int64_t> GetHostSamplePosition() const;
    HostValue<double> GetHostPPQPosition() const;
    void GetHostTimeSignature(HostValue<int32_t>& numerator, HostValue<int32_t>& denominator) const;
    HostValue<double> GetHostTempo() const;
    // Host queries 0x807B5009 and 0x800086A7; 0 and "" when the host does not answer.
    // User-interface thread.
    int32_t QueryHostValue();
    String QueryHostString(uint32_t uIndex);

    // ---- Editor update event (PluginHostTime.cpp).
    // Posts the update event with uValue to the open editor. Any thread.
    void PostEditorUpdate(uint32_t uValue);
    // Posts one update when no update is pending and an editor is open. Any thread.
    void TriggerEditorUpdate();
    // Turns a parameter change of the processing thread into one update. Editor timer.
    void PostProcessParameterUpdate();
    // The editor handled the update. User-interface thread.
    void ClearEditorUpdate() { m_bUpdatePosted.store(false); }
    bool IsEditorUpdatePending() const { return m_bUpdatePosted.load(); }

    // ---- Pulse: every GetPulseInterval ms the elements' returned commands are completed
    // and the transform's idle work runs, under the UI lock (once initialized), and a failed
    // opening of the help page is said (HelpOpening). An instance registers its
    // pulse as a timer of the process's event loop (docs/pulse.md), which holds the UI lock
    // around every tick: on the host's loop in our standalone host, on the loop's own
    // thread in any other host.
    // Takes the UI lock, waiting for it.
    void RunPulse();
    uint32_t GetPulseInterval() const;
    // Whether new instances register their pulse with the timer service (default true).
    // Tests that run the pulse by hand turn it off before they create instances.
    static void SetAutomaticPulse(bool bOn);

    // ---- Version text and help (PluginHelp.cpp). User-interface thread.
    String GetVersionString() const;
    String GetLanguageCode() const;
    FilePath GetHelpFilePath() const;
    // Opens the help page in the desktop's application; false (said in an alert over the
    // editor) when the help file is missing or there is no opener. An opener that ends with a
    // failure within a few seconds is said by the pulse (HelpOpening).
    bool LaunchHelp(const checked_uint& page, uint32_t uCount, const HelpPage* pPages);

    // Every element of the DSP set, in order: UI-side parameters from the processing side;
    // returned commands completed. User-interface thread.
    void SyncElementParameters();
    void RunElementUICommands();

    // ---- Access for the product's code.
    DSP::PluginCoreDSPSet* GetDSPSet() const;
    DSP::TransformBase* GetTransform() const { return m_pTransform.get(); }
    Util::Preferences& GetPreferences() const { return *m_pPreferences; }
    float GetSampleRate() const { return m_fSampleRate; }
    uint32_t GetChannelConfig() const { return m_uChannelConfig; }
    uint32_t GetChannelCount() const { return m_uChannelCount; }
    bool IsInitialized() const { return m_bInitialized; }
    UI::MainPluginWindow* GetMainWindow() const { return m_pMainWindow.get(); }
    UI::Context* GetEditorContext() const { return m_pEditorContext.get(); }
    // The preparation of the editor that the instance began while it was made (only in the
    // standalone host, whose instance is made to be opened), handed over once; null after
    // that, and for every other host. The caller's destroying it waits for the work.
    // User-interface thread.
    std::unique_ptr<EditorPreparation> TakeEditorPreparation();
    size_t GetPendingCommandCount() const { return m_pendingCommands.size(); }
    EditorEventQueue* GetEventQueue() const { return m_pEventQueue.load(); }

    // The millisecond clock that the processing mark, the help opener's grace and the editor
    // timer read
    // (Util::GetTimeMs unless replaced, as tests do). Set before instances exist.
    using Clock = uint32_t (*)();
    static void SetClock(Clock pfnClock);
    static uint32_t Now();

    // Channels of a channel configuration code: 0 gives 1, 1 gives 2, 2 gives 6, 3 to 24
    // that many, any other 0.
    static uint32_t ChannelCountOf(uint32_t uChannelConfig);

private:
    Plugin(HostCallback pfnHostCallback, void* pHostContext, const String& strResourceFolder,
           const String& strCoreConfig, uint32_t uHostKind, float fSampleRate, uint32_t uChannelConfig);

    struct ParameterSlot
    {
        uint32_t uElement;
        uint32_t uKind; // 0 float, 1 bool, 2 uint
        uint32_t uIndex;
    };

    void ApplyAudioFormat(float fSampleRate, uint32_t uChannelConfig, float fSecondRate, bool bSecondRateValid,
                          bool bForce);
    uint32_t ComputeLatency(uint32_t uLockIndex);
    // Destroys the editor's main window under the UI lock.
    void DestroyMainWindow();
    void BuildParameterMap();
    uint32_t ComputeStateSize();
    bool WriteState(uint32_t uSize, uint8_t* pBuffer, bool bDefaults);

    std::atomic<bool> m_bInitialized{false}; // set by operation 4 under either lock; read by the pulse
    uint64_t m_uPulseTimer = 0;              // the event loop's timer; 0 without one
    std::unique_ptr<Util::Preferences> m_pPreferences;
    float m_fSampleRate = 0.0f;
    float m_fSecondRate = 0.0f;
    bool m_bSecondRateValid = false;
    uint32_t m_uChannelConfig = 0;
    uint32_t m_uChannelCount = 0;
    bool m_bDelayCompensation = true;
    uint32_t m_uLatency = 0;
    int32_t m_nFrozenSystemDelay = 0;
    bool m_bFrozenSystemDelayValid = false;
    WindowRef m_hEditorWindow = nullptr;
    std::atomic<EditorEventQueue*> m_pEventQueue{nullptr};
    // The open editor's window for update events posted from any thread: set once the editor
    // is open, cleared before it closes (the window discards its queued events as it goes,
    // and the queue reads this under its own lock, so that no event outlives the window).
    std::atomic<UI::MainPluginWindow*> m_pUpdateTarget{nullptr};
    std::atomic<bool> m_bUpdatePosted{false};
    std::vector<DSP::ElementCommand*> m_pendingCommands; // not owned
    std::vector<ParameterSlot> m_parameterMap;
    uint32_t m_uCachedStateSize = 0;
    bool m_bStateSizeCached = false;
    std::atomic<bool> m_bProcessing{false};
    std::atomic<bool> m_bParameterChangedInProcess{false};
    std::atomic<uint32_t> m_uProcessStamp{0};
    std::unique_ptr<DSP::TransformBase> m_pTransform;
    const HostTimeInfo* m_pHostTimeInfo = nullptr;
    bool m_bProcessFlagA = false;
    bool m_bProcessFlagB = false;
    // The editor's UI context, made at the first opening and kept with the instance; it
    // outlives every main window.
    std::unique_ptr<UI::Context> m_pEditorContext;
    std::unique_ptr<UI::MainPluginWindow> m_pMainWindow;
    std::unique_ptr<EditorPreparation> m_pEditorPreparation;
    HelpOpening m_helpOpening; // the help page last handed to the desktop, until its opener ends
};
