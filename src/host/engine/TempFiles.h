#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <cstdint>

namespace Travik
{
// A folder for the engine's own temporary files: a new folder of mode 0700 inside a base
// folder (the usable temporary folder, Util::ChooseUsableTempFolder), created on first use with an unpredictable
// name, so that no other user can place, replace or read files in it. Removed at the end
// when the engine has left nothing in it.
//
// One thread at a time (the disk reader's lock, or the UI thread while it is stopped).
class PrivateTempFolder
{
public:
    explicit PrivateTempFolder(const FolderPath& base);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const FolderPath& GetBase() const { return m_base; }
    // The private folder, made now when it does not exist yet; the empty path, with the
    // system's error number in *pError, when it cannot be made.
    FolderPath Get(int* pError);

private:
    FolderPath m_base;
    FolderPath m_folder;
};

// Creates a new, empty file in folder, named strBase followed by an unpredictable
// upper-case hexadecimal number and "." strExtension. The file is created exclusively and
// never through a link (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600); a name that exists
// already is never touched: another name is tried, up to uMaxTries names. Answers the
// descriptor, open for reading and writing, and the path; -1 with the system's error
// number in *pError when no file could be made. Never the audio thread.
int MakeUniqueFile(const FolderPath& folder, const String& strBase, const String& strExtension, uint32_t uMaxTries,
                   FilePath& pathOut, int* pError);
} // namespace Travik
