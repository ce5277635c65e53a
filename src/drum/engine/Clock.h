#pragma once

#include "drum/engine/ClockListener.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// Turns sample counts into musical ticks: 480 per quarter note, 1920 per 4/4 bar.
//
// A 32-bit phase accumulator gains a fixed increment per sample; a tick falls due at the
// first sample after the phase wraps, so tick instants are exact to the sample without
// floating-point work per sample. With host sync on, the clock follows the host's song
// position: it fires missed ticks at once when it lags by up to 30 ticks, holds due ticks
// back when it leads by up to 30, and relocates to the host position beyond that or when
// the host moves backwards.
//
// Processing thread only; the tempo may be read from any thread (a stale value is fine).
class Clock
{
public:
    static constexpr int64_t kTicksPerQuarter = 480;
    static constexpr int64_t kMaxHostDrift = 30;

    Clock(double fSampleRate, double fTempo);

    // Listeners are not owned. Set up before processing starts (the list may allocate).
    void AddListener(ClockListener* pListener);
    void RemoveListener(ClockListener* pListener);

    void Start();
    void Stop();
    void Locate(int64_t iPosition);

    void SetTempo(double fBPM);
    void SetSampleRate(double fRate);
    void SetSyncEnable(bool bOn);

    // Takes the host transport of the coming block: its position in ticks, its tempo and
    // time signature (each applied only when its valid flag is set).
    void SyncToHost(int64_t iHostPosition, float fTempo, bool bTempoValid, int32_t iNumerator, bool bSignatureValid,
                    int32_t iDenominator);

    // Moves the clock on by uFrames samples, firing every tick that falls into them.
    void Advance(uint32_t uFrames);

    int64_t GetPosition() const { return m_iPosition; }
    int64_t GetHostPosition() const { return m_iHostPosition; }
    double GetTicksPerSample() const { return m_fTicksPerSample; }
    double GetTempo() const { return m_fTempo; }
    double GetSampleRate() const { return m_fSampleRate; }
    uint32_t GetIncrement() const { return m_uIncrement; }
    bool IsRunning() const { return m_bRunning; }
    bool IsSyncEnabled() const { return m_bSyncEnabled; }
    int16_t GetNumerator() const { return m_iNumerator; }
    int16_t GetDenominator() const { return m_iDenominator; }

private:
    void Recompute();
    void Relocate(int64_t iPosition);
    void FireTick(uint32_t uSampleOffset);

    double m_fSampleRate;
    double m_fTempo;
    bool m_bSyncEnabled = true;
    int64_t m_iPosition = 0;     // number of the next tick to fire
    int64_t m_iHostPosition = 0; // last host position seen by SyncToHost
    double m_fTicksPerSample = 0.0;
    uint32_t m_uPhase = 0;
    uint32_t m_uIncrement = 0;
    int64_t m_iSkipCount = 0; // due ticks still to hold back while ahead of the host
    std::vector<ClockListener*> m_Listeners;
    bool m_bRunning = false;
    int16_t m_iNumerator = 4;
    int16_t m_iDenominator = 4;
};
} // namespace DSP::Drum
