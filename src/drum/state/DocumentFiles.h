#pragma once

#include "Util/FilePath.h"
#include "Util/FileReplacement.h"
#include "Util/FolderPath.h"
#include "Util/String.h"
#include "drum/engine/DrumLimits.h"
#include "drum/state/KitListEntry.h"
#include "drum/state/PartPresetEntry.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// The small files of the drum document and the folder listings it browses. None of these
// throws: failures come back as false or as an empty list. Every file written here replaces
// its predecessor only when it was written whole (Util::File::kOpenReplace): a write that
// fails leaves the previous file as it was and nothing beside it. UI thread (any one thread
// at a time); never the audio thread.
class DocumentFiles
{
public:
    static constexpr uint32_t kPartWords = Limits::kSteps;
    static constexpr uint32_t kPartFileSize = 4 * kPartWords;
    static constexpr uint32_t kCopyBlock = 2048;

    // Writes the text's bytes (no terminator, no mark) as the file's whole content.
    static bool WriteTextFile(const FilePath& path, const String& strText);
    // Writes the bytes as the file's whole content, a link at the path followed or replaced
    // as eLink says; 0, or the system's error number of the failure (EIO when the system
    // named none).
    static int WriteFile(const FilePath& path, const void* pData, uint32_t uSize,
                         Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);

    // Copies the source's bytes into the destination, 2048 bytes at a time. True at once
    // when both name the same file: equal normal texts, or (on a file system that ignores
    // case, or through links) the same file on disk. Only a regular file is copied (a
    // device, a pipe or a folder gives false), and a new copy gets the source's permissions
    // less the umask, never more. A link at the destination is followed or replaced as eLink
    // says. False on any file failure.
    static bool CopyFile(const FilePath& source, const FilePath& destination,
                         Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);

    // The path of the project file "<name>.tamboroproject" in the folder.
    static FilePath ProjectFile(const FolderPath& folder, const String& strName);
    // The project file "<name>.tamboroproject" in the folder: "TmbrProj" and the float
    // 1.625 big-endian, 12 bytes; a link of that name followed or replaced as eLink says.
    // False when the file cannot be written.
    static bool WriteProjectFile(const FolderPath& folder, const String& strName,
                                 Util::LinkAtTarget eLink = Util::LinkAtTarget::Follow);

    // A part file: the 64 step words, big-endian, 256 bytes. False when the file cannot be
    // created, written or closed.
    static bool WritePartFile(const FilePath& path, const uint32_t* pWords);
    // True when both files can be read and hold the same bytes.
    static bool HaveSameContent(const FilePath& left, const FilePath& right);

    // The 64 words of a part file's bytes, step 0 first; bytes past 256 are ignored. False,
    // with pWords untouched, for fewer than 256 bytes.
    static bool ReadPartData(const std::vector<uint8_t>& data, uint32_t* pWords);
    // The first 256 bytes of a part file, or all of a shorter one: nothing past them is ever
    // used, so a file of any size costs no more. False when it cannot be opened or read.
    static bool ReadPartFile(const FilePath& path, std::vector<uint8_t>& data);

    // The part files (regular files matching "*.cpart" in any case) of the folder, in byte
    // order of their names: { false, name without its last six characters, path }. A
    // missing folder gives no entries.
    static std::vector<PartPresetEntry> ListPartPresets(const FolderPath& folder);

    // The kit bundles of the folder: files and folders matching "*.tamboro" in any case,
    // names beginning "._" left out, sorted by name with ASCII capitals lowered. A missing
    // folder gives no entries.
    static std::vector<KitListEntry> ListKitBundles(const FolderPath& folder);
};
} // namespace DSP::Drum
