// A PNG file (a skin's image) through the decoder.
#include "FuzzSupport.h"

#include "UI/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize > UINT32_MAX)
        return 0;
    const UI::Image image = UI::DecodePngFromMemory(uint32_t(uSize), pData);
    if (!image.IsEmpty() && uint64_t(image.GetSize().width) * uint64_t(image.GetSize().height) > UI::kMaxPngPixels)
        Fuzz::Fail("an image larger than the pixel limit");
    return 0;
}
