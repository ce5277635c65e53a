#pragma once

#include "host/engine/commands/EngineCommand.h"

#include <functional>

namespace Travik
{
// Takes a clip out of its slot. Sent by the disk reader, which frees the clip and the slot
// index only on completion, once the engine no longer reads the clip's rings.
class EngineRemoveClipCommand : public EngineCommand
{
public:
    using DoneHandler = std::function<void(uint32_t uClipId, uint32_t uSlot)>;

    EngineRemoveClipCommand(uint32_t uClipId, uint32_t uSlot, DoneHandler onDone = DoneHandler())
        : m_uClipId(uClipId), m_uSlot(uSlot), m_onDone(std::move(onDone))
    {
    }

    bool Execute() override
    {
        GetEngine().RemoveClip(m_uClipId, m_uSlot);
        return true;
    }
    bool OnComplete() override
    {
        if (m_onDone)
            m_onDone(m_uClipId, m_uSlot);
        return false;
    }

private:
    uint32_t m_uClipId;
    uint32_t m_uSlot;
    DoneHandler m_onDone;
};
} // namespace Travik
