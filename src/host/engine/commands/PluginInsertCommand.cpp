/*
 * Carries a plug-in edit to the engine and uses m_bOwnsPlugin to track whether the command must
 * delete the plug-in. Execute moves the flag according to the engine's answer, OnComplete settles
 * what the command then owns, and the destructor catches whatever never got that far.
 */
#include "host/engine/commands/PluginInsertCommand.h"

#include "host/devices/Plugin.h"

namespace Travik
{
PluginInsertCommand::PluginInsertCommand(int32_t iOperation, int32_t iTrack, bool bOnTrack, Plugin* pPlugin,
                                         uint32_t uIndex, bool bBypass, RefusalHandler onRefused)
    : m_iOperation(iOperation)
    , m_iTrack(iTrack)
    , m_bOnTrack(bOnTrack)
    , m_pPlugin(pPlugin)
    , m_uIndex(uIndex)
    , m_bBypass(bBypass)
    , m_onRefused(std::move(onRefused))
    , m_bOwnsPlugin(iOperation == kInsert)
{
}

PluginInsertCommand::~PluginInsertCommand()
{
    if (m_bOwnsPlugin)
        delete m_pPlugin;
}

bool PluginInsertCommand::Execute()
{
    m_bDone = GetEngine().EditInserts(m_iOperation, m_iTrack, m_bOnTrack, m_pPlugin, m_uIndex, m_bBypass);
    if (m_bDone && m_iOperation == kInsert)
        m_bOwnsPlugin = false; // the engine holds it now
    // A refused removal leaves the flag false, so neither OnComplete nor the destructor touches
    // the plug-in.
    if (m_bDone && m_iOperation == kRemove)
        m_bOwnsPlugin = true; // out of the list: deleted on the sender
    // Inserts and removals come back for completion on the sender.
    return m_iOperation == kInsert || m_iOperation == kRemove;
}

bool PluginInsertCommand::OnComplete()
{
    if (m_bOwnsPlugin)
    {
        if (m_iOperation == kInsert && m_onRefused)
        {
            // Cleared before the handler runs, so the destructor cannot delete a plug-in the
            // handler has been given.
            m_bOwnsPlugin = false;
            m_onRefused(m_pPlugin);
        }
        else
        {
            m_bOwnsPlugin = false;
            delete m_pPlugin;
        }
        m_pPlugin = nullptr;
    }
    return false;
}
} // namespace Travik
