/*
 * Applies the text rules for sample and kit names, and turns sample paths into a form that
 * survives a move to another folder or machine. MakeRelativeSamplePath cuts a known folder off the
 * front of a path; ResolveSamplePath goes the other way, joining the stored rest to candidate
 * folders and asking the disk through FileExists. Nothing is kept between calls, so whether a
 * folder is set comes in as a separate flag.
 */
#include "drum/state/DocumentNames.h"

#include "Util/File.h"

namespace DSP::Drum
{
namespace
{
constexpr const char* kBundleSamples = "Contents/Resources/Samples/";
constexpr const char* kKitSuffix = ".tamboro\\";

// Folders below which another user's support folder lies, each with the part of the path
// from the user's home to the support folder: the first system's and this one's.
struct ForeignSupportFolder
{
    const char* pszHomes;
    const char* pszSupport;
};
// The two parts are matched separately because the user's name lies between them.
constexpr ForeignSupportFolder kForeignSupportFolders[] = {
    {"/Users/", "/Library/Application Support/Tamboro/"},
    {"/home/", "/.local/share/Tamboro/"},
};

String RestAfter(const String& strText, uint32_t uPrefixLength)
{
    return strText.Mid(uPrefixLength);
}
} // namespace

bool DocumentNames::IsSampleFileName(const String& strName)
{
    // Only the ending is tested, so a bare ".wav" passes as well.
    for (const char* pszExtension : {".wav", ".aif", ".aiff", ".mp3"})
        if (strName.EndsWith(pszExtension, false))
            return true;
    return false;
}

String DocumentNames::GetDisplayName(const String& strName)
{
    // Only the last dot counts: "Kick.01.wav" gives "Kick.01", and ".wav" gives an empty text.
    const checked_uint uDot = strName.FindCharReverse('.');
    if (!uDot.IsValid())
        return strName;
    return strName.Left(uDot.Value());
}

String DocumentNames::EnsureExtension(const String& strName, const String& strExtension)
{
    // Because case matters, "Kick.WAV" with ".wav" becomes "Kick.WAV.wav".
    if (strName.EndsWith(strExtension, true))
        return strName;
    // Joined, not formatted: a name may itself hold "%1".
    return strName + strExtension;
}

String DocumentNames::StripDriveLetter(const String& strText)
{
    // The first character is not checked to be a letter. "C:\a.wav" becomes "\a.wav", while "C:"
    // alone is too short and stays.
    if (strText.GetLength() > 2 && strText[1] == ':')
        return strText.Mid(2);
    return strText;
}

String DocumentNames::GetKitNameFromPath(const String& strText)
{
    if (!strText.EndsWith(kKitSuffix, true))
        return String();
    // The backslash before the one that ends the text.
    const uint32_t uLast = strText.GetLength() - 1;
    // For "A\Rock.tamboro\" the length is 15 and uLast is 14, so the search runs back from 13 and
    // finds the backslash at 1. A text with no earlier backslash, such as "Rock.tamboro\", gives
    // "".
    const checked_uint uStart = strText.FindCharReverse('\\', checked_uint(uLast - 1));
    if (!uStart.IsValid())
        return String();
    // What remains holds a single backslash, its last character, so the suffix can match only at
    // the end.
    return strText.Mid(uStart.Value() + 1).Replace(kKitSuffix, "");
}

String DocumentNames::MakeRelativeSamplePath(const FilePath& sample, const FolderPath& bundle, bool bBundleSet,
                                             const FolderPath& support, bool bSupportSet)
{
    const String strPath = sample.GetString();
    if (bBundleSet)
    {
        // The bundle is tried before the support folder, so a sample in a bundle that itself lies
        // below the support folder gets the path relative to the bundle.
        const String strPrefix = bundle.GetString() + kBundleSamples;
        if (strPath.StartsWith(strPrefix, true))
            return RestAfter(strPath, strPrefix.GetLength());
    }
    if (bSupportSet)
    {
        const String strPrefix = support.GetString();
        if (strPath.StartsWith(strPrefix, true))
            return RestAfter(strPath, strPrefix.GetLength());
    }
    return String();
}

FilePath DocumentNames::ResolveSamplePath(const String& strAbsolute, const String& strRelative, const FilePath& kitFile,
                                          bool bKitFileSet, const FolderPath& support, bool bSupportSet)
{
    const FilePath absolute(strAbsolute);
    if (FileExists(absolute))
        return absolute;

    String strRest = strRelative;
    if (strRest.IsEmpty())
    {
        for (const ForeignSupportFolder& foreign : kForeignSupportFolders)
        {
            if (!strAbsolute.StartsWith(foreign.pszHomes, true))
                continue;
            const checked_uint uAt = strAbsolute.Find(foreign.pszSupport, 0, false);
            if (uAt.IsValid())
            {
                // "/Users/ann/Library/Application Support/Tamboro/Kicks/a.wav" leaves
                // "Kicks/a.wav", which is then looked up like a stored relative path.
                strRest = RestAfter(strAbsolute, uAt.Value() + String(foreign.pszSupport).GetLength());
                break;
            }
        }
    }

    if (!strRest.IsEmpty())
    {
        // The kit's own samples folder; with no kit file that folder is taken from the root.
        const FilePath inKit(kitFile.GetFolder().GetRawString() + "\\Samples\\" + strRest);
        if (FileExists(inKit))
            return inKit;
        if (bSupportSet)
        {
            const FilePath inSupport(support.GetString() + strRest);
            if (FileExists(inSupport))
                return inSupport;
            // The ending is appended, not exchanged: "Kicks/a" is tried as "Kicks/a.aif", but
            // "Kicks/a.wav" as "Kicks/a.wav.aif".
            const FilePath aif(support.GetString() + strRest + ".aif");
            if (FileExists(aif))
                return aif;
        }
        // Nothing was found, so the caller gets a path at which no file exists. The search by bare
        // file name below is not tried once there is a relative path, stored or derived.
        return absolute;
    }

    if (bKitFileSet)
    {
        const FilePath inKit(kitFile.GetFolder().GetString() + "Samples/" + absolute.GetFileName());
        if (FileExists(inKit))
            return inKit;
    }
    return absolute;
}

bool DocumentNames::FileExists(const FilePath& path)
{
    // An empty path is answered without asking the disk, which covers a channel whose stored
    // absolute path is empty.
    if (path.IsEmpty())
        return false;
    return Util::File(path).Exists();
}
} // namespace DSP::Drum
