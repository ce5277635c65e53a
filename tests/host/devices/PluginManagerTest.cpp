/*
 * Checks how plug-in folders become a descriptor list and how a shared library is loaded, searched
 * and closed. The manager tests scan the built test elements and a temporary folder of dummy
 * files, then read the list by index, so they fix its order as well as its size. The library tests
 * set the wrapper beside plain dlopen calls, which tell whether a library is still in the process.
 */
#include "host/devices/PluginManager.h"
#include "host/framework/DynamicLibrary.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <memory>
#include "BuildPaths.h"

namespace
{
void Touch(const std::string& strPath)
{
    // Text under a .so name is enough for the VST scan, which lists these files although they
    // could not be loaded.
    std::ofstream(strPath) << "not a library";
}
} // namespace

TEST(PluginManager, OwnsOneElementHostFromTheStartAndNoDescriptors)
{
    Travik::PluginManager manager;
    ASSERT_NE(manager.GetElementHost(), nullptr);
    EXPECT_FALSE(manager.GetElementHost()->IsProcessing());
    EXPECT_TRUE(manager.GetDescriptors().empty());
}

TEST(PluginManager, ALibraryWhoseSecondClassIsNullGivesOneDescriptor)
{
    Travik::PluginManager manager;
    manager.SetScanFolders(FolderPath(TAMBORO_TEST_ELEMENTS_DIR), FolderPath("/nonexistent-vst-folder/"));
    manager.ScanElements();
    ASSERT_EQ(manager.GetDescriptors().size(), 1u);
    const Travik::PluginDescriptor& descriptor = manager.GetDescriptors()[0];
    EXPECT_EQ(descriptor.iKind, Travik::PluginDescriptor::kElement);
    EXPECT_TRUE(descriptor.bEnabled);
    EXPECT_STREQ(descriptor.strName.GetCString(), "Scan Gain");
    EXPECT_STREQ(descriptor.strLibraryName.GetCString(), "ThreeElements");
    // The null second class adds no entry, so the one descriptor left belongs to class 0.
    EXPECT_EQ(descriptor.iClassIndex, 0);
    EXPECT_TRUE(descriptor.bCanProcess);
    EXPECT_FALSE(descriptor.bCanRunOffline);
}

// Scan replaces one kind and keeps the other; Rescan rebuilds both from disk.
TEST(PluginManager, ScanReplacesOneKindAndRescanRebuildsBoth)
{
    TestSupport::TempDir vst;
    Touch(vst.Str() + "/Reverb.so");
    Touch(vst.Str() + "/Delay.so");
    Touch(vst.Str() + "/readme.txt");
    Travik::PluginManager manager;
    manager.SetScanFolders(FolderPath(TAMBORO_TEST_ELEMENTS_DIR), FolderPath((vst.Str() + "/").c_str()));
    manager.Rescan();
    // One element plus Delay and Reverb make 3; readme.txt is passed over. Delay comes first
    // although Reverb was created first.
    ASSERT_EQ(manager.GetDescriptors().size(), 3u);
    EXPECT_EQ(manager.GetDescriptors()[0].iKind, Travik::PluginDescriptor::kElement);
    EXPECT_STREQ(manager.GetDescriptors()[1].strName.GetCString(), "Delay");
    EXPECT_STREQ(manager.GetDescriptors()[2].strName.GetCString(), "Reverb");
    EXPECT_TRUE(manager.GetDescriptors()[2].bCanProcess);
    EXPECT_FALSE(manager.GetDescriptors()[2].bCanRunOffline);

    Touch(vst.Str() + "/Chorus.so");
    // Three VST entries replace the two old ones: 1 + 3 = 4. Appending them instead would give 1 +
    // 2 + 3 = 6.
    manager.Scan(Travik::PluginDescriptor::kVST);
    ASSERT_EQ(manager.GetDescriptors().size(), 4u);
    EXPECT_EQ(manager.GetDescriptors()[0].iKind, Travik::PluginDescriptor::kElement);
    manager.Scan(7); // no such kind
    EXPECT_EQ(manager.GetDescriptors().size(), 4u);
    manager.Rescan();
    EXPECT_EQ(manager.GetDescriptors().size(), 4u);
}

TEST(DynamicLibrary, LoadsOnceFindsItsSymbolsAndRefusesWhatIsNoLibrary)
{
    Util::DynamicLibrary library(FilePath(TAMBORO_TEST_ELEMENTS_DIR "ThreeElements.so"));
    EXPECT_EQ(library.GetSymbol("ElementClassFactory"), nullptr); // not loaded yet
    ASSERT_TRUE(library.Load());
    EXPECT_TRUE(library.Load());
    EXPECT_NE(library.GetSymbol("ElementClassFactory"), nullptr);
    EXPECT_EQ(library.GetSymbol("NoSuchSymbol"), nullptr);
    // Copying a loaded library gives an unloaded one, so the two objects do not share a handle.
    Util::DynamicLibrary copy(library);
    EXPECT_FALSE(copy.IsLoaded());

    for (const char* szPath : {"", "/nonexistent/library.so"})
    {
        Util::DynamicLibrary missing((FilePath(szPath)));
        EXPECT_FALSE(missing.Load()) << szPath;
        EXPECT_EQ(missing.GetSymbol("ElementClassFactory"), nullptr);
    }
}

// The object owns its handle: destroying a loaded library closes it, a copy (never loaded)
// closes nothing, and the empty symbol name is simply not found.
TEST(DynamicLibrary, ClosesWhatItLoadedAndOnlyThat)
{
    // The test effect (no symbols of ours shared process-wide): nothing keeps it loaded.
    const char* const szPath = TAMBORO_TEST_VST_DIR "TestEffect.so";
    // RTLD_NOLOAD only reports a library already in the process. Without this first null, the last
    // check could fail because of some other holder.
    ASSERT_EQ(dlopen(szPath, RTLD_NOLOAD | RTLD_LAZY), nullptr); // nobody holds it now
    {
        auto pLibrary = std::make_unique<Util::DynamicLibrary>(FilePath(szPath));
        ASSERT_TRUE(pLibrary->Load());
        EXPECT_EQ(pLibrary->GetSymbol(String()), nullptr);
        {
            Util::DynamicLibrary copy(*pLibrary);
        }
        // A successful query adds a reference of its own; unless it is given back, the library
        // would outlive pLibrary and the last check would fail.
        void* pStillThere = dlopen(szPath, RTLD_NOLOAD | RTLD_LAZY);
        EXPECT_NE(pStillThere, nullptr);
        if (pStillThere != nullptr)
            dlclose(pStillThere);
        pLibrary.reset();
    }
    EXPECT_EQ(dlopen(szPath, RTLD_NOLOAD | RTLD_LAZY), nullptr);
}
