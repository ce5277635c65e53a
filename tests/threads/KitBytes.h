#pragma once

// Kit byte streams made with the drum state's own writer, for tests that hand kits to an
// instance as a host would (operation 23, or inside a state chunk).
#include "drum/state/DrumState.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KitBytes
{
struct Channel
{
    std::string strSample;
    // (pattern, step) pairs that are on, at velocity 127.
    std::vector<std::pair<uint32_t, uint32_t>> steps;
};

// A kit of the channels (the first becomes the list's first), playing uPattern at dTempo.
inline std::vector<uint8_t> Make(const std::vector<Channel>& channels, uint32_t uPattern, double dTempo)
{
    DSP::Drum::DrumState state(nullptr, nullptr);
    for (auto it = channels.rbegin(); it != channels.rend(); ++it)
    {
        state.AddChannel(FilePath(it->strSample.c_str()), false, checked_uint(0));
        const DSP::Drum::ChannelID id = state.GetChannelAt(0)->m_ID;
        for (const auto& [uPatternOfStep, uStep] : it->steps)
            state.SetStepInPattern(id, uPatternOfStep, uStep, 127);
    }
    state.SetPattern(uPattern, false);
    state.SetTempo(dTempo, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    std::vector<uint8_t> bytes(state.GetStateSize(), 0);
    state.SerializeKit(uint32_t(bytes.size()), bytes.data());
    return bytes;
}

// What a kit byte stream holds, read back by a drum state of its own.
struct Summary
{
    double dTempo;
    int32_t iPattern;
    uint32_t uChannels;
};

inline Summary Read(const uint8_t* pData, uint32_t uSize)
{
    DSP::Drum::DrumState state(nullptr, nullptr);
    if (!state.ParseKit(true, uSize, pData, {}, false))
        return Summary{0.0, -1, 0};
    return Summary{state.GetUserTempo(), state.GetCurrentPattern(), state.GetChannelCount()};
}
} // namespace KitBytes
