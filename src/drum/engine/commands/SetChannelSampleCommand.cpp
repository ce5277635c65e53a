#include "drum/engine/commands/SetChannelSampleCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetChannelSampleCommand::SetChannelSampleCommand(Drum* pDrum, uint32_t uChannel, bool bIsChannel, Sample* pSample)
    : Object("SetChannelSampleCommand")
    , DrumCommand(pDrum)
    , m_uChannel(uChannel)
    , m_bIsChannel(bIsChannel)
    , m_pSample(pSample)
{
}

bool SetChannelSampleCommand::Execute()
{
    if (m_pSample != nullptr)
    {
        m_pDrum->SetChannelSample(m_uChannel, m_bIsChannel, m_pSample);
        return false;
    }
    // The sample handed back is the one this target held, so that its owner never frees a
    // sample that another channel still plays.
    m_pSample = m_bIsChannel ? m_pDrum->GetChannelSample(m_uChannel) : m_pDrum->GetPreviewSample();
    m_pDrum->SetChannelSample(m_uChannel, m_bIsChannel, nullptr);
    return true;
}

bool SetChannelSampleCommand::ExecuteUI()
{
    sigClearedSample(m_pSample);
    return false;
}
} // namespace DSP::Drum
