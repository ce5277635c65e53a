#include "host/display/WaveformInterpolator.h"

#include "dsp/Math.h"
#include "dsp/Window.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace UI
{
namespace
{
constexpr double kKaiserBeta = 9.886621475219727;
constexpr double kPi = 3.141592653589793;
constexpr uint64_t kMaxEntries = (uint64_t(1) << 29) - 1;

// Nearest integer, ties to even (the rounding mode is never changed in this program).
inline std::ptrdiff_t RoundEven(double x) noexcept
{
    return std::ptrdiff_t(std::nearbyint(x));
}
} // namespace

WaveformInterpolator::WaveformInterpolator()
{
    Init(256, 0);
}

void WaveformInterpolator::MakeTable(double* pTable, uint32_t n, uint32_t uPhases)
{
    if (n == 0)
        return;
    const double c = (double(n) - 1.0) / 2.0;
    for (uint32_t i = 0; i <= n / 2; ++i)
    {
        const double x = (double(i) - c) * kPi / double(uPhases);
        const double v = DSP::Math::Sin(x) / x;
        pTable[i] = v;
        pTable[n - 1 - i] = v;
    }
    if (n % 2 == 1)
        pTable[n / 2] = 1.0;
    DSP::KaiserWindowDouble(pTable, int32_t(n), kKaiserBeta, DSP::kWindowUnscaled);
    double dSum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        dSum += pTable[i];
    const double dScale = double(uPhases) / dSum;
    for (uint32_t i = 0; i < n; ++i)
        pTable[i] *= dScale;
}

void WaveformInterpolator::Init(uint32_t uPhases, uint32_t uOrder)
{
    if (uPhases == 0)
        throw std::invalid_argument("WaveformInterpolator: no phases");
    if (uOrder > kMaxOrder)
        throw std::invalid_argument("WaveformInterpolator: order above 64");
    const uint32_t T = uOrder + 1;
    const uint64_t N = uint64_t(uPhases) * T;
    if (N > kMaxEntries)
        throw std::bad_alloc();

    // The filled part of the prototype has a centre entry; an even size leaves its last
    // entry 0.
    std::vector<double> prototype(N, 0.0);
    MakeTable(prototype.data(), uint32_t(N % 2 == 1 ? N : N - 1), uPhases);
    const int64_t c = int64_t((N - 1) / 2);

    std::vector<double> taps((uint64_t(uPhases) + 1) * T);
    std::vector<int32_t> offsets(std::size_t(uPhases) + 1);
    for (uint32_t k = 0; k < uPhases; ++k)
    {
        const uint64_t r = (uPhases + uint64_t(c) - k) % uPhases;
        // Signed: for orders 0 and 1 the centre may lie before r (those tables are never
        // consulted, but they stay in range).
        offsets[k] = int32_t(-((c - int64_t(r)) / int64_t(uPhases)));
        for (uint32_t j = 0; j < T; ++j)
            taps[std::size_t(k) * T + j] = prototype[std::size_t(j) * uPhases + r];
    }
    for (uint32_t j = 0; j < T; ++j)
        taps[std::size_t(uPhases) * T + j] = taps[j];
    offsets[uPhases] = offsets[0] + 1;

    for (uint32_t k = 0; k <= uPhases; ++k)
    {
        double* pPhase = taps.data() + std::size_t(k) * T;
        double dSum = 0.0;
        for (uint32_t j = 0; j < T; ++j)
            dSum += pPhase[j];
        // Only a phase of the unconsulted order-0 table can be all zero (its one tap falls on
        // the prototype's unfilled entry).
        if (dSum == 0.0)
            continue;
        for (uint32_t j = 0; j < T; ++j)
            pPhase[j] /= dSum;
    }

    m_uPhases = uPhases;
    m_uTaps = T;
    m_taps = std::move(taps);
    m_startOffsets = std::move(offsets);
}

float WaveformInterpolator::Interpolate(const float* pSamples, float x) const noexcept
{
    if (m_uTaps == 1)
        return pSamples[RoundEven(x)];
    const std::ptrdiff_t i = RoundEven(double(x) - 0.5);
    const float f = x - float(i);
    if (m_uTaps == 2)
        return pSamples[i] + f * (pSamples[i + 1] - pSamples[i]);
    const auto k = uint32_t(RoundEven(double(f * float(m_uPhases))));
    const double* pTaps = GetTaps(k);
    const float* pFirst = pSamples + (i + m_startOffsets[k]);
    double dSum = 0.0;
    for (uint32_t j = 0; j < m_uTaps; ++j)
        dSum += double(pFirst[j]) * pTaps[j];
    return float(dSum);
}
} // namespace UI
