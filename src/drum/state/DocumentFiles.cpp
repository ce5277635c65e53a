/*
 * Reads, writes, copies, compares and lists the small files around a kit. Text and project markers
 * both go through WriteFile, which turns a thrown file error into a number that its two callers
 * reduce to true or false. CopyFile works on raw descriptors and puts its result in place with a
 * final Commit. A part file is read in two steps: ReadPartFile fetches at most 256 bytes, then
 * ReadPartData checks the length and decodes the words. The methods share no state, so each call
 * stands alone.
 */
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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DSP::Drum
{
namespace
{
constexpr const char* kProjectExtension = ".tamboroproject";
// ListPartPresets cuts this off by a literal length of six, so a change here must change that
// number too.
constexpr const char* kPartExtension = ".cpart";
constexpr const char* kKitExtension = ".tamboro";

// True when both paths name one existing file on disk; a link at the right path is looked
// at itself unless it is followed.
bool IsSameFileOnDisk(const FilePath& left, const FilePath& right, Util::LinkAtTarget eRightLink)
{
    struct stat statLeft
    {
    };
    struct stat statRight
    {
    };
    // The left path is followed through links whatever eRightLink says, since a copy reads what
    // the link leads to. A path that cannot be looked up counts as a different file, so a
    // destination that does not exist yet lets the copy go ahead.
    if (::stat(left.GetString().GetCString(), &statLeft) != 0)
        return false;
    const char* pszRight = right.GetString().GetCString();
    if ((eRightLink == Util::LinkAtTarget::Replace ? ::lstat(pszRight, &statRight) : ::stat(pszRight, &statRight)) != 0)
        return false;
    // An inode number is unique only within its device, so both must agree. Two hard links to one
    // file therefore count as the same file.
    return statLeft.st_dev == statRight.st_dev && statLeft.st_ino == statRight.st_ino;
}
} // namespace

bool DocumentFiles::WriteTextFile(const FilePath& path, const String& strText)
{
    return WriteFile(path, strText.GetCString(), strText.GetLength()) == 0;
}

int DocumentFiles::WriteFile(const FilePath& path, const void* pData, uint32_t uSize, Util::LinkAtTarget eLink)
{
    try
    {
        Util::File file(path);
        file.Open(Util::File::kOpenWrite | Util::File::kOpenReplace, {.eLink = eLink});
        file.Write(pData, uSize);
        // Closed inside the try, so that an error thrown while closing also becomes the returned
        // number.
        file.Close();
        return 0;
    }
    catch (const Util::Exception::FileIO& failure)
    {
        // Zero means success to the callers, so a failure without a system number must not be
        // passed on as 0.
        return failure.GetErrno() != 0 ? failure.GetErrno() : EIO;
    }
}

bool DocumentFiles::CopyFile(const FilePath& source, const FilePath& destination, Util::LinkAtTarget eLink)
{
    // A link replaced by a copy of what it leads to is no file copied onto itself.
    if ((eLink == Util::LinkAtTarget::Follow && source.GetString() == destination.GetString()) ||
        IsSameFileOnDisk(source, destination, eLink))
        return true;
    // Taken only as a regular file (opened without waiting, as a named pipe would for a
    // writer): a device or a pipe named as a sample is no file to copy.
    int iErrno = 0;
    std::FILE* pSource = Util::OpenRegularFileForReading(source.GetString().GetCString(), iErrno);
    if (!pSource)
        return false;
    const int iSource = fileno(pSource);
    struct stat status
    {
    };
    // Asked of the open descriptor and not of the path, so the permissions belong to the very file
    // being read even if the path is given to another file meanwhile.
    if (fstat(iSource, &status) != 0)
    {
        std::fclose(pSource);
        return false;
    }
    try
    {
        // The copy never allows more than its source: the source's permissions less the
        // umask, as a new file of this process (a private 0600 file stays private).
        Util::FileReplacement copy(destination, {.uMode = status.st_mode & 0777, .eLink = eLink});
        // From here the descriptor is this method's to close, which happens after the loop and
        // before Commit.
        const int iCopy = copy.TakeDescriptor();
        std::array<uint8_t, kCopyBlock> buffer;
        bool bWhole = true;
        for (;;)
        {
            const ssize_t nRead = read(iSource, buffer.data(), buffer.size());
            // A signal interrupted the read before any byte arrived; this is no failure, so the
            // same read is tried again.
            if (nRead < 0 && errno == EINTR)
                continue;
            // Three cases end the loop: end of file (0), a read error (negative) and a failed
            // write (nRead still positive). Only the first leaves bWhole true. A 5000-byte source
            // is typically read as 2048, 2048, 904 and then 0.
            if (nRead <= 0 || Util::FileReplacement::WriteWhole(iCopy, buffer.data(), size_t(nRead)) != 0)
            {
                bWhole = nRead == 0;
                break;
            }
        }
        // close stands first in the condition so that it runs even after a failed copy; with the
        // operands swapped, a false bWhole would skip it and leak the descriptor.
        bWhole = close(iCopy) == 0 && bWhole;
        std::fclose(pSource);
        if (!bWhole)
            return false;
        // Reached only with every byte written and the descriptor closed; until this call the
        // destination keeps its earlier content.
        copy.Commit();
        return true;
    }
    catch (const Util::Exception::FileIO&)
    {
        std::fclose(pSource);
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
        // Unequal sizes settle the answer without reading, and equal sizes let one counter drive
        // both streams. Two empty files skip the loop and compare equal.
        if (streamRight.GetSize() != uRemaining)
            return false;
        std::array<uint8_t, kCopyBlock> bufferLeft;
        std::array<uint8_t, kCopyBlock> bufferRight;
        while (uRemaining != 0)
        {
            const uint32_t uCount = std::min(uRemaining, kCopyBlock);
            streamLeft.Read(uCount, bufferLeft.data());
            streamRight.Read(uCount, bufferRight.data());
            // Only the first uCount bytes are compared, because after a short last block the rest
            // of each buffer does not belong to it.
            if (!std::equal(bufferLeft.begin(), bufferLeft.begin() + uCount, bufferRight.begin()))
                return false;
            uRemaining -= uCount;
        }
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        // An unreadable file also gives false, so false does not prove that the contents differ.
        return false;
    }
}

bool DocumentFiles::WriteProjectFile(const FolderPath& folder, const String& strName, Util::LinkAtTarget eLink)
{
    // "Tmbr", "Proj" and the kit version as a big-endian float.
    std::vector<uint8_t> marker = {'T', 'm', 'b', 'r', 'P', 'r', 'o', 'j'};
    uint32_t uVersion = 0;
    // Copies the float's bits without converting its value: 1.625 becomes 0x3FD00000, which the
    // loop appends as 3F D0 00 00 on a machine of either byte order.
    std::memcpy(&uVersion, &KitStream::kVersion, sizeof uVersion);
    for (int iShift = 24; iShift >= 0; iShift -= 8)
        marker.push_back(uint8_t(uVersion >> iShift));
    return WriteFile(ProjectFile(folder, strName), marker.data(), uint32_t(marker.size()), eLink) == 0;
}

FilePath DocumentFiles::ProjectFile(const FolderPath& folder, const String& strName)
{
    // No separator is added, so the folder's text has to end in one already.
    return FilePath(folder.GetString() + strName + kProjectExtension);
}

bool DocumentFiles::WritePartFile(const FilePath& path, const uint32_t* pWords)
{
    try
    {
        Util::FileStream stream(path, Util::File::kOpenWrite | Util::File::kOpenReplace);
        // pWords must point to at least kPartWords words. The byte order written here has to stay
        // the one ReadPartData decodes.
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
        // The bytes are widened before shifting, as a byte of 0x80 or more moved up 24 places
        // would not fit a signed int. The bytes 00 00 01 02 give 258.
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
        // The minimum is taken in 64 bits before narrowing, so a huge size cannot wrap. A 100-byte
        // file yields 100 bytes and true here; ReadPartData is what then refuses it.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(uSize.uValue, kPartFileSize)));
        file.Read(bytes);
        file.Close();
        // Swapped in only after the whole read succeeded, so a failure leaves the caller's data as
        // it was.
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
        // Six is the length of ".cpart": "Kick.cpart" has ten characters and keeps four, "Kick".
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
    // Holds the lowered name beside its entry, so that it is made once per name and not in every
    // comparison of the sort.
    struct Keyed
    {
        String strKey;
        KitListEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const String& strName : names)
    {
        // macOS keeps companion files under such names on some foreign volumes; "._Rock.tamboro"
        // would match the pattern without being a kit.
        if (strName.StartsWith("._", true))
            continue;
        const FilePath path = folder + strName;
        keyed.push_back({strName.ToLower(), {path.GetFolder(), strName}});
    }
    // Lowered keys put "a" before "B". Names that differ only in case have equal keys, and
    // std::sort promises no order between those.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.strKey < b.strKey; });
    std::vector<KitListEntry> entries;
    entries.reserve(keyed.size());
    for (Keyed& item : keyed)
        entries.push_back(std::move(item.entry));
    return entries;
}
} // namespace DSP::Drum
