#pragma once

#include <cstdint>

// Moving between frequency responses on the bins of a real FFT and FIR filters.
//
// A response of FFT size N (a power of two, at least 2) holds N/2 + 1 values, bin k at the
// frequency k * fs / N. Spectra use the n + 2 layout of dsp/FFT.h. These are design-time
// functions: each call allocates its own FFT state and buffers; never on the audio thread.
namespace DSP
{
// One section of a drawn response.
struct ResponseSection
{
    enum Kind : int32_t
    {
        kBell = 0,
        kLowPassSlope = 1,
        kHighPassSlope = 2,
        kLowShelf = 3,
        kHighShelf = 4,
    };

    float fFrequency; // Hz, centre or corner
    float fGain;      // dB, bells and shelves
    float fWidth;     // > 0; larger is narrower
    int32_t nKind;    // one of Kind; other values add nothing
};

// A Kaiser-windowed FIR from a magnitude response (and a phase response in radians, or null
// for zero phase). With nLength 0 pOut receives N taps: N - 1 taps centred on index N/2 - 1
// (a zero-phase design delays by N/2 - 1) and a final 0. Otherwise pOut receives nLength taps
// with time 0 at index nLength / 2; times the response does not hold are 0.
void DesignFIRFromMagnitude(const float* pMagnitudes, int32_t nFFTSize, float fBeta, float* pOut, const float* pPhases,
                            int32_t nLength);

// Magnitude and phase (atan2, optionally unwrapped so that neighbouring bins differ by at
// most pi) of the first min(nSignal, N) samples, zero-padded to N. Either output may be null.
void AnalyzeSpectrum(const float* pSignal, int32_t nSignal, int32_t nFFTSize, float* pMagnitudes, float* pPhases,
                     bool bUnwrap);

// Linear gains on N/2 + 1 bins drawn from equaliser-like sections in dB on a logarithmic
// frequency axis. Sections with a frequency or width that is not a positive finite number
// add nothing.
void BuildSectionResponse(const ResponseSection* pSections, int32_t nSections, float* pOut, int32_t nFFTSize,
                          float fSampleRate);
} // namespace DSP
