#pragma once

#include "Util/String.h"

class FolderPath;

// The name of a file: one stored text, made absolute when it is set ("~" forms start at
// $HOME, relative texts at the current folder, a blank text gives the empty path) and kept
// otherwise as given. The text for the operating system and every comparison use the
// normal form of the stored text (see Util::NormalizePath); comparison ignores the case of
// the ASCII letters.
//
// A path shares its text with its copies through plain reference counts: one path and its
// copies belong to one thread at a time.
class FilePath
{
public:
    FilePath() = default;
    // The flag has no effect on any result.
    explicit FilePath(const String& strPath, bool bFlag = false);
    explicit FilePath(const char* pPath, bool bFlag = false);

    void Set(const String& strPath, bool bFlag = false);

    bool IsEmpty() const;
    bool IsRelative() const;

    // The stored text.
    const String& GetRawString() const { return m_strPath; }
    String GetRawStringWithSlashes() const;
    // The normal form, for the operating system; the root and the empty path give "".
    String GetString() const;

    // Name, name without its extension, extension without its dot, all of the stored text.
    String GetFileName() const;
    String GetBaseName() const;
    String GetExtension() const;
    // The folder that holds the file; the empty path gives the empty folder.
    FolderPath GetFolder() const;

    bool operator==(const FilePath& other) const;
    bool operator<(const FilePath& other) const;
    bool operator<=(const FilePath& other) const;

private:
    String m_strPath;
};

#include "Util/FolderPath.h"
