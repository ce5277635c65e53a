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
} // namespace SampleFiles
