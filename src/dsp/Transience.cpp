/*
 * Measures how abruptly the level of each hearing band changes from hop to hop, and maps per-band
 * values onto FFT bins. Setup fixes the sizes, lays out the bands and computes the release
 * coefficient; SetBandGrouping can rebuild that layout later. Analyze sums the channels,
 * transforms one hop at a time, reduces the spectrum to band levels in a ring of recent frames and
 * compares newer with older ones. Prepare and ProjectBands form a separate path through stored
 * per-bin weights, so Prepare needs to run again after the grouping changes.
 */
#include "dsp/Transience.h"

#include "dsp/Math.h"
#include "dsp/SignalUtil.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <cmath>

namespace DSP
{
namespace
{
// Lower edges of the 25 critical bands in Hz, closed by an edge above any sample rate.
constexpr float kBarkEdges[26] = {0,    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720,
                                  2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 1000000};
// Slots p - 3 to p + 3: three older frames, one in the middle that neither sum uses, and three
// newer ones.
constexpr int32_t kRingFrames = 7;

// floor(x + 0.5) for x >= 0, 0 for negative values, at most uLimit.
uint32_t BinOf(float x, uint32_t uLimit)
{
    const float y = std::floor(x + 0.5f);
    if (!(y > 0.0f))
        return 0;
    return y >= float(uLimit) ? uLimit : uint32_t(y);
}

int32_t RingSlot(int32_t i)
{
    const int32_t r = i % kRingFrames;
    return r < 0 ? r + kRingFrames : r;
}
} // namespace

Transience::Transience() = default;

Transience::~Transience() = default;

void Transience::Setup(uint32_t uChannels, float fSampleRate, uint32_t uBlockSize, uint32_t uFFTSize,
                       float fTimeConstant)
{
    m_uChannels = uChannels;
    m_fSampleRate = fSampleRate;
    m_uFFTSize = std::max<uint32_t>(uFFTSize, 2);
    m_uBins = m_uFFTSize / 2 + 1;
    m_uHop = m_uFFTSize / 2;

    const float fRate = fSampleRate + 0.5f;
    m_bank.Init(1, fRate > 0.0f ? int32_t(fRate) : 0, int32_t(uBlockSize));
    m_bank.Configure(int32_t(m_uFFTSize), int32_t(m_uHop), -1.0f, -1);

    // Analyze sums one hop at a time, which may be longer than the block size.
    m_mono.assign(std::max(uBlockSize, m_uHop), 0.0f);
    m_spectrum.assign(size_t(m_uFFTSize) + 2, 0.0f);
    m_bankInput.assign(std::max<uint32_t>(uChannels, 1), nullptr);
    m_bankOutput.assign(std::max<uint32_t>(uChannels, 1), nullptr);

    // Needs the rate and FFT size set above. State is allocated explicitly afterwards because an
    // unchanged band count skips that inside this call.
    SetBandGrouping(m_uGrouping);
    AllocateState();
    // The smoother runs once per hop, so its rate is hops per second: 48000 Hz with a hop of 512
    // gives 93.75.
    m_fCoefficient = OnePoleCoefficient(fTimeConstant, fSampleRate / float(m_uHop));
}

void Transience::SetupForDuration(uint32_t uChannels, float fSampleRate, uint32_t uBlockSize, float fDuration,
                                  float fTimeConstant)
{
    const float fFrames = std::round(fDuration * fSampleRate);
    const uint32_t uFrames = fFrames > 0.0f ? uint32_t(fFrames) : 0;
    // 0.02 s at 48000 Hz is 960 frames and g = 672, so the size becomes 1024.
    const float g = 0.7f * float(uFrames);
    uint32_t n = 8;
    while (g > float(n))
        n *= 2;
    Setup(uChannels, fSampleRate, uBlockSize, n, fTimeConstant);
}

void Transience::AllocateState()
{
    m_ring.Allocate(kRingFrames, 0, int32_t(m_uBands), 0, true);
    m_bandStates.assign(m_uBands, 0.0f);
    m_fOverall = 0.0f;
    // Starts at -3 so that the first frame, stored at position + 3, lands in slot 0.
    m_nRingPosition = -3;
}

void Transience::SetBandGrouping(uint32_t uFactor)
{
    const uint32_t k = std::max<uint32_t>(uFactor, 1);
    m_uGrouping = k;
    // Rounds 25 / k up: k = 4 gives 7 bands, the last holding a single Bark band because its upper
    // index is clamped to 25.
    const uint32_t B = (k + 24) / k;
    m_uBands = B;
    m_edges.resize(B + 1);
    for (uint32_t i = 0; i <= B; ++i)
        m_edges[i] = kBarkEdges[std::min<uint32_t>(i * k, 25)];
    m_centres.resize(B);
    for (uint32_t i = 0; i < B; ++i)
    {
        const float lo = m_edges[i], hi = m_edges[i + 1];
        // Below 500 Hz the bands are about equally wide in Hz, above it on a log scale.
        m_centres[i] = lo < 500.0f ? (lo + hi) * 0.5f : float(std::sqrt(double(lo * hi)));
    }

    const float fN = float(m_uFFTSize);
    const float fs = m_fSampleRate;
    const uint32_t uHalf = m_uFFTSize / 2;
    m_edgeBins.resize(B + 1);
    // With 1024 points at 48000 Hz the edges 100 and 200 Hz fall on bins 2 and 4, so that band
    // covers bins 2 and 3.
    for (uint32_t i = 0; i <= B; ++i)
        m_edgeBins[i] = BinOf(fN * m_edges[i] / fs, uHalf + 1);
    m_ranges.resize(2 * size_t(B));
    for (uint32_t i = 0; i < B; ++i)
    {
        // The last band ends at half the sample rate here, which is bin 512 for 1024 points,
        // whereas m_edgeBins closes at 513.
        const float u = i + 1 < B ? m_edges[i + 1] : fs / 2.0f;
        m_ranges[2 * i] = BinOf(fN * m_edges[i] / fs, uHalf);
        m_ranges[2 * i + 1] = BinOf(fN * u / fs, uHalf + 1);
    }

    // The analysis history holds one value per band: a new count starts it afresh.
    if (m_bandStates.size() != B && m_uFFTSize != 0)
        AllocateState();
}

void Transience::Prepare(uint32_t uFFTSize)
{
    std::fill(m_bandStates.begin(), m_bandStates.end(), 0.0f);
    const uint32_t P = uFFTSize / 2 + 1;
    const uint32_t B = m_uBands;
    const float* c = m_centres.data();
    m_binFirstBand.assign(P, 0);
    m_binWeights.assign(P, std::vector<float>());
    for (uint32_t j = 0; j < P; ++j)
    {
        const float f = float(j) * m_fSampleRate / float(uFFTSize);
        std::vector<float>& w = m_binWeights[j];
        if (B < 2 || f < c[0])
        {
            w = {1.0f};
            continue;
        }
        // Finds the last centre at or below f, capped at B - 2 so that a centre above it remains
        // for interpolation.
        uint32_t h = 0;
        while (h + 1 <= B - 2 && c[h + 1] <= f)
            ++h;
        const auto linear = [&](uint32_t a) {
            const float fSpan = c[a + 1] - c[a];
            m_binFirstBand[j] = a;
            w = {(c[a + 1] - f) / fSpan, (f - c[a]) / fSpan};
        };
        if (h == 0)
        {
            linear(0);
        }
        else if (h <= B - 3)
        {
            // Cubic Lagrange weights over the centres h - 1 ... h + 2.
            m_binFirstBand[j] = h - 1;
            // These weights sum to 1 but can be negative, so a projected value may overshoot its
            // bands.
            w.assign(4, 1.0f);
            for (uint32_t a = 0; a < 4; ++a)
                for (uint32_t b = 0; b < 4; ++b)
                    if (a != b)
                        w[a] *= (f - c[h - 1 + b]) / (c[h - 1 + a] - c[h - 1 + b]);
        }
        else if (f < c[B - 1])
        {
            linear(B - 2);
        }
        else
        {
            m_binFirstBand[j] = B - 1;
            w = {1.0f};
        }
    }
}

void Transience::ProjectBands(const float* const* ppBandValues, float* const* ppBinValues, uint32_t uCount) const
{
    for (uint32_t c = 0; c < uCount; ++c)
    {
        const float* pBands = ppBandValues[c];
        float* pBins = ppBinValues[c];
        // Covers the bins of the last Prepare call; before one, the weight table is empty and
        // nothing is written.
        for (size_t j = 0; j < m_binWeights.size(); ++j)
        {
            const std::vector<float>& w = m_binWeights[j];
            const float* pFirst = pBands + m_binFirstBand[j];
            float fSum = 0.0f;
            for (size_t l = 0; l < w.size(); ++l)
                fSum += pFirst[l] * w[l];
            pBins[j] = fSum;
        }
    }
}

void Transience::Analyze(const float* const* ppInput, uint32_t uFrames, uint32_t uOffset, float* pOverall,
                         float* const* ppPerBand)
{
    const uint32_t uHop = m_uHop;
    if (uFrames == 0 || uHop == 0 || uFrames < uHop)
        return;
    const uint32_t B = m_uBands;
    const float fCoefficient = m_fCoefficient;
    m_bankInput[0] = m_mono.data();
    m_bankOutput[0] = m_spectrum.data();
    // Whole hops only: frames left over are not kept, and the caller has to pass them again.
    for (uint32_t f = 0; f < uFrames / uHop; ++f)
    {
        float* pMono = m_mono.data();
        Vec::ZeroFloat(uHop, pMono);
        for (uint32_t c = 0; c < m_uChannels; ++c)
            Vec::AddFloat(uHop, ppInput[c] + uOffset + size_t(f) * uHop, pMono);
        m_bank.Analyze(m_bankInput.data(), int32_t(uHop), m_bankOutput.data(), 0, 0);

        const int32_t p = m_nRingPosition;
        const auto ring = [&](int32_t i) { return m_ring.GetChannel(RingSlot(p + i)); };
        float fUpperSum = 0.0f;
        for (uint32_t k = 0; k < B; ++k)
        {
            float E = 0.0f;
            const uint32_t uEnd = std::min(m_edgeBins[k + 1], m_uBins);
            for (uint32_t j = m_edgeBins[k]; j < uEnd; ++j)
                E += m_spectrum[2 * j] * m_spectrum[2 * j] + m_spectrum[2 * j + 1] * m_spectrum[2 * j + 1];
            // The eighth root, as three square roots.
            float a = float(Math::Sqrt(E));
            a = float(Math::Sqrt(a));
            a = float(Math::Sqrt(a));
            ring(3)[k] = a;

            // The three newest frames against the three before them.
            float d = ring(1)[k] + ring(2)[k] + ring(3)[k];
            d = d - ring(-3)[k] - ring(-2)[k] - ring(-1)[k];
            // Sums of 1 against 3 give -2, which counts as 0.2, so a fall also ends up positive
            // and the square root below stays real.
            if (!(d > 0.0f))
                d = -0.1f * d;
            // Counts bands after grouping: of 25 bands 15 enter the sum, of 13 bands 3, while the
            // divisor below is the full band count.
            if (k >= 10)
                fUpperSum += d;
            const float K = m_bandStates[k];
            // Rises pass at once; a fall closes only the coefficient's share of the gap: from 1
            // towards 0 with 0.1 gives 0.9.
            if (d < K)
                d = K - (K - d) * fCoefficient;
            m_bandStates[k] = d;
            if (ppPerBand != nullptr)
                ppPerBand[f][k] = d;
        }
        float v = float(std::sqrt(double(fUpperSum / float(B))));
        if (m_fOverall > v)
            v = m_fOverall - (m_fOverall - v) * fCoefficient;
        m_fOverall = v;
        if (pOverall != nullptr)
            pOverall[f] = v;
        ++m_nRingPosition;
    }
}

void Transience::Reset()
{
    // Clears the signal history and held values but keeps the band layout and Prepare's weights,
    // so analysis can continue without another Setup.
    m_bank.Reset();
    m_ring.Fill(0.0f);
    m_fOverall = 0.0f;
    std::fill(m_bandStates.begin(), m_bandStates.end(), 0.0f);
    m_nRingPosition = -3;
}
} // namespace DSP
