#pragma once

#include "host/engine/commands/EngineClipCommand.h"

namespace Travik
{
// Takes a clip out of its slot. Sent by the disk reader, which frees the clip and the slot
// index only on completion, once the engine no longer reads the clip's rings.
class EngineRemoveClipCommand : public EngineClipCommand
{
public:
    EngineRemoveClipCommand(uint32_t uClipId, uint32_t uSlot, DoneHandler onDone = DoneHandler())
        : EngineClipCommand(uClipId, uSlot, std::move(onDone))
    {
    }

    bool Execute() override
    {
        GetEngine().RemoveClip(m_uClipId, m_uSlot);
        return true;
    }
};
} // namespace Travik
