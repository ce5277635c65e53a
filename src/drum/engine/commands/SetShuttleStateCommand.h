#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
// Starts (1) or stops (0) the transport: the clock starts or stops and the controller takes
// the state; stopping with a pattern change pending makes that pattern current at once. A
// state equal to the current one changes nothing. Back on the user-interface thread the
// command emits sigShuttleStateChanged in either case.
class SetShuttleStateCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetShuttleStateCommand, Object, SIGNALS((sigShuttleStateChanged)))

public:
    SetShuttleStateCommand(Drum* pDrum, int32_t iState);

    bool Execute() override;
    bool ExecuteUI() override;

    int32_t GetState() const { return m_iState; }

private:
    const int32_t m_iState;
};
} // namespace DSP::Drum
