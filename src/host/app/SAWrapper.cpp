/*
 * Bridges the engine's element framework to the core: each piece the framework delivers is passed
 * unchanged to the hook's Process.
 */
#include "host/app/SAWrapper.h"

#include "host/app/SAPlugin.h"

namespace DSP::SAWrapper
{
SAWrapper::SAWrapper(ElementHost* pHost, uint32_t uSampleRate, uint32_t uChannelConfig, SAPlugin* pPlugin)
    : ElementDispatcher<SAWrapper>(pHost, "SAWrapper", float(uSampleRate), uChannelConfig)
    , m_pPlugin(pPlugin)
{
}

void SAWrapper::OnProcess(uint32_t uFrames, float** ppBuffers) noexcept
{
    m_pPlugin->Process(uFrames, ppBuffers);
}
} // namespace DSP::SAWrapper
