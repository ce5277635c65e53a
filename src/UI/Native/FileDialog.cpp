#include "UI/Native/FileDialog.h"

#include <algorithm>
#include <utility>

#include "Util/Dir_linux.h"

namespace UI::Native
{
namespace
{
struct ExtensionCodes
{
    const char* szExtension;
    uint32_t codes[2];
};

constexpr ExtensionCodes kCodes[] = {
    {".aif", {FourCC("AIFF"), 0}}, {".aiff", {FourCC("AIFF"), 0}},
    {".wav", {FourCC("WAVE"), 0}}, {".mp3", {FourCC("MPG3"), FourCC("Mp3 ")}},
    {".mov", {FourCC("MooV"), 0}}, {".avi", {FourCC("AVI "), 0}},
    {".dv", {FourCC("dvc!"), 0}},  {".m4v", {FourCC("M4V "), 0}},
    {".m4a", {FourCC("M4A "), 0}}, {".m4b", {FourCC("M4B "), 0}},
    {".l", {FourCC("Sd2f"), 0}},   {".r", {FourCC("Sd2f"), 0}},
};

FileDialogScript& Script()
{
    static FileDialogScript s_script;
    return s_script;
}
} // namespace

FileDialogState::FileDialogState(const FolderPath& start, const checked_uint& uReserved, const checked_uint& uFileType,
                                 const String& strExtensions)
    : startFolder(start)
    , uReservedCode(uReserved)
{
    extensions = Util::Split('\n', strExtensions);
    if (uFileType.IsValid() && uFileType.uValue != 0)
        fileTypes.push_back(uFileType.uValue);
    const std::vector<uint32_t> codes = FileTypeCodes(extensions);
    fileTypes.insert(fileTypes.end(), codes.begin(), codes.end());
}

std::vector<uint32_t> FileTypeCodes(const std::vector<String>& extensions)
{
    std::vector<uint32_t> codes;
    for (const String& strExtension : extensions)
    {
        const String strLower = strExtension.ToLower();
        for (const ExtensionCodes& entry : kCodes)
        {
            if (strLower != entry.szExtension)
                continue;
            for (uint32_t uCode : entry.codes)
                if (uCode != 0 && std::find(codes.begin(), codes.end(), uCode) == codes.end())
                    codes.push_back(uCode);
        }
    }
    return codes;
}

bool FileDialogFilter(const FileDialogState* pState, const String& strPath, std::optional<uint32_t> fileType)
{
    if (!pState || strPath.IsEmpty())
        return true;
    if (Util::Dir(FolderPath(strPath)).Exists())
        return true;
    const String strLower = strPath.ToLower();
    for (const String& strExtension : pState->extensions)
        if (!strExtension.IsEmpty() && strLower.EndsWith(strExtension.ToLower()))
            return true;
    if (!fileType)
        return false;
    return std::find(pState->fileTypes.begin(), pState->fileTypes.end(), *fileType) != pState->fileTypes.end();
}

String SyncSaveFileExtension(const String& strName, int32_t iPopupValue)
{
    if (iPopupValue <= 0)
        return strName;
    const String strExtension = iPopupValue == kFileTypeAiff ? ".aif" : ".wav";
    const checked_uint uDot = strName.FindCharReverse('.');
    if (uDot.IsValid() && uDot.uValue > 0)
        return strName.Left(uDot.uValue) + strExtension;
    return strName + strExtension;
}

Size FileDialogCustomAreaSize(size_t uOptions, bool bTypePane)
{
    constexpr int32_t kWidth = 446;
    if (uOptions > 0)
        return Size(kWidth, int32_t(45 + 12 * std::min<size_t>(uOptions, 1000)));
    return bTypePane ? Size(kWidth, 57) : Size(0, 0);
}

void SetFileDialogScript(FileDialogScript fnScript)
{
    Script() = std::move(fnScript);
}

const FileDialogScript& GetFileDialogScript()
{
    return Script();
}

bool StoreChosenPaths(const std::vector<String>& chosen, std::vector<FilePath>* pPaths)
{
    if (!pPaths)
        return false;
    pPaths->clear();
    for (const String& strPath : chosen)
    {
        if (strPath.IsEmpty())
        {
            pPaths->clear();
            return false;
        }
        pPaths->emplace_back();
        pPaths->back().Set(strPath);
    }
    return !chosen.empty();
}
} // namespace UI::Native
