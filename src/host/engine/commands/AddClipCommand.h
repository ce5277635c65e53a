#pragma once

#include "host/engine/commands/DiskReaderCommand.h"

#include "Util/FilePath.h"

namespace Travik
{
// Loads a file as a clip on a track. Its reply (made by the sender, not owned by the
// command) comes back through the disk reader's pipe: at once with the error's code when
// loading failed, else once the engine has the clip in its slot.
class AddClipCommand : public DiskReaderCommand
{
public:
    AddClipCommand(uint32_t uClipId, int32_t iTrack, const FilePath& path, AddClipReply* pReply)
        : m_uClipId(uClipId)
        , m_iTrack(iTrack)
        , m_path(path)
        , m_pReply(pReply)
    {
    }

    bool Execute() override
    {
        GetDiskReader().AddClip(m_uClipId, m_iTrack, m_path, m_pReply);
        return false;
    }

private:
    uint32_t m_uClipId;
    int32_t m_iTrack;
    FilePath m_path;
    AddClipReply* m_pReply;
};
} // namespace Travik
