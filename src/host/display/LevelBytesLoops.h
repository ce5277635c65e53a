#pragma once

// The loops of LevelBytes for any vector width, written once over a lane type L that the
// including file defines for its instruction set (LevelBytes.cpp: four lanes of SSE2;
// LevelBytesAvx2.cpp, after its target pragma: eight of AVX2). Every lane does the same
// float operations in the same order at every width. Include it only from those two files,
// after LevelBytesKernels.h.
//
// L gives: F and I (float and int32 vectors), kWidth; Set, SetI, Zero, Load, Store, Add, Sub,
// Mul, And, Or, AndNot (~a & b), CmpGe, CmpLe, CmpLt, CmpGt (all-ones lanes where true),
// AndI, OrI, AddI, SubI, ShiftRight23, CmpGtI, AsF, AsI (bit casts), ToFloat, Truncate,
// MoveMask, StoreBytes (lanes holding 0 ... 254 as bytes) and LoadWeights (the four levels'
// weights of kWidth bins, one vector per level, from four per bin).

#include <cstdint>

namespace UI::LevelBytesKernels::Loops
{
constexpr float kShare = 0x1p-18f;

// ln x = e ln 2 + ln(1 + t), t = m - 1 (exact) with m in [sqrt(1/2), sqrt(2)): the classic
// single-precision series, a polynomial of degree 9 in t (t + t^2 (-1/2 + t P(t))), and ln 2
// split in two so that e ln 2 adds no rounding of its own; within a few float ulps.
template <class L>
inline typename L::F Log(typename L::F x)
{
    const typename L::I bits = L::AsI(x);
    const typename L::I mantissa = L::AndI(bits, L::SetI(0x007FFFFF));
    const typename L::I high = L::CmpGtI(mantissa, L::SetI(0x003504F3)); // m >= sqrt(2): halve it
    const typename L::I e = L::SubI(L::SubI(L::ShiftRight23(bits), L::SetI(127)), high);
    const typename L::F m = L::AsF(L::OrI(mantissa, L::AddI(L::SetI(0x3F800000), L::AndI(high, L::SetI(-0x00800000)))));
    const typename L::F t = L::Sub(m, L::Set(1.0f));
    const typename L::F t2 = L::Mul(t, t);
    typename L::F p = L::Set(kLogPoly[0]);
    for (uint32_t k = 1; k < 9; ++k)
        p = L::Add(L::Mul(p, t), L::Set(kLogPoly[k]));
    const typename L::F ef = L::ToFloat(e);
    typename L::F y = L::Mul(L::Mul(p, t), t2);
    y = L::Add(y, L::Mul(ef, L::Set(kLn2Low)));
    y = L::Sub(y, L::Mul(t2, L::Set(0.5f)));
    return L::Add(L::Add(t, y), L::Mul(ef, L::Set(kLn2High)));
}

template <class L>
inline typename L::F Abs(typename L::F v)
{
    return L::And(v, L::AsF(L::SetI(0x7FFFFFFF)));
}

// Lanes whose power the approximation covers: positive normal finite floats.
template <class L>
inline typename L::F Covered(typename L::F P)
{
    return L::And(L::CmpGe(P, L::Set(0x1p-126f)), L::CmpLe(P, L::Set(0x1.fffffep127f)));
}

// Lanes whose power counts (P > 0; false for NaN).
template <class L>
inline typename L::F Positive(typename L::F P)
{
    return L::CmpGt(P, L::Zero());
}

// The bytes of levels v known within E, and the lanes where that byte is certain: v + E
// below 0.5 (byte 0, as for every smaller or negative level), v - E above 253.5 (byte 254),
// or no half-integer within [v - E, v + E] and the byte k in 1 ... 254 (v rounded).
template <class L>
inline typename L::I Decide(typename L::F v, typename L::F E, typename L::F* pCertain)
{
    const typename L::F one = L::Set(1.0f);
    const typename L::F lo = L::Add(L::Sub(v, E), L::Set(0.5f));
    const typename L::F hi = L::Add(L::Add(v, E), L::Set(0.5f));
    const typename L::F zero = L::CmpLt(hi, one);
    const typename L::F top = L::CmpGt(lo, L::Set(kTop));
    const typename L::F inside = L::And(L::CmpGe(lo, one), L::CmpLt(hi, L::Set(kTop + 1.0f)));
    const typename L::I k = L::Truncate(L::And(hi, inside)); // floor: hi >= 1 where it counts
    const typename L::F rounded = L::And(inside, L::CmpGt(lo, L::ToFloat(k)));
    *pCertain = L::Or(L::Or(zero, top), rounded);
    return L::OrI(L::AndI(L::AsI(rounded), k), L::AndI(L::AsI(top), L::SetI(int32_t(kTop))));
}

// The first n - n % width values; returns how many.
template <class L>
uint32_t ApproxLog(const float* pIn, float* pOut, uint32_t n)
{
    uint32_t j = 0;
    for (; j + L::kWidth <= n; j += L::kWidth)
        L::Store(pOut + j, Log<L>(L::Load(pIn + j)));
    return j;
}

template <class L>
uint32_t Indices(const LevelMap& map, const IndexMap& fixed, const float* pPowers, uint8_t* pOut, uint32_t n)
{
    const typename L::F scale = L::Set(fixed.fScale);
    const typename L::F offset = L::Set(fixed.fOffset);
    uint32_t j = 0;
    for (; j + L::kWidth <= n; j += L::kWidth)
    {
        const typename L::F P = L::Load(pPowers + j);
        const typename L::F scaled = L::Mul(Log<L>(P), scale);
        const typename L::F v = L::Add(scaled, offset);
        const typename L::F E = L::Add(L::Set(fixed.fFixed), L::Mul(Abs<L>(scaled), L::Set(kShare)));
        typename L::F certain;
        const typename L::I bytes = Decide<L>(v, E, &certain);
        const typename L::F positive = Positive<L>(P);
        // Not positive: byte 0 for certain; positive: certain only where the log is covered.
        const typename L::F known = L::Or(L::AndNot(positive, L::AsF(L::SetI(-1))), L::And(Covered<L>(P), certain));
        L::StoreBytes(L::AndI(bytes, L::AsI(positive)), pOut + j);
        const int iKnown = L::MoveMask(known);
        if (iKnown != (1 << L::kWidth) - 1)
            for (uint32_t l = 0; l < L::kWidth; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactIndex(map, pPowers[j + l]);
    }
    return j;
}

// Bins [j0, j0 + as many whole vectors as fit below n); returns where it stopped.
template <class L>
uint32_t WeightedSums(const LevelMap* pMaps, const WeightedMaps& fixed, const float* const* ppPowers,
                      const float* pWeights, uint8_t* pOut, uint32_t j0, uint32_t n)
{
    const typename L::F share = L::Set(kShare);
    uint32_t j = j0;
    for (; j + L::kWidth <= n; j += L::kWidth)
    {
        typename L::F weights[kLevels];
        L::LoadWeights(pWeights + 4 * size_t(j), weights);
        typename L::F sum = L::Zero();
        typename L::F E = L::Set(kSlack);
        typename L::F covered = L::AsF(L::SetI(-1));
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            const typename L::F P = L::Load(ppPowers[m] + j);
            const typename L::F positive = Positive<L>(P);
            covered = L::And(covered, L::Or(L::AndNot(positive, covered), Covered<L>(P)));
            const typename L::F scaled = L::Mul(Log<L>(P), L::Set(fixed.fScale[m]));
            const typename L::F level = L::Add(scaled, L::Set(fixed.fOffset[m]));
            sum = L::Add(sum, L::And(L::Mul(weights[m], level), positive));
            // |w| (delta |s| + 2^-18 (|o| + 1) + 2^-18 |L s|), for the levels that count.
            const typename L::F bound =
                L::Mul(Abs<L>(weights[m]), L::Add(L::Set(fixed.fFixed[m]), L::Mul(Abs<L>(scaled), share)));
            E = L::Add(E, L::And(bound, positive));
        }
        typename L::F certain;
        const typename L::I bytes = Decide<L>(sum, E, &certain);
        L::StoreBytes(bytes, pOut + j);
        const int iKnown = L::MoveMask(L::And(certain, covered));
        if (iKnown != (1 << L::kWidth) - 1)
            for (uint32_t l = 0; l < L::kWidth; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactWeighted(pMaps, ppPowers, pWeights, j + l);
    }
    return j;
}
// The wide builds' entry point: every bin from the first.
template <class L>
uint32_t WeightedSumsFromStart(const LevelMap* pMaps, const WeightedMaps& fixed, const float* const* ppPowers,
                               const float* pWeights, uint8_t* pOut, uint32_t n)
{
    return WeightedSums<L>(pMaps, fixed, ppPowers, pWeights, pOut, 0, n);
}
} // namespace UI::LevelBytesKernels::Loops
