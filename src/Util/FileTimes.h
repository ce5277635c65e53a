#pragma once

#include <cstdint>

namespace Util
{
// The two times of a file or folder, in whole seconds since 1970-01-01 00:00 UTC.
struct FileTimes
{
    int32_t iAccessTime = 0;
    int32_t iModificationTime = 0;

    // Reads the times of the file or folder at szPath; false (times unchanged) on failure.
    bool ReadFrom(const char* szPath);
    // Gives the file or folder at szPath these times; false on failure.
    bool WriteTo(const char* szPath) const;
};
} // namespace Util
