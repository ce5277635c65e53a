#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Tracks play only the band between low and high (Hz); a range with high < low plays
// them whole. The filter is configured for the band on the sender, so the audio thread
// never builds it.
class SetBandLimitedPlaybackRangeCommand : public EngineCommand
{
public:
    SetBandLimitedPlaybackRangeCommand(float fLow, float fHigh) : m_fLow(fLow), m_fHigh(fHigh) {}

    void OnSend() override { GetEngine().PrepareBandLimit(m_fLow, m_fHigh); }

    bool Execute() override
    {
        GetEngine().SetBandLimitedRange(m_fLow, m_fHigh);
        return false;
    }

private:
    float m_fLow;
    float m_fHigh;
};
} // namespace Travik
