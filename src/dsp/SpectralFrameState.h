#pragma once

#include "dsp/DataTailT.h"
#include "dsp/FFTImpl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP
{
// The reassigned-spectrogram analysis of one window length. Each call appends one hop of
// every channel to an input ring, transforms the newest L samples with a Gaussian window w
// and with its time-weighted copy w_t (w * (j - L/2 + 0.5) / sigma), moves every bin's
// energy to where the two spectra place it in time (in hops) and frequency (in bins), adds
// it into a ring of 2k + 1 energy rows, and hands out the row of the frame k calls back,
// which no later frame can change any more.
//
// Energy whose reassigned place is far from its bin (closeness above 1.1) stays at the bin,
// between 1 and 1.1 it is split. A non-finite energy counts as 0 and a non-finite place
// leaves the energy at its bin; every index is kept inside the spectrum and the rows.
//
// Values handed out are energies in the scale of the forward FFT. Init allocates; the
// Analyze calls do not. Copies share the FFT objects, so a state and its copies serve one
// thread at a time.
class SpectralFrameState
{
public:
    SpectralFrameState() = default;

    // Stores the width factor of the Gaussian (its standard deviation in window lengths)
    // and rebuilds the windows when the state is sized.
    void SetGaussianWidth(float fWidth);
    float GetGaussianWidth() const { return m_fWidth; }

    // M channels, window length L (at least 2), FFT size N (a power of two, at least L),
    // hop H (at most 4L) and reach k; clears the rings and the rows.
    void Init(uint32_t uChannels, uint32_t uWindow, uint32_t uFFTSize, uint32_t uHop, uint32_t uReach);

    // Consumes H samples of every channel from ppInput[c] + uInputOffset and writes B energies
    // to ppOutput[c] + uOutputOffset.
    void AnalyzeDouble(const double* const* ppInput, float* const* ppOutput, uint32_t uInputOffset,
                       uint32_t uOutputOffset);
    void AnalyzeFloat(const float* const* ppInput, float* const* ppOutput, uint32_t uInputOffset,
                      uint32_t uOutputOffset);

    uint32_t GetChannelCount() const { return m_uChannels; }
    uint32_t GetWindowLength() const { return m_uWindow; }
    uint32_t GetFFTSize() const { return m_uFFTSize; }
    uint32_t GetBinCount() const { return m_uBins; }
    uint32_t GetHop() const { return m_uHop; }
    uint32_t GetReach() const { return m_uReach; }
    uint32_t GetCurrentRow() const { return m_uRow; }
    double GetTimeSpread() const { return m_dSpread; }
    const std::vector<double>& GetWindow() const { return m_window; }
    const std::vector<double>& GetTimeWeightedWindow() const { return m_timeWindow; }

private:
    void MakeWindows();
    template <typename T, typename FFT>
    void Analyze(const T* const* ppInput, float* const* ppOutput, uint32_t uInputOffset, uint32_t uOutputOffset,
                 DataTailT<T>& ring, const std::vector<T>& window, const std::vector<T>& timeWindow,
                 std::vector<T>& fftInput, std::vector<T>& spectrum, std::vector<T>& timeSpectrum, FFT& fft, T epsilon);

    uint32_t m_uChannels = 0;
    uint32_t m_uWindow = 0;
    uint32_t m_uFFTSize = 0;
    uint32_t m_uBins = 0;
    uint32_t m_uHop = 0;
    uint32_t m_uReach = 0;
    uint32_t m_uRows = 0;
    uint32_t m_uRow = 0;
    float m_fWidth = 0.16f;
    double m_dSpread = 0.0;
    std::shared_ptr<IPP::FFTImpl<IPP::FFTState_Float, float>> m_pFFTFloat;
    std::shared_ptr<IPP::FFTImpl<IPP::FFTState_Double, double>> m_pFFTDouble;
    std::vector<float> m_windowFloat, m_timeWindowFloat, m_inputFloat, m_spectrumFloat, m_timeSpectrumFloat;
    std::vector<double> m_window, m_timeWindow, m_inputDouble, m_spectrumDouble, m_timeSpectrumDouble;
    DataTailT<float> m_ringFloat;
    std::vector<std::vector<float>> m_rows; // per channel R rows of B energies
    DataTailT<double> m_ringDouble;
};
} // namespace DSP
