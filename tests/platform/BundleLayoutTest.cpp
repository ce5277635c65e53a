/*
 * Checks the built bundles on disk: the shared platform library and the resource folder must be in
 * place, and the core module must load.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kBuild = TAMBORO_BINARY_DIR;
}

TEST(BundleLayout, BothBundlesCarryThePlatformLayer)
{
    for (const char* pBundle : {"tamborocore.bundle", "tamborohost.app"})
    {
        SCOPED_TRACE(pBundle);
        EXPECT_TRUE(fs::exists(kBuild / pBundle / "Contents/Frameworks/libtamboro-platform.so.0"));
        EXPECT_TRUE(fs::is_directory(kBuild / pBundle / "Contents/Resources"));
    }
}

TEST(BundleLayout, CoreModuleLoadsWithItsOwnFrameworks)
{
    const fs::path core = kBuild / "tamborocore.bundle/Contents/Linux/tamborocore.so";
    ASSERT_TRUE(fs::exists(core));
    // RTLD_NOW resolves the symbols here, so a missing library or function fails the load instead
    // of a later call.
    void* pHandle = dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pHandle, nullptr) << dlerror();
    dlclose(pHandle);
}
