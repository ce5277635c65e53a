/*
 * Holds a folder as one text that ends in a separator and answers questions about it with the text
 * functions of Util. The constructor alone fills the field here, and the other methods only read
 * it. Name and parent come from handing the text to FilePath.
 */
#include "Util/FolderPath.h"

#include "Util/Path.h"

FolderPath::FolderPath(const String& strPath, bool bFlag)
{
    if (Util::IsBlankPathText(strPath))
        return;
    m_strPath = Util::MakeAbsolutePath(strPath, bFlag);
    const char* p = m_strPath.GetCString();
    // The index needs a text that is not empty: blank input has returned above, and
    // MakeAbsolutePath gives no empty text for the rest.
    char cLast = p[m_strPath.GetLength() - 1];
    if (cLast != '/' && cLast != '\\')
        m_strPath += String("/");
}

FolderPath::FolderPath(const char* pPath, bool bFlag) : FolderPath(String(pPath), bFlag) {}

bool FolderPath::IsEmpty() const
{
    return m_strPath.GetLength() == 0;
}

bool FolderPath::IsRelative() const
{
    return Util::IsRelativePath(m_strPath);
}

String FolderPath::GetRawStringWithSlashes() const
{
    return Util::PathWithSlashes(m_strPath);
}

String FolderPath::GetString() const
{
    return Util::NormalizeFolderPath(m_strPath);
}

bool FolderPath::IsRoot() const
{
    if (IsEmpty())
        return true;
    // The folder form resolves ".." first, so "/a/../" also counts as the root.
    String strForm = GetString();
    return strForm == "/" || strForm == "./";
}

String FolderPath::GetName() const
{
    if (IsRoot())
        return String();
    return FilePath(m_strPath, false).GetFileName();
}

FolderPath FolderPath::GetParent() const
{
    if (IsRoot())
        return FolderPath();
    return FilePath(m_strPath, false).GetFolder();
}

FilePath FolderPath::operator+(const String& strName) const
{
    // The stored text already ends in a separator: "/a/" and "b.wav" give "/a/b.wav".
    return FilePath(m_strPath + strName, false);
}

bool FolderPath::operator==(const FolderPath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) == 0;
}

bool FolderPath::operator<(const FolderPath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) < 0;
}

bool FolderPath::operator<=(const FolderPath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) <= 0;
}
