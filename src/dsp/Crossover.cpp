/*
 * Splits a signal into bands by filtering all but the last and subtracting their sum from the
 * delayed input. Configure draws an FIR for each band from its edges on a log axis and hands it to
 * that band's convolver; the Process variants differ in where the bands are written and share
 * RunBands. The delay line must lag as much as the filtered bands do, so it follows the filter
 * length and the block size.
 */
#include "dsp/Crossover.h"

#include "dsp/FilterDesign.h"
#include "dsp/Math.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <cmath>

namespace DSP
{
namespace
{
constexpr double kPi = 3.141592653589793;

float LogF(float x)
{
    return float(Math::Log(x));
}
} // namespace

Crossover::Crossover()
{
    BuildBands(1);
}

Crossover::~Crossover()
{
    ReleaseBands();
}

// Bands go from last to first, because the later ones may hold a pointer to band 0 as their source
// of spectra.
void Crossover::ReleaseBands()
{
    while (!m_bands.empty())
        m_bands.pop_back();
}

void Crossover::BuildBands(int32_t nBands)
{
    ReleaseBands();
    m_nBands = nBands;
    m_bands.reserve(size_t(nBands));
    for (int32_t i = 0; i < nBands; ++i)
    {
        auto pBand = std::make_unique<PartConv>();
        pBand->SetPartitioned(m_bPartitioned);
        pBand->SetNesting(m_bPartitioned);
        m_bands.push_back(std::move(pBand));
    }
    m_nResponseLength = 1;
}

// A symmetric FIR of L taps is centred at (L - 1) / 2: 1024 taps give 511 frames in integer
// division, one tap gives 0.
int32_t Crossover::Delay() const
{
    return (m_nResponseLength - 1) / 2 + m_bands[0]->GetLatency();
}

void Crossover::AllocateDelayLine()
{
    m_delayLine.Allocate(m_nInputs, m_nOutputs, m_nBlockSize, Delay(), true);
}

void Crossover::Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize)
{
    AudioProcessor::Init(nInputs, nOutputs, nBlockSize);
    for (auto& pBand : m_bands)
        pBand->Init(nInputs, nOutputs, nBlockSize);
    m_inputCopy.Allocate(nInputs, nOutputs, nBlockSize, 0, true);
    // Called for its side effect: the pointer array gets its size here, so that Process does not
    // allocate it.
    m_inputCopy.GetChannelPointers();
    // Only after the bands' Init, since Delay() asks band 0 for its latency.
    AllocateDelayLine();
    m_bandPointers.assign(size_t(std::max(nInputs, 0)), nullptr);
}

void Crossover::Configure(int32_t nBands, int32_t nFFTSize, const float* pFrequencies, float fSampleRate,
                          float fTransition, float fShape)
{
    if (nBands < 1)
        nBands = 1;
    if (nBands != m_nBands)
    {
        BuildBands(nBands);
        m_nLatency = m_bands[0]->GetLatency();
        // New bands need the processing shape the old ones had.
        if (m_nInputs > 0)
        {
            for (auto& pBand : m_bands)
                pBand->Init(m_nInputs, m_nOutputs, m_nBlockSize);
        }
    }
    const float t = std::min(1.0f, fTransition);
    if (nBands < 2)
    {
        // One band is the input itself: no filter, no delay.
        m_nResponseLength = 1;
        m_nLatency = 0;
        // Removes a delay left from a configuration with more bands; the single band is then the
        // input minus an empty sum.
        if (m_nInputs > 0 && m_delayLine.GetHistory() != 0)
            AllocateDelayLine();
        return;
    }

    const int32_t N = nBands;
    std::vector<float> logEdges(size_t(N - 1));
    for (int32_t i = 0; i < N - 1; ++i)
        logEdges[size_t(i)] = LogF(std::max(pFrequencies[i], 0.001f));
    const float fLogNyquist = LogF(fSampleRate * 0.5f);
    const float fLowCentre = LogF(0.5f * std::max(pFrequencies[0], 0.001f));
    // The band's centre on the log axis: an octave below the first edge for band 0, midway
    // between its edges for inner bands and between the last edge and Nyquist for the last.
    const auto centre = [&](int32_t i) {
        if (i == 0)
            return fLowCentre;
        if (i < N - 1)
            return (logEdges[size_t(i - 1)] + logEdges[size_t(i)]) * 0.5f;
        return (logEdges[size_t(N - 2)] + fLogNyquist) * 0.5f;
    };

    const int32_t nBins = nFFTSize / 2 + 1;
    std::vector<float> magnitudes(static_cast<size_t>(nBins));
    std::vector<float> fir(static_cast<size_t>(nFFTSize));
    std::vector<float> x(static_cast<size_t>(nBins));
    // 0 Hz has no logarithm; its bin gets the value used below as band 0's lower edge, so it falls
    // into that band's pass range.
    x[0] = -10.0f;
    for (int32_t k = 1; k < nBins; ++k)
        x[size_t(k)] = LogF(float(k) * fSampleRate / float(nFFTSize));

    for (int32_t i = 0; i < N; ++i)
    {
        const bool bLast = i == N - 1;
        const float L = i == 0 ? -10.0f : logEdges[size_t(i - 1)];
        const float fBelow = i == 0 ? -10.0f : centre(i - 1);
        // Half the width of the transition around L, limited by the nearer centre. With edges at
        // 200 and 800 Hz, band 1 is centred at 400 Hz and band 0 at 100 Hz, so t = 0 gives one
        // octave and a zone from 100 to 400 Hz; t = 0.5 gives half an octave each way.
        const float w = (1.0f - t) * std::min(L - fBelow, centre(i) - L);
        const float U = bLast ? fLogNyquist : logEdges[size_t(i)];
        const float M = bLast ? fLogNyquist : centre(i);
        const float fAbove = bLast ? fLogNyquist : centre(i + 1);
        // The same two distances as for w of the band above, so at a shared edge the falling and
        // rising slopes add up to 1. For the last band the width is 0.
        const float w2 = (1.0f - t) * std::min(U - M, fAbove - U);

        for (int32_t k = 0; k < nBins; ++k)
        {
            const float xk = x[size_t(k)];
            float m;
            // A zone of width 0 is fully decided by the first two tests, so its cosine, which
            // would divide by 0, is not reached. In the middle of a rising zone, at xk = L, the
            // result is 0.5.
            if (xk >= L + w && xk <= U - w2)
                m = 1.0f;
            else if (xk <= L - w || xk >= U + w2)
                m = 0.0f;
            else if (xk < L + w)
                m = float(0.5 - 0.5 * std::cos(kPi * double(xk - (L - w)) / double(2.0f * w)));
            else
                m = float(0.5 + 0.5 * std::cos(kPi * double(xk - (U - w2)) / double(2.0f * w2)));
            magnitudes[size_t(k)] = m;
        }
        DesignFIRFromMagnitude(magnitudes.data(), nFFTSize, fShape, fir.data(), nullptr, 0);

        PartConv& band = *m_bands[size_t(i)];
        if (m_nInputs > 0)
            band.Init(m_nInputs, int32_t(std::lround(fSampleRate)), m_nBlockSize);
        const float* pFir = fir.data();
        band.SetImpulseResponse(&pFir, nFFTSize, 1);
        // Band 0 keeps the spectra of its input for the others, which works because RunBands gives
        // all bands the same input and runs band 0 first.
        if (i == 0)
            band.SetStoreInputSpectra(true);
        else
            band.SetSharedSpectraSource(m_bands[0].get());
    }

    m_nResponseLength = nFFTSize;
    // Allocation clears the line, so it is skipped while size and delay still fit, and the running
    // audio is kept.
    if (m_nInputs > 0 && (m_delayLine.GetLength() != m_nBlockSize || m_delayLine.GetHistory() != Delay()))
        AllocateDelayLine();
    m_nLatency = nFFTSize / 2 - 1;
}

template <typename BandPointers>
void Crossover::RunBands(float* const* ppBandIn, float* const* ppIn, int32_t nFrames, BandPointers bandPointers)
{
    const int32_t nChannels = m_nInputs;
    // The input is stored before any band is written, since in place the bands overwrite ppIn.
    m_delayLine.Append(ppIn, nFrames);
    const int32_t N = m_nBands;
    for (int32_t i = 0; i < N - 1; ++i)
    {
        for (int32_t c = 0; c < nChannels; ++c)
            m_bandPointers[size_t(c)] = bandPointers(c, i);
        m_bands[size_t(i)]->Process(ppBandIn, nFrames, m_bandPointers.data());
    }
    for (int32_t c = 0; c < nChannels; ++c)
    {
        // The history lies before the new frames, so index j is the input Delay() frames before
        // frame j.
        const float* pDelayed = m_delayLine.GetChannel(c);
        float* pLast = bandPointers(c, N - 1);
        for (int32_t j = 0; j < nFrames; ++j)
        {
            float fSum = 0.0f;
            for (int32_t i = 0; i < N - 1; ++i)
                fSum += bandPointers(c, i)[j];
            pLast[j] = pDelayed[j] - fSum;
        }
    }
    m_delayLine.Discard(nFrames);
}

void Crossover::Process(float* const* ppIn, int32_t nFrames, float* const* ppOut)
{
    // A longer block re-initialises everything first, through SetBlockSize and Init, which also
    // clears the delay line.
    AudioProcessor::Process(ppIn, nFrames, ppOut);
    if (nFrames <= 0)
        return;
    if (ppOut == nullptr)
        ppOut = ppIn;
    float* const* ppBandIn = ppIn;
    const bool bInPlace = ppOut == ppIn;
    if (bInPlace)
    {
        // Band 0 writes over the start of ppIn, so the bands read from a copy instead.
        m_inputCopy.Append(ppIn, nFrames);
        ppBandIn = m_inputCopy.GetChannelPointers();
    }
    RunBands(ppBandIn, ppIn, nFrames, [&](int32_t c, int32_t i) { return ppOut[c] + size_t(i) * size_t(nFrames); });
    if (bInPlace)
        m_inputCopy.Discard(nFrames);
}

void Crossover::ProcessBands(float* const* ppIn, int32_t nFrames, DataTail* pBands, int32_t nOffset)
{
    AudioProcessor::Process(nullptr, nFrames, nullptr);
    if (nFrames <= 0)
        return;
    RunBands(ppIn, ppIn, nFrames, [&](int32_t c, int32_t i) { return pBands[i].GetChannel(c) + nOffset; });
}

void Crossover::ProcessBandsToPointers(float* const* ppIn, int32_t nFrames, float* const* const* pppBands,
                                       int32_t nOffset)
{
    AudioProcessor::Process(nullptr, nFrames, nullptr);
    if (nFrames <= 0)
        return;
    RunBands(ppIn, ppIn, nFrames, [&](int32_t c, int32_t i) { return pppBands[c][i] + nOffset; });
}

void Crossover::SplitSignal(float* const* ppIn, int32_t nLength, DataTail* pBands)
{
    const int32_t B = m_nBlockSize;
    const int32_t D = m_nLatency;
    const int32_t N = m_nBands;
    const int32_t nChannels = m_nInputs;
    if (B <= 0 || nLength <= 0)
        return;
    DataTail block(nChannels, B);
    DataTail bands(nChannels, N * B);
    // Enough blocks for the signal and the latency, rounded up: B = 512, D = 511 and nLength =
    // 1000 give 2022 / 512 = 3.
    const int64_t nBlocks = (int64_t(B) + nLength + D - 1) / B;
    for (int64_t b = 0; b < nBlocks; ++b)
    {
        const int64_t nStart = b * B;
        for (int32_t c = 0; c < nChannels; ++c)
        {
            float* pBlock = block.GetChannel(c);
            const int64_t nAvailable = std::clamp<int64_t>(nLength - nStart, 0, B);
            if (nAvailable > 0)
                Vec::CopyFloat(uint32_t(nAvailable), ppIn[c] + nStart, pBlock);
            Vec::ZeroFloat(uint32_t(B - nAvailable), pBlock + nAvailable);
        }
        Process(block.GetChannelPointers(), B, bands.GetChannelPointers());
        // Output frame f = nStart + j belongs to input frame f - D.
        const int64_t nFirst = std::max<int64_t>(0, D - nStart);
        // With those numbers block 0 yields one frame (511) for band sample 0, block 1 gives
        // samples 1 to 512, and block 2 stops at nEnd = 487 with sample 999.
        const int64_t nEnd = std::min<int64_t>(B, int64_t(nLength) + D - nStart);
        if (nEnd <= nFirst)
            continue;
        for (int32_t i = 0; i < N; ++i)
        {
            for (int32_t c = 0; c < nChannels; ++c)
            {
                const float* pSource = bands.GetChannel(c) + size_t(i) * size_t(B) + nFirst;
                Vec::CopyFloat(uint32_t(nEnd - nFirst), pSource, pBands[i].GetChannel(c) + (nStart + nFirst - D));
            }
        }
    }
}

void Crossover::Reset()
{
    for (auto& pBand : m_bands)
        pBand->Reset();
    m_delayLine.Reset();
    m_inputCopy.Reset();
}
} // namespace DSP
