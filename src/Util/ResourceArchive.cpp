/*
 * Reads the resource file into one buffer and builds a map from name to byte range, which lookups
 * turn into pointers into that buffer. Load reads the file and passes the bytes to LoadBytes,
 * which parses and publishes them. The buffer and the map are written once, before m_pData is set,
 * and stay unchanged afterwards; this is what lets Find and GetNames work without the lock.
 */
#include "Util/ResourceArchive.h"

#include "Util/ByteLoad.h"
#include "Util/CriticalSection.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FolderPath.h"
#include "Util/ScopedLock.h"

namespace Util
{
ResourceArchive& ResourceArchive::Get()
{
    static ResourceArchive archive; // made once, also when two threads ask at once
    return archive;
}

ResourceArchive::ResourceArchive() : m_pLoadLock(std::make_unique<CriticalSection>("Resource Archive Load Lock")) {}

ResourceArchive::~ResourceArchive() = default;

bool ResourceArchive::Load(const FolderPath& bundleFolder)
{
    if (IsLoaded())
        return true;
    ScopedLock lock(*m_pLoadLock);
    // Asked again because another thread may have finished loading while this one waited for the
    // lock.
    if (IsLoaded())
        return true;

    std::vector<uint8_t> bytes;
    try
    {
        File file(bundleFolder + String("Contents/Resources/resources.resembed"));
        if (!file.Exists())
            return false;
        file.Open(File::kOpenRead);
        const checked_uint64 uSize = file.GetSize();
        if (!uSize.bValid || uSize.uValue > kMaxSize)
        {
            file.Close();
            return false;
        }
        bytes.resize(static_cast<size_t>(uSize.uValue));
        // The size check above keeps the length within 32 bits, so this cast loses nothing.
        file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file.Close();
    }
    catch (const Exception::FileIO&)
    {
        return false;
    }
    // LoadBytes takes the same lock while this thread still holds it, so the critical section must
    // allow its owner to enter again.
    return LoadBytes(std::move(bytes));
}

bool ResourceArchive::LoadBytes(std::vector<uint8_t> bytes)
{
    ScopedLock lock(*m_pLoadLock);
    if (IsLoaded())
        return true;
    if (bytes.size() > kMaxSize)
        return false;

    // Parsed into a local map, so that a damaged index leaves the members untouched.
    std::map<String, Entry> index;
    if (!ParseIndex(bytes, index))
        return false;

    m_buffer = std::move(bytes);
    m_index = std::move(index);
    // Published last: a reader that sees the pointer sees the whole index.
    m_pData.store(m_buffer.data(), std::memory_order_release);
    return true;
}

bool ResourceArchive::ParseIndex(const std::vector<uint8_t>& bytes, std::map<String, Entry>& index)
{
    const uint64_t uTotal = bytes.size();
    const uint8_t* pBase = bytes.data();
    uint64_t uPos = 0;
    for (;;)
    {
        if (uPos >= uTotal)
            return false; // no end marker
        if (pBase[uPos] == 0)
            return true;

        uint64_t uEnd = uPos;
        while (uEnd < uTotal && pBase[uEnd] != 0)
            ++uEnd;
        // 9 is the NUL plus two 4-byte fields. For the name "ab" at 0, uEnd is 2, the offset lies
        // at 3, the size at 7 and the next entry at 11.
        if (uEnd + 9 > uTotal) // the NUL and the two fields must be inside
            return false;

        const uint32_t uNameLength = static_cast<uint32_t>(uEnd - uPos);
        const Entry entry{LoadLittleEndian32(pBase + uEnd + 1), LoadLittleEndian32(pBase + uEnd + 5)};
        // Added in 64 bits, since a 32-bit sum could wrap and let a range past the end through.
        if (static_cast<uint64_t>(entry.uOffset) + entry.uSize > uTotal)
            return false;

        index[String(reinterpret_cast<const char*>(pBase + uPos), uNameLength)] = entry;
        uPos = uEnd + 9;
    }
}

void ResourceArchive::Find(const String& strName, const uint8_t*& pData, uint32_t& uSize) const
{
    pData = nullptr;
    uSize = 0;
    const uint8_t* pBase = m_pData.load(std::memory_order_acquire);
    if (pBase == nullptr)
        return;
    const auto it = m_index.find(strName);
    if (it == m_index.end())
        return;
    pData = pBase + it->second.uOffset;
    uSize = it->second.uSize;
}

void ResourceArchive::GetNames(std::vector<String>& vNames) const
{
    vNames.clear();
    if (!IsLoaded())
        return;
    // Copies of their own: the index's texts may be read by several threads at once, and
    // sharing them would change their counts.
    for (const auto& [strName, entry] : m_index)
        vNames.emplace_back(strName.GetCString(), strName.GetLength());
}
} // namespace Util
