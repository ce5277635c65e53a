#pragma once

#include "Audio/Decode/Stream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Helpers of the codec tests: byte images of files built by hand, files on disk, and the
// sample values that sox reads from a file.
namespace CodecTest
{
using Bytes = std::vector<uint8_t>;

Bytes U16LE(uint32_t v);
Bytes U32LE(uint32_t v);
Bytes U16BE(uint32_t v);
Bytes U32BE(uint32_t v);
Bytes Text(const char* psz); // the characters without the NUL
Bytes Cat(std::initializer_list<Bytes> parts);
// id, size (in the byte order asked for), body and, for an odd size, a zero pad byte.
Bytes Chunk(const char* pszID, const Bytes& body, bool bBigEndian, bool bPad = true);
// A 16-byte format chunk body.
Bytes WavFormat(uint16_t uTag, uint16_t uChannels, uint32_t uRate, uint16_t uBits);
// "RIFF", size, "WAVE" and the chunks.
Bytes Riff(std::initializer_list<Bytes> chunks);
// An 18-byte common chunk body (channels, frames, sample size, rate) for an integer rate.
Bytes AiffCommon(int16_t iChannels, uint32_t uFrames, int16_t iBits, uint32_t uRate);
// "FORM", size, the form type and the chunks.
Bytes Form(const char* pszType, std::initializer_list<Bytes> chunks);

Bytes ReadFile(const std::string& strPath);
void WriteFile(const std::string& strPath, const Bytes& data);

// The frames sox reads from the file, each value scaled to -1 ... 1.
std::vector<std::vector<double>> SoxFrames(const std::string& strPath);
// Every frame the decoder delivers through ReadFloatInterleaved, read in blocks of
// uBlock frames.
std::vector<float> ReadAllFloat(Audio::Decode::Stream& decoder, uint32_t uBlock = 1000);
// The text of the BadFormat that the call throws, or "" when it throws none.
template <class F>
std::string BadFormatText(F&& call);
} // namespace CodecTest

#include "Audio/Decode/Exception/BadFormat.h"

template <class F>
std::string CodecTest::BadFormatText(F&& call)
{
    try
    {
        call();
    }
    catch (const Audio::Decode::Exception::BadFormat& error)
    {
        return error.GetMessage().GetCString();
    }
    return "";
}
