/*
 * Supplies the document with its file names, folders and file operations. Much of it passes
 * straight on to DocumentNames and DocumentFiles, with the data folder added where sample paths
 * are made relative or resolved. The rest builds the part presets folder and the names proposed
 * for exports, where GetMIDIDragPath combines the project name, the song mode and the pattern
 * number into the path that the MIDI drag writes to.
 */
#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/Exception/FileIO.h"
#include "Util/PrivateFolder.h"
#include "Util/SpecialFolders.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/DocumentNames.h"

namespace DSP::Drum
{
// ---- Support folder, names and sample paths

bool DrumState::FileExists(const FilePath& path)
{
    return DocumentNames::FileExists(path);
}

bool DrumState::IsSampleFileName(const String& strName)
{
    return DocumentNames::IsSampleFileName(strName);
}

String DrumState::GetDisplayName(const String& strName)
{
    return DocumentNames::GetDisplayName(strName);
}

String DrumState::EnsureExtension(const String& strName, const String& strExtension)
{
    return DocumentNames::EnsureExtension(strName, strExtension);
}

String DrumState::StripDriveLetter(const String& strText)
{
    return DocumentNames::StripDriveLetter(strText);
}

String DrumState::GetKitNameFromPath(const String& strText)
{
    return DocumentNames::GetKitNameFromPath(strText);
}

String DrumState::MakeRelativeSamplePath(const FilePath& sample, const FlaggedValue<FolderPath>& bundle) const
{
    // The bundle and the data folder are each passed as a value and a flag, since either may be
    // unset; the value counts only when its flag is true.
    return DocumentNames::MakeRelativeSamplePath(sample, bundle.value, bundle.bSet, m_DataFolder.value,
                                                 m_DataFolder.bSet);
}

FilePath DrumState::ResolveSamplePath(const String& strAbsolute, const String& strRelative,
                                      const FlaggedValue<FilePath>& kitFile) const
{
    return DocumentNames::ResolveSamplePath(strAbsolute, strRelative, kitFile.value, kitFile.bSet, m_DataFolder.value,
                                            m_DataFolder.bSet);
}

// ---- Part presets

FlaggedValue<FolderPath> DrumState::GetPartPresetsFolder() const
{
    if (!m_DataFolder.bSet)
        return {};
    // The subfolder is appended as plain text, so this relies on the data folder's string ending
    // in a separator.
    return {FolderPath(m_DataFolder.value.GetString() + "Parts\\"), true};
}

bool DrumState::MakePartPresetsFolder() const
{
    const FlaggedValue<FolderPath> folder = GetPartPresetsFolder();
    if (!folder.bSet)
        return false;
    try
    {
        Util::Dir(folder.value).Create(true);
        return true;
    }
    catch (const Util::Exception::FileIO&)
    {
        // Only a file error becomes false; any other exception passes through to the caller.
        return false;
    }
}

void DrumState::BuildPartPresetList()
{
    const FlaggedValue<FolderPath> folder = GetPartPresetsFolder();
    // Without a data folder the list is left as it was, not emptied.
    if (!folder.bSet)
        return;
    m_PartPresets = DocumentFiles::ListPartPresets(folder.value);
}

// ---- Bundle file operations and document file services

bool DrumState::WriteTextFile(const FilePath& path, const String& strText)
{
    return DocumentFiles::WriteTextFile(path, strText);
}

bool DrumState::CopyFile(const FilePath& source, const FilePath& destination, Util::LinkAtTarget eLink)
{
    return DocumentFiles::CopyFile(source, destination, eLink);
}

bool DrumState::WriteProjectFile(const FolderPath& folder, const String& strName, Util::LinkAtTarget eLink)
{
    return DocumentFiles::WriteProjectFile(folder, strName, eLink);
}

String DrumState::GetPatternNumberText() const
{
    return String("%1%1").Arg(m_iCurrentPattern <= 9 ? "0" : "").Arg(m_iCurrentPattern);
}

String DrumState::GetProposedFileName(bool bSong) const
{
    // A song is named after the project, or "Untitled" without one, and a pattern after its number
    // alone. The extension is left to the caller.
    return bSong ? GetProjectTitle() : String("Pattern ") + GetPatternNumberText();
}

FilePath DrumState::GetMIDIDragPath() const
{
    // Joined, not formatted: a project name may itself hold "%1". A backslash, which a path
    // reads as a separator, would lead the file out of the private folder ("..\x").
    const String strProject = GetProjectName();
    // Three cases: without a project name the proposed name is used, in song mode the project name
    // stands alone, and otherwise the pattern number follows it, so that patterns of one project
    // get different files.
    const String strName = strProject.IsEmpty() ? GetProposedFileName(m_bSongMode)
                           : m_bSongMode        ? strProject
                                                : strProject + " " + GetPatternNumberText();
    // ExportPatternMIDIForDrag makes sure of this folder before anything is written into it.
    const FolderPath folder = Util::PrivateFolderIn(Util::GetUsableTempFolder(), "Tamboro");
    // The replacement covers the joined name but not the folder, whose separators must stay: a
    // project called "..\x" in song mode becomes ".._x.mid" inside the folder.
    return FilePath(folder.GetString() + strName.ReplaceChar('\\', '_') + ".mid");
}
} // namespace DSP::Drum
