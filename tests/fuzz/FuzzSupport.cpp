/*
 * Keeps one file in a private temporary folder, its path fixed at construction and its content
 * replaced by each write.
 */
#include "FuzzSupport.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Fuzz
{
InputFile::InputFile(const char* pszName)
{
    std::string strTemplate = (std::filesystem::temp_directory_path() / "tamboro-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the name is final only afterwards.
    if (!mkdtemp(strTemplate.data()))
        Fail("cannot make a temporary folder");
    m_strFolder = strTemplate;
    m_strFile = m_strFolder + "/" + pszName;
    m_path = FilePath(m_strFile.c_str());
}

InputFile::~InputFile()
{
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_strFolder, ec);
}

void InputFile::Write(const uint8_t* pData, size_t uSize)
{
    // Truncation drops the tail of a longer earlier input.
    std::ofstream out(m_strFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), std::streamsize(uSize));
    if (!out)
        Fail("cannot write the input file");
}
} // namespace Fuzz
