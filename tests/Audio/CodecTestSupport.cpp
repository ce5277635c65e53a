/*
 * Builds WAV and AIFF images in memory from small byte pieces, and reads back what a decoder or
 * sox makes of them. The number and text helpers give pieces, Cat and Chunk join them, and Riff
 * and Form wrap the chunks with a size computed from the real content. A test that needs a wrong
 * size has to put the bytes together by hand. Nothing here checks that the fields agree with each
 * other.
 */
#include "CodecTestSupport.h"

#include "Audio/Extended80.h"
#include "support/TestSupport.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace CodecTest
{
Bytes U16LE(uint32_t v)
{
    // The casts keep the low eight bits of each shifted value, so anything above 16 bits is
    // dropped: 0x1234 gives 34 12.
    return {uint8_t(v), uint8_t(v >> 8)};
}

Bytes U32LE(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes U16BE(uint32_t v)
{
    return {uint8_t(v >> 8), uint8_t(v)};
}

Bytes U32BE(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes Text(const char* psz)
{
    return Bytes(psz, psz + std::char_traits<char>::length(psz));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Chunk(const char* pszID, const Bytes& body, bool bBigEndian, bool bPad)
{
    Bytes chunk = Cat({Text(pszID), bBigEndian ? U32BE(uint32_t(body.size())) : U32LE(uint32_t(body.size())), body});
    // The size field written above leaves out the pad byte: a 5-byte body states 5 but takes 8 + 5
    // + 1 = 14 bytes in the file.
    if (bPad && (body.size() & 1))
        chunk.push_back(0);
    return chunk;
}

Bytes WavFormat(uint16_t uTag, uint16_t uChannels, uint32_t uRate, uint16_t uBits)
{
    // Bits are rounded up to whole bytes for each channel: 12-bit stereo gives 2 * 2 = 4 bytes a
    // frame.
    const uint32_t uAlign = uChannels * ((uBits + 7u) / 8u);
    return Cat({U16LE(uTag), U16LE(uChannels), U32LE(uRate), U32LE(uAlign * uRate), U16LE(uAlign), U16LE(uBits)});
}

Bytes Riff(std::initializer_list<Bytes> chunks)
{
    Bytes body = Text("WAVE");
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    // The size counts "WAVE" and the chunks with their pad bytes, but not the 8 bytes before them:
    // without chunks it is 4.
    return Cat({Text("RIFF"), U32LE(uint32_t(body.size())), body});
}

Bytes AiffCommon(int16_t iChannels, uint32_t uFrames, int16_t iBits, uint32_t uRate)
{
    // Negative arguments keep their bit pattern, so -1 channels is written as FF FF.
    Bytes body = Cat({U16BE(uint16_t(iChannels)), U32BE(uFrames), U16BE(uint16_t(iBits))});
    // The rate goes out as an 80-bit float, highest word first: 44100 starts with 40 0E AC 44. It
    // adds 10 bytes to the 8 already there.
    for (uint16_t w : Audio::RateToExtended80(uRate))
    {
        const Bytes word = U16BE(w);
        body.insert(body.end(), word.begin(), word.end());
    }
    return body;
}

Bytes Form(const char* pszType, std::initializer_list<Bytes> chunks)
{
    Bytes body = Text(pszType);
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    return Cat({Text("FORM"), U32BE(uint32_t(body.size())), body});
}

Bytes ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& strPath, const Bytes& data)
{
    // The stream is closed when the function returns, so a decoder opened afterwards finds the
    // whole file.
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<std::vector<double>> SoxFrames(const std::string& strPath)
{
    // The path stands in single quotes for the shell: it may hold spaces but no single quote.
    std::istringstream lines(TestSupport::CommandOutput("sox '" + strPath + "' -t dat - 2>/dev/null"));
    std::vector<std::vector<double>> frames;
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        // Lines that start with ';' are the header of sox's text format.
        if (strLine.empty() || strLine[0] == ';')
            continue;
        std::istringstream values(strLine);
        double dTime = 0;
        // The first column is the time of the frame and is dropped; the others are one value per
        // channel.
        values >> dTime;
        std::vector<double> frame;
        for (double d; values >> d;)
            frame.push_back(d);
        frames.push_back(frame);
    }
    return frames;
}

std::vector<float> ReadAllFloat(Audio::Decode::Stream& decoder, uint32_t uBlock)
{
    const uint32_t uChannels = decoder.GetFormat().uChannels;
    std::vector<float> all;
    std::vector<float> block(size_t(uBlock) * uChannels);
    for (;;)
    {
        uint32_t uRead = 0;
        decoder.ReadFloatInterleaved(uBlock, block.data(), uRead);
        all.insert(all.end(), block.begin(), block.begin() + size_t(uRead) * uChannels);
        // Only a read of zero frames ends the loop. A block that comes back short is kept and
        // reading goes on.
        if (uRead == 0)
            return all;
    }
}
} // namespace CodecTest
