/*
 * Passes one log pointer back and forth: OnSend may fill it, Execute trades it for what
 * SwapOutputLog returns, and OnComplete or the destructor finishes and deletes whatever the
 * command still holds.
 */
#include "host/engine/commands/LogCommand.h"

#include "host/engine/OutputLog.h"

#include <cmath>

namespace Travik
{
LogCommand::LogCommand(const FilePath& path, bool bEnable) : m_path(path), m_bEnable(bEnable) {}

LogCommand::~LogCommand()
{
    FinishWriter();
}

void LogCommand::OnSend()
{
    if (!m_bEnable || GetEngine().IsLogging())
        return;
    Engine& engine = GetEngine();
    const float fRate = engine.GetSampleRate();
    // Rounds to the nearest whole rate, so 44099.6 becomes 44100; a rate of zero or below gives 0.
    const uint32_t uRate = fRate > 0.0f ? uint32_t(std::lround(double(fRate))) : 0;
    auto* pWriter = new OutputLog(m_path, engine.GetOutputChannelCount(), uRate);
    if (pWriter->IsOpen())
        m_pWriter = pWriter;
    else
        delete pWriter;
}

bool LogCommand::Execute()
{
    m_pWriter = GetEngine().SwapOutputLog(m_bEnable, m_path, m_pWriter);
    return m_pWriter != nullptr;
}

bool LogCommand::OnComplete()
{
    FinishWriter();
    return false;
}

void LogCommand::FinishWriter()
{
    if (m_pWriter == nullptr)
        return;
    m_pWriter->Finish();
    delete m_pWriter;
    // Null again, so the destructor after OnComplete finishes nothing twice.
    m_pWriter = nullptr;
}
} // namespace Travik
