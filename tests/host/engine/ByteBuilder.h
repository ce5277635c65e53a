/*
 * Collects bytes in a vector through calls that can be chained, then hands them out or writes them
 * to a file; a separate function reads a file back for comparison.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Builds file fixtures byte by byte, in either byte order.
class ByteBuilder
{
public:
    // Byte by byte: GCC 12 takes the four-byte range insert for an overflow (a false
    // -Wstringop-overflow under ThreadSanitizer).
    ByteBuilder& ID(const char* pszID)
    {
        // Takes exactly four characters and does not look for the end of the string, so a shorter
        // identifier must be padded by the caller.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(pszID[i]));
        return *this;
    }
    ByteBuilder& Bytes(std::initializer_list<uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    ByteBuilder& Zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    ByteBuilder& LE16(uint32_t u) { return Bytes({uint8_t(u), uint8_t(u >> 8)}); }
    // The low half goes first: 0x12345678 becomes 78 56 34 12, while BE32 gives 12 34 56 78.
    ByteBuilder& LE32(uint32_t u) { return LE16(u & 0xFFFF).LE16(u >> 16); }
    ByteBuilder& BE16(uint32_t u) { return Bytes({uint8_t(u >> 8), uint8_t(u)}); }
    ByteBuilder& BE32(uint32_t u) { return BE16(u >> 16).BE16(u & 0xFFFF); }

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

    void Save(const std::filesystem::path& path) const
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
