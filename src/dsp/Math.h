#pragma once

// Scalar functions of the signal-processing code: the standard maths library in one place,
// logarithms guarded so that silence gives a finite floor, and decibel/gain conversions.
// Pure functions; any thread may call them.
namespace DSP::Math
{
bool IsFinite(double x);
double Floor(double x);
double Ceil(double x);
// x - Floor(x): in [0, 1) for finite x.
double Frac(double x);
double Sqrt(double x);
double Pow(double base, double exponent);
double Exp(double x);

// The guarded logarithms give -1e35 for -1e-36 < x < 1e-36, the library logarithm otherwise
// (so NaN for negative x beyond the guard).
double Log(double x);
double Log10(double x);
// Natural logarithm times 1.4426950408889536.
double Log2(double x);

double Sin(double angle);
double Cos(double angle);
double Tan(double angle);
double ASin(double x);
double ACos(double x);
double ATan(double x);
double ATan2(double y, double x);
double Sinh(double x);
double Cosh(double x);
double Tanh(double x);
// ln(x + sqrt(x * x + 1)) with the unguarded library logarithm.
double ASinh(double x);

// exp(dB * (ln 10 / 20)), the product in single precision, the exponential in double.
float DbToGain(float fDecibels);
// -400 dB for gains below 1e-20 (zero and negative gains included); NaN stays NaN.
float GainToDb(float fGain);
} // namespace DSP::Math
