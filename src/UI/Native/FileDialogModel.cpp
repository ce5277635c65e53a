#include "UI/Native/FileDialogModel.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "Util/Dir_linux.h"

namespace UI::Native
{
FileDialogModel::FileDialogModel(FileDialogRequest::Kind eKind, const FileDialogState* pState, const FolderPath& folder,
                                 const String& strDefaultName)
    : m_eKind(eKind)
    , m_pState(pState)
    , m_strName(strDefaultName)
{
    SetFolder(folder);
}

bool FileDialogModel::SetFolder(const FolderPath& folder)
{
    if (!Util::Dir(folder).Exists())
        return false;
    m_folder = folder;
    List();
    return true;
}

void FileDialogModel::List()
{
    m_entries.clear();
    std::vector<String> names;
    Util::Dir(m_folder).List(names, "*", false, true);
    std::vector<Entry> files;
    for (const String& strName : names)
    {
        if (strName.StartsWith("."))
            continue; // hidden entries are not listed
        const String strPath = PathOf(strName);
        if (Util::Dir(FolderPath(strPath)).Exists())
            m_entries.push_back({strName, true});
        else if (m_eKind == FileDialogRequest::Kind::Save ||
                 (m_eKind == FileDialogRequest::Kind::Open && FileDialogFilter(m_pState, strPath)))
            files.push_back({strName, false});
    }
    m_entries.insert(m_entries.end(), files.begin(), files.end());
}

String FileDialogModel::PathOf(const String& strName) const
{
    String strFolder = m_folder.GetString();
    if (!strFolder.EndsWith("/"))
        strFolder += "/";
    return strFolder + strName;
}

void FileDialogModel::TypeCharacter(char c)
{
    if (uint8_t(c) >= 0x20 && c != 0x7F)
        m_strName += String(&c, 1);
}

String FileDialogModel::TypedPath() const
{
    std::string strTyped = m_strName.GetCString();
    if (strTyped == "~" || strTyped.rfind("~/", 0) == 0)
    {
        const char* pszHome = std::getenv("HOME");
        strTyped = std::string(pszHome && *pszHome ? pszHome : "/") + strTyped.substr(1);
    }
    else if (strTyped.empty() || strTyped[0] != '/')
    {
        strTyped = std::string(PathOf(String()).GetCString()) + strTyped;
    }
    std::string strNormal = std::filesystem::path(strTyped).lexically_normal().string();
    while (strNormal.size() > 1 && strNormal.back() == '/')
        strNormal.pop_back();
    return String(strNormal.c_str());
}

void FileDialogModel::Backspace()
{
    // Whole UTF-8 characters: continuation bytes go with their lead byte.
    uint32_t uLength = m_strName.GetLength();
    const char* psz = m_strName.GetCString();
    while (uLength > 0 && (uint8_t(psz[uLength - 1]) & 0xC0) == 0x80)
        --uLength;
    m_strName = m_strName.Left(uLength > 0 ? uLength - 1 : 0);
}

void FileDialogModel::Choose(size_t uIndex)
{
    if (uIndex >= m_entries.size())
        return;
    const Entry entry = m_entries[uIndex];
    if (entry.bFolder)
        SetFolder(FolderPath(PathOf(entry.strName)));
    else
        m_strName = entry.strName;
}

FileDialogModel::Step FileDialogModel::Return()
{
    if (m_eKind == FileDialogRequest::Kind::Folder && m_strName.IsEmpty())
    {
        m_strResult = m_folder.GetString();
        return Step::Done;
    }
    if (m_strName.IsEmpty())
        return Step::Stay;
    const String strPath = TypedPath();
    if (Util::Dir(FolderPath(strPath)).Exists())
    {
        SetFolder(FolderPath(strPath));
        m_strName = "";
        return Step::Stay;
    }
    // A file answers only where its folder exists.
    const checked_uint uSlash = strPath.FindCharReverse('/');
    if (uSlash.IsValid() &&
        !Util::Dir(FolderPath(uSlash.uValue == 0 ? String("/") : strPath.Left(uSlash.uValue))).Exists())
        return Step::Stay;
    struct stat status = {};
    const bool bExists = stat(strPath.GetCString(), &status) == 0;
    switch (m_eKind)
    {
    case FileDialogRequest::Kind::Save:
        m_strResult = strPath;
        return bExists ? Step::AskReplace : Step::Done;
    case FileDialogRequest::Kind::Open:
        if (!bExists || !FileDialogFilter(m_pState, strPath))
            return Step::Stay;
        m_strResult = strPath;
        return Step::Done;
    case FileDialogRequest::Kind::Folder:
        return Step::Stay;
    }
    return Step::Stay;
}

FileDialogModel::Step FileDialogModel::Confirm(bool bReplace)
{
    if (bReplace && !m_strResult.IsEmpty())
        return Step::Done;
    m_strResult = "";
    return Step::Stay;
}
} // namespace UI::Native
