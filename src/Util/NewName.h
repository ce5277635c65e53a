#pragma once
// Moving a file to a name that no file has yet, never over a file that has it: how programs
// that share a folder each take a name of their own there without a lock.
//
// A hard link gives the file the new name, and the system refuses it where the name exists;
// the old name goes afterwards. A file system without hard links (FAT, exFAT, many network
// and FUSE mounts) refuses the link for another reason: there the file is renamed with
// RENAME_NOREPLACE, which fails where the name exists. Where the file system knows no such
// rename either, the name is first created exclusively, empty, and the file renamed over
// that empty file of the caller's own: programs that share the folder take an empty file of
// such a name for one being named, and leave it alone.
//
// The old name must be one that no other program moves or removes meanwhile (a name that
// carries the caller's process, or a temporary file of its own). Any thread but the audio
// thread.

#include "Util/FilePath.h"

namespace Util
{
// The calls a file system may refuse, each answering 0, or -1 with errno, as the system call
// does. A test puts in calls that fail as such a file system's do.
struct NamingCalls
{
    // link(2): a second name for the file; EEXIST where the name exists.
    int (*pLink)(const char* pszFrom, const char* pszTo);
    // renameat2(2) with RENAME_NOREPLACE: EEXIST where the name exists.
    int (*pRenameNoReplace)(const char* pszFrom, const char* pszTo);
};
// The system's own calls.
const NamingCalls& SystemNamingCalls();

enum class NewName
{
    Given,  // the file has the new name, and no longer the old one
    Taken,  // another file has the name: nothing changed
    Failed, // the file system refused (errno says why): nothing changed
};

// Gives the file the name, when no file has it (see above).
NewName GiveNewName(const FilePath& file, const FilePath& name, const NamingCalls& calls = SystemNamingCalls());
} // namespace Util
