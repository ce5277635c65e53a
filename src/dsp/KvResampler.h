#pragma once

#include "dsp/ResamplerEngine.h"
#include "dsp/ResamplerParams.h"

#include <cstdint>

// The converter's entry points, shared by every user.
namespace KvResampler
{
// Stores a new converter in *ppOut (owned by the caller; free it with DestroyResampler), or
// null when either rate is 0. Does nothing for a null ppOut. The opaque pointer is unused.
void CreateResampler(void* pOpaque, ResamplerEngine** ppOut, uint32_t uInputRate, uint32_t uOutputRate,
                     uint32_t uChannels, bool bFixedOutput, uint32_t uBlockSize, const ResamplerParams& params);
// Null is allowed.
void DestroyResampler(ResamplerEngine* pResampler);
} // namespace KvResampler
