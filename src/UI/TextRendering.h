#pragma once

#include <cstdint>

#include "UI/Color.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace UI
{
class Font;
class PixelBuffer;

// Draws text with a font into a pixel buffer: the text's origin at point (buffer
// coordinates), colour and transparency under the drawing conventions, nothing outside
// clip. Supplied by the font code, which registers it with SetTextRenderFunction; until
// then memory contexts draw no text. UI thread only.
using TextRenderFunction = void (*)(Font* pFont, const Point& point, const String& strText, Color colour,
                                    uint8_t uTransparency, const Rect& clip, PixelBuffer& buffer);

void SetTextRenderFunction(TextRenderFunction pFunction) noexcept;
TextRenderFunction GetTextRenderFunction() noexcept;
} // namespace UI
