#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// The whole of a file's bytes; empty where it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace TestSupport
