#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

namespace DSP::Drum
{
// The text rules of the drum document's file names and sample paths. Pure functions of
// their arguments apart from ResolveSamplePath, which asks the disk whether candidates exist.
// Any thread.
class DocumentNames
{
public:
    // True when the text ends in ".wav", ".aif", ".aiff" or ".mp3", in any letter case.
    static bool IsSampleFileName(const String& strName);
    // Everything before the last '.' of the whole text; a text without '.' comes back as is.
    static String GetDisplayName(const String& strName);
    // The name when it ends with the extension in exactly that case, else name + extension.
    static String EnsureExtension(const String& strName, const String& strExtension);
    // A text longer than two characters whose second character is ':' loses its first two
    // characters (a drive letter written on another system); any other text is returned as is.
    static String StripDriveLetter(const String& strText);
    // For a text ending in ".tamboro\" (exact case): the bundle's name without extension,
    // taken after the backslash before the final one; every other text gives "".
    static String GetKitNameFromPath(const String& strText);

    // The relative path a kit stores for a sample: below the bundle's
    // "Contents/Resources/Samples/" folder when the bundle is given and holds it, else below
    // the support folder when that is set and holds it, else "". Prefixes compare with case.
    static String MakeRelativeSamplePath(const FilePath& sample, const FolderPath& bundle, bool bBundleSet,
                                         const FolderPath& support, bool bSupportSet);

    // The sample file to load for a channel of a kit being applied, from its stored absolute
    // path (drive letter already stripped), its stored relative path and the kit file the
    // kit came from (unset for a host's saved state). The first match wins:
    //  1. the absolute path when something exists there;
    //  2. with no relative path, an absolute path inside another user's support folder
    //     ("/Users/<name>/Library/Application Support/Tamboro/..." or
    //     "/home/<name>/.local/share/Tamboro/...") gives the rest as the relative path;
    //  3. with a relative path: the kit file's folder + "Samples/" + relative, then the
    //     support folder + relative, then the same with ".aif"; else the absolute path;
    //  4. with no relative path and a kit file: the kit file's folder + "Samples/" + the
    //     absolute path's file name when it exists;
    //  5. otherwise the absolute path.
    static FilePath ResolveSamplePath(const String& strAbsolute, const String& strRelative, const FilePath& kitFile,
                                      bool bKitFileSet, const FolderPath& support, bool bSupportSet);

    // True when a file or a folder exists at the path.
    static bool FileExists(const FilePath& path);
};
} // namespace DSP::Drum
