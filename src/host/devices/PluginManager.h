#pragma once

#include "host/devices/ElementHostImpl.h"
#include "host/devices/PluginDescriptor.h"

#include "Util/FolderPath.h"
#include "Util/checked_uint.h"

#include <memory>
#include <vector>

namespace Travik
{
class Plugin;

// Owns the standalone host's one element host and the list of plug-ins found on disk: one
// descriptor per element class of every element library ("*.so") in the element folder, and
// one per library in the VST folder. Created before the engine and destroyed after it, so
// the element host outlives every element and every device callback that locks it. The
// descriptor list starts empty; nothing is scanned until asked.
//
// Element folder: the preference "KorvaneElementsPath" of "com.korvane.travik" when set,
// else the application's own bundle. VST folders, in this order: /usr/lib/lxvst and /usr/lib/vst
// (where Debian's packages install Linux VST 2 plug-ins), ~/.vst and ~/.lxvst, then the folders
// named in VST_PATH (separated by ':'); each folder and each library is taken once, by its real
// path.
//
// UI thread (construction and destruction on the main thread).
class PluginManager
{
public:
    explicit PluginManager(ElementHostImpl::Clock clock = Util::GetTimeMs);
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Never null while the manager lives.
    ElementHostImpl* GetElementHost() const { return m_pElementHost.get(); }
    const std::vector<PluginDescriptor>& GetDescriptors() const { return m_descriptors; }

    // Appends a descriptor for every element class of every element library. A library
    // that cannot be loaded, lacks "ElementClassFactory" or makes no element adds nothing.
    void ScanElements();
    // Appends a descriptor for every library in the VST folders; no library is opened.
    void ScanVST();
    // Replaces the enabled descriptors of one kind by a new scan; other kinds change nothing.
    void Scan(int32_t iKind);
    // Empties the list and scans both kinds.
    void Rescan();

    // A ready plug-in of a descriptor, owned by the caller: an element plug-in of the
    // descriptor's library and class for kind 0, with the manager's element host; a VST
    // plug-in of the descriptor's library for kind 1. Null for a disabled descriptor, for
    // other kinds and for a plug-in that does not come up (the half-made one is deleted).
    // bScanOnly and the block size are for VST plug-ins.
    std::unique_ptr<Plugin> CreatePlugin(uint32_t uSampleRate, uint32_t uChannelConfig,
                                         const PluginDescriptor& descriptor, bool bScanOnly,
                                         const checked_uint& uBlockSize);

    // Folders to scan instead of the standard ones; an empty path keeps the standard ones.
    void SetScanFolders(const FolderPath& elementFolder, const FolderPath& vstFolder);
    FolderPath GetElementFolder() const;
    // The VST folders to scan, in order (the one set, else the standard ones); those that do
    // not exist are in the list too.
    std::vector<FolderPath> GetVSTFolders() const;

private:
    void AddVSTDescriptor(const FilePath& path);

    std::unique_ptr<ElementHostImpl> m_pElementHost;
    std::vector<PluginDescriptor> m_descriptors;
    FolderPath m_elementFolder;
    FolderPath m_vstFolder;
};
} // namespace Travik
