#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Util
{
// What a replacement does with a symbolic link at its target.
enum class LinkAtTarget
{
    Follow,  // the file the link leads to is replaced, and the link stays
    Replace, // the link itself is replaced by the new file; what it leads to stays untouched
};

// How a replacement makes its new file.
struct NewFile
{
    // The permissions of a file that replaces none, before the umask.
    unsigned uMode = 0666;
    LinkAtTarget eLink = LinkAtTarget::Follow;
};

// Writes a file that may replace an existing one, so that the target keeps its bytes until
// the new ones are whole: Util::File's kOpenReplace mode (and with it the audio encoders and
// the document files) and the copies of files write through it. The new content goes into a
// new temporary file in the target's own folder; only Commit, called once that file is whole
// and closed, forces it to the disk and renames it over the target in one step. Until then,
// and whenever anything fails, the target keeps its previous bytes; a replacement that is
// not committed removes its temporary file when it goes.
//
// The temporary file has no name where the file system allows (O_TMPFILE): a writer that is
// killed leaves nothing behind, and Commit names it only to put it in place. Elsewhere it is
// ".<name>.<random>", created exclusively, and a killed writer leaves it: RemoveLeftovers
// takes such files away once no live replacement holds them (each holds a lock on its file).
//
// The temporary file gets the permissions (and, where permitted, the owner) of the file it
// replaces, or those a new file gets: NewFile's mode (0666 unless the caller says) less the
// umask. A target that is a symbolic link keeps the link, and the file it points to is
// replaced, unless the caller asks for the link itself to be replaced (LinkAtTarget::Replace,
// for a file that must never be written through a link someone else put there).
//
// Only a regular file or a missing target is replaced. A device, a named pipe or a socket
// (the link's destination, for a followed link) is written in place instead, never renamed
// over: the content still goes into a temporary file first (in the temporary folder the
// program uses, Util::GetUsableTempFolder, so that writers may seek in it), and Commit copies
// it into the target, reporting a write the target refuses (a full device, a pipe whose
// reader left). The target is opened at construction, so that one that cannot take data
// fails before any work: a socket always, a named pipe when no program opens it for reading
// within kReaderWaitMs.
//
// Any writer can fill the temporary file: through the descriptor TakeDescriptor hands over
// (WriteWhole writes a buffer into it), or by opening GetTemporaryPath itself, as Util::File
// does for its kOpenReplace mode. Failures throw Util::Exception::FileIO naming the target.
// One thread at a time; never the audio thread.
class FileReplacement
{
public:
    // Whether the temporary file may go without a name (where the file system allows).
    enum class Temporary
    {
        Unnamed,
        Named,
    };
    // The permissions of a new file before the umask.
    static constexpr unsigned kNewFileMode = NewFile{}.uMode;

    // Creates the temporary file (OpenError when the folder refuses it: missing, read-only,
    // full). A file that replaces no earlier one gets newFile's mode less the umask.
    explicit FileReplacement(const FilePath& target, const NewFile& newFile = {},
                             Temporary eTemporary = Temporary::Unnamed);
    // Removes the temporary file unless it was committed; closes a descriptor still held.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The path the caller named.
    const FilePath& GetTarget() const { return m_target; }
    // Where the new content goes until Commit: a path that opens the temporary file (for a
    // file without a name, its entry below /proc/self/fd).
    const FilePath& GetTemporaryPath() const { return m_temporary; }
    // True when the temporary file has no name in any folder.
    bool IsUnnamed() const { return m_bUnnamed; }
    // The temporary file's open descriptor (read and write, close-on-exec), which the caller
    // closes from then on; -1 after the first call.
    int TakeDescriptor();

    // Forces the temporary file's content to the disk, then renames it over the target.
    // The writer must have closed it. On failure (CloseError for the disk, RenameError for
    // the renaming) the temporary file is removed and the target is left as it was.
    // Written in place: copies the content into the target (WriteError when the target
    // refuses it; what it took so far stays there) and removes the temporary file.
    void Commit();
    // Removes the temporary file now; nothing after a commit.
    void Discard() noexcept;
    bool IsCommitted() const { return m_bCommitted; }
    // True when the target is a device, a named pipe or a socket, written in place.
    bool IsInPlace() const { return m_bInPlace; }

    // Writes every byte to the descriptor, or answers the system's error number (EIO when it
    // named none). A pipe whose reader left answers EPIPE and never ends the program: SIGPIPE
    // is held back for the calling thread while it writes.
    static int WriteWhole(int fd, const void* pData, size_t uCount);

    // How long a named pipe's writer waits for a reader before it gives up.
    static constexpr int kReaderWaitMs = 5000;

    // Removes from the folder the temporary files that replacements of its files left behind
    // when their writer was killed: regular files of this user named ".<name>.<8 letters or
    // digits>" for a name that isOurs accepts, which no live replacement holds. Returns how
    // many went. Files of other names, and any file it cannot examine, stay.
    static uint32_t RemoveLeftovers(const FolderPath& folder, bool (*isOurs)(const String& strName));

private:
    void CreateTemporary(const std::string& strFolder, const std::string& strName, unsigned uMode,
                         Temporary eTemporary);
    // Gives the unnamed temporary file the name strFinal (nothing may be there yet): false,
    // with errno, when the file system refuses.
    bool LinkUnnamed(const std::string& strFinal) const;
    void PutUnnamedInPlace(const std::string& strWriteTarget);
    void OpenInPlace(const std::string& strTarget, unsigned uMode);
    void CopyIntoTarget();

    FilePath m_target;
    FilePath m_temporary;
    String m_strWriteTarget; // the link's destination when the target is a followed link
    std::string m_strLinked; // the name an unnamed file took during Commit, until renamed
    int m_fd = -1;
    int m_iHoldFd = -1;   // the temporary file, locked while this replacement lives
    int m_iTargetFd = -1; // the device or pipe written in place, until Commit
    bool m_bInPlace = false;
    bool m_bUnnamed = false;
    bool m_bCommitted = false;
};
} // namespace Util
