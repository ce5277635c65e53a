#pragma once

#include "Audio/Decode/Stream.h"
#include "Util/FilePath.h"
#include "Util/SharedPtr.h"

#include <cstdint>

namespace Audio::Decode
{
// The decoder type a file needs (kTypeWAV, kTypeAIFF or kTypeMP3), by content first: the
// first 2048 bytes for WAV and AIFF, then the MP3 probe; only when all three fail and
// bUseExtension is set, by the extension ("wav" and "bwf" give WAV, "aif" and "aiff" AIFF,
// ASCII case ignored). A file under 12 bytes, or one that cannot be opened or read, has no
// type. bCompressed is true for MP3 only. Any thread; never the audio thread.
bool DetectFileType(const FilePath& file, bool& bCompressed, uint32_t& uType, bool bUseExtension);

// A new decoder for the file's type, or an empty pointer when it has none. The decoder
// has not read the file yet: a damaged file shows as BadFormat from its first ReadHeader.
SharedPtr<Stream> CreateDecoder(const FilePath& file);
} // namespace Audio::Decode
