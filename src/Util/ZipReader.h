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

    // Opens the archive and lists its entries (folders left out). *pbOk is true only when
    // the whole central directory was listed; the entries listed before a failure stay
    // available either way. pbOk may be null.
    ZipReader(uint32_t uSize, const uint8_t* pData, bool* pbOk);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Inflates the first entry whose full name ("\" read as "/") equals strName, exactly
    // or, when bCaseSensitive is false, with 'A' to 'Z' folded. True when the entry was
    // read whole and its CRC-32 matched; a failed read may leave data resized and filled.
    // An entry whose size is above uMaxSize (at most kMaxEntrySize) is refused unread.
    bool ReadFile(const String& strName, std::vector<uint8_t>& data, bool bCaseSensitive,
                  uint32_t uMaxSize = kMaxEntrySize);

    // The full names of the listed entries, in archive order; returns their count.
    uint32_t GetFileNames(std::vector<String>& vNames) const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};
} // namespace Util
