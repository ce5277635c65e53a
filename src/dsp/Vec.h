#pragma once

#include <cstdint>

// Stateless routines over contiguous arrays: copying, clearing, mixing, scaling, limiting,
// reshaping and measuring samples and spectra, and the allocation of the arrays themselves.
//
// Conventions of the whole family:
// - The element count comes first, then the input arrays, then the output array, then
//   scalars. A name ending in `To` writes a separate output; the others work in place on
//   their last array. A count of 0 does nothing (reductions then return 0).
// - Complex arrays are interleaved (re, im) pairs, 2 * n elements, n counting complex values.
// - Element-wise routines go in ascending order and read every input of an index before
//   writing its output, so the output may be the very same array as an input (never one
//   shifted against it). Copies, reversers and interleavers need separate arrays.
// - Every operation is rounded once in the routine's element type (no fused multiply-add).
// - Nothing allocates except the Alloc routines; any thread may call any routine, the audio
//   thread included.
namespace DSP::Vec
{
// ---- Memory. Copies need separate arrays; moves allow any overlap.
void CopyUInt8(uint32_t n, const uint8_t* pSrc, uint8_t* pDst);
void CopyBytes(uint32_t n, const void* pSrc, void* pDst);
void CopyInt16(uint32_t n, const int16_t* pSrc, int16_t* pDst);
void CopyInt32(uint32_t n, const int32_t* pSrc, int32_t* pDst);
void CopyUInt32(uint32_t n, const uint32_t* pSrc, uint32_t* pDst);
void CopyFloat(uint32_t n, const float* pSrc, float* pDst);
void CopyDouble(uint32_t n, const double* pSrc, double* pDst);
void MoveBytes(uint32_t n, const void* pSrc, void* pDst);
void MoveInt16(uint32_t n, const int16_t* pSrc, int16_t* pDst);
void MoveFloat(uint32_t n, const float* pSrc, float* pDst);
void MoveDouble(uint32_t n, const double* pSrc, double* pDst);

// Fills with 0 (or a floating value that compares equal to 0, so -0.0 too) clear the bytes,
// which stores +0.0.
void FillBytes(uint32_t n, void* pDst, uint8_t uValue);
void FillInt16(uint32_t n, int16_t* pDst, int16_t iValue);
void FillInt32(uint32_t n, int32_t* pDst, int32_t iValue);
void FillUInt32(uint32_t n, uint32_t* pDst, uint32_t uValue);
void FillFloat(uint32_t n, float* pDst, float fValue);
void FillDouble(uint32_t n, double* pDst, double fValue);
void ZeroBytes(uint32_t n, void* pDst);
void ZeroInt16(uint32_t n, int16_t* pDst);
void ZeroInt32(uint32_t n, int32_t* pDst);
void ZeroUInt32(uint32_t n, uint32_t* pDst);
void ZeroFloat(uint32_t n, float* pDst);
void ZeroDouble(uint32_t n, double* pDst);

// True when the first n bytes are equal (true for n = 0).
bool EqualBytes(uint32_t n, const void* pA, const void* pB);

// Uninitialised arrays of n elements (n = 0 gives a valid empty array). Never on the audio
// thread. A failing allocation throws std::bad_alloc. The Free routines ignore null.
uint8_t* AllocBytes(uint32_t n);
int16_t* AllocInt16(uint32_t n);
float* AllocFloat(uint32_t n);
double* AllocDouble(uint32_t n);
void FreeBytes(uint8_t* p);
void FreeInt16(int16_t* p);
void FreeFloat(float* p);
void FreeDouble(double* p);

// ---- Element-wise arithmetic.
void AddScalarFloat(uint32_t n, float* pBuf, float x); // buf = x + buf
void AddScalarDouble(uint32_t n, double* pBuf, double x);
void AddScalarInt32(uint32_t n, int32_t* pBuf, int32_t x); // wrapping
void AddScalarFloatTo(uint32_t n, const float* pSrc, float x, float* pDst);
void AddScalarInt32To(uint32_t n, const int32_t* pSrc, int32_t x, int32_t* pDst);
void SubtractScalarFloat(uint32_t n, float* pBuf, float x); // buf = buf - x
void SubtractScalarDouble(uint32_t n, double* pBuf, double x);
void SubtractFromScalarFloat(uint32_t n, float* pBuf, float x); // buf = x - buf
void SubtractFromScalarDouble(uint32_t n, double* pBuf, double x);
void AddFloat(uint32_t n, const float* pSrc, float* pDst); // dst = src + dst
void AddDouble(uint32_t n, const double* pSrc, double* pDst);
void AddFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut);
void AddDoubleTo(uint32_t n, const double* pA, const double* pB, double* pOut);
void SubtractFloat(uint32_t n, const float* pSrc, float* pDst); // dst = dst - src
void SubtractDouble(uint32_t n, const double* pSrc, double* pDst);
void MultiplyFloat(uint32_t n, const float* pSrc, float* pDst); // dst = src * dst
void MultiplyDouble(uint32_t n, const double* pSrc, double* pDst);
void MultiplyFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut);
void MultiplyDoubleTo(uint32_t n, const double* pA, const double* pB, double* pOut);
void DivideFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut);
// acc = a * b + acc, the product rounded before the addition.
void MultiplyAddFloat(uint32_t n, const float* pA, const float* pB, float* pAcc);
void ScaleFloat(uint32_t n, float* pBuf, float s);
void ScaleDouble(uint32_t n, double* pBuf, double s);
void ScaleFloatTo(uint32_t n, const float* pSrc, float* pDst, float s);
void ScaleDoubleTo(uint32_t n, const double* pSrc, double* pDst, double s);
// dst = (src - offset) * (1 / scale), the reciprocal formed once.
void NormalizeFloat(uint32_t n, const float* pSrc, float* pDst, float fOffset, float fScale);
void NormalizeDouble(uint32_t n, const double* pSrc, double* pDst, double fOffset, double fScale);

// Limits to pRange = {low, high}: below low gives low, otherwise above high gives high.
// NaN stays NaN.
void ClipFloat(uint32_t n, float* pBuf, const float* pRange);
void LowerLimitFloat(uint32_t n, float* pBuf, float fLimit);
void LowerLimitDouble(uint32_t n, double* pBuf, double fLimit);
void UpperLimitFloat(uint32_t n, float* pBuf, float fLimit);
void UpperLimitDouble(uint32_t n, double* pBuf, double fLimit);
// dst = src where src > dst.
void ElementMaxFloat(uint32_t n, const float* pSrc, float* pDst);

// buf = 1 / buf with its magnitude held at most 1 / limit, the sign following buf
// (a zero gives +1 / limit).
void ReciprocalFloat(uint32_t n, float* pBuf, float fLimit);
void ReciprocalDouble(uint32_t n, double* pBuf, double fLimit);
void ExpFloat(uint32_t n, const float* pSrc, float* pDst);
// dst = DSP::Math::Log(src): -1e35 for magnitudes below 1e-36.
void LogDouble(uint32_t n, const double* pSrc, double* pDst);
void ReverseFloat(uint32_t n, const float* pSrc, float* pDst);
void ReverseDouble(uint32_t n, const double* pSrc, double* pDst);

// ---- Complex and polar (interleaved complex).
void ComplexMultiplyFloatTo(uint32_t n, const float* pA, const float* pB, float* pOut);
void ComplexMultiplyFloat(uint32_t n, const float* pA, float* pBuf); // buf = a * buf
void ComplexMultiplyDouble(uint32_t n, const double* pA, double* pBuf);
// buf = 1 / buf; values with |buf| < limit become the positive real 1 / limit. Does nothing
// for a null array or a limit <= 0.
void ComplexReciprocalFloat(uint32_t n, float* pBuf, float fLimit);
void ComplexReciprocalDouble(uint32_t n, double* pBuf, double fLimit);
// The square sum in single precision, its root in double rounded to float.
void MagnitudeFloat(uint32_t n, const float* pSrc, float* pOut);
// Separate real and imaginary arrays, double throughout.
void MagnitudeDouble(uint32_t n, const double* pRe, const double* pIm, double* pOut);
void ComplexToPolarFloat(uint32_t n, const float* pSrc, float* pMag, float* pPhase);
void PolarToComplexFloat(uint32_t n, const float* pMag, const float* pPhase, float* pOut);

// ---- Reductions.
// Accumulated in single precision in index order.
float SumFloat(uint32_t n, const float* pSrc);
// Squares in single precision, summed and rooted in double.
float NormFloat(uint32_t n, const float* pSrc);
// A NaN after the first element is skipped; a NaN first element is the result.
float MaxFloat(uint32_t n, const float* pSrc);
double MaxDouble(uint32_t n, const double* pSrc);
float MinFloat(uint32_t n, const float* pSrc);
double MinDouble(uint32_t n, const double* pSrc);
// Writes nothing for n = 0.
void MinMaxFloat(uint32_t n, const float* pSrc, float* pMinOut, float* pMaxOut);

// ---- Interleaving (separate input and output).
void Interleave2Int16(uint32_t nFrames, const int16_t* pLeft, const int16_t* pRight, int16_t* pOut);
void Interleave2(uint32_t nFrames, const float* pLeft, const float* pRight, float* pOut);
void Deinterleave2Int16(uint32_t nFrames, const int16_t* pIn, int16_t* pLeft, int16_t* pRight);
void Deinterleave2(uint32_t nFrames, const float* pIn, float* pLeft, float* pRight);
void InterleaveFloat(uint32_t nChannels, uint32_t nFrames, const float* const* pChannels, float* pOut);
void InterleaveDouble(uint32_t nChannels, uint32_t nFrames, const double* const* pChannels, double* pOut);
void DeinterleaveFloat(uint32_t nChannels, uint32_t nFrames, const float* pIn, float* const* pChannels);
void DeinterleaveDouble(uint32_t nChannels, uint32_t nFrames, const double* pIn, double* const* pChannels);
} // namespace DSP::Vec
