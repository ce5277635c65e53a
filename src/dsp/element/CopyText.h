#pragma once

#include "Util/String.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DSP
{
// Copies a text into a caller's buffer of uCapacity bytes: cut to uCapacity - 1 bytes and
// zero-terminated; an empty text gives a single zero byte; a capacity of 0 or a null
// buffer writes nothing. Any thread.
inline void CopyText(const String& strText, uint32_t uCapacity, char* pBuffer)
{
    if (uCapacity == 0 || pBuffer == nullptr)
        return;
    const char* pText = strText.GetCString();
    const size_t nLength = std::min<size_t>(std::strlen(pText), size_t(uCapacity) - 1);
    std::memcpy(pBuffer, pText, nLength);
    pBuffer[nLength] = '\0';
}
} // namespace DSP
