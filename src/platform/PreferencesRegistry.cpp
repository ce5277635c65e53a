/*
 * Keeps preference values by domain, in memory and in one text file per domain. Calls that read or
 * change values take the registry's mutex, get the domain through Find, which loads it on first
 * use, and work on its map in memory. Changes are also noted as pending until Synchronize locks
 * the domain, reads its file again, lays the changes over it and replaces it by a rename. Values
 * that another process wrote in the meantime therefore survive, unless the same key was changed
 * here.
 */
#include "platform/PreferencesRegistry.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"
#include "platform/SystemFolders.h"

namespace Platform
{
namespace
{
constexpr const char* kExtension = ".prefs";
// The leading '#' makes ParseLine skip this line when the file is read back.
constexpr const char* kHeader = "# Tamboro preferences: kind<TAB>key<TAB>value per line; "
                                "t text, n 32-bit number, d bytes in hex\n";
// The largest domain file that is read. The stores keep texts, numbers and byte blocks of at
// most 1,000,000 bytes (2,000,000 hex digits on their line); the programs keep a few hundred
// values. A larger file is no file of ours: it counts as unreadable.
constexpr size_t kMaxFileSize = size_t(16) << 20;

using ValueMap = std::map<std::string, PreferenceValue>;

// The id becomes a file name, so it may not hold a slash or begin with a dot. The bound of 200
// bytes leaves room for the longest name built from it: 200 + 6 for the extension + 12 for
// ".unreadable-" + 17 for the time + 4 for "-100" is 239, under the usual limit of 255.
bool IsUsableId(const std::string& strId)
{
    return !strId.empty() && strId.size() <= 200 && strId[0] != '.' && strId.find('/') == std::string::npos &&
           IsValidUtf8Text(strId.data(), strId.size());
}

bool IsValidValue(const PreferenceValue& value)
{
    return value.eKind != PreferenceValue::Kind::Text || IsValidUtf8Text(value.strBytes.data(), value.strBytes.size());
}

// ---- the file form: one value per line, texts escaped so that a line holds no tab or
// line break.

void AppendEscaped(std::string& strOut, const std::string& strText)
{
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : strText)
    {
        // The backslash itself must be escaped, or a text holding a backslash followed by 't'
        // would read back as a tab.
        if (c == '\\')
            strOut += "\\\\";
        else if (c == '\t')
            strOut += "\\t";
        else if (c == '\n')
            strOut += "\\n";
        else if (c == '\r')
            strOut += "\\r";
        else if (c < 0x20 || c == 0x7F)
        {
            // Two digits are written in every case, as Unescape expects: byte 27 becomes "\x1b".
            // Bytes from 0x80 up are left as they are, so UTF-8 stays readable in the file.
            strOut += "\\x";
            strOut += kHex[c >> 4];
            strOut += kHex[c & 15];
        }
        else
            strOut += static_cast<char>(c);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reverses AppendEscaped. An unknown or cut-off escape gives nullopt rather than a guess, so the
// caller drops the whole line. The result may hold any byte, also a zero from "\x00"; ParseLine
// checks the text afterwards.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string strOut;
    strOut.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            strOut += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i])
        {
        case '\\':
            strOut += '\\';
            break;
        case 't':
            strOut += '\t';
            break;
        case 'n':
            strOut += '\n';
            break;
        case 'r':
            strOut += '\r';
            break;
        case 'x':
        {
            int iHigh = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int iLow = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (iHigh < 0 || iLow < 0)
                return std::nullopt;
            strOut += static_cast<char>(iHigh * 16 + iLow);
            // Skips the two digits; the loop's own increment then passes the 'x'.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return strOut;
}

// The map is sorted by key, so equal values always give the same text. What is written here must
// read back through ParseLine.
std::string Format(const ValueMap& values)
{
    static const char kHex[] = "0123456789abcdef";
    std::string strOut = kHeader;
    for (const auto& [strKey, value] : values)
    {
        switch (value.eKind)
        {
        case PreferenceValue::Kind::Text:
            strOut += "t\t";
            break;
        case PreferenceValue::Kind::Number:
            strOut += "n\t";
            break;
        case PreferenceValue::Kind::Data:
            strOut += "d\t";
            break;
        }
        AppendEscaped(strOut, strKey);
        strOut += '\t';
        switch (value.eKind)
        {
        case PreferenceValue::Kind::Text:
            AppendEscaped(strOut, value.strBytes);
            break;
        case PreferenceValue::Kind::Number:
            strOut += std::to_string(value.iNumber);
            break;
        case PreferenceValue::Kind::Data:
            for (unsigned char c : value.strBytes)
            {
                strOut += kHex[c >> 4];
                strOut += kHex[c & 15];
            }
            break;
        }
        strOut += '\n';
    }
    return strOut;
}

// One line into the map; false for a line that does not read as a value (skipped). Empty
// lines and comments read as nothing.
bool ParseLine(std::string_view line, ValueMap& values)
{
    if (line.empty() || line[0] == '#')
        return true;
    // The kind is exactly one character, so the key starts at index 2. In "n<TAB>size<TAB>12" the
    // second tab is found at index 6, the key is the 4 characters from index 2, and the value
    // starts at index 7.
    if (line.size() < 2 || line[1] != '\t')
        return false;
    const size_t uTab = line.find('\t', 2);
    if (uTab == std::string_view::npos)
        return false;
    std::optional<std::string> key = Unescape(line.substr(2, uTab - 2));
    if (!key || !IsValidUtf8Text(key->data(), key->size()))
        return false;
    const std::string_view text = line.substr(uTab + 1);
    PreferenceValue value;
    switch (line[0])
    {
    case 't':
    {
        std::optional<std::string> str = Unescape(text);
        if (!str || !IsValidUtf8Text(str->data(), str->size()))
            return false;
        value.eKind = PreferenceValue::Kind::Text;
        value.strBytes = std::move(*str);
        break;
    }
    case 'n':
    {
        auto [pEnd, ec] = std::from_chars(text.data(), text.data() + text.size(), value.iNumber);
        // The whole text must be the number: "12x" stops at the 'x' and is refused, and a number
        // out of range sets the error code.
        if (ec != std::errc() || pEnd != text.data() + text.size())
            return false;
        value.eKind = PreferenceValue::Kind::Number;
        break;
    }
    case 'd':
    {
        // Each byte takes two digits, so an odd count means a damaged line.
        if (text.size() % 2 != 0)
            return false;
        value.eKind = PreferenceValue::Kind::Data;
        value.strBytes.resize(text.size() / 2);
        for (size_t i = 0; i < value.strBytes.size(); ++i)
        {
            int iHigh = HexDigit(text[2 * i]);
            int iLow = HexDigit(text[2 * i + 1]);
            if (iHigh < 0 || iLow < 0)
                return false;
            value.strBytes[i] = static_cast<char>(iHigh * 16 + iLow);
        }
        break;
    }
    default:
        return false;
    }
    // The map is touched only here, after every check, so a refused line leaves it as it was. When
    // a key appears twice, the later line wins.
    values[std::move(*key)] = std::move(value);
    return true;
}

// The values of a domain file's text; false when some line did not read.
bool ParseText(std::string_view data, ValueMap& values)
{
    bool bWhole = true;
    size_t uStart = 0;
    while (uStart < data.size())
    {
        // The last line may lack its line break; it then ends with the data.
        size_t uEnd = data.find('\n', uStart);
        if (uEnd == std::string_view::npos)
            uEnd = data.size();
        // ParseLine stands first in the condition so that it also runs after an earlier line has
        // failed; the other way round, one bad line would hide all those after it.
        bWhole = ParseLine(data.substr(uStart, uEnd - uStart), values) && bWhole;
        uStart = uEnd + 1;
    }
    return bWhole;
}

enum class DomainFile
{
    Missing,
    Read,
    // There, but not all of it reads: no regular file, larger than the bound, a failed read,
    // or lines that do not read as a value. A rewrite would lose what it holds.
    Unreadable,
};

// Reads a domain file into values: every value that reads, also from a file that does not
// read whole.
DomainFile ReadDomainFile(const std::string& strFile, ValueMap& values)
{
    values.clear();
    std::string strData;
    switch (ReadRegularFile(strFile.c_str(), kMaxFileSize, strData))
    {
    case FileRead::Missing:
        return DomainFile::Missing;
    case FileRead::Read:
        return ParseText(strData, values) ? DomainFile::Read : DomainFile::Unreadable;
    default:
        return DomainFile::Unreadable;
    }
}

// Keeps an unreadable domain file beside it as "<file>.unreadable-<date and time>" before a
// new one replaces it, and says so on stderr. A link keeps the name in place until the
// rename of the new file; what cannot be linked (a folder) is moved. False when neither
// works: the file is then not replaced.
bool KeepUnreadableFile(const std::string& strFile)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char szStamp[32] = {};
    localtime_r(&now, &local);
    std::strftime(szStamp, sizeof szStamp, "%Y-%m-%d-%H%M%S", &local);
    // Several files kept within the same second get "-2", "-3" and so on, up to "-100".
    for (int i = 1; i <= 100; ++i)
    {
        std::string strKept = strFile + ".unreadable-" + szStamp;
        if (i > 1)
            strKept.append("-").append(std::to_string(i));
        bool bKept = link(strFile.c_str(), strKept.c_str()) == 0;
        if (!bKept && errno == EEXIST)
            continue;
        // rename would replace an existing target where link refuses to, so the name is checked to
        // be free first.
        if (!bKept)
            bKept = access(strKept.c_str(), F_OK) != 0 && rename(strFile.c_str(), strKept.c_str()) == 0;
        if (!bKept)
            return false;
        std::fprintf(stderr,
                     "Tamboro: the preferences file %s could not be read; it is kept as %s and a new one is written\n",
                     strFile.c_str(), strKept.c_str());
        return true;
    }
    return false;
}

// write may take only part of the data, so the rest is offered again from uDone. An interrupted
// call is repeated; a result of zero counts as failure, as the loop might otherwise never end.
bool WriteAll(int fd, const std::string& strData)
{
    size_t uDone = 0;
    while (uDone < strData.size())
    {
        ssize_t n = write(fd, strData.data() + uDone, strData.size() - uDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        uDone += static_cast<size_t>(n);
    }
    return true;
}

// Writes the file whole into a temporary file beside it and renames that over it.
bool ReplaceDomainFile(const std::string& strFile, const ValueMap& values, mode_t mode)
{
    // mkostemp writes the chosen name into strTemp, which the rename and the unlink below then
    // use. The file lies in the same folder as its target because rename cannot cross file
    // systems.
    std::string strTemp = strFile + ".XXXXXX";
    int fd = mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // fchmod sets the mode exactly, whatever the umask. fsync comes before the rename, so that
    // after a crash the name does not lead to a file whose contents never reached the disk.
    bool bOk = fchmod(fd, mode) == 0 && WriteAll(fd, Format(values)) && fsync(fd) == 0;
    // close is the left operand so that the descriptor is closed even when an earlier step failed.
    bOk = (close(fd) == 0) && bOk;
    if (bOk && rename(strTemp.c_str(), strFile.c_str()) == 0)
        return true;
    unlink(strTemp.c_str());
    return false;
}

std::string FolderOf(const std::string& strFile)
{
    size_t uSlash = strFile.rfind('/');
    return uSlash == 0 ? std::string("/") : strFile.substr(0, uSlash);
}

// Creates a folder and its missing parents (mode 0700, as the user's configuration
// folder asks).
bool MakeFolders(const std::string& strFolder)
{
    struct stat info
    {
    };
    if (stat(strFolder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // The recursion goes up until it meets a folder that exists, or the root, and creates the
    // missing ones on the way back down.
    if (strFolder.size() > 1 && !MakeFolders(FolderOf(strFolder)))
        return false;
    // EEXIST counts as success: another process may have made the folder since the stat above.
    return mkdir(strFolder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Holds an exclusive lock on a domain's lock file while it lives.
class FileLock
{
public:
    explicit FileLock(const std::string& strFile, mode_t mode)
    {
        // The lock sits on a file of its own because the domain file is replaced by a rename: a
        // lock on that one would stay with the old file, while the next process locked the new
        // one. The lock file is left in place afterwards.
        m_fd = open((strFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
        if (m_fd < 0)
            return;
        // Waits as long as another holder keeps the lock. A signal only restarts the wait; any
        // other error leaves the lock not held, which callers must ask through IsHeld.
        while (flock(m_fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd); // gives the lock back
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
} // namespace

// One domain's state. values is what readers see, with the pending changes already in it; pending
// is what the next Synchronize has to carry into the file. The registry's mutex guards both.
struct PreferencesRegistry::Domain
{
    std::string strFile; // empty: the domain lives in memory only
    bool bAllUsers = false;
    ValueMap values;
    // Changes not yet in the file: a value set, or nothing for a removal.
    std::map<std::string, std::optional<PreferenceValue>> pending;

    bool Synchronize()
    {
        // A domain without a file has nowhere to put changes, so pending is never cleared and the
        // answer is false once something was changed.
        if (strFile.empty())
            return pending.empty();
        ValueMap stored;
        if (pending.empty())
        {
            // Reads without the file lock, since a rename swaps the file whole and a reader gets
            // either the old or the new one. An unreadable file leaves the values in memory alone;
            // a missing one empties them. Before "::" the name DomainFile means the enum, not the
            // registry's function of that name.
            if (ReadDomainFile(strFile, stored) == DomainFile::Unreadable)
                return false;
            values = std::move(stored);
            return true;
        }
        const mode_t mode = bAllUsers ? 0644 : 0600;
        // Only the user's own folder is created; for all users the folder must already exist, or
        // taking the lock fails.
        if (!bAllUsers && !MakeFolders(FolderOf(strFile)))
            return false;
        // Taken before the read and kept through the rename. With a lock around the write alone,
        // two processes could read the same old file and the second would drop the first one's
        // change.
        FileLock lock(strFile, mode);
        if (!lock.IsHeld())
            return false;
        // What the file held and does not read is kept beside it, never just written over.
        if (ReadDomainFile(strFile, stored) == DomainFile::Unreadable && !KeepUnreadableFile(strFile))
            return false;
        // If the file holds a=1 and c=3, and pending sets a to 5 and removes b, the result is a=5
        // and c=3. When an unreadable file was just set aside, stored has the lines of it that did
        // read, and they carry over.
        for (auto& [strKey, change] : pending)
        {
            if (change)
                stored[strKey] = *change;
            else
                stored.erase(strKey);
        }
        if (!ReplaceDomainFile(strFile, stored, mode))
            return false;
        // Reached only once the new file is in place; after any failure above, pending stays
        // complete for the next attempt.
        values = std::move(stored);
        pending.clear();
        return true;
    }
};

PreferencesRegistry::PreferencesRegistry() = default;
PreferencesRegistry::~PreferencesRegistry() = default;

PreferencesRegistry& PreferencesRegistry::Instance()
{
    // Never destroyed: stores owned by static objects may still synchronise at exit.
    static PreferencesRegistry* s_pRegistry = new PreferencesRegistry();
    return *s_pRegistry;
}

// The path of a domain's file, or empty when the id is not usable or the user has no configuration
// folder. For all users, the first search folder that has the file wins.
std::string PreferencesRegistry::DomainFile(const std::string& strId, bool bAllUsers)
{
    if (!IsUsableId(strId))
        return std::string();
    const std::string strName = "/" + strId + kExtension;
    if (!bAllUsers)
    {
        std::string strFolder = FindSystemFolder(SystemFolder::UserConfig);
        return strFolder.empty() ? std::string() : (strFolder == "/" ? std::string() : strFolder) + strName;
    }
    std::vector<std::string> folders = ConfigSearchFolders();
    for (const std::string& strFolder : folders)
    {
        // A root folder is dropped from the front, as the name already begins with a slash.
        std::string strFile = (strFolder == "/" ? std::string() : strFolder) + strName;
        if (access(strFile.c_str(), F_OK) == 0)
            return strFile;
    }
    // No folder has the file yet, so it belongs in the first one; the list must not be empty here.
    return (folders.front() == "/" ? std::string() : folders.front()) + strName;
}

// Returns the domain, creating and loading it on first use; null only for an unusable id. The
// caller must hold m_mutex, also while it uses the result.
PreferencesRegistry::Domain* PreferencesRegistry::Find(const std::string& strId, bool bAllUsers)
{
    if (!IsUsableId(strId))
        return nullptr;
    std::string strFile = DomainFile(strId, bAllUsers);
    // A domain without a file is keyed by a marker byte and its id, which keeps the user's and the
    // all-users domain of one id apart. It cannot meet a path, since a path holds a slash and an
    // id does not.
    std::string strSlot = strFile.empty() ? std::string(bAllUsers ? "\x01" : "\x02") + strId : strFile;
    std::unique_ptr<Domain>& pDomain = m_domains[strSlot];
    if (!pDomain)
    {
        pDomain = std::make_unique<Domain>();
        pDomain->strFile = strFile;
        pDomain->bAllUsers = bAllUsers;
        // The result is not needed: a missing file gives an empty domain, and a damaged one gives
        // the values that still read.
        if (!strFile.empty())
            ReadDomainFile(strFile, pDomain->values);
    }
    return pDomain.get();
}

bool PreferencesRegistry::SetValue(const std::string& strId, bool bAllUsers, const std::string& strKey,
                                   const PreferenceValue& value)
{
    // Refused here because ParseLine would refuse such a text too, and the whole file would then
    // count as unreadable.
    if (!IsValidUtf8Text(strKey.data(), strKey.size()) || !IsValidValue(value))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    Domain* pDomain = Find(strId, bAllUsers);
    if (!pDomain)
        return false;
    // Readers see the value at once; the file changes only at the next Synchronize.
    pDomain->values[strKey] = value;
    pDomain->pending[strKey] = value;
    return true;
}

bool PreferencesRegistry::RemoveValue(const std::string& strId, bool bAllUsers, const std::string& strKey)
{
    if (!IsValidUtf8Text(strKey.data(), strKey.size()))
        return false;
    std::lock_guard<std::mutex> guard(m_mutex);
    Domain* pDomain = Find(strId, bAllUsers);
    if (!pDomain)
        return false;
    pDomain->values.erase(strKey);
    // Noted even when the key is not in memory, since another process may have written it to the
    // file. It also replaces a value set earlier and not yet stored.
    pDomain->pending[strKey] = std::nullopt;
    return true;
}

// On false, value is left untouched.
bool PreferencesRegistry::CopyValue(const std::string& strId, bool bAllUsers, const std::string& strKey,
                                    PreferenceValue& value)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Domain* pDomain = Find(strId, bAllUsers);
    if (!pDomain)
        return false;
    auto it = pDomain->values.find(strKey);
    if (it == pDomain->values.end())
        return false;
    value = it->second;
    return true;
}

std::vector<std::string> PreferencesRegistry::CopyKeyList(const std::string& strId, bool bAllUsers)
{
    std::vector<std::string> keys;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (Domain* pDomain = Find(strId, bAllUsers))
    {
        keys.reserve(pDomain->values.size());
        for (const auto& entry : pDomain->values)
            keys.push_back(entry.first);
    }
    return keys;
}

bool PreferencesRegistry::Synchronize(const std::string& strId, bool bAllUsers)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Domain* pDomain = Find(strId, bAllUsers);
    return pDomain && pDomain->Synchronize();
}

// Reads text in the file's form without touching the registry; lines that do not read are skipped
// without notice.
std::map<std::string, PreferenceValue> ParsePreferencesText(std::string_view data)
{
    ValueMap values;
    ParseText(data, values);
    return values;
}

// True for well-formed UTF-8 without a zero byte; empty text passes. The lead byte gives the
// number of bytes that follow, its first code bits and the smallest code that needs this length.
// C3 A9, for example, starts with 3 and becomes (3 << 6) | 0x29, which is 0xE9.
bool IsValidUtf8Text(const char* p, size_t uSize)
{
    const auto* pByte = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < uSize)
    {
        const unsigned char c = pByte[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t uExtra = 0;
        uint32_t uCode = 0;
        uint32_t uMin = 0;
        if ((c & 0xE0) == 0xC0)
            uExtra = 1, uCode = c & 0x1F, uMin = 0x80;
        else if ((c & 0xF0) == 0xE0)
            uExtra = 2, uCode = c & 0x0F, uMin = 0x800;
        else if ((c & 0xF8) == 0xF0)
            uExtra = 3, uCode = c & 0x07, uMin = 0x10000;
        else
            return false;
        // The bytes that follow must lie inside the text. As i is below uSize, the subtraction
        // cannot wrap, and the reads below stay in range.
        if (uSize - i <= uExtra)
            return false;
        for (size_t k = 1; k <= uExtra; ++k)
        {
            if ((pByte[i + k] & 0xC0) != 0x80)
                return false;
            uCode = (uCode << 6) | (pByte[i + k] & 0x3F);
        }
        // Refuses codes written longer than needed (C0 80 gives 0, below 0x80), codes past the end
        // of Unicode and the surrogate range.
        if (uCode < uMin || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF))
            return false;
        i += uExtra + 1;
    }
    return true;
}
} // namespace Platform
