// The writer of one save of a kit bundle: its folders, files and sample copies, all kept inside
// the bundle, and what the save created, taken away again when it fails.
#include "drum/state/BundleWriter.h"

#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Util/Dir_linux.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "drum/engine/Sample.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/DocumentNames.h"
#include "drum/state/DrumState.h"
#include "drum/state/SampleLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <sys/stat.h>

namespace DSP::Drum
{
namespace
{
// The RIFF, format and data chunk headers of a mono or stereo WAV file as the encoder writes
// them.
constexpr uint64_t kWavHeaderBytes = 44;
// Frames handed to the encoder in one call: a sample of 10000 frames goes out as 4096, 4096 and
// 1808.
constexpr uint32_t kWavBlockFrames = 4096;

// The real path of an existing file or folder, without a closing '/'; empty when it leads
// nowhere.
std::string RealPathOf(const String& strPath)
{
    // With a null buffer realpath allocates the result itself, so it is copied into the string and
    // freed here.
    char* pResolved = realpath(strPath.GetCString(), nullptr);
    if (!pResolved)
        return std::string();
    std::string strResolved(pResolved);
    std::free(pResolved);
    return strResolved;
}

// True only for something strictly below the folder, never for the folder itself. The '/' after
// the prefix keeps a sibling out: "/kits/ab/x" begins with "/kits/a" but has 'b' at that place. An
// empty path on either side gives false.
bool IsBelow(const std::string& strReal, const std::string& strFolderReal)
{
    return !strFolderReal.empty() && strReal.size() > strFolderReal.size() &&
           strReal.compare(0, strFolderReal.size(), strFolderReal) == 0 && strReal[strFolderReal.size()] == '/';
}

// The error number a failed write of a file answers: the system's, or EIO when it named none.
int ErrnoOf(const Util::Exception::FileIO& failure)
{
    return failure.GetErrno() != 0 ? failure.GetErrno() : EIO;
}
} // namespace

BundleWriter::BundleWriter(const FolderPath& bundle) : m_bundle(bundle) {}

bool BundleWriter::MakeFolder(const FolderPath& folder, const char* pszName)
{
    if (!Util::Dir(folder).Exists())
    {
        const FolderPath parent = folder.GetParent();
        // Ends the recursion where no further parent can be had.
        if (parent.IsEmpty() || parent.GetString() == folder.GetString())
            return Failed(ENOENT);
        if (!MakeFolder(parent))
            return false;
        // A folder that appeared between the check above and mkdir is accepted.
        if (::mkdir(folder.GetString().GetCString(), 0755) != 0 && !(errno == EEXIST && Util::Dir(folder).Exists()))
            return Failed(errno);
        // The recursion lists a parent before its child, which is why Undo goes through the list
        // backwards.
        m_folders.push_back(folder);
    }
    if (folder.GetString() == m_bundle.GetString())
    {
        // Resolved only now because realpath fails for a folder that does not exist yet. Until
        // this is set, IsInside answers false for everything.
        m_strReal = RealPathOf(folder.GetString());
        return true;
    }
    // The bundle's parents are made on the way to it, before its real path is known.
    if (m_strReal.empty() || pszName == nullptr || IsInside(folder))
        return true;
    // Only the pointer is kept, so the name must outlive the writer. The error number stays as it
    // was; callers tell this case by GetOutsideFolder.
    m_pszOutside = pszName;
    return false;
}

bool BundleWriter::WriteFile(const FilePath& file, const void* pData, uint32_t uSize)
{
    const int iErrno = Record(file, [&] { return DocumentFiles::WriteFile(file, pData, uSize, LinkAt(file)); });
    return iErrno == 0 || Failed(iErrno);
}

bool BundleWriter::WriteFile(const FilePath& file, const String& strText)
{
    return WriteFile(file, strText.GetCString(), strText.GetLength());
}

void BundleWriter::WriteOptionalFile(const FilePath& file, const void* pData, uint32_t uSize)
{
    // The result is dropped instead of going to Failed, but Record still lists a new file, so Undo
    // removes it too.
    Record(file, [&] { return DocumentFiles::WriteFile(file, pData, uSize, LinkAt(file)); });
}

void BundleWriter::WriteProjectMarker(const String& strName)
{
    const FilePath marker = DocumentFiles::ProjectFile(m_bundle, strName);
    Record(marker, [&] { return DrumState::WriteProjectFile(m_bundle, strName, LinkAt(marker)) ? 0 : EIO; });
}

bool BundleWriter::HoldsFile(const FilePath& file) const
{
    // LinkAt also answers Follow for a path where nothing exists, hence the separate check for
    // existence.
    return DocumentNames::FileExists(file) && LinkAt(file) == Util::LinkAtTarget::Follow;
}

bool BundleWriter::CopySample(const FilePath& source, const FilePath& target)
{
    return Record(target, [&] { return DrumState::CopyFile(source, target, LinkAt(target)) ? 0 : EIO; }) == 0;
}

bool BundleWriter::WriteSampleWav(const Sample& sample, uint32_t uRate, const FilePath& target, unsigned uMode)
{
    // Widened before the multiplication, so that frames times channels cannot overflow 32 bits.
    const uint64_t uValues = uint64_t(sample.m_uFrames) * sample.m_uChannels;
    // The pointer arrays below hold two channels. A count of zero channels ends here as well,
    // before m_uChannels - 1 could wrap.
    if (uValues == 0 || sample.m_uChannels > 2)
        return false;
    // Float is tried first. Stereo with 1000000 frames has 2000000 values: 8000044 bytes as float,
    // 4000044 as 16-bit. Only the size moves on to 16-bit; a float write that fails returns false
    // without a second try.
    for (const uint32_t uBytesPerValue : {4u, 2u})
    {
        if (kWavHeaderBytes + uValues * uBytesPerValue > SampleLoader::kMaxFileBytes)
            continue;
        const Audio::StreamFormat format{.uChannels = sample.m_uChannels,
                                         .uBytesPerSample = uBytesPerValue,
                                         .uSampleRate = uRate,
                                         .bFloat = uBytesPerValue == 4};
        // Exceptions become error numbers inside the lambda, so that Record sees the failure and
        // does not list the file.
        return Record(target, [&] {
                   try
                   {
                       Audio::Encode::WAV::Encoder encoder(target, format, {.uMode = uMode, .eLink = LinkAt(target)});
                       encoder.WriteHeader();
                       // For a mono sample both pointers lead to channel 0.
                       const float* channels[2] = {sample.GetChannel(0), sample.GetChannel(sample.m_uChannels - 1)};
                       for (uint32_t uDone = 0; uDone < sample.m_uFrames;)
                       {
                           const uint32_t uFrames = std::min(kWavBlockFrames, sample.m_uFrames - uDone);
                           const float* block[2] = {channels[0] + uDone, channels[1] + uDone};
                           encoder.WriteFloatDeinterleaved(uFrames, block);
                           uDone += uFrames;
                       }
                       encoder.Finish();
                       return 0;
                   }
                   catch (const Util::Exception::FileIO& failure)
                   {
                       return ErrnoOf(failure);
                   }
                   catch (const Audio::Encode::Exception::EncodeError&)
                   {
                       return EIO;
                   }
                   catch (const std::bad_alloc&)
                   {
                       return ENOMEM;
                   }
               }) == 0;
    }
    return false;
}

void BundleWriter::Discard(const FilePath& file)
{
    // Only files that this save created are in the list, so one that was there before the save is
    // never deleted here, even if it was overwritten.
    const auto it = std::find(m_files.begin(), m_files.end(), file);
    if (it == m_files.end())
        return;
    Util::File(file).Remove(false);
    m_files.erase(it);
}

void BundleWriter::RemoveLeftovers(const FolderPath& folder, bool (*isOurs)(const String& strName)) const
{
    // IsInside is false for the bundle's own folder, which therefore needs its own comparison.
    if (folder.GetString() == m_bundle.GetString() || IsInside(folder))
        Util::FileReplacement::RemoveLeftovers(folder, isOurs);
}

void BundleWriter::Undo()
{
    // Files go before folders, since a folder can only be removed once it is empty.
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        Util::File(*it).Remove(false);
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
    {
        try
        {
            Util::Dir(*it).Remove();
        }
        catch (const Util::Exception::FileIO&)
        {
            // Something else was put there meanwhile: it stays, and so does the folder.
        }
    }
    // With the lists empty, a second call does nothing; the reason for the failure is kept.
    m_files.clear();
    m_folders.clear();
}

bool BundleWriter::IsInside(const FolderPath& folder) const
{
    return IsBelow(RealPathOf(folder.GetString()), m_strReal);
}

Util::LinkAtTarget BundleWriter::LinkAt(const FilePath& file) const
{
    struct stat status
    {
    };
    // lstat looks at the link itself, where stat would follow it. A plain or missing file is no
    // link and gets Follow.
    const bool bLink = lstat(file.GetString().GetCString(), &status) == 0 && S_ISLNK(status.st_mode);
    // A dangling link has an empty real path, which is never below the bundle, so it is replaced.
    return bLink && !IsBelow(RealPathOf(file.GetString()), m_strReal) ? Util::LinkAtTarget::Replace
                                                                      : Util::LinkAtTarget::Follow;
}

template <class Write>
int BundleWriter::Record(const FilePath& file, Write&& write)
{
    // Must be asked before the write, after which the file exists in either case. A file that was
    // merely replaced is not listed, and so Undo leaves it alone.
    const bool bExisted = DocumentNames::FileExists(file);
    const int iErrno = write();
    if (iErrno == 0 && !bExisted)
        m_files.push_back(file);
    return iErrno;
}

bool BundleWriter::Failed(int iErrno)
{
    // The first error wins. A zero becomes EIO, so that GetErrno cannot report success after a
    // failure. The result is always false, which lets callers return it directly.
    if (m_iErrno == 0)
        m_iErrno = iErrno != 0 ? iErrno : EIO;
    return false;
}
} // namespace DSP::Drum
