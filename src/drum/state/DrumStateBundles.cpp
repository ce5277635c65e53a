// Kit and project bundles: saving the document as a bundle (what goes into it and which
// samples it carries), opening bundles, project files and kit files, and the error reports
// of the drum state. The files themselves are written by BundleWriter.
#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/File.h"
#include "Util/FileReplacement.h"
#include "Util/ResourceArchive.h"
#include "drum/engine/Sample.h"
#include "drum/state/BundleWriter.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/DocumentNames.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/ErrorDetail.h"
#include "drum/state/KitStream.h"
#include "drum/state/SampleLoader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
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

SaveOutcome DrumState::SaveProjectAs()
{
    FilePath path;
    bool bCopySamples = false;
    sigBrowseProjectSaveAs(path, "LastTamboroFolder", "Tamboro files (*.tamboro)", "*.tamboro;", kBundleExtension,
                           Translate("Save Tamboro Project"), bCopySamples, "My Kit.tamboro");
    if (path.IsEmpty())
        return SaveOutcome::kCancelled;
    return SaveBundleAs(path.GetFolder(), path.GetFileName(), bCopySamples, true);
}

bool DrumState::SaveProject()
{
    if (!m_ProjectFolder.bSet || !m_ProjectName.bSet)
        return false;
    return SaveBundle(m_ProjectFolder.value, m_ProjectName.value, false, false);
}

bool DrumState::SaveBundle(const FolderPath& parent, const String& strName, bool bCopySamples, bool bAskBeforeOverwrite)
{
    return SaveBundleAs(parent, strName, bCopySamples, bAskBeforeOverwrite) != SaveOutcome::kFailed;
}

SaveOutcome DrumState::SaveBundleAs(const FolderPath& parent, const String& strName, bool bCopySamples,
                                    bool bAskBeforeOverwrite)
{
    const String strBundle = EnsureExtension(strName, kBundleExtension);
    if (bAskBeforeOverwrite && FileExists(parent + strBundle))
    {
        // Without an answer the bundle there is kept.
        PromptReply reply = PromptReply::NotAnswered;
        sigPromptYesNo(reply,
                       Translate("The file \"%1\" already exists in this location.  Are you sure you want to "
                                 "replace it?")
                           .Arg(strBundle),
                       Translate("If you choose to replace this file, it will overwrite all contents."));
        if (reply != PromptReply::Yes)
            return SaveOutcome::kDeclined;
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
            ReportError(kErrorCopySample, ErrorDetail{strBundle, strUncarried}.Join());
    }
    else
    {
        m_ProjectFolder = previousFolder;
        m_ProjectName = previousName;
        // The kit stays changed and open; the user hears which kit and why.
        ReportError(kErrorSaveKit, ErrorDetail{strBundle, strFailure}.Join());
    }
    return bWritten ? SaveOutcome::kSaved : SaveOutcome::kFailed;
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

bool DrumState::WriteKitBundle(const FolderPath& parent, const String& strName, bool bCopySamples, String& strFailure,
                               String& strUncarried)
{
    const String strFolderName = strName.EndsWith("\\", true) ? strName : strName + "\\";
    const FolderPath bundle(parent.GetString() + strFolderName);
    const FolderPath contents(bundle.GetString() + "Contents\\");
    const FolderPath resources(bundle.GetString() + kResourcesFolder);
    const FolderPath samples(resources.GetString() + "Samples\\");
    const FolderPath folderInfo(bundle.GetString() + FolderInfoName + "\\");

    BundleWriter writer(bundle);
    std::vector<FilePath> previousSamplePaths;
    previousSamplePaths.reserve(m_Channels.GetCount());
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
        previousSamplePaths.push_back(pChannel->m_SamplePath);
    std::vector<FilePath> copies;
    // A failed save takes back all it did: what it created on disk, the names the samples
    // took, the channels' paths.
    const auto fail = [&](const String& strWhy) {
        strFailure = strWhy;
        ForgetSampleCopies(copies);
        writer.Undo();
        for (uint32_t i = 0; i < m_Channels.GetCount() && i < previousSamplePaths.size(); ++i)
            m_Channels.GetAt(i)->SetSamplePath(previousSamplePaths[i]);
        return false;
    };
    const auto failed = [&] {
        return fail(writer.GetOutsideFolder()
                        ? Translate("the folder \"%1\" leads outside the bundle").Arg(writer.GetOutsideFolder())
                        : DescribeSaveFailure(writer.GetErrno()));
    };

    if (!writer.MakeFolder(bundle) || !writer.MakeFolder(contents, "Contents") ||
        !writer.MakeFolder(resources, "Resources") || (bCopySamples && !writer.MakeFolder(samples, "Samples")) ||
        !writer.WriteFile(contents + "Info.plist", KitInfoPlist) || !writer.WriteFile(contents + "PkgInfo", KitPkgInfo))
        return failed();
    // The project marker, the icon and Desktop.ini only help the desktop: their failures are
    // no failure of the save, nor its reason.
    writer.WriteProjectMarker(GetProjectName());
    if (!writer.MakeFolder(folderInfo, FolderInfoName))
        return failed();
    const uint8_t* pIcon = nullptr;
    uint32_t uIconSize = 0;
    Util::ResourceArchive::Get().Find(kIconEntry, pIcon, uIconSize);
    writer.WriteOptionalFile(folderInfo + "TamboroDocument.ico", pIcon, pIcon ? uIconSize : 0);
    const FilePath desktopIni = bundle + "Desktop.ini";
    if (!FileExists(desktopIni))
        writer.WriteOptionalFile(desktopIni, KitDesktopIni.GetCString(), KitDesktopIni.GetLength());

    if (bCopySamples)
        copies = CopySamplesIntoBundle(samples, writer, strUncarried);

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
    // The kit file replaces the old one only once written whole, so that a write that fails
    // (a full disk) leaves the previous kit as it was.
    if (!writer.WriteFile(resources + kKitFileName, buffer.data(), static_cast<uint32_t>(buffer.size())))
        return failed();

    // Temporary files that saves killed half-way left in the bundle go now; a file being
    // written by another save stays.
    const std::pair<const FolderPath*, bool (*)(const String&)> leftovers[] = {
        {&bundle, IsBundleTopFile},      {&contents, IsBundleContentsFile}, {&resources, IsBundleResourcesFile},
        {&folderInfo, IsBundleIconFile}, {&samples, IsBundleSampleFile},
    };
    for (const auto& [pFolder, isOurs] : leftovers)
        writer.RemoveLeftovers(*pFolder, isOurs);
    return true;
}

namespace
{
// Whether the file at the path is still the one the identity was taken of.
bool IsUnchanged(const FilePath& path, const Sample::FileIdentity& identity)
{
    return identity.IsSameFile(SampleLoader::IdentityOf(path));
}

// The names a sample's copy may take in the samples folder, in order: its own name, then
// numbered ones. Those the bundle holds already come first; free is the first name it does
// not (empty when every name is taken).
struct CopyNames
{
    std::vector<FilePath> taken;
    FilePath free;
};

CopyNames NamesFor(const BundleWriter& writer, const FolderPath& samples, const String& strName)
{
    CopyNames names;
    for (uint32_t uNumber = 1; uNumber <= kMaxNumberedCopies; ++uNumber)
    {
        const FilePath target = samples + (uNumber == 1 ? strName : NumberedName(strName, uNumber));
        if (!writer.HoldsFile(target))
        {
            names.free = target;
            break;
        }
        names.taken.push_back(target);
    }
    return names;
}

// The file's own bytes in the bundle: a file already there that holds them, or a new copy
// (bWritten). Empty when the file changed meanwhile or could not be copied.
FilePath CarryFile(BundleWriter& writer, const CopyNames& names, const FilePath& source,
                   const Sample::FileIdentity& identity, bool& bWritten)
{
    for (const FilePath& taken : names.taken)
        if (DocumentFiles::HaveSameContent(source, taken))
            return IsUnchanged(source, identity) ? taken : FilePath();
    if (names.free.IsEmpty() || !writer.CopySample(source, names.free))
        return FilePath();
    // Written to while it was copied: the copy holds no longer the sample's bytes.
    if (!IsUnchanged(source, identity))
    {
        writer.Discard(names.free);
        return FilePath();
    }
    bWritten = true;
    return names.free;
}

// The sample as it plays, as a WAV file in the bundle: a file already there that holds the
// same bytes, or the new one (bWritten). Empty when it could not be written.
FilePath CarryWav(BundleWriter& writer, const CopyNames& names, const Sample& sample, uint32_t uRate, unsigned uMode,
                  bool& bWritten)
{
    if (names.free.IsEmpty() || !writer.WriteSampleWav(sample, uRate, names.free, uMode))
        return FilePath();
    for (const FilePath& taken : names.taken)
        if (DocumentFiles::HaveSameContent(names.free, taken))
        {
            writer.Discard(names.free);
            return taken;
        }
    bWritten = true;
    return names.free;
}
} // namespace

std::vector<FilePath> DrumState::CopySamplesIntoBundle(const FolderPath& samples, BundleWriter& writer,
                                                       String& strUncarried)
{
    std::vector<FilePath> copies;
    const uint32_t uRate = uint32_t(std::lround(GetEngineSampleRate()));
    uint32_t uPosition = 0;
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
    {
        ++uPosition;
        // A channel is carried when it plays a sample, or when its sample did not fit in
        // memory. The kit may name anything (a private file, a device): a path that never
        // loaded for any other reason stays as it is, uncopied.
        const FilePath source = pChannel->m_SamplePath;
        Sample* pSample = pChannel->m_bHasSample ? SampleLoader::FindCached(GetSampleCache(), source) : nullptr;
        const Sample::FileIdentity* pIdentity = pSample ? pSample->FindIdentity(source)
                                                        : (!source.IsEmpty() && pChannel->m_UnloadedSamplePath == source
                                                               ? &pChannel->m_UnloadedSampleIdentity
                                                               : nullptr);
        if (pSample == nullptr && pIdentity == nullptr)
            continue;
        // What the channel plays: the file's own bytes while it is still the file the sample
        // was read from (and no larger than a sample file may be); otherwise (deleted,
        // replaced, changed on disk since) the sample in memory, written as a WAV file. A
        // sample that never loaded has no other form than its file.
        FilePath target;
        bool bWritten = false;
        if (pIdentity && pIdentity->bKnown && pIdentity->uSize <= SampleLoader::kMaxFileBytes &&
            IsUnchanged(source, *pIdentity))
            target = CarryFile(writer, NamesFor(writer, samples, source.GetFileName()), source, *pIdentity, bWritten);
        if (target.IsEmpty() && pSample)
        {
            const unsigned uMode = pSample->m_Identity.bKnown       ? pSample->m_Identity.uMode
                                   : pIdentity && pIdentity->bKnown ? pIdentity->uMode
                                                                    : Util::FileReplacement::kNewFileMode;
            const String strName = DocumentNames::GetDisplayName(source.GetFileName()) + ".wav";
            target = CarryWav(writer, NamesFor(writer, samples, strName), *pSample, uRate, uMode, bWritten);
        }
        if (target.IsEmpty())
        {
            // A channel that cannot be carried keeps its own file.
            if (!strUncarried.IsEmpty())
                strUncarried += ", ";
            strUncarried += Translate("channel %1 (%2)").Arg(uPosition).Arg(pChannel->m_SampleName);
            continue;
        }
        if (bWritten)
            copies.push_back(target);
        pChannel->SetSamplePath(target);
        // The channel's sample is the copy's too: whatever looks the sample up by the
        // channel's new path (a bounce, the sample menu, an audition) finds it.
        if (pSample && !pSample->IsKnownAs(target))
        {
            pSample->m_OtherPaths.push_back(target);
            pSample->m_OtherIdentities.push_back(SampleLoader::IdentityOf(target));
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
    if (!SaveChangesFirst())
        return false;

    sigUIChangeCursor(kDrumCursorBusy);
    const bool bLoaded = LoadKeepingKit([&] {
        if (strTarget.EndsWith(kKitFileExtension, true))
            return LoadKitFile(folder);
        if (strTarget.EndsWith(kProjectExtension, true))
            return LoadKitBundle(folder);
        return LoadKitInFolder(folder, strTarget);
    });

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
