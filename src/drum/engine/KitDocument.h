#pragma once

#include <cstdint>

namespace DSP::Drum
{
// The document that the drum element carries in the host's project: the drum state, a
// layer above the engine. The element owns it and saves and restores the kit through this
// face only, so the engine never includes the layer above it. User-interface thread.
class KitDocument
{
public:
    virtual ~KitDocument() = default;

    // The size of the document's kit byte stream.
    virtual uint32_t GetKitSize() const = 0;
    // Writes the kit byte stream into the uSize bytes at pBuffer.
    virtual void WriteKit(uint32_t uSize, uint8_t* pBuffer) = 0;
    // Applies a kit byte stream as a host restoring its project does.
    virtual void RestoreKit(uint32_t uSize, const uint8_t* pData) = 0;
};
} // namespace DSP::Drum
