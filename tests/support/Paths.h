#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"

#include <filesystem>

namespace TestSupport
{
// The library's paths of a std::filesystem path (a test's temporary files and fixtures).
inline FilePath PathOf(const std::filesystem::path& path)
{
    return FilePath(String(path.string().c_str()));
}

inline FolderPath FolderOf(const std::filesystem::path& path)
{
    return FolderPath(String(path.string().c_str()));
}
} // namespace TestSupport
