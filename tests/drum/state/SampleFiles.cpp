#include "drum/state/SampleFiles.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace SampleFiles
{
namespace
{
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> Header(uint32_t uChannels, uint32_t uRate, uint32_t uBits, uint32_t uDataBytes)
{
    std::vector<uint8_t> out;
    const uint32_t uBlockAlign = uChannels * uBits / 8;
    for (char c : std::string("RIFF"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, 36 + uDataBytes + (uDataBytes & 1));
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uChannels);
    Put32(out, uRate);
    Put32(out, uRate * uBlockAlign);
    Put16(out, uBlockAlign);
    Put16(out, uBits);
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, uDataBytes);
    return out;
}

void Write(const std::string& strPath, const std::vector<uint8_t>& bytes)
{
    std::ofstream(strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

void WriteWav16(const std::string& strPath, uint32_t uChannels, uint32_t uRate, uint32_t uFrames,
                const std::function<double(uint32_t, uint32_t)>& value)
{
    std::vector<uint8_t> out = Header(uChannels, uRate, 16, uChannels * uFrames * 2);
    for (uint32_t f = 0; f < uFrames; ++f)
    {
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            const double d = std::lround(std::clamp(value(c, f), -1.0, 32767.0 / 32768.0) * 32768.0);
            Put16(out, static_cast<uint32_t>(static_cast<int32_t>(d)) & 0xFFFF);
        }
    }
    Write(strPath, out);
}

void WriteWav8Silent(const std::string& strPath, uint32_t uRate, uint32_t uFrames)
{
    std::vector<uint8_t> out = Header(1, uRate, 8, uFrames);
    out.resize(out.size() + uFrames, 0x80);
    if (uFrames & 1)
        out.push_back(0);
    Write(strPath, out);
}

void WriteText(const std::string& strPath, uint64_t uBytes)
{
    Write(strPath, std::vector<uint8_t>(uBytes, 'x'));
}

double Loudest(const std::string& strFile, uint32_t uStart, uint32_t uFrames)
{
    const std::string strOut =
        TestSupport::CommandOutput("sox '" + strFile + "' -n trim " + std::to_string(uStart) + "s " +
                                   std::to_string(uFrames) + "s stat 2>&1 | grep -E '^(Max|Min)imum amplitude'");
    double dLoudest = -1.0;
    for (size_t uColon = strOut.find(':'); uColon != std::string::npos; uColon = strOut.find(':', uColon + 1))
        dLoudest = std::max(dLoudest, std::abs(std::stod(strOut.substr(uColon + 1))));
    return dLoudest * 32768.0;
}
} // namespace SampleFiles
