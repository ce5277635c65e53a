#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
class Sample;

// Gives a channel (or, with bIsChannel false, the preview channel) a sample, or clears it.
//
// Assigning (a sample): voices playing the channel's present sample stop and the channel
// takes the new pointer; the pointer it replaces is not handed back, and nothing is
// emitted.
//
// Clearing (null): the channel's sample is taken into the command, every voice of the
// channel stops, and a channel's steps and settings return to their defaults (the filter
// cut-offs stay). Back on the user-interface thread the command emits
// sigClearedSample with the taken sample (null when there was none), which the engine no
// longer reads, so that its owner may free it there.
class SetChannelSampleCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetChannelSampleCommand, Object,
                   SIGNALS((sigClearedSample, (DSP::Drum::Sample*, pSample))))

public:
    SetChannelSampleCommand(Drum* pDrum, uint32_t uChannel, bool bIsChannel, Sample* pSample);

    bool Execute() override;
    bool ExecuteUI() override;

    uint32_t GetChannel() const { return m_uChannel; }
    bool IsChannel() const { return m_bIsChannel; }
    // The sample to assign; after a clear has executed, the sample taken out.
    Sample* GetSample() const { return m_pSample; }

private:
    const uint32_t m_uChannel;
    const bool m_bIsChannel;
    Sample* m_pSample;
};
} // namespace DSP::Drum
