#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformExport.h"

namespace Platform
{
// One stored preference value: a text (UTF-8), a signed 32-bit number, or a block of bytes.
struct PreferenceValue
{
    enum class Kind : uint8_t
    {
        Text,
        Number,
        Data,
    };
    Kind eKind = Kind::Text;
    int32_t iNumber = 0;
    std::string strBytes; // the text or the block
};

// The process's one registry of preference domains, shared by every module that loads the
// platform layer. A domain is named by an application id; each exists for the current user
// (the file "<id>.prefs" in $XDG_CONFIG_HOME, else ~/.config) and for all users (the same
// file name in the first folder of $XDG_CONFIG_DIRS that holds it, else in the first
// folder of that list; written only when that folder is writable).
//
// Values set go to the registry at once and are seen by every store of the process;
// Synchronize merges them into the file (under a lock on "<file>.lock", written to a
// temporary file and renamed over it) and reads what other processes wrote.
//
// Ids, keys and texts must be valid UTF-8 without NUL; other input is refused. An id must
// also be usable as a file name (no '/', not starting with '.'). Every method may be
// called from any thread except the audio thread.
class TAMBORO_PLATFORM_API PreferencesRegistry
{
public:
    static PreferencesRegistry& Instance();

    bool SetValue(const std::string& strId, bool bAllUsers, const std::string& strKey, const PreferenceValue& value);
    bool RemoveValue(const std::string& strId, bool bAllUsers, const std::string& strKey);
    // False, with the value untouched, when the key is missing.
    bool CopyValue(const std::string& strId, bool bAllUsers, const std::string& strKey, PreferenceValue& value);
    // The keys in byte order; empty when the domain holds none.
    std::vector<std::string> CopyKeyList(const std::string& strId, bool bAllUsers);
    // False when pending values could not be written (they stay pending) or the id is bad.
    bool Synchronize(const std::string& strId, bool bAllUsers);

    // The file that holds a domain, or the empty text when none can be named.
    static std::string DomainFile(const std::string& strId, bool bAllUsers);

    PreferencesRegistry(const PreferencesRegistry&) = delete;
    PreferencesRegistry& operator=(const PreferencesRegistry&) = delete;

private:
    struct Domain;

    PreferencesRegistry();
    ~PreferencesRegistry();
    // The loaded domain for the id, or null for a bad id. Called with m_mutex held.
    Domain* Find(const std::string& strId, bool bAllUsers);

    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<Domain>> m_domains; // by file path
};

// The values of a domain file's text: one "<kind>\t<key>\t<value>" line each; lines that do
// not read as a value are skipped.
TAMBORO_PLATFORM_API std::map<std::string, PreferenceValue> ParsePreferencesText(std::string_view text);

// True when the bytes are valid UTF-8 and hold no NUL.
TAMBORO_PLATFORM_API bool IsValidUtf8Text(const char* p, size_t uSize);
} // namespace Platform
