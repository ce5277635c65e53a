/*
 * Copies, fills, combines, limits and measures contiguous arrays of samples and complex values,
 * and allocates and frees such arrays. The public functions are typed entry points: those for
 * copying, reciprocals, complex products, extremes and interleaving forward to templates in the
 * anonymous namespace, so their type variants share one body, while the simple arithmetic is
 * written out as a loop per type. No state is kept between calls, so the only order to observe is
 * that an array from an Alloc routine goes to the matching Free routine once. A function knows no
 * size except the count it is given, so every array must be long enough for that count.
 */
#include "dsp/Vec.h"

#include "dsp/Math.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace DSP::Vec
{
namespace
{
// Byte counts are formed in size_t so that no count overflows 32-bit arithmetic.
template <typename T>
size_t Bytes(uint32_t n)
{
    // For example, 536870912 doubles take 4294967296 bytes, a count that would wrap to 0 in 32
    // bits.
    return static_cast<size_t>(n) * sizeof(T);
}

template <typename T>
void Copy(uint32_t n, const T* pSrc, T* pDst)
{
    // memcpy requires valid pointers even for a length of 0, so this test is what lets a caller
    // pass null with a count of 0. Move and Zero test for the same reason.
    if (n != 0)
        std::memcpy(pDst, pSrc, Bytes<T>(n));
}

// memmove behaves as if it went through a temporary array, so sliding data within one buffer, such
// as elements 1 to n down to 0 to n - 1, keeps every value. Copy gives no such guarantee.
template <typename T>
void Move(uint32_t n, const T* pSrc, T* pDst)
{
    if (n != 0)
        std::memmove(pDst, pSrc, Bytes<T>(n));
}

template <typename T>
void Zero(uint32_t n, T* pDst)
{
    if (n != 0)
        std::memset(pDst, 0, Bytes<T>(n));
}

template <typename T>
void Fill(uint32_t n, T* pDst, T value)
{
    if (n == 0)
        return;
    // All-zero bytes represent 0 in each element type used here, so a zero fill can become a
    // memset. A NaN compares unequal to 0 and takes the loop.
    if (value == T(0))
    {
        std::memset(pDst, 0, Bytes<T>(n));
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = value;
}

// Three cases by magnitude, which bound the result for a positive limit. With limit 0.5, a = 4
// gives 0.25 by plain division, a = -0.25 is under the limit and gives 0.25 / (-0.25 * 0.5) = -2,
// and a = 0 gives 2. A NaN fails every comparison and reaches the last line, which returns NaN.
template <typename T>
T Reciprocal(T a, T limit)
{
    const T m = (T(0) > a) ? -a : a;
    // Zero has to be taken out first: the next case would compute 0 / 0 and return NaN.
    if (m == T(0))
        return T(1) / limit;
    // m / a is just the sign of a, so the quotient is 1 / limit carrying that sign, without a
    // separate branch for negative values.
    if (limit > m)
        return m / (a * limit);
    return T(1) / a;
}

// Uses 1 / (re + i*im) = (re - i*im) / (re^2 + im^2), in place. With limit 1, the value 3 + 4i has
// d = 25 and becomes 0.12 - 0.16i.
template <typename T>
void ComplexReciprocal(uint32_t n, T* pBuf, T limit)
{
    if (n == 0 || pBuf == nullptr || limit <= T(0))
        return;
    // Comparing squared magnitudes avoids a square root per element. This is valid because the
    // limit is known to be positive by now.
    const T c = limit * limit;
    const T r = T(1) / limit;
    for (uint32_t i = 0; i < n; ++i)
    {
        const T re = pBuf[2 * i];
        const T im = pBuf[2 * i + 1];
        const T d = re * re + im * im;
        // The phase is dropped for small values, unlike the sign in Reciprocal. A value exactly at
        // the limit is still divided, and a NaN makes this test false, so it stays NaN through the
        // division.
        if (c > d)
        {
            pBuf[2 * i] = r;
            pBuf[2 * i + 1] = T(0);
        }
        else
        {
            pBuf[2 * i] = re / d;
            pBuf[2 * i + 1] = -im / d;
        }
    }
}

// The complex product with each real product rounded first. Three loops for the three ways
// the arrays may meet, so that the common ones vectorise: all separate, the output being the
// second input, and anything else (plain loop).
template <typename T>
void ComplexMultiplySeparate(uint32_t n, const T* __restrict pA, const T* __restrict pB, T* __restrict pOut)
{
    // The index is size_t so that 2 * i is not formed in 32 bits, where it would wrap for counts
    // from 2^31.
    for (size_t i = 0; i < n; ++i)
    {
        const T ar = pA[2 * i], ai = pA[2 * i + 1];
        const T br = pB[2 * i], bi = pB[2 * i + 1];
        pOut[2 * i] = ar * br - ai * bi;
        pOut[2 * i + 1] = ar * bi + ai * br;
    }
}

template <typename T>
void ComplexMultiplyInto(uint32_t n, const T* __restrict pA, T* __restrict pBuf)
{
    for (size_t i = 0; i < n; ++i)
    {
        // All four parts are loaded before anything is stored, because the imaginary result still
        // needs the old real part br. For example, 1 + 2i times 3 + 4i gives 3 - 8 = -5 and 4 + 6
        // = 10.
        const T ar = pA[2 * i], ai = pA[2 * i + 1];
        const T br = pBuf[2 * i], bi = pBuf[2 * i + 1];
        pBuf[2 * i] = ar * br - ai * bi;
        pBuf[2 * i + 1] = ar * bi + ai * br;
    }
}

// Picks the loop by comparing addresses, since calling a __restrict version with overlapping
// output would be undefined behaviour. The three loops must keep the same arithmetic, or results
// would depend on where the arrays lie.
template <typename T>
void ComplexMultiply(uint32_t n, const T* pA, const T* pB, T* pOut)
{
    const size_t uLen = 2 * static_cast<size_t>(n);
    // Ranges that merely touch count as separate: for n = 4 each array spans 8 elements, so q = p
    // + 8 passes and q = p + 7 does not.
    auto separate = [uLen](const T* p, const T* q) { return p + uLen <= q || q + uLen <= p; };
    // pA and pB are not tested against each other: neither is written in this case, so they may
    // overlap or be the same array, as when squaring.
    if (separate(pA, pOut) && separate(pB, pOut))
    {
        ComplexMultiplySeparate(n, pA, pB, pOut);
    }
    else if (pOut == pB && separate(pA, pB))
    {
        // pOut and pB are the same address here; pOut is the one that may be written through.
        ComplexMultiplyInto(n, pA, pOut);
    }
    else
    {
        // Reached, for example, when the output is the first input or when all three are one
        // array. Each index is read completely before it is written, so those cases come out right
        // without __restrict.
        for (size_t i = 0; i < n; ++i)
        {
            const T ar = pA[2 * i], ai = pA[2 * i + 1];
            const T br = pB[2 * i], bi = pB[2 * i + 1];
            pOut[2 * i] = ar * br - ai * bi;
            pOut[2 * i + 1] = ar * bi + ai * br;
        }
    }
}

// Writes from the far end while reading from the near end, so in-place use would overwrite
// elements not yet read. n - 1 cannot wrap, as the loop body runs only for n of at least 1.
template <typename T>
void Reverse(uint32_t n, const T* __restrict pSrc, T* __restrict pDst)
{
    for (size_t i = 0; i < n; ++i)
        pDst[n - 1 - i] = pSrc[i];
}

template <typename T>
T Max(uint32_t n, const T* pSrc)
{
    if (n == 0)
        return T(0);
    // Starting from an element instead of 0 keeps all-negative input right: {-3, -1} gives -1. Min
    // does the same for all-positive input.
    T current = pSrc[0];
    for (uint32_t i = 1; i < n; ++i)
        if (pSrc[i] > current)
            current = pSrc[i];
    return current;
}

template <typename T>
T Min(uint32_t n, const T* pSrc)
{
    if (n == 0)
        return T(0);
    T current = pSrc[0];
    for (uint32_t i = 1; i < n; ++i)
        if (pSrc[i] < current)
            current = pSrc[i];
    return current;
}

// Walks frame by frame, so channels a and b come out as a0 b0 a1 b1. pOut needs nChannels *
// nFrames elements; advancing the pointer avoids computing that index in 32 bits.
template <typename T>
void Interleave(uint32_t nChannels, uint32_t nFrames, const T* const* pChannels, T* pOut)
{
    for (uint32_t f = 0; f < nFrames; ++f)
        for (uint32_t c = 0; c < nChannels; ++c)
            *pOut++ = pChannels[c][f];
}

// The exact inverse of Interleave: the nested loops must keep the same order, frames outside and
// channels inside, for a round trip to restore the channels.
template <typename T>
void Deinterleave(uint32_t nChannels, uint32_t nFrames, const T* pIn, T* const* pChannels)
{
    for (uint32_t f = 0; f < nFrames; ++f)
        for (uint32_t c = 0; c < nChannels; ++c)
            pChannels[c][f] = *pIn++;
}

// The two-channel case with a fixed stride and __restrict, which gives the compiler more room to
// vectorise than the pointer-to-pointer loop. None of the three arrays may overlap the output.
template <typename T>
void Interleave2T(uint32_t nFrames, const T* __restrict pLeft, const T* __restrict pRight, T* __restrict pOut)
{
    for (size_t i = 0; i < nFrames; ++i)
    {
        pOut[2 * i] = pLeft[i];
        pOut[2 * i + 1] = pRight[i];
    }
}

template <typename T>
void Deinterleave2T(uint32_t nFrames, const T* __restrict pIn, T* __restrict pLeft, T* __restrict pRight)
{
    for (size_t i = 0; i < nFrames; ++i)
    {
        pLeft[i] = pIn[2 * i];
        pRight[i] = pIn[2 * i + 1];
    }
}
} // namespace

// ---- Memory

void CopyUInt8(uint32_t n, const uint8_t* pSrc, uint8_t* pDst)
{
    Copy(n, pSrc, pDst);
}
void CopyBytes(uint32_t n, const void* pSrc, void* pDst)
{
    // Viewing the data as uint8_t makes the element count a byte count.
    Copy(n, static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst));
}
void CopyInt16(uint32_t n, const int16_t* pSrc, int16_t* pDst)
{
    Copy(n, pSrc, pDst);
}
void CopyInt32(uint32_t n, const int32_t* pSrc, int32_t* pDst)
{
    Copy(n, pSrc, pDst);
}
void CopyUInt32(uint32_t n, const uint32_t* pSrc, uint32_t* pDst)
{
    Copy(n, pSrc, pDst);
}
void CopyFloat(uint32_t n, const float* pSrc, float* pDst)
{
    Copy(n, pSrc, pDst);
}
void CopyDouble(uint32_t n, const double* pSrc, double* pDst)
{
    Copy(n, pSrc, pDst);
}
void MoveBytes(uint32_t n, const void* pSrc, void* pDst)
{
    Move(n, static_cast<const uint8_t*>(pSrc), static_cast<uint8_t*>(pDst));
}
void MoveInt16(uint32_t n, const int16_t* pSrc, int16_t* pDst)
{
    Move(n, pSrc, pDst);
}
void MoveFloat(uint32_t n, const float* pSrc, float* pDst)
{
    Move(n, pSrc, pDst);
}
void MoveDouble(uint32_t n, const double* pSrc, double* pDst)
{
    Move(n, pSrc, pDst);
}

void FillBytes(uint32_t n, void* pDst, uint8_t uValue)
{
    // Calls memset directly, since any byte value can be filled this way and n is already in
    // bytes.
    if (n != 0)
        std::memset(pDst, uValue, n);
}
void FillInt16(uint32_t n, int16_t* pDst, int16_t iValue)
{
    Fill(n, pDst, iValue);
}
void FillInt32(uint32_t n, int32_t* pDst, int32_t iValue)
{
    Fill(n, pDst, iValue);
}
void FillUInt32(uint32_t n, uint32_t* pDst, uint32_t uValue)
{
    Fill(n, pDst, uValue);
}
void FillFloat(uint32_t n, float* pDst, float fValue)
{
    Fill(n, pDst, fValue);
}
void FillDouble(uint32_t n, double* pDst, double fValue)
{
    Fill(n, pDst, fValue);
}
void ZeroBytes(uint32_t n, void* pDst)
{
    Zero(n, static_cast<uint8_t*>(pDst));
}
void ZeroInt16(uint32_t n, int16_t* pDst)
{
    Zero(n, pDst);
}
void ZeroInt32(uint32_t n, int32_t* pDst)
{
    Zero(n, pDst);
}
void ZeroUInt32(uint32_t n, uint32_t* pDst)
{
    Zero(n, pDst);
}
void ZeroFloat(uint32_t n, float* pDst)
{
    Zero(n, pDst);
}
void ZeroDouble(uint32_t n, double* pDst)
{
    Zero(n, pDst);
}

// Compares representations, not values: floats 0.0 and -0.0 differ here, while two NaNs with the
// same bits are equal. For n = 0 the pointers are not touched.
bool EqualBytes(uint32_t n, const void* pA, const void* pB)
{
    return n == 0 || std::memcmp(pA, pB, n) == 0;
}

// Each array must go back through the Free routine of its own element type, because delete[] has
// to match the type used with new[].
uint8_t* AllocBytes(uint32_t n)
{
    return new uint8_t[static_cast<size_t>(n)];
}
int16_t* AllocInt16(uint32_t n)
{
    return new int16_t[static_cast<size_t>(n)];
}
float* AllocFloat(uint32_t n)
{
    return new float[static_cast<size_t>(n)];
}
double* AllocDouble(uint32_t n)
{
    return new double[static_cast<size_t>(n)];
}
void FreeBytes(uint8_t* p)
{
    delete[] p;
}
void FreeInt16(int16_t* p)
{
    delete[] p;
}
void FreeFloat(float* p)
{
    delete[] p;
}
void FreeDouble(double* p)
{
    delete[] p;
}

// ---- Element-wise arithmetic

void AddScalarFloat(uint32_t n, float* pBuf, float x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = x + pBuf[i];
}
void AddScalarDouble(uint32_t n, double* pBuf, double x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = x + pBuf[i];
}
void AddScalarInt32(uint32_t n, int32_t* pBuf, int32_t x)
{
    // Wrapping addition, done in unsigned arithmetic where overflow is defined.
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = static_cast<int32_t>(static_cast<uint32_t>(pBuf[i]) + static_cast<uint32_t>(x));
}
void AddScalarFloatTo(uint32_t n, const float* pSrc, float x, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = x + pSrc[i];
}
void AddScalarInt32To(uint32_t n, const int32_t* pSrc, int32_t x, int32_t* pDst)
{
    // Unsigned arithmetic wraps as in AddScalarInt32: 2147483647 + 1 gives -2147483648.
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(pSrc[i]));
}
void SubtractScalarFloat(uint32_t n, float* pBuf, float x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = pBuf[i] - x;
}
void SubtractScalarDouble(uint32_t n, double* pBuf, double x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = pBuf[i] - x;
}
void SubtractFromScalarFloat(uint32_t n, float* pBuf, float x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = x - pBuf[i];
}
void SubtractFromScalarDouble(uint32_t n, double* pBuf, double x)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = x - pBuf[i];
}
void AddFloat(uint32_t n, const float* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] + pDst[i];
}
void AddDouble(uint32_t n, const double* pSrc, double* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] + pDst[i];
}
void AddFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = pA[i] + pB[i];
}
void AddDoubleTo(uint32_t n, const double* pA, const double* pB, double* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = pA[i] + pB[i];
}
void SubtractFloat(uint32_t n, const float* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pDst[i] - pSrc[i];
}
void SubtractDouble(uint32_t n, const double* pSrc, double* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pDst[i] - pSrc[i];
}
void MultiplyFloat(uint32_t n, const float* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] * pDst[i];
}
void MultiplyDouble(uint32_t n, const double* pSrc, double* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] * pDst[i];
}
void MultiplyFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = pA[i] * pB[i];
}
void MultiplyDoubleTo(uint32_t n, const double* pA, const double* pB, double* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = pA[i] * pB[i];
}
// Divisors are used as they are: with IEEE floats a zero divisor gives an infinity, or NaN for 0 /
// 0. ReciprocalFloat is the one that bounds its result.
void DivideFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = pA[i] / pB[i];
}
void MultiplyAddFloat(uint32_t n, const float* pA, const float* pB, float* pAcc)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // Kept as its own statement because, within one expression, a compiler may be allowed to
        // fuse the two operations, which changes the last bits.
        const float fProduct = pA[i] * pB[i];
        pAcc[i] = fProduct + pAcc[i];
    }
}
void ScaleFloat(uint32_t n, float* pBuf, float s)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = pBuf[i] * s;
}
void ScaleDouble(uint32_t n, double* pBuf, double s)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = pBuf[i] * s;
}
void ScaleFloatTo(uint32_t n, const float* pSrc, float* pDst, float s)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] * s;
}
void ScaleDoubleTo(uint32_t n, const double* pSrc, double* pDst, double s)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i] * s;
}
void NormalizeFloat(uint32_t n, const float* pSrc, float* pDst, float fOffset, float fScale)
{
    if (n == 0)
        return;
    // One division serves the whole array; the result can differ in the last bit from dividing
    // each element. With offset 2 and scale 4, a sample of 10 gives 8 * 0.25 = 2.
    const float r = 1.0f / fScale;
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = (pSrc[i] - fOffset) * r;
}
void NormalizeDouble(uint32_t n, const double* pSrc, double* pDst, double fOffset, double fScale)
{
    if (n == 0)
        return;
    const double r = 1.0 / fScale;
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = (pSrc[i] - fOffset) * r;
}

void ClipFloat(uint32_t n, float* pBuf, const float* pRange)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float low = pRange[0];
        const float high = pRange[1];
        const float x = pBuf[i];
        // The order of the tests decides what a reversed range does: with {1, -1}, 0 becomes 1 and
        // 2 becomes -1.
        pBuf[i] = (low > x) ? low : ((x > high) ? high : x);
    }
}
void LowerLimitFloat(uint32_t n, float* pBuf, float fLimit)
{
    // A NaN sample makes the comparison false and is kept. The upper limits are written to do the
    // same.
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = (fLimit > pBuf[i]) ? fLimit : pBuf[i];
}
void LowerLimitDouble(uint32_t n, double* pBuf, double fLimit)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = (fLimit > pBuf[i]) ? fLimit : pBuf[i];
}
void UpperLimitFloat(uint32_t n, float* pBuf, float fLimit)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = (pBuf[i] > fLimit) ? fLimit : pBuf[i];
}
void UpperLimitDouble(uint32_t n, double* pBuf, double fLimit)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = (pBuf[i] > fLimit) ? fLimit : pBuf[i];
}
void ElementMaxFloat(uint32_t n, const float* pSrc, float* pDst)
{
    // A NaN on either side makes the comparison false, so pDst keeps what it had.
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = (pSrc[i] > pDst[i]) ? pSrc[i] : pDst[i];
}

void ReciprocalFloat(uint32_t n, float* pBuf, float fLimit)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = Reciprocal(pBuf[i], fLimit);
}
void ReciprocalDouble(uint32_t n, double* pBuf, double fLimit)
{
    for (uint32_t i = 0; i < n; ++i)
        pBuf[i] = Reciprocal(pBuf[i], fLimit);
}
void ExpFloat(uint32_t n, const float* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = std::exp(pSrc[i]);
}
void LogDouble(uint32_t n, const double* pSrc, double* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = Math::Log(pSrc[i]);
}
void ReverseFloat(uint32_t n, const float* pSrc, float* pDst)
{
    Reverse(n, pSrc, pDst);
}
void ReverseDouble(uint32_t n, const double* pSrc, double* pDst)
{
    Reverse(n, pSrc, pDst);
}

// ---- Complex and polar

void ComplexMultiplyFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut)
{
    ComplexMultiply(n, pA, pB, pOut);
}
void ComplexMultiplyFloat(uint32_t n, const float* pA, float* pBuf)
{
    // Passing pBuf as both second input and output selects the in-place loop when pA is separate.
    // If pA is pBuf as well, the plain loop squares the buffer.
    ComplexMultiply(n, pA, pBuf, pBuf);
}
void ComplexMultiplyDouble(uint32_t n, const double* pA, double* pBuf)
{
    ComplexMultiply(n, pA, pBuf, pBuf);
}
void ComplexReciprocalFloat(uint32_t n, float* pBuf, float fLimit)
{
    ComplexReciprocal(n, pBuf, fLimit);
}
void ComplexReciprocalDouble(uint32_t n, double* pBuf, double fLimit)
{
    ComplexReciprocal(n, pBuf, fLimit);
}
void MagnitudeFloat(uint32_t n, const float* pSrc, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // Both parts are read before the store, and output index i never runs ahead of input index
        // 2 * i, so pOut may be pSrc itself.
        const float re = pSrc[2 * i], im = pSrc[2 * i + 1];
        const float fSquares = re * re + im * im;
        pOut[i] = static_cast<float>(std::sqrt(static_cast<double>(fSquares)));
    }
}
void MagnitudeDouble(uint32_t n, const double* pRe, const double* pIm, double* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = Math::Sqrt(pRe[i] * pRe[i] + pIm[i] * pIm[i]);
}
void ComplexToPolarFloat(uint32_t n, const float* pSrc, float* pMag, float* pPhase)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float re = pSrc[2 * i], im = pSrc[2 * i + 1];
        const float fSquares = re * re + im * im;
        pMag[i] = static_cast<float>(std::sqrt(static_cast<double>(fSquares)));
        // atan2 takes the imaginary part first and gives radians from -pi to pi, using both signs
        // to find the quadrant: -1 + 0i has phase pi.
        pPhase[i] = static_cast<float>(std::atan2(static_cast<double>(im), static_cast<double>(re)));
    }
}
// Takes phases in radians, undoing ComplexToPolarFloat up to rounding. pOut must not be pMag or
// pPhase: index 0 writes elements 0 and 1 before element 1 of the inputs is read.
void PolarToComplexFloat(uint32_t n, const float* pMag, const float* pPhase, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const double phase = pPhase[i];
        const float fMag = pMag[i];
        pOut[2 * i] = static_cast<float>(std::cos(phase)) * fMag;
        pOut[2 * i + 1] = static_cast<float>(std::sin(phase)) * fMag;
    }
}

// ---- Reductions

float SumFloat(uint32_t n, const float* pSrc)
{
    // The order of additions affects the result, so reordering the loop changes it: a float sum at
    // 1e8 no longer moves when 1 is added.
    float fSum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        fSum += pSrc[i];
    return fSum;
}
float NormFloat(uint32_t n, const float* pSrc)
{
    // A double total keeps small squares that a float total would lose next to large ones. {3, 4}
    // gives sqrt(25) = 5.
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fSquare = pSrc[i] * pSrc[i];
        sum += fSquare;
    }
    return static_cast<float>(std::sqrt(sum));
}
float MaxFloat(uint32_t n, const float* pSrc)
{
    return Max(n, pSrc);
}
double MaxDouble(uint32_t n, const double* pSrc)
{
    return Max(n, pSrc);
}
float MinFloat(uint32_t n, const float* pSrc)
{
    return Min(n, pSrc);
}
double MinDouble(uint32_t n, const double* pSrc)
{
    return Min(n, pSrc);
}
// Finds both extremes in one pass. The outputs are untouched for an empty array, so a caller that
// may pass n = 0 has to preset them.
void MinMaxFloat(uint32_t n, const float* pSrc, float* pMinOut, float* pMaxOut)
{
    if (n == 0)
        return;
    float fMin = pSrc[0], fMax = pSrc[0];
    for (uint32_t i = 1; i < n; ++i)
    {
        const float x = pSrc[i];
        // A value below the minimum cannot also be above the maximum, so the second test may be
        // skipped. A NaN fails both tests: a later one is ignored, while one in first place ends
        // up in both outputs.
        if (fMin > x)
            fMin = x;
        else if (x > fMax)
            fMax = x;
    }
    *pMinOut = fMin;
    *pMaxOut = fMax;
}

// ---- Interleaving

void Interleave2Int16(uint32_t nFrames, const int16_t* pLeft, const int16_t* pRight, int16_t* pOut)
{
    Interleave2T(nFrames, pLeft, pRight, pOut);
}
void Interleave2(uint32_t nFrames, const float* pLeft, const float* pRight, float* pOut)
{
    Interleave2T(nFrames, pLeft, pRight, pOut);
}
void Deinterleave2Int16(uint32_t nFrames, const int16_t* pIn, int16_t* pLeft, int16_t* pRight)
{
    Deinterleave2T(nFrames, pIn, pLeft, pRight);
}
void Deinterleave2(uint32_t nFrames, const float* pIn, float* pLeft, float* pRight)
{
    Deinterleave2T(nFrames, pIn, pLeft, pRight);
}
void InterleaveFloat(uint32_t nChannels, uint32_t nFrames, const float* const* pChannels, float* pOut)
{
    // With two channels this gives the same layout as Interleave2, but the channel count can be
    // chosen at run time.
    Interleave(nChannels, nFrames, pChannels, pOut);
}
void InterleaveDouble(uint32_t nChannels, uint32_t nFrames, const double* const* pChannels, double* pOut)
{
    Interleave(nChannels, nFrames, pChannels, pOut);
}
void DeinterleaveFloat(uint32_t nChannels, uint32_t nFrames, const float* pIn, float* const* pChannels)
{
    // Reads nChannels * nFrames samples from pIn, and each channel pointer needs room for nFrames
    // of them.
    Deinterleave(nChannels, nFrames, pIn, pChannels);
}
void DeinterleaveDouble(uint32_t nChannels, uint32_t nFrames, const double* pIn, double* const* pChannels)
{
    Deinterleave(nChannels, nFrames, pIn, pChannels);
}
} // namespace DSP::Vec
