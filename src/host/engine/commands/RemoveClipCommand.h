#pragma once

#include "host/engine/commands/DiskReaderCommand.h"

namespace Travik
{
// Takes a clip out of the engine and frees it once the engine has let go of its slot.
class RemoveClipCommand : public DiskReaderCommand
{
public:
    explicit RemoveClipCommand(uint32_t uClipId) : m_uClipId(uClipId) {}

    bool Execute() override
    {
        GetDiskReader().RemoveClip(m_uClipId);
        return false;
    }

private:
    uint32_t m_uClipId;
};
} // namespace Travik
