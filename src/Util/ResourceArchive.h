#pragma once

#include "Util/String.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class FolderPath;

namespace Util
{
class CriticalSection;

// The process-wide archive of the module's resources, "Contents/Resources/resources.resembed"
// inside its bundle: read whole into memory once, then looked up by exact name.
//
// File format (no header; integers unsigned 32-bit little-endian): an index of entries
// {name bytes, NUL, offset from the start of the file, size} ended by an empty name (one
// NUL byte), then the data. A later entry of the same name replaces an earlier one. The
// whole file is at most 100,000,000 bytes. A damaged archive (an index or a byte range
// reaching past the end of the file) does not load.
//
// Loading may be asked for from several threads at once (two plug-in instances created
// together): it is serialised, and the archive counts as loaded only once its index is
// complete. Lookups take no lock and may run on any thread, also while another thread
// loads; they find nothing until the load is complete. Pointers handed out stay valid as
// long as the archive lives (for the process's archive: until exit).
class ResourceArchive
{
public:
    struct Entry
    {
        uint32_t uOffset;
        uint32_t uSize;
    };

    static constexpr uint64_t kMaxSize = 100000000;

    // The process's archive, made empty on the first call.
    static ResourceArchive& Get();

    ResourceArchive();
    ~ResourceArchive();
    ResourceArchive(const ResourceArchive&) = delete;
    ResourceArchive& operator=(const ResourceArchive&) = delete;

    // Reads "Contents/Resources/resources.resembed" below the bundle folder and parses its
    // index; true when the archive is, or already was, loaded (the folder is then not
    // looked at). A missing, unreadable, oversized or damaged file gives false and the
    // archive stays unloaded, so that a later load may try again. Never the audio thread.
    bool Load(const FolderPath& bundleFolder);

    // Takes the bytes of a whole archive file and parses them, as Load does after reading
    // the file.
    bool LoadBytes(std::vector<uint8_t> bytes);

    bool IsLoaded() const { return m_pData.load(std::memory_order_acquire) != nullptr; }

    // The resource's bytes inside the loaded file (nothing copied), or null and 0 when the
    // archive is not loaded or has no entry of exactly that name. An entry of size 0 gives
    // a non-null pointer and 0.
    void Find(const String& strName, const uint8_t*& pData, uint32_t& uSize) const;

    // Clears names, then gives every name of the index in byte-wise order.
    void GetNames(std::vector<String>& vNames) const;

private:
    // Fills index from the bytes; false when the index or an entry's range lies outside them.
    static bool ParseIndex(const std::vector<uint8_t>& bytes, std::map<String, Entry>& index);

    std::atomic<const uint8_t*> m_pData{nullptr};
    std::vector<uint8_t> m_buffer;
    std::map<String, Entry> m_index;
    std::unique_ptr<CriticalSection> m_pLoadLock;
};
} // namespace Util
