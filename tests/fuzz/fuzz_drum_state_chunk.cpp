// A host's state chunk through the drum element's state operations, as the plug-in hands
// it over, then four blocks of audio from whatever it applied.
#include "FuzzSupport.h"

#include "drum/engine/Drum.h"
#include "dsp/element/StandaloneElementHost.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static DSP::StandaloneElementHost* s_pHost = new DSP::StandaloneElementHost();
    static DSP::Drum::Drum* s_pDrum = [] {
        auto* pDrum = new DSP::Drum::Drum(s_pHost, 44100, 1, nullptr);
        pDrum->SetSyncEnable(false);
        return pDrum;
    }();
    if (uSize > UINT32_MAX)
        return 0;
    DSP::Drum::Drum& drum = *s_pDrum;
    drum.SetState(uint32_t(uSize), pData);
    drum.RunUICommands();

    std::vector<uint8_t> state(drum.GetStateSize());
    drum.GetState(uint32_t(state.size()), state.data());

    constexpr uint32_t kFrames = 256;
    std::vector<float> left(kFrames), right(kFrames);
    float* buffers[] = {left.data(), right.data()};
    drum.SetShuttleState(1);
    for (int i = 0; i < 4; ++i)
    {
        drum.AdvanceClock(kFrames);
        drum.Process(kFrames, buffers);
        // Non-finite kit values (corpus/drum_state_chunk/non-finite-kit-values) must not
        // reach the output.
        Fuzz::CheckFinite(left.data(), kFrames, "non-finite output (left)");
        Fuzz::CheckFinite(right.data(), kFrames, "non-finite output (right)");
    }
    drum.SetShuttleState(0);
    drum.StopAllVoices();
    drum.Reset();
    return 0;
}
