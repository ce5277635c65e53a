#pragma once

#include "host/engine/commands/EngineCommand.h"

#include <functional>

namespace Travik
{
// The base of the commands that address a clip slot by its index and the clip it must hold
// (the engine ignores them on a mismatch). A sender that needs to know when the engine is
// done with the slot (the disk reader, before it frees a clip) gives a handler, called on
// completion on the sender's thread; only commands whose Execute answers true complete.
class EngineClipCommand : public EngineCommand
{
public:
    using DoneHandler = std::function<void(uint32_t uClipId, uint32_t uSlot)>;

    bool OnComplete() override
    {
        if (m_onDone)
            m_onDone(m_uClipId, m_uSlot);
        return false;
    }

protected:
    EngineClipCommand(uint32_t uClipId, uint32_t uSlot, DoneHandler onDone = DoneHandler())
        : m_uClipId(uClipId)
        , m_uSlot(uSlot)
        , m_onDone(std::move(onDone))
    {
    }

    uint32_t m_uClipId;
    uint32_t m_uSlot;

private:
    DoneHandler m_onDone;
};
} // namespace Travik
