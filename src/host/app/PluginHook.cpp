/*
 * Finds the core's shared library at run time, binds its single entry function and passes each
 * hook object's calls to its own core instance through it. The binding, configuration texts,
 * plug-in description and user count live in one process-wide HookState shared by the hooks. A
 * constructor counts itself in, which binds the core for the first user, then completes the shared
 * configuration, parses its own settings and creates the instance; the destructor destroys the
 * instance before counting out. SetStandaloneHost(true) has to come before the first binding,
 * because LoadCore refuses without it. A failed binding or creation leaves a null pointer that
 * later calls check.
 */
#include "host/app/PluginHook.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "UI/Native/Alert.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FilePath.h"

namespace
{
void ShowFatalError(const String& strCaption, const String& strText)
{
    UI::Native::ShowMessage(nullptr, strCaption, strText);
}

// One set per process, never freed.
struct HookState
{
    bool bStandaloneHost = false;
    int32_t iCoreUsers = 0;
    bool bHookConfigInitialized = false;
    // Null means no core is bound; the code tests this pointer, not the user count, before it
    // calls the core.
    PluginHook::CoreEntry pfnCoreEntry = nullptr;
    // Two characters without a terminator, so they are read one by one and not as a C string. The
    // language counts as given once both are non-zero.
    char acLanguage[2] = {0, 0};
    char szCoreConfig[PluginHook::kMaxCoreConfigLength + 1] = {};
    char szHookConfig[PluginHook::kMaxHookConfigLength + 1] = {};
    PluginDescription description{};
    char szCorePath[PluginHook::kMaxCorePathLength + 1] = {};
    PluginHook::AlertFunction pfnAlert = &ShowFatalError;
    FolderPath hostBundleFolder;
    // The last read of the hook configuration's failure, empty when it read: every binding
    // reads the resource again, and the same failure is told once.
    String strReadFailure;
};

HookState& State()
{
    // Built at the first call, so the state is ready even for code that runs during static
    // initialisation.
    static HookState state;
    return state;
}

void Alert(const String& strText)
{
    State().pfnAlert("Fatal Error", strText);
}

bool Exists(const String& strPath)
{
    std::error_code error;
    // The overload with an error code does not throw: a path that cannot be examined counts as
    // absent, and the search in LoadCoreFrom moves on to its next candidate.
    return !strPath.IsEmpty() && std::filesystem::exists(strPath.GetCString(), error);
}

// A resource text read whole and trimmed; invalid (and bTooLarge set) when over the limit.
String ReadResourceText(const FilePath& path, bool& bTooLarge)
{
    Util::File file(path);
    file.Open(Util::File::kOpenRead);
    const checked_uint64 uSize = file.GetSize();
    // A size that is not valid counts as too large. A file of exactly kMaxResourceBytes is still
    // read, and the limit also keeps the casts to uint32_t below from losing bits.
    bTooLarge = !uSize.IsValid() || uSize.Value() > PluginHook::kMaxResourceBytes;
    if (bTooLarge)
    {
        file.Close();
        return String();
    }
    // The extra zero byte ends the text, since the file holds no terminator. The String is built
    // from a C string, so text after a zero byte inside the file is dropped.
    std::vector<char> bytes(static_cast<size_t>(uSize.Value()) + 1, '\0');
    file.Read(bytes.data(), static_cast<uint32_t>(uSize.Value()));
    file.Close();
    return String(bytes.data()).Trimmed();
}

String Joined(const FolderPath& folder, const String& strName)
{
    return (folder + strName).GetString();
}

String LastComponent(const String& strPath)
{
    return FilePath(strPath).GetFileName();
}

// The shared library inside a core bundle: "Name.bundle/Contents/Linux/Name.so".
String BundleLibrary(const String& strBundle)
{
    FilePath bundle(strBundle);
    String strName = bundle.GetFileName();
    const String strExtension = ".bundle";
    // A name without the extension is used whole: "/opt/Core" gives
    // "/opt/Core/Contents/Linux/Core.so".
    if (strName.EndsWith(strExtension, false))
        strName.Truncate(strName.GetLength() - strExtension.GetLength());
    return strBundle + "/Contents/Linux/" + strName + ".so";
}

// Item "key:value" split and trimmed; false unless it holds exactly one ":".
bool SplitItem(const String& strItem, String& strKey, String& strValue)
{
    const std::vector<String> vPieces = Util::SplitString(':', strItem);
    // "a:b" passes and so does "a:", with an empty value; "a", "a:b:c" and the empty text are
    // refused. A value can therefore never contain a colon.
    if (vPieces.size() != 2)
        return false;
    strKey = vPieces[0].Trimmed();
    strValue = vPieces[1].Trimmed();
    return true;
}

bool SameNoCase(const String& a, const char* pszB)
{
    return a.ToLower() == String(pszB).ToLower();
}
} // namespace

namespace Util
{
std::vector<String> SplitString(char cSeparator, const String& strText)
{
    std::vector<String> vPieces;
    if (strText.IsEmpty())
        return vPieces;
    strText.Split(cSeparator, vPieces);
    return vPieces;
}
} // namespace Util

PluginHook::PluginHook(uint32_t uHostKind, float fSampleRate, uint32_t uChannelConfig, const String& strLanguage)
    : m_fSampleRate(fSampleRate)
    , m_fSampleRateInv(1.0f / fSampleRate)
{
    // Both settings have to be in place before ParseHookConfig: the host kind selects the media
    // strings, and a channel configuration of kChannelConfigFromHookConfig is what makes it ask
    // the configuration for a value.
    m_settings.uHostKind = uHostKind;
    m_settings.uChannelConfig = uChannelConfig;
    m_vMidiWords.assign(kMidiStagingSize, 0);
    m_vMidiOffsets.assign(kMidiStagingSize, 0);
    // Comes before InitHookConfig on purpose: with the entry already bound, InitHookConfig does
    // not treat the binding as its own temporary one and leaves it in place for this hook.
    AcquireCore();
    HookState& state = State();
    // Stored before InitHookConfig, which puts the language into the core config string. Once that
    // has completed, the string is not built again, so the language of a later hook no longer
    // reaches it.
    if (strLanguage.GetLength() >= 1)
        state.acLanguage[0] = strLanguage[0];
    if (strLanguage.GetLength() >= 2)
        state.acLanguage[1] = strLanguage[1];
    InitHookConfig();
    ParseHookConfig(m_settings);
    // A core that could not be bound is never called: the hook stays without an instance.
    if (state.pfnCoreEntry == nullptr)
        return;

    PluginInstanceArgs args{};
    args.pfnHostCallback = &PluginHook::HostCallback;
    // The core keeps calling back with this address as context, so the hook must stay where it is;
    // copying is deleted for the class. A virtual handler that runs during creation is the base
    // class's, as a derived part is not built yet.
    args.pHostContext = this;
    // The copies take the whole field and not just the text, so the last byte is forced to zero
    // first to guarantee an end.
    state.szCorePath[sizeof state.szCorePath - 1] = '\0';
    std::memcpy(args.szResourceFolder, state.szCorePath, sizeof args.szResourceFolder);
    state.szCoreConfig[sizeof state.szCoreConfig - 1] = '\0';
    std::memcpy(args.szCoreConfig, state.szCoreConfig, sizeof args.szCoreConfig);
    args.uHostKind = uHostKind;
    // The core stores its new instance straight into the member. On any other result than
    // kResultDone the member is cleared again, so a pointer written before a failure is not used.
    args.ppInstance = &m_pCore;
    args.fSampleRate = fSampleRate;
    args.fReservedRate = fSampleRate;
    args.uChannelConfig = m_settings.uChannelConfig;
    if (state.pfnCoreEntry(kPluginCoreVersion, kOpCreateInstance, kLockUI, nullptr, &args) != kResultDone)
        m_pCore = nullptr;
}

PluginHook::~PluginHook()
{
    HookState& state = State();
    // The instance goes first, because ReleaseCore forgets the entry when this is the last user
    // and the destroy call needs it.
    if (m_pCore != nullptr && state.pfnCoreEntry != nullptr)
        state.pfnCoreEntry(kPluginCoreVersion, kOpDestroyInstance, kLockUI, m_pCore, nullptr);
    m_pCore = nullptr;
    ReleaseCore();
}

bool PluginHook::SetAuxBuses(const std::vector<AuxBus>& vBuses)
{
    // Process fills one slot of its record per bus without a check of its own, so the count has to
    // be held to the limit here.
    if (vBuses.size() > kMaxAuxBuses)
        return false;
    m_vAuxBuses = vBuses;
    return true;
}

uint32_t PluginHook::MainChannelCount(uint32_t uChannelConfig)
{
    switch (uChannelConfig)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 6;
    default:
        // From 3 up the value is the channel count itself, while 0, 1 and 2 are codes.
        // kChannelConfigFromHookConfig is 25, so an unresolved request gives 0 channels.
        return uChannelConfig <= 24 ? uChannelConfig : 0;
    }
}

int32_t PluginHook::Process(uint32_t uFrames, float** ppBuffers, bool bFlagA, bool bFlagB)
{
    if (m_pCore == nullptr)
        return kResultNoInstance;
    const uint32_t uMain = MainChannelCount(m_settings.uChannelConfig);
    ProcessRecord record;
    record.uFrames = uFrames;
    record.ppChannels = ppBuffers;
    record.pTimeInfo = &m_timeInfo;
    record.uAuxBusCount = GetAuxBusCount();
    // With two main channels, bus 0 starts at ppBuffers + 2 and bus 1 at ppBuffers + 4; with six
    // they start at 6 and 8. The caller must supply the main count plus two pointers for each bus.
    for (uint32_t k = 0; k < record.uAuxBusCount; ++k)
        record.ppAuxBuses[k] = ppBuffers + uMain + 2 * k;
    record.bFlagA = bFlagA ? 1 : 0;
    record.bFlagB = bFlagB ? 1 : 0;
    return Call(kOpProcess, kLockProcessing, &record);
}

int32_t PluginHook::Call(uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
{
    // The entry is fetched from the shared state at each call, so one that has been forgotten
    // meanwhile gives kResultNoInstance and not a call through a stale pointer.
    const CoreEntry pfnEntry = State().pfnCoreEntry;
    if (m_pCore == nullptr || pfnEntry == nullptr)
        return kResultNoInstance;
    return pfnEntry(kPluginCoreVersion, uOperation, uLockIndex, m_pCore, pRecord);
}

uint32_t PluginHook::CheckStateHeader(const uint8_t* pHeader)
{
    if (pHeader == nullptr)
        return 0;
    InitHookConfig();
    const PluginDescription& description = State().description;
    uint32_t auWords[3];
    // Copied out because the header may lie at any address, while reading it as words in place
    // would need alignment. The caller guarantees the 12 bytes; SetState checks the blob's size
    // first.
    std::memcpy(auWords, pHeader, sizeof auWords);
    if (auWords[0] != description.uNumberA || auWords[1] != description.uNumberB)
        return 0;
    return auWords[2];
}

void PluginHook::WriteStateHeader(uint8_t* pHeader, uint32_t uPayloadSize)
{
    if (pHeader == nullptr)
        return;
    InitHookConfig();
    const PluginDescription& description = State().description;
    const uint32_t auWords[3] = {description.uNumberA, description.uNumberB, uPayloadSize};
    std::memcpy(pHeader, auWords, sizeof auWords);
}

bool PluginHook::SetState(const std::vector<uint8_t>& blob)
{
    if (blob.size() < kStateHeaderSize || m_pCore == nullptr)
        return false;
    const uint32_t uPayload = CheckStateHeader(blob.data());
    // A 112-byte blob whose header announces 100 takes this branch, and the core gets the 100
    // bytes from offset 12. If the header announces 90, or belongs to another product, the whole
    // 112 bytes go to LoadStateChunk.
    if (uPayload == blob.size() - kStateHeaderSize)
    {
        // Happens only for a blob of exactly 12 bytes: there is nothing to hand over, so the core
        // is not called.
        if (uPayload == 0)
            return true;
        StateCommandRecord record{};
        record.uSubOperation = 3;
        record.uSize = uPayload;
        record.pBuffer = const_cast<uint8_t*>(blob.data()) + kStateHeaderSize;
        // Success needs both signs: the result code of the call and the record's own failure word.
        return StateCommand(&record) == kResultDone && record.bFailed == 0;
    }
    return LoadStateChunk(blob);
}

bool PluginHook::LoadCore()
{
    HookState& state = State();
    if (!state.bStandaloneHost)
    {
        Alert("This plug-in is being loaded in an unexpected way, please contact technical support for assistance");
        return false;
    }
    if (!state.hostBundleFolder.IsEmpty())
        return LoadCoreFrom(state.hostBundleFolder);
    Dl_info info{};
    // The address of a function in this module makes dladdr name the file this code was loaded
    // from, whatever the current folder is.
    if (dladdr(reinterpret_cast<void*>(&PluginHook::LoadCore), &info) == 0 || info.dli_fname == nullptr)
    {
        Alert("Can't get hook module address");
        return false;
    }
    // The program sits in the bundle's Contents/Linux folder.
    const FolderPath bundleFolder = FilePath(info.dli_fname).GetFolder().GetParent().GetParent();
    return LoadCoreFrom(bundleFolder);
}

bool PluginHook::LoadCoreFrom(const FolderPath& bundleFolder)
{
    HookState& state = State();
    const FolderPath resources(Joined(bundleFolder, "Contents/Resources/"));
    String strText;
    try
    {
        bool bTooLarge = false;
        strText = ReadResourceText(resources + "KvCore.path", bTooLarge);
        if (bTooLarge)
        {
            Alert("Core path resource too large");
            return false;
        }
    }
    catch (const Util::Exception::FileIO& e)
    {
        Alert(String("Can't read core path resource: %1").Arg(e.GetDescription()));
        return false;
    }
    if (strText.IsEmpty())
    {
        Alert("Can't find core path");
        return false;
    }

    // A bare name lies beside the host bundle; a relative path is taken from the host bundle's
    // resources, never from the current folder, and "~" is not expanded, so the code loaded does
    // not depend on where or by whom the host was started.
    const FolderPath besideBundle = bundleFolder.GetParent();
    String strCandidate;
    if (!strText.FindChar('/').IsValid() && !strText.FindChar('\\').IsValid())
        strCandidate = Joined(besideBundle, strText);
    else if (strText.StartsWith("/"))
        strCandidate = strText;
    else
        strCandidate = Joined(resources, strText);
    // When the path as written does not exist, just its last component is tried, first beside the
    // host bundle and then in its resources. "../a/Name.bundle" is thus looked for as
    // "Name.bundle" in both places.
    if (!Exists(strCandidate))
        strCandidate = Joined(besideBundle, LastComponent(strCandidate));
    if (!Exists(strCandidate))
        strCandidate = Joined(resources, LastComponent(strCandidate));
    if (!Exists(strCandidate))
    {
        Alert(String("One of the files this plug-in needs cannot be found, please reinstall or contact technical "
                     "support for assistance (attempting to load %1)")
                  .Arg(LastComponent(strCandidate)));
        return false;
    }
    // szCorePath holds kMaxCorePathLength characters and the terminator, so the check must precede
    // the copy. The path is stored before the library loads and stays there if loading fails.
    if (strCandidate.GetLength() > kMaxCorePathLength)
    {
        Alert("Core path length limit exceeded");
        return false;
    }
    std::memcpy(state.szCorePath, strCandidate.GetCString(), strCandidate.GetLength() + 1);

    // The library stays loaded until the process ends: the handle is never closed.
    void* pHandle = dlopen(BundleLibrary(strCandidate).GetCString(), RTLD_NOW | RTLD_LOCAL);
    if (pHandle == nullptr)
    {
        Alert("Can't load core bundle");
        return false;
    }
    state.pfnCoreEntry = reinterpret_cast<CoreEntry>(dlsym(pHandle, "PluginCoreCallback"));
    if (state.pfnCoreEntry == nullptr)
    {
        Alert("Can't get core function pointer");
        return false;
    }
    // Read once the entry is bound, so a failed binding leaves the old text alone. A configuration
    // that cannot be read does not undo the binding: the core counts as loaded all the same.
    ReadHookConfig(bundleFolder);
    return true;
}

void PluginHook::ReadHookConfig(const FolderPath& bundleFolder)
{
    HookState& state = State();
    auto failed = [&state](const String& strText) {
        if (strText != state.strReadFailure)
            Alert(strText);
        state.strReadFailure = strText;
    };
    try
    {
        bool bTooLarge = false;
        const String strText =
            ReadResourceText(FolderPath(Joined(bundleFolder, "Contents/Resources/")) + "KvHook.config", bTooLarge);
        if (bTooLarge)
        {
            failed("Hook config string too long");
            return;
        }
        if (strText.GetLength() > kMaxHookConfigLength)
        {
            failed("Invalid hook config resource");
            return;
        }
        std::memcpy(state.szHookConfig, strText.GetCString(), strText.GetLength() + 1);
        // Forgetting the last failure after a good read lets the same failure be told again if it
        // comes back.
        state.strReadFailure = String();
    }
    catch (const Util::Exception::FileIO& e)
    {
        failed(String("Can't read hook config resource: %1").Arg(e.GetDescription()));
    }
}

// Builds the core config string, asks the core for its description and sets the done flag as the
// last step, so an attempt that returns early is repeated by the next call. With no core bound, it
// binds one just for the question.
void PluginHook::InitHookConfig()
{
    HookState& state = State();
    if (state.bHookConfigInitialized)
        return;
    bool bBoundHere = false;
    if (state.pfnCoreEntry == nullptr)
    {
        if (!LoadCore())
            return;
        bBoundHere = true;
    }
    state.szHookConfig[kMaxHookConfigLength] = '\0';
    String strCoreConfig;
    for (const String& strItem : Util::SplitString('|', String(state.szHookConfig)))
    {
        String strKey, strValue;
        if (!SplitItem(strItem, strKey, strValue))
        {
            Alert(String("Invalid hook config string %1").Arg(strItem));
            return;
        }
        // If the key occurs more than once, the last value wins. Other keys are passed over here
        // and judged by ParseHookConfig.
        if (SameNoCase(strKey, "CoreConfig"))
            strCoreConfig = strValue;
    }
    // "CoreConfig:abc" with the language "en" gives "abc|Lang:en"; without a CoreConfig item the
    // result is "Lang:en".
    if (state.acLanguage[0] != '\0' && state.acLanguage[1] != '\0')
    {
        if (!strCoreConfig.IsEmpty())
            strCoreConfig += "|";
        strCoreConfig += String("%1%2%3").Arg("Lang:").Arg(state.acLanguage[0]).Arg(state.acLanguage[1]);
        strCoreConfig.Truncate(kMaxCoreConfigLength);
    }
    // Can be true only when no language was appended, as the branch above has already cut the text
    // to the limit.
    if (strCoreConfig.GetLength() > kMaxCoreConfigLength)
    {
        Alert(String("Core config string too long: %1").Arg(strCoreConfig));
        return;
    }
    std::memcpy(state.szCoreConfig, strCoreConfig.GetCString(), strCoreConfig.GetLength() + 1);

    DescribeRequest request{};
    std::memcpy(request.szCoreConfig, state.szCoreConfig, sizeof request.szCoreConfig);
    request.pDescription = &state.description;
    const int32_t iResult = state.pfnCoreEntry(kPluginCoreVersion, kOpDescribePlugin, kLockUI, nullptr, &request);

    // A binding made just for this question is dropped whether or not the core answered well,
    // since no hook has been counted in for it.
    if (bBoundHere)
        ReleaseCoreEntry();
    // A core that does not describe itself leaves nothing to run with: the description stays
    // zero and the initialisation counts as failed, so start-up can stop.
    if (iResult != kResultDone)
    {
        // The core may have filled part of the description before it failed, so it is cleared as a
        // whole.
        state.description = PluginDescription{};
        Alert(String("The plug-in core could not describe itself (error %1)").Arg(iResult));
        return;
    }
    state.bHookConfigInitialized = true;
}

const PluginDescription& PluginHook::GetHookConfig()
{
    InitHookConfig();
    return State().description;
}

bool PluginHook::IsHookConfigInitialized()
{
    InitHookConfig();
    return State().bHookConfigInitialized;
}

int PluginHook::AcquireCore()
{
    HookState& state = State();
    // Counted before the binding is tried, so a hook whose core failed to load is still a user,
    // and the ReleaseCore in its destructor balances the count.
    const int32_t iPrevious = state.iCoreUsers++;
    if (iPrevious != 0)
        return iPrevious;
    return LoadCore() ? 1 : 0;
}

void PluginHook::ReleaseCore()
{
    HookState& state = State();
    if (state.iCoreUsers == 0)
        return;
    if (--state.iCoreUsers == 0)
        ReleaseCoreEntry();
}

void PluginHook::ReleaseCoreEntry()
{
    HookState& state = State();
    if (state.bStandaloneHost)
        state.pfnCoreEntry = nullptr;
}

void PluginHook::ParseHookConfig(HookSettings& settings)
{
    HookState& state = State();
    state.szHookConfig[kMaxHookConfigLength] = '\0';
    for (const String& strItem : Util::SplitString('|', String(state.szHookConfig)))
    {
        String strKey, strValue;
        if (!SplitItem(strItem, strKey, strValue))
        {
            Alert(String("Invalid hook config string %1").Arg(strItem));
            return;
        }
        if (SameNoCase(strKey, "FixedChannelConfig"))
        {
            // Replaces whatever the constructor was given: a hook created for six channels becomes
            // mono or stereo if the configuration says so.
            if (SameNoCase(strValue, "mono"))
                settings.uChannelConfig = 0;
            else if (SameNoCase(strValue, "stereo"))
                settings.uChannelConfig = 1;
            else
            {
                Alert(String("Invalid hook config fixed channel config %1").Arg(strValue));
                return;
            }
            settings.bFixedChannelConfig = true;
        }
        else if (SameNoCase(strKey, "Media"))
        {
            const std::vector<String> vPieces = Util::SplitString(',', strValue);
            if (vPieces.empty())
                Alert(String("Invalid hook config media strings %1").Arg(strValue));
            // A later Media item replaces the strings of an earlier one and does not add to them.
            settings.vMediaStrings.clear();
            static const struct
            {
                const char* pszPrefix;
                uint32_t uFormat;
            } kPrefixes[] = {{"VST-", kHostVST}, {"AU-", kHostAU}, {"DX-", kHostDX}};
            for (const String& strPiece : vPieces)
            {
                String strMedia = strPiece;
                uint32_t uFormat = 0;
                bool bKnown = false;
                for (const auto& prefix : kPrefixes)
                {
                    if (strPiece.StartsWith(prefix.pszPrefix, false))
                    {
                        uFormat = prefix.uFormat;
                        strMedia = strPiece.Mid(static_cast<uint32_t>(std::strlen(prefix.pszPrefix)));
                        bKnown = true;
                        break;
                    }
                }
                if (!bKnown)
                    Alert(String("Invalid hook config media strings %1, unknown hook format").Arg(strValue));
                // "VST-a,AU-b" leaves a VST hook with "a" and an AU hook with "b"; the prefix is
                // cut off.
                if (uFormat == settings.uHostKind)
                    settings.vMediaStrings.push_back(strMedia);
            }
        }
        else if (!SameNoCase(strKey, "CoreConfig"))
        {
            Alert(String("Invalid hook config string %1").Arg(strKey));
            return;
        }
    }
    if (settings.uChannelConfig == kChannelConfigFromHookConfig)
    {
        // A configuration that could not be read has been told already, and holds nothing.
        if (state.strReadFailure.IsEmpty())
            Alert("Hook config string should contain fixed channel config");
        // No item supplied a value, so the hook goes on as stereo and does not keep the request
        // value, which stands for no channels.
        settings.uChannelConfig = 1;
    }
}

void PluginHook::SetStandaloneHost(bool bStandalone)
{
    State().bStandaloneHost = bStandalone;
}

void PluginHook::SetLanguage(const char* pszLanguage)
{
    HookState& state = State();
    if (pszLanguage == nullptr)
        return;
    // Null and the empty text change nothing, and a single character replaces the first letter and
    // keeps the second. It has an effect while the core config string has yet to be built, so call
    // it before the first hook.
    if (pszLanguage[0] != '\0')
    {
        state.acLanguage[0] = pszLanguage[0];
        if (pszLanguage[1] != '\0')
            state.acLanguage[1] = pszLanguage[1];
    }
}

PluginHook::CoreEntry PluginHook::GetCoreEntry()
{
    return State().pfnCoreEntry;
}

int32_t PluginHook::GetCoreUsers()
{
    return State().iCoreUsers;
}

const char* PluginHook::GetCorePath()
{
    return State().szCorePath;
}

const char* PluginHook::GetCoreConfig()
{
    return State().szCoreConfig;
}

const char* PluginHook::GetHookConfigText()
{
    return State().szHookConfig;
}

void PluginHook::SetAlertFunction(AlertFunction pfnAlert)
{
    // Null brings back the default, so the pointer is never null and Alert can call it unchecked.
    State().pfnAlert = pfnAlert != nullptr ? pfnAlert : &ShowFatalError;
}

void PluginHook::SetHostBundleFolder(const FolderPath& bundleFolder)
{
    State().hostBundleFolder = bundleFolder;
}

void PluginHook::ResetProcessState()
{
    // No hook may exist at this point: with the entry forgotten, its destructor would skip
    // destroying the instance. A library already loaded stays in memory.
    State() = HookState();
}
