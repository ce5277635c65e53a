#pragma once

#include "Util/FilePath.h"
#include "Util/FileReplacement.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DSP::Drum
{
class Sample;

// Writes the files of one save of a kit bundle, and keeps every write inside the bundle.
//
// Once the bundle's folder exists its real path (links resolved) is known. A folder of the
// bundle that leads outside it is refused. A file of the bundle that is a symbolic link
// leading outside (or nowhere) is replaced by the new file itself, and what it led to stays
// untouched: a bundle from someone else can never make a save write outside it. A link that
// stays inside is written through, so that a bundle reached through the user's own link to
// its folder still saves into the folder it leads to. Every file replaces its predecessor
// only once written whole.
//
// The writer records what this save created: the folders and files that were not there
// before. Undo takes them away again, newest first, so that a failed save leaves the disk as
// it found it; files that were there keep their bytes. The first required piece that fails
// gives the save's reason (GetErrno, or GetOutsideFolder for a folder that leads outside);
// the pieces the bundle can do without (the project marker, the icon, Desktop.ini, the
// sample copies) give none.
//
// UI thread (one thread at a time); never the audio thread.
class BundleWriter
{
public:
    // Nothing is written yet; MakeFolder of the bundle itself comes first.
    explicit BundleWriter(const FolderPath& bundle);

    // Creates the folder, and its missing parents first, unless it exists. The bundle's own
    // folder fixes the real path; any other must lie inside it (pszName names it in the
    // reason otherwise). False when it cannot be made or leads outside.
    bool MakeFolder(const FolderPath& folder, const char* pszName = nullptr);

    // A required file of these bytes or this text; false, with the reason kept, on failure.
    bool WriteFile(const FilePath& file, const void* pData, uint32_t uSize);
    bool WriteFile(const FilePath& file, const String& strText);
    // The same for a file the bundle can do without: a failure is no reason of the save's.
    void WriteOptionalFile(const FilePath& file, const void* pData, uint32_t uSize);
    // The project marker "<name>.tamboroproject" in the bundle's folder, optional.
    void WriteProjectMarker(const String& strName);

    // Whether the file is there as a file of the bundle: a link that leads outside is none,
    // and a copy replaces it.
    bool HoldsFile(const FilePath& file) const;
    // Copies the source file as the target (its permissions less the umask, never more);
    // false when it could not.
    bool CopySample(const FilePath& source, const FilePath& target);
    // Writes the sample as the target WAV file at the rate, with the permission bits less
    // the umask for a new file: 32-bit float, which keeps every value a sample holds, or
    // 16-bit where that would be larger than a sample file may be. False when neither fits
    // or the write failed.
    bool WriteSampleWav(const Sample& sample, uint32_t uRate, const FilePath& target, unsigned uMode);
    // Takes away a file this save wrote and no longer wants.
    void Discard(const FilePath& file);

    // Takes away the temporary files that saves killed half-way left in the folder (one of
    // the bundle's, and inside it), those whose names isOurs accepts.
    void RemoveLeftovers(const FolderPath& folder, bool (*isOurs)(const String& strName)) const;

    // Removes what this save created, newest first.
    void Undo();

    // The system's error number of the first required piece that failed; 0 for none.
    int GetErrno() const { return m_iErrno; }
    // The name of the folder that led outside the bundle, when that was the failure.
    const char* GetOutsideFolder() const { return m_pszOutside; }

private:
    bool IsInside(const FolderPath& folder) const;
    // How a write to the file treats a link there: replaced when it leads outside.
    Util::LinkAtTarget LinkAt(const FilePath& file) const;
    // Runs a write that answers 0 or the system's error number, and records the file when it
    // made it. Each write puts its file in place only once it is whole, so one that failed
    // leaves the path as it was.
    template <class Write>
    int Record(const FilePath& file, Write&& write);
    bool Failed(int iErrno);

    FolderPath m_bundle;
    std::string m_strReal; // the bundle's real folder, without a closing '/'
    std::vector<FolderPath> m_folders;
    std::vector<FilePath> m_files;
    int m_iErrno = 0;
    const char* m_pszOutside = nullptr;
};
} // namespace DSP::Drum
