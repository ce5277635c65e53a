#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UI
{
// Evaluates a run of samples at fractional positions between them: the band-limited
// reconstruction behind the analog waveform, which finds the peaks that fall between
// samples. Order 0 takes the nearest sample, order 1 interpolates linearly, and every higher
// order is a polyphase windowed sinc: P phases (fractions k / P, k = 0..P) of order + 1 taps
// each, cut from one Kaiser-windowed sinc (beta 9.886621475219727) whose zero crossings fall
// on whole samples, so everything up to the samples' Nyquist frequency passes. Phase P, the
// fraction 1.0, is phase 0 one sample further on. Every phase's taps sum to exactly 1.
//
// Rounding in Interpolate (ties to even throughout): i = round(x - 0.5) in double precision,
// f = x - i in single precision (0 <= f <= 1), phase k = round(f * P), and the taps weigh the
// samples from i + start offset of phase k on, summed in double precision in tap order. So
// x = 3.0 gives i = 2 and f = 1 (phase P); x = 2.0 gives i = 2 and f = 0.
//
// Orders 0..64 only: anything else is refused (a negative order read as unsigned would size
// the tables past what they hold). One thread at a time: the calculator that owns it.
class WaveformInterpolator
{
public:
    static constexpr uint32_t kMaxOrder = 64;

    // Tables for order 0 until Init.
    WaveformInterpolator();

    // Stores P and order + 1 taps and rebuilds both tables. Throws std::invalid_argument for
    // P = 0 or an order above kMaxOrder, std::bad_alloc when P * (order + 1) exceeds 2^29 - 1
    // entries; the previous tables stay on a throw.
    void Init(uint32_t uPhases, uint32_t uOrder);

    // Samples a caller must make readable on each side of every position it evaluates:
    // taps / 2 + 1 (1, 2, 16 and 33 for the orders 0, 1, 30 and 64).
    uint32_t GetHalfLength() const noexcept { return m_uTaps / 2 + 1; }
    uint32_t GetOrder() const noexcept { return m_uTaps - 1; }
    uint32_t GetPhaseCount() const noexcept { return m_uPhases; }

    // The signal at fractional index x >= 0 of pSamples (index 0 is pSamples[0]). Reads
    // GetHalfLength samples at most on either side of x; checks nothing.
    float Interpolate(const float* pSamples, float x) const noexcept;

    // Phase k's taps (k = 0..P) and the offset, from i, of the first sample they weigh.
    const double* GetTaps(uint32_t uPhase) const noexcept { return m_taps.data() + std::size_t(uPhase) * m_uTaps; }
    int32_t GetStartOffset(uint32_t uPhase) const noexcept { return m_startOffsets[uPhase]; }

    // The prototype filter of n entries that Init cuts into phases: sin(x) / x at
    // x = (i - (n - 1) / 2) * pi / P (1 at the centre of an odd length), times the Kaiser
    // window, scaled so that the whole table sums to P.
    static void MakeTable(double* pTable, uint32_t n, uint32_t uPhases);

private:
    uint32_t m_uPhases = 1;
    uint32_t m_uTaps = 1;
    // (P + 1) x taps, phase after phase.
    std::vector<double> m_taps;
    std::vector<int32_t> m_startOffsets;
};
} // namespace UI
