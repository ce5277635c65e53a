#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

// The name of a folder: one stored text, made absolute when built (as FilePath does) and
// ending in '/' or '\'. The text for the operating system is the folder form of the stored
// text, which ends in exactly one '/'; comparison ignores the case of the ASCII letters.
// Thread rule as for FilePath.
class FolderPath
{
public:
    FolderPath() = default;
    // The flag has no effect on any result.
    explicit FolderPath(const String& strPath, bool bFlag = false);
    explicit FolderPath(const char* pPath, bool bFlag = false);

    bool IsEmpty() const;
    bool IsRelative() const;

    const String& GetRawString() const { return m_strPath; }
    String GetRawStringWithSlashes() const;
    // The folder form: normal form and one '/'; the empty path gives "/".
    String GetString() const;

    // True for the empty path and for the root.
    bool IsRoot() const;
    // The last folder's name; empty for the root.
    String GetName() const;
    // The folder that holds this one; the root gives the empty path.
    FolderPath GetParent() const;

    // The file of that name in this folder; no separator is inserted.
    FilePath operator+(const String& strName) const;

    bool operator==(const FolderPath& other) const;
    bool operator<(const FolderPath& other) const;
    bool operator<=(const FolderPath& other) const;

private:
    String m_strPath;
};
