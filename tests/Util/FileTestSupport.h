#pragma once

#include "support/TestSupport.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"
#include "Util/String.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Small helpers of the file, folder and stream tests: they read and write the disk with the
// standard library, so that the code under test is judged by something other than itself.
namespace FileTestSupport
{
inline std::string Str(const String& str)
{
    return std::string(str.GetCString(), str.GetLength());
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs the action and returns the FileIO it throws, or nothing.
template <class F>
std::optional<Util::Exception::FileIO> Failure(F action)
{
    try
    {
        action();
    }
    catch (const Util::Exception::FileIO& failure)
    {
        return failure;
    }
    return std::nullopt;
}

// Runs the action and returns the message of the DataStreamIO it throws, or nothing.
template <class F>
std::optional<std::string> FailureMessage(F action)
{
    try
    {
        action();
    }
    catch (const Util::Exception::DataStreamIO& failure)
    {
        return Str(failure.GetMessage());
    }
    return std::nullopt;
}

// A test that works in a fresh temporary folder of its own.
class TempFolderTest : public ::testing::Test
{
protected:
    std::filesystem::path Disk(const std::string& strName) const { return m_temp.Path() / strName; }

    TestSupport::TempDir m_temp;
};
} // namespace FileTestSupport
