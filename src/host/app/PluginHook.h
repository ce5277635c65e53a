#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Util/FolderPath.h"
#include "Util/String.h"
#include "Util/checked_float.h"
#include "plugin/PluginCoreRecords.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginDescription.h"

// The host side of the core's one entry, PluginCoreCallback. The host never links the core:
// it finds the core bundle at run time through the host bundle's "Contents/Resources/KvCore.path",
// binds the entry, and reads the plug-in hook's settings from "Contents/Resources/KvHook.config".
// This class holds the process-wide side: the binding, the count of hooks that use it, the hook
// configuration and the plug-in description the core fills once per process.
//
// Every failure is shown to the user as a modal "Fatal Error" alert. UI thread only; the bound
// entry is read without a lock by every call into the core, and it changes only while no hook
// exists.
//
// One PluginHook object stands for one core instance: its constructor counts itself in as a
// user of the core and creates the instance; its destructor destroys the instance and counts
// itself out. A hook whose core could not be bound or refused to create the instance holds no
// instance (IsValid false) and never calls the core.
class PluginHook
{
public:
    using CoreEntry = int32_t (*)(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pInstance,
                                  void* pRecord);
    // Shows one alert: (caption, text). The default is UI::Native::ShowMessage.
    using AlertFunction = void (*)(const String& strCaption, const String& strText);

    // Host kinds as the core numbers them; the standalone host is 0.
    enum : uint32_t
    {
        kHostStandalone = 0,
        kHostDX = 1,
        kHostVST = 2,
        kHostAU = 6,
    };
    // The channel configuration asked of the hook configuration.
    static constexpr uint32_t kChannelConfigFromHookConfig = 25;

    // The largest resource file read, in bytes, and the longest texts kept.
    static constexpr uint64_t kMaxResourceBytes = 100000;
    static constexpr uint32_t kMaxHookConfigLength = 1024;
    static constexpr uint32_t kMaxCoreConfigLength = 1023;
    static constexpr uint32_t kMaxCorePathLength = 2047;

    // Counts in as a user of the core, takes the first two characters of the language (when
    // given), completes the process-wide hook configuration, parses it into this hook's settings
    // (a channel configuration of kChannelConfigFromHookConfig asks for its value) and creates
    // the core instance.
    PluginHook(uint32_t uHostKind, float fSampleRate, uint32_t uChannelConfig, const String& strLanguage);
    PluginHook(const PluginHook&) = delete;
    PluginHook& operator=(const PluginHook&) = delete;
    // Destroys the instance and counts out.
    virtual ~PluginHook();

    // True while the hook holds a core instance.
    bool IsValid() const { return m_pCore != nullptr; }
    // The instance, for a caller that speaks to the entry itself (a benchmark's reference).
    PluginCore* GetCoreInstance() const { return m_pCore; }
    uint32_t GetHostKind() const { return m_settings.uHostKind; }
    float GetSampleRate() const { return m_fSampleRate; }
    bool IsChannelConfigFixed() const { return m_settings.bFixedChannelConfig; }
    uint32_t GetChannelConfig() const { return m_settings.uChannelConfig; }
    const std::vector<String>& GetMediaStrings() const { return m_settings.vMediaStrings; }

    // ---- Processing (audio thread)

    struct AuxBus
    {
        String strName;
        int32_t iValue = 0;
    };
    // Replaces the auxiliary output buses; refused (the list unchanged) beyond the core's limit
    // of 128 buses.
    bool SetAuxBuses(const std::vector<AuxBus>& vBuses);
    uint32_t GetAuxBusCount() const { return static_cast<uint32_t>(m_vAuxBuses.size()); }
    const std::vector<AuxBus>& GetAuxBuses() const { return m_vAuxBuses; }
    // The value of bus uIndex, which must be below the count.
    int32_t GetAuxBusValue(uint32_t uIndex) const { return m_vAuxBuses[uIndex].iValue; }
    // The main channels the channel configuration gives: 0 -> 1, 1 -> 2, 2 -> 6, 3 to 24 that
    // many, any other 0.
    static uint32_t MainChannelCount(uint32_t uChannelConfig);
    // One block: ppBuffers holds the main channels, then two pointers per auxiliary bus. Each
    // bus is handed to the core as the address of its pair in that array. Allocates nothing.
    int32_t Process(uint32_t uFrames, float** ppBuffers, bool bFlagA, bool bFlagB);

    // ---- Saved instance states: a 12-byte header (the description's two state id words and
    // the payload size, in the machine's byte order) in front of the core's state.
    static constexpr uint32_t kStateHeaderSize = 12;
    // The payload size a header announces; 0 for a null pointer or a header of another product.
    static uint32_t CheckStateHeader(const uint8_t* pHeader);
    static void WriteStateHeader(uint8_t* pHeader, uint32_t uPayloadSize);
    // The size of the state GetState gives: the core's payload + 12; 0 when the core fails.
    uint32_t GetStateSize();
    // The instance state, header first. False when the core fails; the blob then holds what
    // was filled so far.
    bool GetState(std::vector<uint8_t>& blob);
    // The default state, header first, in a payload of the size the core reports for its
    // state; the core refuses a default that does not fill it exactly, and this answers false.
    bool GetDefaultState(std::vector<uint8_t>& blob);
    // Restores a state: a blob with this product's header and a matching size goes to the core
    // as its state; any other blob of at least 12 bytes goes whole, as a state chunk the core
    // reads itself. False for a shorter blob or when the core refuses.
    bool SetState(const std::vector<uint8_t>& blob);

    // ---- Operation wrappers. Each builds its record on the stack and calls the entry with
    // the lock index named (0 the core's processing lock, 1 its UI lock; uLock where the
    // caller chooses). Unless said otherwise the core's result code comes back unchanged; a
    // wrapper that returns a value gives 0, 0.0 or false when the call fails. A hook without
    // an instance answers the core's code for a missing instance and calls nothing.
    // UI thread unless said otherwise.

    int32_t Initialize();
    int32_t Uninitialize();
    int32_t SetCoreFlag();
    int32_t ClearCoreFlag();
    bool GetCoreFlag() const { return m_bCoreFlag; }
    uint32_t GetParameterCount(uint32_t uLock);
    int32_t GetParameterInfo(uint32_t uLock, uint32_t uCapacity, void* pRecords);
    float GetParameterValue(uint32_t uLock, uint32_t uIndex);
    int32_t SetParameterValue(uint32_t uLock, uint32_t uIndex, float fValue);
    // Changes the core's format; no call when rate, configuration and secondary rate are all
    // unchanged (a NaN always counts as a change).
    void SetAudioFormat(uint32_t uLock, float fRate, uint32_t uChannelConfig, checked_float secondaryRate);
    uint32_t GetLatency(uint32_t uLock);
    // Without bKeepState a start while started, or a stop while stopped, makes no call and
    // answers 0; with it the call always goes out and the processing flag stays as it is.
    int32_t StartProcessing(uint32_t uLock, bool bKeepState);
    int32_t StopProcessing(uint32_t uLock, bool bKeepState);
    bool IsProcessing() const { return m_bProcessing; }
    // Audio thread.
    int32_t Reset();
    // Audio thread: uCount packed MIDI words (status in bits 24-31, data bytes in 16-23 and
    // 8-15) with their frame offsets. Allocates nothing.
    int32_t ProcessMidi(uint32_t uCount, const uint32_t* pWords, const uint32_t* pOffsets);
    uint32_t TransformQuery(uint32_t uLock, uint32_t uValue);
    int32_t TransformSet(uint32_t uLock, uint32_t uValue);
    virtual int32_t TransformNotify(uint32_t uLock);
    // On success the three outputs are filled and the core's flag comes back; otherwise
    // false and the outputs untouched.
    virtual bool TransformExchange(uint32_t uLock, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t* pOut1,
                                   bool* pOut2, uint32_t* pOut3);
    int32_t EditorCommand(EditorCommandRecord* pRecord);
    int32_t StateCommand(StateCommandRecord* pRecord);
    // True for an empty chunk (no call); otherwise true unless the core reports failure.
    bool LoadStateChunk(const std::vector<uint8_t>& chunk);
    // The number of definition entries; 0 when the call fails.
    uint32_t DefinitionQuery();
    int32_t HostMessage(uint32_t uLock, uint32_t uCode, uint32_t uSize, const void* pData);

    // ---- Host time handed with every block. Each setter writes one group and sets its
    // valid flags; nothing in the standalone host calls them, so its core gets no host time.
    void SetHostTempo(double dTempo);
    void SetHostTransportState(int32_t iState);
    void SetHostTimeSignature(int32_t iNumerator, int32_t iDenominator);
    void SetHostSamplePosition(double dPosition);
    void SetHostMusicalPosition(double dQuarters);
    void SetHostTimePair1(double dFirst, double dSecond);
    void SetHostTimePair2(double dFirst, double dSecond);
    void SetHostTimeSwitch(bool bOn);
    void SetHostTimePair3(double dFirst, double dSecond);
    const HostTimeInfo& GetHostTimeInfo() const { return m_timeInfo; }

    // ---- Threads: the UI thread and the processing thread, as last marked. Any thread.
    void MarkUIThread();
    void MarkProcessThread();
    bool IsUIThread() const;
    bool IsProcessThread() const;

    // ---- Definition entries.
    // Name and data of entry uIndex; on a failed step name stays as it was and data keeps
    // the size it had reached.
    void GetDefinitionEntry(uint32_t uIndex, String& strName, std::vector<uint8_t>& data);
    // The definition's name; "Default" when it has none or the core does not answer.
    String GetDefinitionName();

    // ---- Requests the core sends back through the host callback (any thread the core
    // calls from, inside the core's operation). The defaults answer nothing.
    virtual int32_t OnHostQuery(uint32_t uLockIndex, uint32_t uCode, uint32_t uSize, void* pBuffer);
    // Kinds: 0 an edit begins, 1 a new value, 2 an edit ends, 3 all parameters changed.
    virtual void OnParameterEdit(int32_t iKind, int32_t iIndex, float fValue);
    virtual void OnLatencyChanged(int32_t iFrames);
    virtual bool OnHostRequest(int32_t a, int32_t b, int32_t c, int32_t d, int32_t* piOut);
    // Hands a host-callback request record (six words: four arguments, the answer, the
    // output) to OnHostRequest as the host callback does; 0.
    int32_t DispatchHostRequest(void* pRecord);

    // The callback handed to the core with each instance; its context is the hook. The
    // codes are the host's own: 1 a wrong version, 2 an operation not handled, 3 no
    // context, 4 no record; otherwise 0, or OnHostQuery's answer for a query.
    static int32_t HostCallback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pHostContext,
                                void* pRecord);

    // ---- Process-wide binding

    // Finds the core bundle from the bundle of the module holding this code, loads it, binds the
    // entry and reads the hook configuration. False (after an alert) when nothing was bound.
    static bool LoadCore();
    // Reads the bundle's hook configuration into the process-wide text; on failure the text
    // keeps its contents.
    static void ReadHookConfig(const FolderPath& bundleFolder);
    // Once per process: takes the core config string from the hook configuration (with the
    // language item appended) and asks the core for its description. A failed attempt is made
    // again at the next call.
    static void InitHookConfig();
    // The description, after InitHookConfig; zero-filled while that has not completed.
    static const PluginDescription& GetHookConfig();
    static bool IsHookConfigInitialized();
    // Counts one more user; the first binds the core. The previous count when not zero,
    // otherwise 1 when bound and 0 when not.
    static int AcquireCore();
    // Counts one user less; the last forgets the entry. Nothing at zero.
    static void ReleaseCore();
    // In the standalone host, forgets the entry (the bundle stays loaded).
    static void ReleaseCoreEntry();

    // ---- Process-wide state

    static void SetStandaloneHost(bool bStandalone);
    static void SetLanguage(const char* pszLanguage);
    static CoreEntry GetCoreEntry();
    static int32_t GetCoreUsers();
    static const char* GetCorePath();
    static const char* GetCoreConfig();
    static const char* GetHookConfigText();
    static void SetAlertFunction(AlertFunction pfnAlert);
    // The host bundle folder (the folder holding "Contents") to use in place of the one found
    // from the module holding this code; the empty folder restores the search. For tests.
    static void SetHostBundleFolder(const FolderPath& bundleFolder);
    // Back to the state of a fresh process (the alert function too); for tests.
    static void ResetProcessState();

    // ---- The hook's own settings from the hook configuration

    struct HookSettings
    {
        uint32_t uHostKind = kHostStandalone;
        bool bFixedChannelConfig = false;
        uint32_t uChannelConfig = 1;
        std::vector<String> vMediaStrings;
    };
    // Parses the process-wide hook configuration into the settings: the channel configuration
    // and the media strings of the settings' host kind. An item it refuses is told by its alert
    // and ends the parsing; the settings keep what the items before it gave.
    static void ParseHookConfig(HookSettings& settings);

    // The MIDI staging arrays ProcessMidi is fed from: kMidiStagingSize words and offsets.
    static constexpr uint32_t kMidiStagingSize = 1000;

protected:
    uint32_t* MidiWords() { return m_vMidiWords.data(); }
    uint32_t* MidiOffsets() { return m_vMidiOffsets.data(); }

private:
    // LoadCore from the host bundle folder on.
    static bool LoadCoreFrom(const FolderPath& bundleFolder);
    // One call of the entry with this hook's instance; the core's code for a missing
    // instance when the hook holds none.
    int32_t Call(uint32_t uOperation, uint32_t uLockIndex, void* pRecord);
    // The payload of a state read by sub-operation uSubOperation into a blob with the header.
    bool ReadState(std::vector<uint8_t>& blob, uint32_t uSubOperation, bool bSkipEmpty);
    // One definition query; false when the code is not 0 or the failed word is set.
    bool QueryDefinition(DefinitionQueryRecord& record);

    HookSettings m_settings;
    float m_fSampleRate = 0.0f;
    float m_fSampleRateInv = 0.0f;
    float m_fSecondaryRate = 0.0f;
    bool m_bSecondaryRate = false;
    float m_fSecondaryRateInv = 0.0f;
    bool m_bSecondaryRateInv = false;
    PluginCore* m_pCore = nullptr;
    std::vector<AuxBus> m_vAuxBuses;
    bool m_bProcessing = false;
    bool m_bCoreFlag = false;
    std::vector<uint32_t> m_vMidiWords;
    std::vector<uint32_t> m_vMidiOffsets;
    std::atomic<std::thread::id> m_uiThread{};
    std::atomic<bool> m_bUIThreadKnown{false};
    std::atomic<std::thread::id> m_processThread{};
    std::atomic<bool> m_bProcessThreadKnown{false};
    // Handed with every block; zero (nothing known) until a setter writes it.
    HostTimeInfo m_timeInfo{};
};

namespace Util
{
// The pieces between separators, in order: n separators give n + 1 pieces, empty ones
// included; an empty text gives none.
std::vector<String> SplitString(char cSeparator, const String& strText);
} // namespace Util
