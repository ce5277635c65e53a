#pragma once

#include "Util/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util
{
// Lists and extracts the entries of a zip archive held whole in memory. The bytes belong
// to the caller and must stay alive and unchanged while the reader lives; the reader
// never copies them and never touches the file system. Failures are reported as false,
// never thrown. A reader belongs to one thread at a time.
class ZipReader
{
public:
    // Entries larger than this are refused when extracted (their sizes are the archive's
    // own claim, and extraction allocates them whole), and so are entries claiming more
    // than their compressed bytes inside the archive could inflate to.
    static constexpr uint32_t kMaxEntrySize = 128u * 1024u * 1024u;

    // No limit on the number of entries.
    static constexpr uint32_t kAnyEntryCount = UINT32_MAX;

    // Opens the archive and lists its entries (folders left out). *pbOk is true only when
    // the whole central directory was listed; the entries listed before a failure stay
    // available either way. pbOk may be null. An archive whose central directory holds or
    // claims more than uMaxEntries records (folders included) fails at once, as soon as that
    // is known: listing costs a little for every record, and a few megabytes of archive hold
    // hundreds of thousands of them. Listing takes time in proportion to the records, and
    // every look-up by name below takes about the same time whatever their number.
    ZipReader(uint32_t uSize, const uint8_t* pData, bool* pbOk, uint32_t uMaxEntries = kAnyEntryCount);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Inflates the first entry whose full name ("\" read as "/") equals strName, exactly
    // or, when bCaseSensitive is false, with 'A' to 'Z' folded. True when the entry was
    // read whole and its CRC-32 matched; a failed read may leave data resized and filled.
    // An entry whose size is above uMaxSize (at most kMaxEntrySize) is refused unread.
    bool ReadFile(const String& strName, std::vector<uint8_t>& data, bool bCaseSensitive,
                  uint32_t uMaxSize = kMaxEntrySize);

    // Inflates only the first uBytes of the entry found as ReadFile finds it (all of a shorter
    // entry), so that a file's header is read without the rest: what that costs does not grow
    // with the entry. True when that many bytes were read; an entry read whole must match its
    // CRC-32 as well.
    bool ReadFileStart(const String& strName, uint32_t uBytes, std::vector<uint8_t>& data, bool bCaseSensitive);

    // Whether an entry of that name is listed, matched as ReadFile matches; nothing is inflated.
    bool Contains(const String& strName, bool bCaseSensitive) const;

    // The full names of the listed entries, in archive order; returns their count.
    uint32_t GetFileNames(std::vector<String>& vNames) const;

    // The uncompressed sizes the listed entries claim, added up: what inflating all of them
    // would take.
    uint64_t GetTotalSize() const;
    // Whether opening failed because the archive holds more entries than the limit allowed.
    bool HasTooManyEntries() const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};
} // namespace Util
