#pragma once

#include "host/engine/commands/DiskReaderCommand.h"

namespace Travik
{
// Plays another version of a clip's edit list; with bNotifyEngine the engine's slot takes
// the version's length.
class UpdateClipCommand : public DiskReaderCommand
{
public:
    UpdateClipCommand(uint32_t uClipId, uint32_t uVersion, bool bNotifyEngine)
        : m_uClipId(uClipId)
        , m_uVersion(uVersion)
        , m_bNotifyEngine(bNotifyEngine)
    {
    }

    bool Execute() override
    {
        GetDiskReader().UpdateClip(m_uClipId, m_uVersion, m_bNotifyEngine);
        return false;
    }

private:
    uint32_t m_uClipId;
    uint32_t m_uVersion;
    bool m_bNotifyEngine;
};
} // namespace Travik
