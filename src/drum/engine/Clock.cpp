/*
 * Counts samples into ticks and hands them to the listeners. The host's transport goes in through
 * SyncToHost before the block it describes, and Advance then closes the gap between the two
 * positions and fires the ticks that fall due. Tempo and rate act only through the increment that
 * Recompute derives, so a change to either has to be followed by it.
 */
#include "drum/engine/Clock.h"

#include <algorithm>

namespace DSP::Drum
{
Clock::Clock(double fSampleRate, double fTempo) : m_fSampleRate(fSampleRate), m_fTempo(fTempo)
{
    Recompute();
}

void Clock::AddListener(ClockListener* pListener)
{
    m_Listeners.push_back(pListener);
}

void Clock::RemoveListener(ClockListener* pListener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), pListener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

void Clock::Start()
{
    m_bRunning = true;
    // Phase 0 is below any increment but 0, so the first tick falls due on the first sample. The
    // position is kept.
    m_uPhase = 0;
    for (ClockListener* pListener : m_Listeners)
        pListener->OnStart(0);
}

void Clock::Stop()
{
    m_bRunning = false;
    m_uPhase = 0;
    m_iSkipCount = 0;
    for (ClockListener* pListener : m_Listeners)
        pListener->OnStop(0);
}

void Clock::Locate(int64_t iPosition)
{
    Relocate(iPosition);
}

void Clock::SetTempo(double fBPM)
{
    if (fBPM == m_fTempo)
        return;
    m_fTempo = fBPM;
    Recompute();
}

void Clock::SetSampleRate(double fRate)
{
    m_fSampleRate = fRate;
    Recompute();
}

void Clock::SetSyncEnable(bool bOn)
{
    m_bSyncEnabled = bOn;
    if (!bOn)
        return;
    m_uPhase = 0;
    m_iSkipCount = 0;
    for (ClockListener* pListener : m_Listeners)
        pListener->OnLocate(m_iPosition, 0);
}

void Clock::SyncToHost(int64_t iHostPosition, float fTempo, bool bTempoValid, int32_t iNumerator, bool bSignatureValid,
                       int32_t iDenominator)
{
    if (!m_bSyncEnabled)
        return;

    // Compared with the previous host position, not with the clock's own, so it has to come before
    // the new one is stored. Forward jumps are left to Advance.
    if (iHostPosition < m_iHostPosition)
        Relocate(iHostPosition); // the host moved backwards
    m_iHostPosition = iHostPosition;

    // A NaN on either side counts as a change, as != says.
    const double fHostTempo = fTempo;
    if (bTempoValid && fHostTempo != m_fTempo)
    {
        m_fTempo = fHostTempo;
        Recompute();
    }
    if (bSignatureValid)
    {
        m_iNumerator = static_cast<int16_t>(iNumerator);
        m_iDenominator = static_cast<int16_t>(iDenominator);
    }
}

void Clock::Advance(uint32_t uFrames)
{
    if (!m_bRunning)
        return;

    if (m_bSyncEnabled)
    {
        if (m_iPosition < m_iHostPosition)
        {
            const int64_t iLag = m_iHostPosition - m_iPosition;
            if (iLag <= kMaxHostDrift)
            {
                // At position 100 with the host at 104, ticks 100 to 103 all fire at frame 0. The
                // lag is taken beforehand because FireTick moves the position.
                for (int64_t i = 0; i < iLag; ++i)
                    FireTick(0);
            }
            else
            {
                Relocate(m_iHostPosition);
            }
        }
        else if (m_iPosition > m_iHostPosition)
        {
            const int64_t iLead = m_iPosition - m_iHostPosition;
            // The count is spent one per sample while the phase stands still: a lead of 3 makes
            // the due tick fire three samples later.
            m_iSkipCount = iLead;
            if (iLead > kMaxHostDrift)
                Relocate(m_iHostPosition);
        }
    }

    for (uint32_t i = 0; i < uFrames; ++i)
    {
        if (m_uPhase < m_uIncrement)
        {
            // A tick is due. While ahead of the host it is held back without advancing
            // the phase, so it stays due at the next sample.
            if (m_bSyncEnabled && m_iSkipCount > 0)
            {
                --m_iSkipCount;
                continue;
            }
            FireTick(i);
        }
        m_uPhase += m_uIncrement; // wraps mod 2^32: the carry marks the next tick
    }
}

void Clock::Recompute()
{
    // At 120 BPM and 48000 Hz this is 480 / 24000 = 0.02, a tick every 50 samples.
    m_fTicksPerSample = 480.0 / ((60.0 / m_fTempo) * m_fSampleRate);
    double fIncrement = m_fTicksPerSample * 4294967295.0;
    // Also maps a NaN (tempo or rate 0 over 0) to 0: no tick ever falls due.
    if (!(fIncrement > 0.0))
        fIncrement = 0.0;
    // Also catches infinity; the cast below is undefined for values outside 32 bits.
    if (fIncrement > 4294967295.0)
        fIncrement = 4294967295.0;
    m_uIncrement = static_cast<uint32_t>(fIncrement);
}

void Clock::Relocate(int64_t iPosition)
{
    m_uPhase = 0;
    m_iSkipCount = 0;
    m_iPosition = iPosition;
    for (ClockListener* pListener : m_Listeners)
        pListener->OnLocate(iPosition, 0);
}

void Clock::FireTick(uint32_t uSampleOffset)
{
    for (ClockListener* pListener : m_Listeners)
        pListener->OnTick(m_iPosition, uSampleOffset);
    // Listeners receive a reference to this member, so it moves only after the last one has
    // returned.
    ++m_iPosition;
}
} // namespace DSP::Drum
