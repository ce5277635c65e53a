/*
 * Searches folders for plug-in libraries, keeps the finds as descriptors in one list, and turns a
 * descriptor back into a live plug-in on request. Element libraries are loaded during a scan and
 * asked for their classes, while VST libraries are listed by file name alone. Scan and Rescan
 * clear old entries before they call the two scanning methods, which only append. The element host
 * made in the constructor serves both the scan's short-lived elements and the element plug-ins
 * that CreatePlugin makes.
 */
#include "host/devices/PluginManager.h"
#include "host/devices/VSTPlugin.h"

#include "host/devices/ElementPlugin.h"
#include "host/framework/DynamicLibrary.h"

#include "Util/Dir_linux.h"
#include "Util/Preferences.h"
#include "Util/SpecialFolders.h"
#include "dsp/element/Element.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace Travik
{
namespace
{
// What an element library exports: called with index -1 it answers the number of element
// classes in place of an element; with 0 .. n - 1 a new element of that class, or null.
using ElementClassFactory = DSP::Element* (*)(int iIndex, DSP::ElementHost* pHost, float fSampleRate,
                                              uint32_t uChannelConfig);

const char kLibraryPattern[] = "*.so";
// Where Debian's packages install Linux VST 2 plug-ins: lxvst (the common name) and vst.
const char* const kSystemVSTFolders[] = {"/usr/lib/lxvst/", "/usr/lib/vst/"};
// The user's own folders, in the home folder.
const char* const kUserVSTFolders[] = {".vst/", ".lxvst/"};

// Ends the path with a slash. An empty string would turn into the root folder, so the VST_PATH
// loop drops empty entries before calling this.
FolderPath FolderOf(std::string strPath)
{
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    return FolderPath(strPath.c_str());
}

// The path with every link resolved; empty when it does not exist.
std::string RealPath(const String& strPath)
{
    std::error_code error;
    // The error_code overload reports a missing file or a broken link through error instead of
    // throwing, so a scan just passes over such an entry.
    const std::filesystem::path real = std::filesystem::canonical(strPath.GetCString(), error);
    return error ? std::string() : real.string();
}
} // namespace

PluginManager::PluginManager(ElementHostImpl::Clock clock) : m_pElementHost(std::make_unique<ElementHostImpl>(clock)) {}

PluginManager::~PluginManager()
{
    // The descriptors go first, the element host last.
    m_descriptors.clear();
    m_pElementHost.reset();
}

// Only stores the folders: the descriptors already listed stay as they are until the next scan.
void PluginManager::SetScanFolders(const FolderPath& elementFolder, const FolderPath& vstFolder)
{
    m_elementFolder = elementFolder;
    m_vstFolder = vstFolder;
}

FolderPath PluginManager::GetElementFolder() const
{
    if (!m_elementFolder.IsEmpty())
        return m_elementFolder;
    // The preference is read on each call, so a changed folder takes effect at the next scan
    // without a new manager.
    Util::Preferences preferences("com.korvane.travik");
    const String strFolder = preferences.GetString("KorvaneElementsPath", String());
    if (!strFolder.IsEmpty())
        return FolderPath(strFolder);
    return FolderPath(Util::GetModuleFolder(String(), 0, true));
}

std::vector<FolderPath> PluginManager::GetVSTFolders() const
{
    if (!m_vstFolder.IsEmpty())
        return {m_vstFolder};
    std::vector<FolderPath> folders;
    for (const char* pszFolder : kSystemVSTFolders)
        folders.push_back(FolderPath(pszFolder));
    if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome == '/')
        for (const char* pszFolder : kUserVSTFolders)
            folders.push_back(FolderOf(std::string(pszHome) + "/" + pszFolder));
    if (const char* pszPath = std::getenv("VST_PATH"))
    {
        const std::string strList = pszPath;
        size_t uStart = 0;
        // For "/a::/b" the pieces are "/a", an empty one that is skipped, and "/b". The last has
        // no colon after it, so find returns npos and min cuts it to the length, 6; uStart then
        // becomes 7 and the loop ends.
        while (uStart <= strList.size())
        {
            const size_t uEnd = std::min(strList.find(':', uStart), strList.size());
            const std::string strFolder = strList.substr(uStart, uEnd - uStart);
            // Only absolute folders: a relative one would depend on where the program started.
            if (!strFolder.empty() && strFolder[0] == '/')
                folders.push_back(FolderOf(strFolder));
            uStart = uEnd + 1;
        }
    }
    return folders;
}

void PluginManager::ScanElements()
{
    const FolderPath folder = GetElementFolder();
    std::vector<String> names;
    Util::Dir(folder).List(names, kLibraryPattern, false, false);
    for (const String& strName : names)
    {
        const FilePath path = folder + strName;
        Util::DynamicLibrary library(path);
        if (!library.Load())
            continue;
        const auto factory = reinterpret_cast<ElementClassFactory>(library.GetSymbol("ElementClassFactory"));
        if (factory == nullptr)
            continue;
        // The returned pointer is really a number here, so it must be neither dereferenced nor
        // released. Null reads as zero classes, and the loop below does not run.
        const auto iClasses = int(reinterpret_cast<intptr_t>(factory(-1, nullptr, 0.0f, 0)));
        for (int i = 0; i < iClasses; ++i)
        {
            // This element exists only to be queried, so the rate and channel code are
            // placeholders; CreatePlugin passes the real ones later.
            DSP::Element* pElement = factory(i, m_pElementHost.get(), 44100.0f, 0);
            // A null element ends this library's scan: if class 1 of 3 yields null, class 0 stays
            // listed and class 2 is not tried.
            if (pElement == nullptr)
                break;
            char szName[1024] = {};
            pElement->GetName(sizeof(szName), szName);
            // Guarantees a terminator even if the element filled the whole buffer with its name.
            szName[sizeof(szName) - 1] = 0;
            PluginDescriptor descriptor;
            descriptor.iKind = PluginDescriptor::kElement;
            descriptor.bEnabled = true;
            descriptor.strLibraryName = path.GetBaseName();
            descriptor.strName = szName;
            descriptor.path = path;
            descriptor.bCanProcess = pElement->SupportsRealtime();
            descriptor.bCanRunOffline = pElement->SupportsOffline();
            descriptor.iClassIndex = i;
            m_descriptors.push_back(descriptor);
            pElement->Release(); // before the library closes: its code lives there
        }
    }
}

void PluginManager::ScanVST()
{
    // A folder named twice (a link to another, VST_PATH repeating a standard one) and a library
    // reached through two folders are listed once, where they are met first.
    std::set<std::string> seenFolders;
    std::set<std::string> seenLibraries;
    for (const FolderPath& folder : GetVSTFolders())
    {
        Util::Dir dir(folder);
        const std::string strRealFolder = RealPath(folder.GetString());
        // The second member of insert's result is false for a path already in the set. The empty
        // path is ruled out before the insert, so unresolvable folders never count as seen.
        if (!dir.Exists() || strRealFolder.empty() || !seenFolders.insert(strRealFolder).second)
            continue;
        std::vector<String> names;
        dir.List(names, kLibraryPattern, false, false);
        for (const String& strName : names)
        {
            const FilePath path = folder + strName;
            // The resolved path serves only to detect repeats; the descriptor keeps the path under
            // which the library was found.
            const std::string strRealLibrary = RealPath(path.GetString());
            if (strRealLibrary.empty() || !seenLibraries.insert(strRealLibrary).second)
                continue;
            AddVSTDescriptor(path);
        }
    }
}

// Since the library is not opened, the name comes from the file and the processing flags are
// assumed. Whether it really is a usable plug-in shows only when CreatePlugin tests IsValid.
void PluginManager::AddVSTDescriptor(const FilePath& path)
{
    PluginDescriptor descriptor;
    descriptor.iKind = PluginDescriptor::kVST;
    descriptor.bEnabled = true;
    descriptor.path = path;
    descriptor.strName = descriptor.path.GetBaseName();
    descriptor.bCanProcess = true;
    descriptor.bCanRunOffline = false;
    m_descriptors.push_back(descriptor);
}

void PluginManager::Scan(int32_t iKind)
{
    // An unknown kind must return here, or the choice below would treat it as a VST scan.
    if (iKind != PluginDescriptor::kElement && iKind != PluginDescriptor::kVST)
        return;
    // Disabled descriptors survive and the new finds go in after them. Erasing and appending also
    // invalidate references and indices that a caller took from GetDescriptors.
    std::erase_if(m_descriptors, [iKind](const PluginDescriptor& descriptor) {
        return descriptor.iKind == iKind && descriptor.bEnabled;
    });
    if (iKind == PluginDescriptor::kElement)
        ScanElements();
    else
        ScanVST();
}

std::unique_ptr<Plugin> PluginManager::CreatePlugin(uint32_t uSampleRate, uint32_t uChannelConfig,
                                                    const PluginDescriptor& descriptor, bool bScanOnly,
                                                    const checked_uint& uBlockSize)
{
    if (!descriptor.bEnabled)
        return nullptr;
    std::unique_ptr<Plugin> pPlugin;
    if (descriptor.iKind == PluginDescriptor::kElement)
        pPlugin = std::make_unique<ElementPlugin>(descriptor.path, descriptor.iClassIndex, uSampleRate, uChannelConfig,
                                                  m_pElementHost.get());
    else if (descriptor.iKind == PluginDescriptor::kVST)
        pPlugin = std::make_unique<VSTPlugin>(descriptor.path, uSampleRate, uChannelConfig, bScanOnly, uBlockSize);
    // A descriptor of another kind leaves the pointer null, so that is tested before IsValid is
    // called.
    if (!pPlugin || !pPlugin->IsValid())
        return nullptr;
    return pPlugin;
}

// Unlike Scan, this drops disabled descriptors too. Elements end up ahead of VST libraries in the
// list.
void PluginManager::Rescan()
{
    m_descriptors.clear();
    Scan(PluginDescriptor::kElement);
    Scan(PluginDescriptor::kVST);
}
} // namespace Travik
