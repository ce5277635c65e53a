#pragma once

// What the harnesses share. A harness is one libFuzzer program over one parser: it defines
// LLVMFuzzerTestOneInput, may define LLVMFuzzerInitialize, and fails (aborts) on what the
// sanitizers and libFuzzer cannot see themselves, such as non-finite audio.

#include "Util/FilePath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fuzz
{
// Aborts, with the reason on standard error, so that libFuzzer records the input.
[[noreturn]] inline void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "fuzz harness: %s\n", pszWhat);
    std::abort();
}

// Every value must be a finite number.
template <class T>
void CheckFinite(const T* pValues, size_t uCount, const char* pszWhat)
{
    for (size_t i = 0; i < uCount; ++i)
    {
        if (!std::isfinite(pValues[i]))
            Fail(pszWhat);
    }
}

// A file of the process's own, for the parsers that read files by path: each input is
// written to it whole before the parser runs. It lives in a private folder that is removed
// when the process ends normally.
class InputFile
{
public:
    explicit InputFile(const char* pszName);
    ~InputFile();
    // Replaces the file's content with the input.
    void Write(const uint8_t* pData, size_t uSize);
    const FilePath& Path() const { return m_path; }
    const std::string& Folder() const { return m_strFolder; }

private:
    std::string m_strFolder;
    std::string m_strFile;
    FilePath m_path;
};
} // namespace Fuzz
