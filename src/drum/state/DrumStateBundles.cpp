#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FileReplacement.h"
#include "Util/ResourceArchive.h"
#include "drum/engine/Sample.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/DocumentNames.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/KitStream.h"
#include "drum/state/SampleLoader.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace DSP::Drum
{
namespace
{
constexpr const char* kErrorTextSignal = "2sigError(DSP::Drum::ErrorCode,const String&)";
constexpr const char* kBundleExtension = ".tamboro";
constexpr const char* kKitFileName = "Tamboro.kit";
constexpr const char* kProjectExtension = ".tamboroproject";
constexpr const char* kKitFileExtension = ".kit";
constexpr const char* kResourcesFolder = "Contents\\Resources\\";
constexpr const char* kIconEntry = "icons/TamboroDocument.ico";
constexpr uint32_t kMaxNumberedCopies = 1000;

// The name of a sample copied into a bundle whose samples folder holds a different file of
// the sample's own name: "kick 2.wav", "kick 3.wav" ...
String NumberedName(const String& strName, uint32_t uNumber)
{
    const String strBase = DocumentNames::GetDisplayName(strName);
    const String strExtension = strName.Mid(strBase.GetLength());
    return strBase + " " + String::FromUInt(uNumber) + strExtension;
}

// The files a bundle's writer replaces, folder by folder: their temporary files, left when a
// save was killed, are taken away by the next save.
bool IsBundleTopFile(const String& strName)
{
    return strName.EndsWith(kProjectExtension, true) || strName == "Desktop.ini";
}
bool IsBundleContentsFile(const String& strName)
{
    return strName == "Info.plist" || strName == "PkgInfo";
}
bool IsBundleResourcesFile(const String& strName)
{
    return strName == kKitFileName;
}
bool IsBundleIconFile(const String& strName)
{
    return strName == "TamboroDocument.ico";
}
bool IsBundleSampleFile(const String& strName)
{
    return DocumentNames::IsSampleFileName(strName);
}
} // namespace

bool DrumState::SaveProjectAs()
{
    FilePath path;
    bool bCopySamples = false;
    sigBrowseProjectSaveAs(path, "LastTamboroFolder", "Tamboro files (*.tamboro)", "*.tamboro;", kBundleExtension,
                           Translate("Save Tamboro Project"), bCopySamples, "My Kit.tamboro");
    if (path.IsEmpty())
        return true;
    return SaveBundle(path.GetFolder(), path.GetFileName(), bCopySamples, true);
}

bool DrumState::SaveProject()
{
    if (!m_ProjectFolder.bSet || !m_ProjectName.bSet)
        return false;
    return SaveBundle(m_ProjectFolder.value, m_ProjectName.value, false, false);
}

bool DrumState::SaveBundle(const FolderPath& parent, const String& strName, bool bCopySamples, bool bAskBeforeOverwrite)
{
    const String strBundle = EnsureExtension(strName, kBundleExtension);
    if (bAskBeforeOverwrite && FileExists(parent + strBundle))
    {
        bool bReplace = false;
        sigPromptYesNo(bReplace,
                       Translate("The file \"%1\" already exists in this location.  Are you sure you want to "
                                 "replace it?")
                           .Arg(strBundle),
                       Translate("If you choose to replace this file, it will overwrite all contents."));
        if (!bReplace)
            return true;
    }
    // The bundle is written under its new location (its project file takes the name), but
    // the document moves there only when the whole bundle was written.
    const FlaggedValue<FolderPath> previousFolder = m_ProjectFolder;
    const FlaggedValue<String> previousName = m_ProjectName;
    m_ProjectFolder = {parent, true};
    m_ProjectName = {strBundle, true};
    String strFailure;
    String strUncarried;
    const bool bWritten = WriteKitBundle(parent, strBundle, bCopySamples, strFailure, strUncarried);
    if (bWritten)
    {
        SetDirty(false);
        // The channels whose samples the bundle could not take in are named: it still finds
        // them where they were, outside it.
        if (!strUncarried.IsEmpty())
            ReportError(kErrorCopySample, strBundle + "\n" + strUncarried);
    }
    else
    {
        m_ProjectFolder = previousFolder;
        m_ProjectName = previousName;
        // The kit stays changed and open; the user hears which kit and why.
        ReportError(kErrorSaveKit, strBundle + "\n" + strFailure);
    }
    return bWritten;
}

String DrumState::DescribeSaveFailure(int iErrno) const
{
    switch (iErrno)
    {
    case ENOSPC:
    case EDQUOT:
        return Translate("the disk is full");
    case EROFS:
        return Translate("the disk is read-only");
    case EACCES:
    case EPERM:
        return Translate("you have no permission to write there");
    default:
        break;
    }
    // Any other failure in the system's own words (English: the C library's descriptions are
    // not translated).
    const char* pszText = strerrordesc_np(iErrno);
    return pszText ? String(pszText) : String("error %1").Arg(iErrno);
}

namespace
{
// The real path of an existing file or folder, without a closing '/'; empty when it leads
// nowhere.
std::string RealPathOf(const String& strPath)
{
    char* pResolved = realpath(strPath.GetCString(), nullptr);
    if (!pResolved)
        return std::string();
    std::string strResolved(pResolved);
    std::free(pResolved);
    return strResolved;
}

bool IsInside(const std::string& strReal, const std::string& strFolderReal)
{
    return !strFolderReal.empty() && strReal.size() > strFolderReal.size() &&
           strReal.compare(0, strFolderReal.size(), strFolderReal) == 0 && strReal[strFolderReal.size()] == '/';
}

// Whether a write to the file of the bundle would land outside it: the file is a symbolic
// link that leads outside the bundle's real folder, or nowhere. A link inside the bundle is
// written through, so that a bundle reached through the user's own link to its folder still
// saves into the folder it leads to.
bool LeadsOutside(const std::string& strBundleReal, const FilePath& file)
{
    struct stat status
    {
    };
    return lstat(file.GetString().GetCString(), &status) == 0 && S_ISLNK(status.st_mode) &&
           !IsInside(RealPathOf(file.GetString()), strBundleReal);
}

// Writes a file of the bundle through write(path), which answers 0 or the system's error
// number. A file that is a link leading outside the bundle is replaced itself, and what it
// leads to stays untouched: the file is written whole under a fresh hidden name beside the
// link (".<name>.<8 letters>", which the next save takes away should this one be killed),
// then renamed over it. A bundle from someone else can so never make a save write outside it.
template <class Write>
int WriteInBundle(const std::string& strBundleReal, const FilePath& file, Write&& write)
{
    if (!LeadsOutside(strBundleReal, file))
        return write(file);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    const std::string strFile(file.GetString().GetCString());
    const size_t uSlash = strFile.rfind('/');
    for (int iAttempt = 0; iAttempt < 64; ++iAttempt)
    {
        std::string strAside = strFile.substr(0, uSlash + 1) + "." + strFile.substr(uSlash + 1) + ".";
        for (int i = 0; i < 8; ++i)
            strAside += kLetters[generator() % (sizeof kLetters - 1)];
        struct stat status
        {
        };
        if (lstat(strAside.c_str(), &status) == 0)
            continue;
        const int iErrno = write(FilePath(String(strAside.c_str())));
        if (iErrno != 0)
            return iErrno;
        if (::rename(strAside.c_str(), strFile.c_str()) == 0)
            return 0;
        const int iRenameErrno = errno;
        ::unlink(strAside.c_str());
        return iRenameErrno;
    }
    return EEXIST;
}

// What one write of a bundle created: the folders and files that did not exist before it.
// A write that fails takes them away again, newest first, so that a failed save leaves the
// disk as it found it; files that existed keep their bytes, since every file is replaced
// only when it was written whole.
class BundleCreations
{
public:
    // Creates the folder, and its missing parents first, unless it exists; false when it
    // cannot be created, with the reason kept (GetErrno).
    bool Folder(const FolderPath& folder)
    {
        if (Util::Dir(folder).Exists())
            return true;
        const FolderPath parent = folder.GetParent();
        if (parent.IsEmpty() || parent.GetString() == folder.GetString())
            return Failed(ENOENT);
        if (!Folder(parent))
            return false;
        if (::mkdir(folder.GetString().GetCString(), 0755) != 0 && !(errno == EEXIST && Util::Dir(folder).Exists()))
            return Failed(errno);
        m_folders.push_back(folder);
        return true;
    }

    // Runs the write of one required file (which answers 0 or the system's error number) and
    // records the file when the write made it; a failure's reason is kept (GetErrno).
    template <class Write>
    bool File(const FilePath& file, Write&& write)
    {
        const int iErrno = BestEffort(file, write);
        return iErrno == 0 || Failed(iErrno);
    }

    // The same for a file the bundle can do without: its failure is no reason of the save's.
    template <class Write>
    int BestEffort(const FilePath& file, Write&& write)
    {
        const bool bExisted = DocumentNames::FileExists(file);
        const int iErrno = write();
        if (iErrno == 0 && !bExisted)
            m_files.push_back(file);
        return iErrno;
    }

    // The system's error number of the first required piece that failed; 0 for none.
    int GetErrno() const { return m_iErrno; }

    void Record(const FilePath& file) { m_files.push_back(file); }

    void Undo()
    {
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
        m_files.clear();
        m_folders.clear();
    }

private:
    bool Failed(int iErrno)
    {
        if (m_iErrno == 0)
            m_iErrno = iErrno != 0 ? iErrno : EIO;
        return false;
    }

    std::vector<FolderPath> m_folders;
    std::vector<FilePath> m_files;
    int m_iErrno = 0;
};
} // namespace

bool DrumState::WriteKitBundle(const FolderPath& parent, const String& strName, bool bCopySamples, String& strFailure,
                               String& strUncarried)
{
    const String strFolderName = strName.EndsWith("\\", true) ? strName : strName + "\\";
    const FolderPath bundle(parent.GetString() + strFolderName);
    const FolderPath contents(bundle.GetString() + "Contents\\");
    const FolderPath resources(bundle.GetString() + kResourcesFolder);
    const FolderPath samples(resources.GetString() + "Samples\\");
    const FolderPath folderInfo(bundle.GetString() + FolderInfoName + "\\");

    BundleCreations created;
    std::vector<FilePath> previousSamplePaths;
    previousSamplePaths.reserve(m_Channels.GetCount());
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
        previousSamplePaths.push_back(pChannel->m_SamplePath);
    std::vector<FilePath> copies;
    const auto fail = [&](const String& strWhy) {
        strFailure = strWhy;
        ForgetSampleCopies(copies);
        created.Undo();
        for (uint32_t i = 0; i < m_Channels.GetCount() && i < previousSamplePaths.size(); ++i)
            m_Channels.GetAt(i)->SetSamplePath(previousSamplePaths[i]);
        return false;
    };
    const auto failed = [&] { return fail(DescribeSaveFailure(created.GetErrno())); };

    if (!created.Folder(bundle))
        return failed();
    // Nothing is written into a folder of the bundle that is a link to a place outside it:
    // each folder is looked at before anything goes into it.
    const std::string strBundleReal = RealPathOf(bundle.GetString());
    String strOutside;
    const auto folderInBundle = [&](const FolderPath& folder, const char* pszName) {
        if (!created.Folder(folder))
            return false;
        if (IsInside(RealPathOf(folder.GetString()), strBundleReal))
            return true;
        strOutside = Translate("the folder \"%1\" leads outside the bundle").Arg(pszName);
        return false;
    };
    const auto folderFailed = [&] { return strOutside.IsEmpty() ? failed() : fail(strOutside); };
    if (!folderInBundle(contents, "Contents") || !folderInBundle(resources, "Resources") ||
        (bCopySamples && !folderInBundle(samples, "Samples")))
        return folderFailed();

    const auto writeBytes = [&](const FilePath& file, const void* pData, uint32_t uSize) {
        return WriteInBundle(strBundleReal, file,
                             [&](const FilePath& path) { return DocumentFiles::WriteFile(path, pData, uSize); });
    };
    const auto writeText = [&](const FilePath& file, const String& strText) {
        return writeBytes(file, strText.GetCString(), strText.GetLength());
    };
    if (!created.File(contents + "Info.plist", [&] { return writeText(contents + "Info.plist", KitInfoPlist); }) ||
        !created.File(contents + "PkgInfo", [&] { return writeText(contents + "PkgInfo", KitPkgInfo); }))
        return failed();
    // The project marker, the icon and Desktop.ini only help the desktop: their failures are
    // no failure of the save, nor its reason.
    const FilePath projectFile = bundle + (GetProjectName() + kProjectExtension);
    created.BestEffort(projectFile, [&] {
        if (!LeadsOutside(strBundleReal, projectFile))
            return WriteProjectFile(bundle, GetProjectName()) ? 0 : EIO;
        // "Tmbr", "Proj" and the kit version, a big-endian float, as WriteProjectFile writes them.
        std::vector<uint8_t> marker = {'T', 'm', 'b', 'r', 'P', 'r', 'o', 'j'};
        uint32_t uVersion = 0;
        std::memcpy(&uVersion, &KitStream::kVersion, sizeof uVersion);
        for (int iShift = 24; iShift >= 0; iShift -= 8)
            marker.push_back(uint8_t(uVersion >> iShift));
        return writeBytes(projectFile, marker.data(), uint32_t(marker.size()));
    });

    if (!folderInBundle(folderInfo, FolderInfoName))
        return folderFailed();
    const FilePath icon = folderInfo + "TamboroDocument.ico";
    created.BestEffort(icon, [&] {
        const uint8_t* pIcon = nullptr;
        uint32_t uIconSize = 0;
        Util::ResourceArchive::Get().Find(kIconEntry, pIcon, uIconSize);
        return writeBytes(icon, pIcon, pIcon ? uIconSize : 0);
    });
    const FilePath desktopIni = bundle + "Desktop.ini";
    if (!FileExists(desktopIni))
        created.BestEffort(desktopIni, [&] { return writeText(desktopIni, KitDesktopIni); });

    if (bCopySamples)
    {
        copies = CopySamplesIntoBundle(samples, strBundleReal, strUncarried);
        for (const FilePath& copy : copies)
            created.Record(copy);
    }

    // Every sample path must come back from the kit: a path longer than a text field holds
    // is found again only through its path relative to the bundle or the data folder.
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
    {
        const FilePath& sample = pChannel->m_SamplePath;
        const String strRelative = MakeRelativeSamplePath(sample, {bundle, true});
        if (!KitStream::FitsTextField(sample.GetString()) &&
            (strRelative.IsEmpty() || !KitStream::FitsTextField(strRelative)))
            return fail(
                Translate("the path of the sample \"%1\" is too long to be kept in a kit").Arg(sample.GetFileName()));
    }

    std::vector<uint8_t> buffer(GetStateSize(), 0);
    if (!SerializeKit(static_cast<uint32_t>(buffer.size()), buffer.data(), {bundle, true}))
        return fail(DescribeSaveFailure(EIO));
    // The kit file is written beside the old one and then put in its place, so that a write
    // that fails (a full disk) leaves the previous kit whole.
    const FilePath kitFile = resources + kKitFileName;
    if (!created.File(kitFile,
                      [&] { return writeBytes(kitFile, buffer.data(), static_cast<uint32_t>(buffer.size())); }))
        return failed();

    // Temporary files that saves killed half-way left in the bundle go now; a file being
    // written by another save stays.
    const std::pair<const FolderPath*, bool (*)(const String&)> leftovers[] = {
        {&bundle, IsBundleTopFile},      {&contents, IsBundleContentsFile}, {&resources, IsBundleResourcesFile},
        {&folderInfo, IsBundleIconFile}, {&samples, IsBundleSampleFile},
    };
    for (const auto& [pFolder, isOurs] : leftovers)
        if (pFolder == &bundle || IsInside(RealPathOf(pFolder->GetString()), strBundleReal))
            Util::FileReplacement::RemoveLeftovers(*pFolder, isOurs);
    return true;
}

namespace
{
// The bytes of the file at the path when it is still the file the sample was read from (or
// a copy a save wrote of it): never more than a sample file may be, and nothing of a file
// that was replaced, changed, or is no regular file (a folder, a pipe) since.
bool ReadOwnBytes(const FilePath& path, const Sample::FileIdentity& identity, std::vector<uint8_t>& bytes)
{
    if (!identity.bKnown || identity.uSize > SampleLoader::kMaxFileBytes)
        return false;
    const int fd = ::open(path.GetString().GetCString(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool bOwn = identity.IsSameFile(SampleLoader::IdentityOfOpen(fd));
    if (bOwn)
    {
        bytes.resize(size_t(identity.uSize));
        for (size_t uDone = 0; uDone < bytes.size();)
        {
            const ssize_t nRead = ::pread(fd, bytes.data() + uDone, bytes.size() - uDone, off_t(uDone));
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0)
            {
                bOwn = false;
                break;
            }
            uDone += size_t(nRead);
        }
        // Written to while it was read: no longer the sample's bytes.
        bOwn = bOwn && identity.IsSameFile(SampleLoader::IdentityOfOpen(fd));
    }
    ::close(fd);
    if (!bOwn)
        bytes.clear();
    return bOwn;
}

void PutLE(std::vector<uint8_t>& bytes, uint32_t uValue, uint32_t uCount)
{
    for (uint32_t u = 0; u < uCount; ++u)
        bytes.push_back(uint8_t(uValue >> (8 * u)));
}

// The sample as the channel plays it, at the rate it plays at, as a WAV file: 32-bit float,
// which keeps every value a sample holds, or 16-bit where that would be larger than a sample
// file may be; empty when neither fits.
std::vector<uint8_t> WavOfSample(const Sample& sample, uint32_t uRate)
{
    std::vector<uint8_t> bytes;
    const uint64_t uValues = uint64_t(sample.m_uFrames) * sample.m_uChannels;
    for (const uint32_t uBytesPerValue : {4u, 2u})
    {
        const bool bFloat = uBytesPerValue == 4;
        const uint64_t uData = uValues * uBytesPerValue;
        const uint64_t uHeader = bFloat ? 58 : 44;
        if (sample.m_uChannels == 0 || uValues == 0 || uHeader + uData > SampleLoader::kMaxFileBytes)
            continue;
        bytes.reserve(size_t(uHeader + uData));
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        PutLE(bytes, uint32_t(uHeader - 8 + uData), 4);
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutLE(bytes, bFloat ? 18 : 16, 4);
        PutLE(bytes, bFloat ? 3 : 1, 2);
        PutLE(bytes, sample.m_uChannels, 2);
        PutLE(bytes, uRate, 4);
        PutLE(bytes, uRate * sample.m_uChannels * uBytesPerValue, 4);
        PutLE(bytes, sample.m_uChannels * uBytesPerValue, 2);
        PutLE(bytes, 8 * uBytesPerValue, 2);
        if (bFloat)
        {
            PutLE(bytes, 0, 2);
            bytes.insert(bytes.end(), {'f', 'a', 'c', 't'});
            PutLE(bytes, 4, 4);
            PutLE(bytes, sample.m_uFrames, 4);
        }
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        PutLE(bytes, uint32_t(uData), 4);
        for (uint32_t f = 0; f < sample.m_uFrames; ++f)
            for (uint32_t c = 0; c < sample.m_uChannels; ++c)
            {
                const float fValue = sample.GetChannel(c)[f];
                if (bFloat)
                {
                    uint32_t uBits = 0;
                    std::memcpy(&uBits, &fValue, sizeof uBits);
                    PutLE(bytes, uBits, 4);
                }
                else
                {
                    const long lValue = std::lround(std::clamp(fValue, -1.0f, 1.0f) * 32767.0f);
                    PutLE(bytes, uint32_t(int32_t(lValue)), 2);
                }
            }
        return bytes;
    }
    return bytes;
}

// True when the file holds exactly these bytes.
bool FileHolds(const FilePath& file, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> held;
    return Util::ReadWholeFile(file, uint32_t(bytes.size()), held) && held == bytes;
}

// Writes the bytes as the file (replaced only when written whole), with the given permission
// bits less the umask for a new file; 0 or the system's error number.
int WriteSampleCopy(const FilePath& target, const std::vector<uint8_t>& bytes, unsigned uMode)
{
    try
    {
        Util::FileReplacement copy(target, uMode);
        const int fd = copy.TakeDescriptor();
        int iErrno = 0;
        for (size_t uDone = 0; uDone < bytes.size() && iErrno == 0;)
        {
            const ssize_t nWritten = ::write(fd, bytes.data() + uDone, bytes.size() - uDone);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                iErrno = nWritten < 0 ? errno : EIO;
            else
                uDone += size_t(nWritten);
        }
        if (::close(fd) != 0 && iErrno == 0)
            iErrno = errno;
        if (iErrno != 0)
            return iErrno;
        copy.Commit();
        return 0;
    }
    catch (const Util::Exception::FileIO& failure)
    {
        return failure.GetErrno() != 0 ? failure.GetErrno() : EIO;
    }
}
} // namespace

std::vector<FilePath> DrumState::CopySamplesIntoBundle(const FolderPath& samples, const std::string& strBundleReal,
                                                       String& strUncarried)
{
    std::vector<FilePath> copies;
    const uint32_t uRate = uint32_t(std::lround(GetEngineSampleRate()));
    uint32_t uPosition = 0;
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
    {
        ++uPosition;
        // Only a channel that plays a sample is carried: the kit may name anything (a private
        // file, a device), and what never loaded keeps its path uncopied.
        const FilePath source = pChannel->m_SamplePath;
        Sample* pSample = pChannel->m_bHasSample ? SampleLoader::FindCached(GetSampleCache(), source) : nullptr;
        if (pSample == nullptr)
            continue;
        // What the channel plays: the file's own bytes while it is still the file the sample
        // was read from; otherwise (deleted, replaced, changed on disk since) the sample in
        // memory, written as a WAV file.
        const Sample::FileIdentity* pIdentity = pSample->FindIdentity(source);
        std::vector<uint8_t> bytes;
        String strName = source.GetFileName();
        unsigned uMode = pIdentity && pIdentity->bKnown ? pIdentity->uMode : Util::FileReplacement::kNewFileMode;
        if (!pIdentity || !ReadOwnBytes(source, *pIdentity, bytes))
        {
            bytes = WavOfSample(*pSample, uRate);
            strName = DocumentNames::GetDisplayName(strName) + ".wav";
            if (pSample->m_Identity.bKnown)
                uMode = pSample->m_Identity.uMode;
        }
        // A copy already in the bundle is used when it holds the same bytes; a different file
        // of the same name (another folder's kick.wav) gets a numbered name instead.
        bool bCarried = false;
        for (uint32_t uNumber = 1; uNumber <= kMaxNumberedCopies && !bytes.empty(); ++uNumber)
        {
            const FilePath target = samples + (uNumber == 1 ? strName : NumberedName(strName, uNumber));
            // A link that leads outside the bundle is no copy in it: the copy replaces it.
            if (FileExists(target) && !LeadsOutside(strBundleReal, target))
            {
                if (!FileHolds(target, bytes))
                    continue;
            }
            else if (WriteInBundle(strBundleReal, target,
                                   [&](const FilePath& path) { return WriteSampleCopy(path, bytes, uMode); }) == 0)
                copies.push_back(target);
            else
                break; // a failed copy leaves the channel on its own file
            // The channel's sample is the copy's too: whatever looks the sample up by the
            // channel's new path (a bounce, the sample menu, an audition) finds it.
            pChannel->SetSamplePath(target);
            if (!pSample->IsKnownAs(target))
            {
                pSample->m_OtherPaths.push_back(target);
                pSample->m_OtherIdentities.push_back(SampleLoader::IdentityOf(target));
            }
            bCarried = true;
            break;
        }
        if (!bCarried)
        {
            if (!strUncarried.IsEmpty())
                strUncarried += ", ";
            strUncarried += Translate("channel %1 (%2)").Arg(uPosition).Arg(pChannel->m_SampleName);
        }
    }
    return copies;
}

void DrumState::ForgetSampleCopies(const std::vector<FilePath>& copies)
{
    for (const SharedPtr<Sample>& pSample : GetSampleCache().GetSamples())
    {
        std::vector<FilePath>& paths = pSample->m_OtherPaths;
        std::vector<Sample::FileIdentity>& identities = pSample->m_OtherIdentities;
        for (size_t i = paths.size(); i-- > 0;)
            if (std::find(copies.begin(), copies.end(), paths[i]) != copies.end())
            {
                paths.erase(paths.begin() + long(i));
                if (i < identities.size())
                    identities.erase(identities.begin() + long(i));
            }
    }
}

bool DrumState::OpenPath(const FolderPath& folder, const String& strName)
{
    const String strTarget = strName.EndsWith(kBundleExtension, true) ? strName + "\\" : strName;
    if (m_bDirty)
    {
        bool bCancel = false;
        bool bSave = false;
        sigUIPromptSaveProject(bCancel, bSave);
        if (bCancel)
            return true;
        // A save that fails keeps the changed project open rather than lose it.
        if (bSave && !(m_ProjectFolder.bSet && m_ProjectName.bSet ? SaveProject() : SaveProjectAs()))
            return false;
    }

    sigUIChangeCursor(kDrumCursorBusy);
    bool bLoaded = false;
    if (strTarget.EndsWith(kKitFileExtension, true))
        bLoaded = LoadKitFile(folder);
    else if (strTarget.EndsWith(kProjectExtension, true))
        bLoaded = LoadKitBundle(folder);
    else
        bLoaded = LoadKitInFolder(folder, strTarget);

    if (!m_Channels.IsEmpty())
        SelectOnlyForKit(0);
    if (bLoaded)
    {
        sigUIUpdateAll();
        SetDirty(false);
    }
    m_bProjectOpened = true;
    sigUIChangeCursor(kDrumCursorArrow);
    return bLoaded;
}

bool DrumState::LoadKitInFolder(const FolderPath& parent, const String& strName)
{
    return LoadKitFile(FolderPath(parent.GetString() + strName + kResourcesFolder));
}

bool DrumState::LoadKitBundle(const FolderPath& bundle)
{
    return LoadKitFile(FolderPath(bundle.GetString() + kResourcesFolder));
}

bool DrumState::LoadKitFile(const FolderPath& folder)
{
    const FolderPath bundle = folder.GetParent().GetParent();
    const FlaggedValue<FolderPath> previousFolder = m_ProjectFolder;
    const FlaggedValue<String> previousName = m_ProjectName;
    const FlaggedValue<FolderPath> bundleFolder{bundle.GetParent(), true};
    const FlaggedValue<String> bundleName{bundle.GetName(), true};

    std::vector<uint8_t> data;
    // A file larger than any kit is refused by its size, before anything of it is read.
    const bool bRead = Util::ReadWholeFile(folder + kKitFileName, KitStream::kMaxStreamSize, data);
    m_ProjectFolder = bundleFolder;
    m_ProjectName = bundleName;
    // Parsed over the bytes as read (as ParseKit would, without copying them first).
    if (bRead && KitStream::Parse(std::move(data), m_KitData))
    {
        ApplyKit(m_KitData, false, true, {folder, true});
        m_ProjectFolder = bundleFolder;
        m_ProjectName = bundleName;
        sigUIUpdateAll();
        return true;
    }
    // A kit that is missing or cannot be read leaves the document where it was. Its file
    // stays as it is: the user may still mend it or take what it holds.
    m_ProjectFolder = previousFolder;
    m_ProjectName = previousName;
    sigUIUpdateAll();
    // Before the editor exists (the start-up kit) a kit that is not there at all, as on the
    // first run, is no error to tell; one that is there and cannot be read is.
    if (FindConnections(kErrorTextSignal) || Util::Dir(bundle).Exists() || FileExists(folder + kKitFileName))
        ReportError(kErrorOpenKit, bundle.GetName());
    return false;
}

void DrumState::ReportError(ErrorCode eError, const String& strAdditional)
{
    if (FindConnections(kErrorTextSignal))
    {
        sigError(eError, strAdditional);
        return;
    }
    // A bounded number: only the openings before the editor's land here.
    constexpr size_t kMaxHeldErrors = 8;
    if (m_HeldErrors.size() < kMaxHeldErrors)
        m_HeldErrors.emplace_back(eError, strAdditional);
}

void DrumState::ReportHeldErrors()
{
    if (m_HeldErrors.empty() || !FindConnections(kErrorTextSignal))
        return;
    // Taken first: a receiver shows an alert, and the idle tick may come again inside it.
    const vector<std::pair<ErrorCode, String>> errors = std::move(m_HeldErrors);
    m_HeldErrors.clear();
    for (const auto& error : errors)
        sigError(error.first, error.second);
}
} // namespace DSP::Drum
