/*
 * Forwards to the standard maths library and keeps no state. The three logarithms share one guard
 * around zero, tested before the library call, and the decibel conversions go through the natural
 * exponential and logarithm instead of base 10.
 */
#include "dsp/Math.h"

#include <cmath>

namespace DSP::Math
{
namespace
{
constexpr double kLogFloor = -1e35;

// The interval is open on both sides: exactly 1e-36 already goes to the library logarithm, and NaN
// fails the comparison and passes through to it.
bool BelowLogGuard(double x)
{
    return x > -1e-36 && x < 1e-36;
}
} // namespace

bool IsFinite(double x)
{
    return std::isfinite(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Frac(double x)
{
    return x - std::floor(x);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Pow(double base, double exponent)
{
    return std::pow(base, exponent);
}
double Exp(double x)
{
    return std::exp(x);
}

double Log(double x)
{
    return BelowLogGuard(x) ? kLogFloor : std::log(x);
}

double Log10(double x)
{
    return BelowLogGuard(x) ? kLogFloor : std::log10(x);
}

double Log2(double x)
{
    return BelowLogGuard(x) ? kLogFloor : std::log(x) * 1.4426950408889536;
}

double Sin(double angle)
{
    return std::sin(angle);
}
double Cos(double angle)
{
    return std::cos(angle);
}
double Tan(double angle)
{
    return std::tan(angle);
}
double ASin(double x)
{
    return std::asin(x);
}
double ACos(double x)
{
    return std::acos(x);
}
double ATan(double x)
{
    return std::atan(x);
}
double ATan2(double y, double x)
{
    return std::atan2(y, x);
}
double Sinh(double x)
{
    return std::sinh(x);
}
double Cosh(double x)
{
    return std::cosh(x);
}
double Tanh(double x)
{
    return std::tanh(x);
}

double ASinh(double x)
{
    return std::log(x + std::sqrt(x * x + 1.0));
}

float DbToGain(float fDecibels)
{
    // For -6 dB the exponent is about -0.6908 and the gain about 0.501.
    const float fExponent = fDecibels * 0.115129255f;
    return static_cast<float>(std::exp(static_cast<double>(fExponent)));
}

float GainToDb(float fGain)
{
    if (fGain < 1e-20f)
        return -400.0f;
    const float fLn = static_cast<float>(std::log(static_cast<double>(fGain)));
    // The factor is 20 / ln 10: a gain of 0.5 has the logarithm -0.6931 and gives about -6.02 dB.
    return fLn * 8.685889f;
}
} // namespace DSP::Math
