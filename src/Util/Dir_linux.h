#pragma once

#include "Util/FileTimes.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <vector>

namespace Util
{
// One folder, named by its path: existence, creation (with missing parents when asked),
// removal, times and the sorted listing of the entries whose names match a pattern with
// one '*'. Failures throw Util::Exception::FileIO naming the folder.
//
// A folder object is used by one thread at a time; never on the audio thread.
class Dir
{
public:
    Dir() = default;
    explicit Dir(const FolderPath& folder);

    void SetPath(const FolderPath& folder);
    const FolderPath& GetPath() const { return m_folder; }

    // True when the path names a folder (links followed); false for the empty path.
    bool Exists() const;
    // Creates the folder with mode 0755, and with bCreateParents its missing parents first.
    // A folder that exists already, or that another process creates meanwhile, is no failure.
    void Create(bool bCreateParents);
    // Removes the folder when it exists; only an empty folder can be removed.
    void Remove();

    void GetTime(FileTimes& times) const;
    void SetTime(const FileTimes& times);

    // Fills the list with the names of the entries that match the pattern ("*" when empty;
    // the text before the first '*' must begin the name, the text after it must end it, both
    // without regard to ASCII case), sorted byte-wise. Only regular files, unless bIncludeAll;
    // entries whose status cannot be read (dangling links) are left out. With bAppend the
    // earlier contents stay and are sorted with the rest. Never throws.
    void List(std::vector<String>& names, const String& strPattern, bool bAppend, bool bIncludeAll) const;

private:
    FolderPath m_folder;
};
} // namespace Util
