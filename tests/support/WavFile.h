#pragma once

// A minimal WAV writer for tests and benchmarks that need a sample file on disk.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace TestSupport
{
// A 16-bit mono WAV of uFrames frames at 44.1 kHz, every frame at fValue (-1 to 1).
inline void WriteConstantWav(const std::string& strPath, uint32_t uFrames, float fValue)
{
    auto put32 = [](std::ofstream& out, uint32_t u) { out.write(reinterpret_cast<const char*>(&u), 4); };
    auto put16 = [](std::ofstream& out, uint16_t u) { out.write(reinterpret_cast<const char*>(&u), 2); };
    std::ofstream out(strPath, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + uFrames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 44100);
    put32(out, 88200);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, uFrames * 2);
    for (uint32_t i = 0; i < uFrames; ++i)
        put16(out, uint16_t(int16_t(std::lround(fValue * 32767.0f))));
}
} // namespace TestSupport
