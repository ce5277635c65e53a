// A host's state chunk through the plug-in's own state operations, on an instance of the
// drum machine made through the entry point as a host makes it: the chunk is walked in its
// layout (every element's parameters, then its own bytes, the drum element's being the kit
// stream), compared, applied, and written back.
#include "FuzzSupport.h"

#include "PluginInstance.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Plugin* s_pPlugin = Fuzz::MakeDrumInstance();
    if (uSize > UINT32_MAX)
        return 0;
    bool bEqual = false;
    s_pPlugin->CompareState(uint32_t(uSize), pData, 0.0f, bEqual);
    s_pPlugin->SetState(uint32_t(uSize), pData);
    std::vector<uint8_t> state(s_pPlugin->GetStateSize());
    s_pPlugin->GetState(uint32_t(state.size()), state.data());
    return 0;
}
