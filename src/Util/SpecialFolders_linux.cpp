#include "Util/SpecialFolders.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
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

FolderPath GetUsableTempFolder()
{
    const FolderPath folder = GetTempFolder();
    const String strFolder = folder.GetString();
    const char* pszFolder = strFolder.GetCString();
    struct stat st
    {
    };
    if (stat(pszFolder, &st) == 0 && S_ISDIR(st.st_mode) && access(pszFolder, W_OK | X_OK) == 0)
        return folder;
    return GetSystemTempFolder();
}

FolderPath GetDocumentsFolder()
{
    return FolderPath(FolderOrFallback(Platform::SystemFolder::Documents, ""), false);
}
} // namespace Util
