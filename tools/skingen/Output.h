#pragma once

// Files the skin generator writes: PNG images and reproducible zip archives.

#include "Canvas.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace SkinGen
{
using Bytes = std::vector<uint8_t>;

// An 8-bit RGBA PNG of the canvas, with no time or text chunk: equal canvases give equal bytes.
Bytes EncodePng(const Canvas& canvas);

// A zip archive of the entries in byte order of their names, every entry deflated at the best
// level and dated 1980-01-01 00:00, so that equal entries give an equal archive.
Bytes ZipArchive(const std::map<std::string, Bytes>& entries);

// Writes the bytes, creating the folders on the way; throws on failure.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
} // namespace SkinGen
