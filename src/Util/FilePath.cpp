/*
 * Keeps one path text, made absolute when set, and works out everything else from it on each call
 * through the helpers in Util. Names and the folder come from the text as stored, while GetString
 * and the comparisons use its normal form, so two paths can be equal though their raw texts
 * differ.
 */
#include "Util/FilePath.h"

#include "Util/FolderPath.h"
#include "Util/Path.h"

FilePath::FilePath(const String& strPath, bool bFlag)
{
    Set(strPath, bFlag);
}

FilePath::FilePath(const char* pPath, bool bFlag)
{
    Set(String(pPath), bFlag);
}

void FilePath::Set(const String& strPath, bool bFlag)
{
    // A blank text must stay empty, because IsEmpty looks only at the length.
    if (Util::IsBlankPathText(strPath))
        m_strPath = String();
    else
        m_strPath = Util::MakeAbsolutePath(strPath, bFlag);
}

bool FilePath::IsEmpty() const
{
    return m_strPath.GetLength() == 0;
}

bool FilePath::IsRelative() const
{
    return Util::IsRelativePath(m_strPath);
}

String FilePath::GetRawStringWithSlashes() const
{
    return Util::PathWithSlashes(m_strPath);
}

String FilePath::GetString() const
{
    String strFolderForm = Util::NormalizeFolderPath(m_strPath);
    // The folder form ends in a slash, which is cut off: "/a/b/" becomes "/a/b", and the root "/"
    // becomes "".
    return strFolderForm.Left(strFolderForm.GetLength() - 1);
}

String FilePath::GetFileName() const
{
    return Util::GetPathNamePart(m_strPath);
}

String FilePath::GetBaseName() const
{
    return Util::StripNameExtension(GetFileName());
}

String FilePath::GetExtension() const
{
    return Util::GetNameExtension(GetFileName());
}

FolderPath FilePath::GetFolder() const
{
    if (IsEmpty())
        return FolderPath();
    return FolderPath(Util::GetPathFolderPart(m_strPath), false);
}

bool FilePath::operator==(const FilePath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) == 0;
}

bool FilePath::operator<(const FilePath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) < 0;
}

bool FilePath::operator<=(const FilePath& other) const
{
    return Util::ComparePaths(m_strPath, other.m_strPath) <= 0;
}
