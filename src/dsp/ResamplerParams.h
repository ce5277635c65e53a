#pragma once

#include <cstdint>

namespace KvResampler
{
// The sample-rate converter's parameter record.
struct ResamplerParams
{
    // Sets the taps per phase; 16 or more with a fixed input selects the two-stage FFT path.
    uint32_t uFilterLength;
    // Upper bound for the coefficients in the phase table; above it phases are dropped and
    // the nearest stored phase is used.
    uint32_t uTableLimit;
    // Cutoff as a fraction of the lower of the two Nyquist frequencies.
    float fBandwidth;
    // Stop-band attenuation in dB (sets the Kaiser window).
    float fStopBandAttenuation;
    // 1 or more (or NaN): linear phase; 0 or less: minimum phase; between: a blend.
    float fPhase;
};

// Length 32, limit 500000, bandwidth 1, 175 dB, linear phase.
ResamplerParams GetDefaultParams();
// Quality q in [0, 1] (clamped): length sqrt(q) * 150 q rounded, stop band 100 q + 100 dB;
// 0 gives length 0 and 100 dB, 0.5 gives 53 and 150 dB, 1 gives 150 and 200 dB.
ResamplerParams GetQualityParams(float fQuality);
} // namespace KvResampler
