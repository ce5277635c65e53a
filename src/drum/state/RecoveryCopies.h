#pragma once
// The folder of recovery copies, which every program of the user shares: the names a copy
// takes there and how it passes from one program's hands to the next, so that programs
// keeping and offering copies at the same time never lose, replace or both offer one.
//
// Names in the folder:
//   "Unsaved Kit.tambororecovery", "Unsaved Kit 2.tambororecovery" ...  a kept copy
//   "<copy's name>.offered-<process>"                  a copy whose question a program has open
//   "Unsaved Kit.tambororecovery.pending-<process>"    a copy a program writes or names
// A program makes a copy its own by renaming it to one of its names (of two programs that
// try, one succeeds), and lets it go by giving it the first free copy name, which never
// replaces another copy (Util::GiveNewName: a hard link, or on a file system without hard
// links a rename that cannot replace). A program that ends while it holds a copy (killed, or
// its display lost while it asks) leaves it for the next start, which takes back every copy
// under such a name whose process no longer runs, or that names none (earlier versions left
// ".offered" alone; ".offered-" and ".offered-0" name no process either).
// A claim and a naming each hold the folder's lock, for a name may be given by an empty file
// that the copy is renamed over (see Util::GiveNewName): the listing leaves an empty copy out,
// and a claim that takes one all the same (its program did not wait for the lock) gives it
// back.
//
// One object per program and folder, used by one thread at a time; never the audio thread.

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/NewName.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
class RecoveryCopies
{
public:
    // At most this many copies are kept side by side.
    static constexpr uint32_t kMaxCopies = 1000;

    // The program is named by its process number; a test puts in naming calls that fail as
    // a file system's do.
    RecoveryCopies(const FolderPath& folder, long lProcess, const Util::NamingCalls& calls = Util::SystemNamingCalls());

    // Writes a new copy whole (the folder made when missing) and gives it the first free copy
    // name. False when it could not be written. A copy written but left without a copy name
    // (a thousand of them, a file system that refuses) stays under this program's name and
    // is taken back at the next start.
    bool Keep(const std::vector<uint8_t>& bytes);

    // At a start: gives what programs that ended held a copy name again, and removes the
    // temporary files that writers killed while writing left.
    void TakeBackAbandoned();
    // The copies, the oldest first (by their times, then their names).
    std::vector<FilePath> List() const;
    // Makes the copy this program's own, on offer, under its offered name, which it returns;
    // empty when another program took it first.
    FilePath Claim(const FilePath& copy);
    // Gives a copy this program holds the first free copy name again, which it returns; empty
    // when none could be given (the copy then keeps the name it has).
    FilePath PutBack(const FilePath& held);
    // Removes a copy this program holds.
    void Remove(const FilePath& held);

private:
    // PutBack without the folder's lock, for a caller that holds it.
    FilePath GiveCopyName(const FilePath& held);
    FilePath CopyName(uint32_t n) const;
    // The name this program writes a copy under, and brings one back through.
    FilePath PendingName() const;
    // Whether the name is one a program held a copy under and that program has ended.
    bool IsAbandoned(const String& strName) const;

    FolderPath m_folder;
    long m_lProcess;
    Util::NamingCalls m_calls;
};
} // namespace DSP::Drum
