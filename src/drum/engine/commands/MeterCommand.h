#pragma once

#include "drum/engine/DrumLimits.h"
#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// Carries the meter levels to the user-interface thread: the 16 step lights and the 128
// channel flashes (0 for a channel without a sample), each of which decays as it is read.
// Each pass reads the levels on the processing side and emits sigData on the
// user-interface side, then goes back into the process FIFO while sigData has a receiver;
// once nothing listens (its view has gone), the round trip ends and the element deletes
// it. Both lists have their full size from construction on.
class MeterCommand : public Object, public DrumCommand
{
    template <class T>
    using vector = std::vector<T>;
    using uint8 = uint8_t;

    TAMBORO_OBJECT(DSP::Drum::MeterCommand, Object,
                   SIGNALS((sigData, (const vector<uint8>&, lights), (const vector<uint8>&, flashes))))

public:
    static constexpr uint32_t kLights = 16;
    static constexpr uint32_t kFlashes = Limits::kChannels;

    explicit MeterCommand(Drum* pDrum);

    bool Execute() override;
    bool ExecuteUI() override;

    const std::vector<uint8_t>& GetLights() const { return m_Lights; }
    const std::vector<uint8_t>& GetFlashes() const { return m_Flashes; }

private:
    std::vector<uint8_t> m_Lights;
    std::vector<uint8_t> m_Flashes;
};
} // namespace DSP::Drum
