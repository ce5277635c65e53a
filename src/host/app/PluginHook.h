#pragma once

#include <cstdint>
#include <vector>

#include "Util/FolderPath.h"
#include "Util/String.h"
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
    // Restores a state: a blob with this product's header and a matching size goes to the core
    // as its state; any other blob of at least 12 bytes goes whole, as a state chunk the core
    // reads itself. False for a shorter blob or when the core refuses.
    bool SetState(const std::vector<uint8_t>& blob);

    // Requests the core sends back through the host callback; the default handles none.
    virtual int32_t OnHostQuery(uint32_t uLockIndex, uint32_t uCode, uint32_t uSize, void* pBuffer);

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
    // and the media strings of the settings' host kind.
    static void ParseHookConfig(HookSettings& settings);

private:
    // LoadCore from the host bundle folder on.
    static bool LoadCoreFrom(const FolderPath& bundleFolder);
    // The callback handed to the core with each instance: its context is the hook.
    static int32_t HostCallback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pHostContext,
                                void* pRecord);

    HookSettings m_settings;
    float m_fSampleRate = 0.0f;
    PluginCore* m_pCore = nullptr;
    std::vector<AuxBus> m_vAuxBuses;
    // Handed with every block; nothing here sets it, so the core gets no host time.
    HostTimeInfo m_timeInfo{};
};

namespace Util
{
// The pieces between separators, in order: n separators give n + 1 pieces, empty ones
// included; an empty text gives none.
std::vector<String> SplitString(char cSeparator, const String& strText);
} // namespace Util
