#pragma once

#include <cstdint>
#include <vector>

#include "UI/Size.h"
#include "Util/String.h"

namespace UI
{
class PixelBuffer;

// Writes 32-bit 0xTTRRGGBB pixels as an 8-bit PNG file: RGB when bWithTransparency is false
// (the transparency byte dropped, as the screen shows them), else RGBA with alpha = 255 -
// transparency. Screenshots of frames and test pictures go through it. False, leaving no
// complete file, when the file cannot be written or the size is empty. UI thread only.
bool WritePngFile(const String& strPath, const uint32_t* pPixels, int32_t iStride, const Size& size,
                  bool bWithTransparency);
bool WritePngFile(const String& strPath, const PixelBuffer& buffer, bool bWithTransparency);
// The same PNG as bytes in memory; empty when the size is empty or encoding fails.
std::vector<uint8_t> EncodePng(const uint32_t* pPixels, int32_t iStride, const Size& size, bool bWithTransparency);
} // namespace UI
