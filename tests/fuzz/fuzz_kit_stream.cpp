// The kit byte stream (a kit file, a host's saved state) through the drum state's parser:
// parsed and applied, then written back out.
#include "FuzzSupport.h"

#include "drum/state/DrumState.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // One drum state for the whole run, as a plug-in instance keeps its own.
    static DSP::Drum::DrumState* s_pState = new DSP::Drum::DrumState(nullptr, nullptr);
    if (uSize > UINT32_MAX)
        return 0;
    if (s_pState->ParseKit(false, uint32_t(uSize), pData, {}, true))
    {
        std::vector<uint8_t> stream(s_pState->GetStateSize());
        if (!s_pState->SerializeKit(uint32_t(stream.size()), stream.data()))
            Fuzz::Fail("a parsed kit cannot be written back");
    }
    return 0;
}
