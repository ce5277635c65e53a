#pragma once

#include "host/engine/commands/EngineCommand.h"

#include <functional>

namespace Travik
{
class Plugin;

// Edits the master insert list (bOnTrack false) or a track's list.
//
// Who owns the plug-in: an insert hands it to the command, which hands it to the engine
// when the insert succeeds; a refused insert (a full list, an index beyond the count, a
// track out of range) gives it back to the sender on completion, to the refusal handler
// when one is set, otherwise it is deleted there. A removal takes it out of the engine only
// when the index really holds it, and deletes it on the sender on completion. No plug-in
// is ever deleted on the audio thread or while a list still holds it.
class PluginInsertCommand : public EngineCommand
{
public:
    enum Operation : int32_t
    {
        kInsert = 0,
        kRemove = 1,
        kBypass = 2,
        kReset = 3,
    };

    // Sending thread: receives a refused insert's plug-in, which is the sender's again.
    using RefusalHandler = std::function<void(Plugin* pPlugin)>;

    PluginInsertCommand(int32_t iOperation, int32_t iTrack, bool bOnTrack, Plugin* pPlugin, uint32_t uIndex,
                        bool bBypass, RefusalHandler onRefused = RefusalHandler());
    // Deletes a plug-in the command still owns (a queued insert that never ran, a removed
    // one).
    ~PluginInsertCommand() override;

    bool Execute() override;
    bool OnComplete() override;

    // Whether the engine acted on the command; read after completion by a refusal handler
    // or a test.
    bool IsDone() const { return m_bDone; }

private:
    int32_t m_iOperation;
    int32_t m_iTrack;
    bool m_bOnTrack;
    Plugin* m_pPlugin;
    uint32_t m_uIndex;
    bool m_bBypass;
    RefusalHandler m_onRefused;
    bool m_bOwnsPlugin;
    bool m_bDone = false;
};
} // namespace Travik
