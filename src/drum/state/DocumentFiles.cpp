#include "drum/state/DocumentFiles.h"

#include "Util/Dir_linux.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FileReplacement.h"
#include "Util/FileStream.h"
#include "drum/state/KitStream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DSP::Drum
{
namespace
{
constexpr const char* kProjectExtension = ".tamboroproject";
constexpr const char* kPartExtension = ".cpart";
constexpr const char* kKitExtension = ".tamboro";

// True when both paths name one existing file on disk.
bool IsSameFileOnDisk(const FilePath& left, const FilePath& right)
{
    struct stat statLeft
    {
    };
    struct stat statRight
    {
    };
    if (::stat(left.GetString().GetCString(), &statLeft) != 0)
        return false;
    if (::stat(right.GetString().GetCString(), &statRight) != 0)
        return false;
    return statLeft.st_dev == statRight.st_dev && statLeft.st_ino == statRight.st_ino;
}
} // namespace

bool DocumentFiles::WriteTextFile(const FilePath& path, const String& strText)
{
    return WriteFile(path, strText.GetCString(), strText.GetLength()) == 0;
}

int DocumentFiles::WriteFile(const FilePath& path, const void* pData, uint32_t uSize)
{
    try
    {
        Util::File file(path);
        file.Open(Util::File::kOpenWrite | Util::File::kOpenReplace);
        file.Write(pData, uSize);
        file.Close();
        return 0;
    }
    catch (const Util::Exception::FileIO& failure)
    {
        return failure.GetErrno() != 0 ? failure.GetErrno() : EIO;
    }
}

bool DocumentFiles::CopyFile(const FilePath& source, const FilePath& destination)
{
    if (source.GetString() == destination.GetString() || IsSameFileOnDisk(source, destination))
        return true;
    // Opened without waiting (a named pipe would wait for a writer) and taken only as a
    // regular file: a device or a pipe named as a sample is no file to copy.
    const int iSource = open(source.GetString().GetCString(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (iSource < 0)
        return false;
    struct stat status
    {
    };
    if (fstat(iSource, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(iSource);
        return false;
    }
    try
    {
        // The copy never allows more than its source: the source's permissions less the
        // umask, as a new file of this process (a private 0600 file stays private).
        Util::FileReplacement copy(destination, status.st_mode & 0777);
        const int iCopy = copy.TakeDescriptor();
        std::array<uint8_t, kCopyBlock> buffer;
        bool bWhole = true;
        for (;;)
        {
            const ssize_t nRead = read(iSource, buffer.data(), buffer.size());
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0)
            {
                bWhole = nRead == 0;
                break;
            }
            ssize_t nDone = 0;
            while (nDone < nRead)
            {
                const ssize_t nWritten = write(iCopy, buffer.data() + nDone, size_t(nRead - nDone));
                if (nWritten < 0 && errno == EINTR)
                    continue;
                if (nWritten <= 0)
                    break;
                nDone += nWritten;
            }
            if (nDone < nRead)
            {
                bWhole = false;
                break;
            }
        }
        bWhole = close(iCopy) == 0 && bWhole;
        close(iSource);
        if (!bWhole)
            return false;
        copy.Commit();
        return true;
    }
    catch (const Util::Exception::FileIO&)
    {
        close(iSource);
        return false;
    }
}

bool DocumentFiles::HaveSameContent(const FilePath& left, const FilePath& right)
{
    try
    {
        Util::FileStream streamLeft(left, Util::File::kOpenRead);
        Util::FileStream streamRight(right, Util::File::kOpenRead);
        uint32_t uRemaining = streamLeft.GetSize();
        if (streamRight.GetSize() != uRemaining)
            return false;
        std::array<uint8_t, kCopyBlock> bufferLeft;
        std::array<uint8_t, kCopyBlock> bufferRight;
        while (uRemaining != 0)
        {
            const uint32_t uCount = std::min(uRemaining, kCopyBlock);
            streamLeft.Read(uCount, bufferLeft.data());
            streamRight.Read(uCount, bufferRight.data());
            if (!std::equal(bufferLeft.begin(), bufferLeft.begin() + uCount, bufferRight.begin()))
                return false;
            uRemaining -= uCount;
        }
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        return false;
    }
}

bool DocumentFiles::WriteProjectFile(const FolderPath& folder, const String& strName)
{
    const String strFileName = strName + kProjectExtension;
    try
    {
        Util::FileStream stream(FilePath(folder.GetString() + strFileName),
                                Util::File::kOpenWrite | Util::File::kOpenReplace);
        for (const char c : {'T', 'm', 'b', 'r', 'P', 'r', 'o', 'j'})
            stream << static_cast<uint8_t>(c);
        KitStream::WriteFloat(stream, KitStream::kVersion);
        stream.Close();
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        return false;
    }
}

bool DocumentFiles::WritePartFile(const FilePath& path, const uint32_t* pWords)
{
    try
    {
        Util::FileStream stream(path, Util::File::kOpenWrite | Util::File::kOpenReplace);
        for (uint32_t u = 0; u < kPartWords; ++u)
            KitStream::WriteUInt32(stream, pWords[u]);
        stream.Close();
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        return false;
    }
}

bool DocumentFiles::ReadPartData(const std::vector<uint8_t>& data, uint32_t* pWords)
{
    if (data.size() < kPartFileSize)
        return false;
    for (uint32_t u = 0; u < kPartWords; ++u)
    {
        const uint8_t* p = data.data() + 4 * u;
        pWords[u] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    return true;
}

bool DocumentFiles::ReadPartFile(const FilePath& path, std::vector<uint8_t>& data)
{
    try
    {
        Util::File file(path);
        file.Open(Util::File::kOpenRead);
        const checked_uint64 uSize = file.GetSize();
        if (!uSize.bValid)
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(uSize.uValue, kPartFileSize)));
        file.Read(bytes);
        file.Close();
        data.swap(bytes);
        return true;
    }
    catch (const Util::Exception::FileIO&)
    {
        return false;
    }
}

std::vector<PartPresetEntry> DocumentFiles::ListPartPresets(const FolderPath& folder)
{
    std::vector<String> names;
    Util::Dir(folder).List(names, String("*%1").Arg(kPartExtension), false, false);
    std::vector<PartPresetEntry> presets;
    presets.reserve(names.size());
    for (const String& strName : names)
    {
        PartPresetEntry preset;
        preset.strDisplayName = strName.Left(strName.GetLength() - 6);
        preset.path = folder + strName;
        presets.push_back(preset);
    }
    return presets;
}

std::vector<KitListEntry> DocumentFiles::ListKitBundles(const FolderPath& folder)
{
    std::vector<String> names;
    Util::Dir(folder).List(names, String("*") + kKitExtension, false, true);
    struct Keyed
    {
        String strKey;
        KitListEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const String& strName : names)
    {
        if (strName.StartsWith("._", true))
            continue;
        const FilePath path = folder + strName;
        keyed.push_back({strName.ToLower(), {path.GetFolder(), strName}});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.strKey < b.strKey; });
    std::vector<KitListEntry> entries;
    entries.reserve(keyed.size());
    for (Keyed& item : keyed)
        entries.push_back(std::move(item.entry));
    return entries;
}
} // namespace DSP::Drum
