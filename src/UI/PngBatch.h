#pragma once

#include <cstdint>
#include <vector>

#include "UI/Image.h"

namespace UI
{
// A complete PNG file held in memory; the bytes only have to stay valid during the decoding.
struct PngBytes
{
    const void* pData = nullptr;
    uint32_t uSize = 0;
};

// At most this many threads decode together: a start-up decodes a few dozen small pictures, and
// beyond a handful of threads starting them costs more than they save.
constexpr unsigned kMaxDecodingThreads = 4;

// Decodes the files together on up to uMaxThreads threads, the caller's among them (one when
// there is only one file), and returns their pictures in the files' order, each exactly what
// DecodePng gives for its bytes (the empty image for a file it cannot decode). Every picture is
// made by one helper and touched by nobody else until the call returns, so the images are the
// caller's alone afterwards. Blocks until every file is done; any thread.
std::vector<Image> DecodePngs(const std::vector<PngBytes>& files, unsigned uMaxThreads = kMaxDecodingThreads);
} // namespace UI
