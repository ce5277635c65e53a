#pragma once

#include "dsp/element/ElementDispatcher.h"

class SAPlugin;

namespace DSP::SAWrapper
{
// The element through which the standalone host's engine runs the core: every block, cut by
// the element framework into pieces of at most 8192 frames, goes to SAPlugin::Process. It has
// no parameters, no state and no latency of its own, and refuses a change of audio format:
// the core keeps the format it was created with. A block of 0 frames reaches nothing.
//
// The hook is not owned and must outlive the element.
class SAWrapper : public ElementDispatcher<SAWrapper>
{
public:
    SAWrapper(ElementHost* pHost, uint32_t uSampleRate, uint32_t uChannelConfig, SAPlugin* pPlugin);

    // Audio thread: one piece, in place.
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override;

private:
    SAPlugin* m_pPlugin;
};
} // namespace DSP::SAWrapper
