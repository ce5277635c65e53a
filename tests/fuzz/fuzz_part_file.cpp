// A part file through the part reader and onto a channel. (A project file is never read for
// its content: its name only leads to the bundle, whose kit file the kit stream harness
// covers.)
#include "FuzzSupport.h"

#include "drum/state/DocumentFiles.h"
#include "drum/state/DrumState.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static DSP::Drum::DrumState* s_pState = [] {
        auto* pState = new DSP::Drum::DrumState(nullptr, nullptr);
        pState->AddChannel(FilePath(), false, checked_uint(0u));
        return pState;
    }();
    if (uSize > UINT32_MAX)
        return 0;
    const std::vector<uint8_t> data(pData, pData + uSize);
    uint32_t words[DSP::Drum::DocumentFiles::kPartWords] = {};
    DSP::Drum::DocumentFiles::ReadPartData(data, words);
    const checked_uint id = s_pState->GetChannelIDAt(0);
    if (id.bValid)
        s_pState->ApplyPartData(id.uValue, uint32_t(uSize), pData);
    return 0;
}
