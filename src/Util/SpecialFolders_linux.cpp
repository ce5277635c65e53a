#include "Util/SpecialFolders.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>

#include "platform/SystemFolders.h"

namespace Util
{
namespace
{
// An address inside this module's own code, whichever module links this file.
void ModuleAnchor() {}

constexpr char kSystemTempFolder[] = "/tmp";

String FolderOrFallback(Platform::SystemFolder eFolder, const char* pFallback)
{
    std::string strFolder = Platform::FindSystemFolder(eFolder);
    if (strFolder.empty())
        return String(pFallback);
    return String(strFolder.data(), static_cast<uint32_t>(strFolder.size()));
}

// 0 when this user can make a folder in the folder now, else the system's error number. The
// folder made to find out goes again at once.
int ErrorOfMakingAFolderIn(const FolderPath& folder)
{
    std::string strTemplate = (folder.GetString() + "KvTemp-XXXXXX").GetCString();
    if (mkdtemp(strTemplate.data()) == nullptr)
        return errno;
    rmdir(strTemplate.c_str());
    return 0;
}
} // namespace

String GetModuleFolderOfFile(const String& strModuleFile, bool bBundle)
{
    // '.../X.bundle/Contents/Linux/x': the file's folder, then up past Linux and Contents.
    FolderPath folder = FilePath(strModuleFile, false).GetFolder().GetParent().GetParent();
    if (!bBundle)
        folder = folder.GetParent();
    return folder.GetString();
}

String GetModuleFolder(const String& /*strUnused*/, uint32_t /*uUnused*/, bool bBundle)
{
    Dl_info info{};
    link_map* pMap = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ModuleAnchor), &info, reinterpret_cast<void**>(&pMap), RTLD_DL_LINKMAP) == 0)
        return String("~");
    // The program itself has no name in the link map (dladdr would give argv[0]).
    std::string strFile =
        (pMap && pMap->l_name && pMap->l_name[0] != '\0') ? std::string(pMap->l_name) : Platform::ProgramFile();
    if (strFile.empty())
        return String("~");
    return GetModuleFolderOfFile(String(strFile.data(), static_cast<uint32_t>(strFile.size())), bBundle);
}

FolderPath GetLocalAppSupportFolder()
{
    return FolderPath(FolderOrFallback(Platform::SystemFolder::LocalData, "/usr/local/share"), false);
}

FolderPath GetUserAppSupportFolder()
{
    return FolderPath(FolderOrFallback(Platform::SystemFolder::UserData, "~/.local/share"), false);
}

FolderPath GetTempFolder()
{
    return FolderPath(FolderOrFallback(Platform::SystemFolder::Temp, kSystemTempFolder), false);
}

FolderPath GetSystemTempFolder()
{
    return FolderPath(String(kSystemTempFolder), false);
}

TempFolderChoice ChooseUsableTempFolder()
{
    TempFolderChoice choice;
    const FolderPath candidates[] = {GetTempFolder(), GetSystemTempFolder()};
    for (const FolderPath& candidate : candidates)
    {
        // A TMPDIR that names the system's folder is tried once.
        if (&candidate != &candidates[0] && candidate == candidates[0])
            continue;
        const int iError = ErrorOfMakingAFolderIn(candidate);
        if (iError == 0)
        {
            choice.folder = candidate;
            return choice;
        }
        String strFolder = candidate.GetString();
        if (strFolder.GetLength() > 1)
            strFolder.Truncate(strFolder.GetLength() - 1);
        // Joined, not formatted: a folder's name may itself hold "%1".
        choice.vPassedOver.push_back(strFolder + " (" + std::strerror(iError) + ")");
    }
    return choice;
}

FolderPath GetUsableTempFolder()
{
    const FolderPath folder = ChooseUsableTempFolder().folder;
    return folder.IsEmpty() ? GetSystemTempFolder() : folder;
}

FolderPath GetDocumentsFolder()
{
    return FolderPath(FolderOrFallback(Platform::SystemFolder::Documents, ""), false);
}
} // namespace Util
