/*
 * Serves a zip archive from memory by giving minizip a set of file callbacks that read the
 * caller's bytes. The constructor walks the central directory once and records each file's sizes
 * and directory position, along with two name indexes. Look-ups then use only those records, and
 * extraction jumps to the recorded position and inflates from there. All extraction shares one
 * minizip handle with a single current entry, so reads cannot overlap.
 */
#include "Util/ZipReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace Util
{
namespace
{
// Deflate's largest expansion (a byte of input yields at most about 1032 of output), with
// room for the headers of a stored entry.
constexpr uint64_t kMaxInflateRatio = 1040;
constexpr uint64_t kInflateSlack = 64;

// The caller's bytes, read through minizip's file functions.
struct MemorySource
{
    uint32_t uSize;
    const uint8_t* pData;
};

// The read position of one open stream, kept apart from the bytes it reads. It never passes the
// source's size: ReadMemory clamps and SeekMemory refuses.
struct MemoryStream
{
    uint64_t uPosition = 0;
};

struct EntryRecord
{
    String strFolder;
    String strName;
    uint64_t uCompressedSize;
    uint64_t uUncompressedSize;
    uint32_t uEntryNumber;
    uint32_t uDirectoryOffset;
};

// Ignores the path and mode, since the bytes come from the opaque MemorySource. The stream belongs
// to minizip until CloseMemory deletes it.
voidpf ZCALLBACK OpenMemory(voidpf, const char*, int)
{
    return new MemoryStream;
}

uLong ZCALLBACK ReadMemory(voidpf pOpaque, voidpf pStream, void* pBuffer, uLong uCount)
{
    const auto* pSource = static_cast<const MemorySource*>(pOpaque);
    auto* pMemory = static_cast<MemoryStream*>(pStream);
    if (uCount == 0)
        return 0;
    // Never past the end, also when position + count would not fit in 32 bits.
    const uint64_t uLeft = pSource->uSize - pMemory->uPosition;
    // A read across the end is cut short: with 100 bytes and position 90, a request for 20 yields
    // 10. minizip sees the shortage from the returned count.
    const uint64_t uTake = uCount < uLeft ? uCount : uLeft;
    if (uTake > 0)
        std::memcpy(pBuffer, pSource->pData + pMemory->uPosition, static_cast<size_t>(uTake));
    pMemory->uPosition += uTake;
    return static_cast<uLong>(uTake);
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

long ZCALLBACK TellMemory(voidpf, voidpf pStream)
{
    return static_cast<long>(static_cast<MemoryStream*>(pStream)->uPosition);
}

long ZCALLBACK SeekMemory(voidpf pOpaque, voidpf pStream, uLong uOffset, int iOrigin)
{
    const uint64_t uTotal = static_cast<const MemorySource*>(pOpaque)->uSize;
    auto* pMemory = static_cast<MemoryStream*>(pStream);
    uint64_t uTarget = 0;
    switch (iOrigin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        uTarget = uOffset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        // Refused before the addition, so that a huge offset cannot wrap round to a valid
        // position.
        if (uOffset > uTotal)
            return -1;
        uTarget = pMemory->uPosition + uOffset;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        // The offset counts back from the end: with 100 bytes, 0 lands on 100 and 22 on 78. An
        // offset above the size would wrap below zero.
        if (uOffset > uTotal)
            return -1;
        uTarget = uTotal - uOffset;
        break;
    default:
        return -1;
    }
    // The end itself is a valid position, where reads yield nothing. A refused seek leaves the
    // position as it was.
    if (uTarget > uTotal)
        return -1;
    pMemory->uPosition = uTarget;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf pStream)
{
    delete static_cast<MemoryStream*>(pStream);
    return 0;
}

int ZCALLBACK ErrorMemory(voidpf, voidpf)
{
    return 0;
}
} // namespace

// minizip keeps a pointer to source for as long as hArchive is open, so a State must not move in
// memory. The reader holds it on the heap for its whole life.
struct ZipReader::State
{
    MemorySource source;
    zlib_filefunc_def functions;
    unzFile hArchive = nullptr;
    std::vector<EntryRecord> entries;
    // The index of the first entry of each full name, as stored and with 'A' to 'Z' folded.
    std::unordered_map<String, uint32_t> byName;
    std::unordered_map<String, uint32_t> byFoldedName;
    uint64_t uTotalSize = 0;
    bool bTooManyEntries = false;

    // The result points into entries, which only the constructor changes, so it stays valid while
    // the reader lives.
    const EntryRecord* Find(const String& strName, bool bCaseSensitive) const
    {
        const auto& index = bCaseSensitive ? byName : byFoldedName;
        const auto found = index.find(bCaseSensitive ? strName : strName.ToLower());
        return found != index.end() ? &entries[found->second] : nullptr;
    }
    // Opens the entry for reading; false when it cannot be reached.
    bool Open(const EntryRecord& entry)
    {
        // The recorded directory position leads straight to the entry, without walking the records
        // before it.
        unz_file_pos position{entry.uDirectoryOffset, entry.uEntryNumber};
        return unzGoToFilePos(hArchive, &position) == UNZ_OK && unzOpenCurrentFile(hArchive) == UNZ_OK;
    }
};

ZipReader::ZipReader(uint32_t uSize, const uint8_t* pData, bool* pbOk, uint32_t uMaxEntries)
    : m_pState(std::make_unique<State>())
{
    // Set first, so that every early return below reports failure; only reaching the end of the
    // list turns it true.
    if (pbOk != nullptr)
        *pbOk = false;
    State& state = *m_pState;
    // Null data counts as zero bytes, so ReadMemory never copies from a null pointer.
    state.source = {pData != nullptr ? uSize : 0, pData};
    state.functions = {OpenMemory, ReadMemory,  WriteMemory, TellMemory,
                       SeekMemory, CloseMemory, ErrorMemory, &state.source};

    state.hArchive = unzOpen2("", &state.functions);
    if (state.hArchive == nullptr)
        return;
    // The count the end of the archive claims is known before any record is read.
    unz_global_info global{};
    if (unzGetGlobalInfo(state.hArchive, &global) == UNZ_OK && global.number_entry > uMaxEntries)
    {
        state.bTooManyEntries = true;
        return;
    }
    if (unzGoToFirstFile(state.hArchive) != UNZ_OK)
        return;

    char acName[4096];
    // Counts the record about to be read, folders included: with a limit of 2, the third one stops
    // the listing. At 64 bits the counter can pass even the largest limit without wrapping.
    for (uint64_t uRecords = 1;; ++uRecords)
    {
        // A claim of 65535 records is also the mark of a larger archive: the listing counts.
        if (uRecords > uMaxEntries)
        {
            state.bTooManyEntries = true;
            return;
        }
        unz_file_info info{};
        if (unzGetCurrentFileInfo(state.hArchive, &info, acName, sizeof(acName), nullptr, 0, nullptr, 0) != UNZ_OK)
            return;
        // minizip writes no terminator when the name fills the buffer, so a longer name is cut to
        // 4095 bytes here.
        acName[sizeof(acName) - 1] = 0;
        const String strFull = String(acName).ReplaceChar('\\', '/');
        const bool bFolder = strFull.EndsWith("/");

        unz_file_pos position{};
        if (unzGetFilePos(state.hArchive, &position) != UNZ_OK)
            return;

        if (!bFolder)
        {
            EntryRecord entry{String(),
                              strFull,
                              static_cast<uint64_t>(info.compressed_size),
                              static_cast<uint64_t>(info.uncompressed_size),
                              static_cast<uint32_t>(position.num_of_file),
                              static_cast<uint32_t>(position.pos_in_zip_directory)};
            // "a/b/c.txt" splits into "a/b/" and "c.txt". The slash stays with the folder, so that
            // GetFileNames can join the two parts unchanged. Without a slash the folder is empty.
            const checked_uint uSlash = strFull.FindCharReverse('/');
            if (uSlash.bValid)
            {
                entry.strFolder = strFull.Left(uSlash.uValue + 1);
                entry.strName = strFull.Mid(uSlash.uValue + 1);
            }
            // Taken before push_back, so it is the index the new entry will get.
            const auto uIndex = static_cast<uint32_t>(state.entries.size());
            // emplace leaves an existing key alone, so the first of several equal names wins in
            // both indexes. The later ones are still listed and counted in the total size.
            state.byName.emplace(strFull, uIndex);
            state.byFoldedName.emplace(strFull.ToLower(), uIndex);
            state.uTotalSize += entry.uUncompressedSize;
            state.entries.push_back(std::move(entry));
        }

        const int iNext = unzGoToNextFile(state.hArchive);
        if (iNext == UNZ_END_OF_LIST_OF_FILE)
        {
            if (pbOk != nullptr)
                *pbOk = true;
            return;
        }
        if (iNext != UNZ_OK)
            return;
    }
}

ZipReader::~ZipReader()
{
    // Closing still goes through the callbacks and the source, so it must come before m_pState is
    // destroyed.
    if (m_pState->hArchive != nullptr)
        unzClose(m_pState->hArchive);
}

bool ZipReader::ReadFile(const String& strName, std::vector<uint8_t>& data, bool bCaseSensitive, uint32_t uMaxSize)
{
    State& state = *m_pState;
    const EntryRecord* pEntry = state.Find(strName, bCaseSensitive);
    if (pEntry == nullptr || pEntry->uUncompressedSize > kMaxEntrySize || pEntry->uUncompressedSize > uMaxSize)
        return false;
    // The sizes are the archive's own claims: the compressed bytes lie inside the archive,
    // and deflate makes at most about 1032 bytes of each, so that a small archive cannot
    // make the reader allocate for an entry it could not hold.
    const uint64_t uCompressed = std::min<uint64_t>(pEntry->uCompressedSize, state.source.uSize);
    // Ten compressed bytes allow a claim of at most 10 * 1040 + 64 = 10464 bytes. This is tested
    // before data is resized, so a refused entry costs no allocation.
    if (pEntry->uUncompressedSize > uCompressed * kMaxInflateRatio + kInflateSlack)
        return false;
    if (!state.Open(*pEntry))
        return false;

    data.resize(static_cast<size_t>(pEntry->uUncompressedSize));
    if (!data.empty())
    {
        const int iRead = unzReadCurrentFile(state.hArchive, data.data(), static_cast<unsigned>(data.size()));
        if (iRead < 0 || static_cast<uint32_t>(iRead) != data.size())
            return false;
    }
    // minizip compares the CRC-32 when an entry read to its end is closed, so the result of
    // closing is part of the answer.
    return unzCloseCurrentFile(state.hArchive) == UNZ_OK;
}

bool ZipReader::ReadFileStart(const String& strName, uint32_t uBytes, std::vector<uint8_t>& data, bool bCaseSensitive)
{
    State& state = *m_pState;
    const EntryRecord* pEntry = state.Find(strName, bCaseSensitive);
    if (pEntry == nullptr || !state.Open(*pEntry))
        return false;
    // With uBytes at 512, an entry of 300 bytes is read whole and one of 5000 gives its first 512.
    // The buffer never exceeds uBytes, whatever size the entry claims.
    const bool bWhole = pEntry->uUncompressedSize <= uBytes;
    data.resize(bWhole ? static_cast<size_t>(pEntry->uUncompressedSize) : uBytes);
    int iRead = 0;
    if (!data.empty())
        iRead = unzReadCurrentFile(state.hArchive, data.data(), static_cast<unsigned>(data.size()));
    // Closing checks the CRC-32 only of an entry read to its end.
    const int iClosed = unzCloseCurrentFile(state.hArchive);
    return iRead >= 0 && static_cast<size_t>(iRead) == data.size() && (!bWhole || iClosed == UNZ_OK);
}

bool ZipReader::Contains(const String& strName, bool bCaseSensitive) const
{
    return m_pState->Find(strName, bCaseSensitive) != nullptr;
}

uint32_t ZipReader::GetFileNames(std::vector<String>& vNames) const
{
    const std::vector<EntryRecord>& entries = m_pState->entries;
    vNames.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        vNames[i] = entries[i].strFolder;
        vNames[i] += entries[i].strName;
    }
    return static_cast<uint32_t>(entries.size());
}

uint64_t ZipReader::GetTotalSize() const
{
    return m_pState->uTotalSize;
}

bool ZipReader::HasTooManyEntries() const
{
    return m_pState->bTooManyEntries;
}
} // namespace Util
