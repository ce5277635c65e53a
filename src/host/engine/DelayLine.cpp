/*
 * Moves a write index and a read index around a ring, the second trailing the first by the delay.
 * The setters recompute the read index from the write index; Process then advances both in step,
 * so the distance holds until the next change.
 */
#include "host/engine/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace Travik
{
DelayLine::DelayLine(float fSampleRate, float fMaxDelayMs) : m_fSampleRate(fSampleRate), m_fMaxDelayMs(fMaxDelayMs)
{
    const double dFrames = std::ceil(double(fSampleRate) * double(fMaxDelayMs) / 1000.0);
    const size_t uSize = dFrames > 0.0 ? size_t(dFrames) + 1 : 1;
    m_ring.assign(uSize, 0.0f);
}

void DelayLine::PlaceReadIndex()
{
    const uint32_t uSize = GetRingSize();
    // Adding uSize first keeps the unsigned subtraction from wrapping: size 5, write 1 and delay 3
    // give 6 - 3 = 3.
    m_uRead = (m_uWrite + uSize - m_uDelay) % uSize;
}

void DelayLine::SetDelayMs(float fMs)
{
    if (fMs == m_fDelayMs)
        return;
    m_fDelayMs = std::clamp(fMs, 0.0f, m_fMaxDelayMs);
    const double dFrames = std::round(double(m_fDelayMs) * 0.001 * double(m_fSampleRate));
    m_uDelay = uint32_t(std::min(dFrames > 0.0 ? dFrames : 0.0, double(GetRingSize() - 1)));
    PlaceReadIndex();
}

void DelayLine::SetDelaySamples(uint32_t uFrames)
{
    uFrames = std::min(uFrames, GetRingSize() - 1);
    if (uFrames == m_uDelay)
        return;
    m_uDelay = uFrames;
    m_fDelayMs = float(double(uFrames) / double(m_fSampleRate) * 1000.0);
    PlaceReadIndex();
}

void DelayLine::Clear()
{
    for (uint32_t i = m_uRead; i != m_uWrite; i = (i + 1) % GetRingSize())
        m_ring[i] = 0.0f;
}

void DelayLine::Process(uint32_t uFrames, float* pBuffer)
{
    const uint32_t uSize = GetRingSize();
    for (uint32_t i = 0; i < uFrames; ++i)
    {
        m_ring[m_uWrite] = pBuffer[i];
        m_uWrite = m_uWrite + 1 < uSize ? m_uWrite + 1 : 0;
        // Read after the write, so that at delay 0, where both indices are equal, the new sample
        // comes straight out.
        pBuffer[i] = m_ring[m_uRead];
        m_uRead = m_uRead + 1 < uSize ? m_uRead + 1 : 0;
    }
}
} // namespace Travik
