#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace SampleFiles
{
// Writes a 16-bit PCM WAV file; value(channel, frame) gives each sample in -1 ... 1. The
// header says uChannels channels whatever their number, so odd counts can be written.
void WriteWav16(const std::string& strPath, uint32_t uChannels, uint32_t uRate, uint32_t uFrames,
                const std::function<double(uint32_t, uint32_t)>& value);
// Writes a WAV header for 8-bit mono at uRate with uFrames silent frames.
void WriteWav8Silent(const std::string& strPath, uint32_t uRate, uint32_t uFrames);
// Writes uBytes bytes of text.
void WriteText(const std::string& strPath, uint64_t uBytes);
// The largest magnitude in uFrames frames from uStart of an audio file, in steps of 16 bits, as
// sox reads it; -32768 when sox reads nothing.
double Loudest(const std::string& strFile, uint32_t uStart, uint32_t uFrames);
} // namespace SampleFiles
