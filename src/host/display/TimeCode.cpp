/*
 * Converts between hours:minutes:seconds:frames and running counts of seconds, frames or samples,
 * with or without drop-frame numbering. Samples go through frames in both directions: the true
 * frame rate scales the position, while the rate rounded up to a whole number sets how many frames
 * a labelled second holds. Drop-frame maths uses fixed 30-frame constants, and float results reach
 * integers through the saturating helpers.
 */
#include "host/display/TimeCode.h"

#include "dsp/Math.h"

namespace Travik
{
namespace
{
// One full minute of 1800 frames plus nine dropped ones of 1798: 1800 + 9 * 1798 = 17982.
constexpr float kFramesPerTenMinutes = 17982.0f;
constexpr float kFramesPerDroppedMinute = 1798.0f;
constexpr uint32_t kFramesPerWholeMinute = 1800;
constexpr uint32_t kFramesInDroppedSecond = 28;
constexpr uint32_t kDropFrameNumbers = 30;

uint32_t Saturate(double x)
{
    // Written as a negated comparison so that NaN also gives 0; converting NaN or an out-of-range
    // value to uint32_t would be undefined.
    if (!(x > 0.0))
        return 0;
    return x >= 4294967295.0 ? 4294967295u : uint32_t(x);
}

uint32_t FloorU(double x)
{
    return Saturate(DSP::Math::Floor(x));
}

uint32_t CeilU(double x)
{
    return Saturate(DSP::Math::Ceil(x));
}

// Takes the minute of the hour or a total minute count alike, since 60 is a multiple of 10.
bool IsDroppedMinute(uint32_t uMinutes)
{
    return uMinutes % 10 != 0;
}

// Hours, minutes and seconds of a whole second.
void SplitSeconds(uint32_t uSeconds, TimeCode& tc)
{
    tc.hours = FloorU(float(uSeconds) / 3600.0f);
    const uint32_t uRest = uSeconds - 3600 * tc.hours;
    tc.minutes = FloorU(float(uRest) / 60.0f);
    tc.seconds = uRest - 60 * tc.minutes;
}
} // namespace

TimeCode TimeCode::FromSeconds(uint32_t uSeconds, bool bDropFrame)
{
    TimeCode tc;
    SplitSeconds(uSeconds, tc);
    // Frame numbers 0 and 1 don't exist here, so the second's first label is frame 2.
    if (bDropFrame && tc.seconds == 0 && IsDroppedMinute(tc.minutes))
        tc.frames = 2.0f;
    return tc;
}

uint32_t TimeCode::FramesInSecond(uint32_t uSecond, float fFramesPerSecond, bool bDropFrame)
{
    if (!bDropFrame)
        return CeilU(fFramesPerSecond);
    const TimeCode tc = FromSeconds(uSecond, false);
    return tc.seconds == 0 && IsDroppedMinute(tc.minutes) ? kFramesInDroppedSecond : kDropFrameNumbers;
}

TimeCode TimeCode::FromFrames(double fFrames, float fFramesPerSecond, bool bDropFrame)
{
    const uint32_t F = FloorU(fFrames);
    const float fFraction = float(fFrames - F);
    TimeCode tc;
    if (!bDropFrame)
    {
        SplitSeconds(FloorU(float(F) / fFramesPerSecond), tc);
        float fNumber = float(F) - fFramesPerSecond * float(3600 * tc.hours) -
                        fFramesPerSecond * float(60 * tc.minutes) - fFramesPerSecond * float(tc.seconds);
        // Float rounding can leave the remainder just below zero, which must not reach the
        // unsigned conversion.
        if (fNumber < 0.0f)
            fNumber = 0.0f;
        tc.frames = float(uint32_t(fNumber)) + fFraction;
        return tc;
    }

    // Complete ten-minute blocks, then the minute within the block.
    const uint32_t T = FloorU(float(F) / kFramesPerTenMinutes);
    uint32_t R = uint32_t(float(F) - kFramesPerTenMinutes * float(T));
    uint32_t uMinuteInBlock = 0;
    // Only the block's first minute has 1800 frames, so it is taken off before dividing by 1798.
    // Frame 1800 gives q = 0, R = 0 and minute 1.
    if (R >= kFramesPerWholeMinute)
    {
        const uint32_t q = FloorU(float(R - kFramesPerWholeMinute) / kFramesPerDroppedMinute);
        R = uint32_t(float(R - kFramesPerWholeMinute) - kFramesPerDroppedMinute * float(q));
        uMinuteInBlock = q + 1;
    }
    const uint32_t M = 10 * T + uMinuteInBlock;
    tc.hours = FloorU(float(M) / 60.0f);
    tc.minutes = M - 60 * tc.hours;

    // Second 0 of a dropped minute holds 28 frames.
    uint32_t uSecondOffset = 0;
    if (R > kFramesInDroppedSecond - 1 && IsDroppedMinute(tc.minutes))
    {
        R -= kFramesInDroppedSecond;
        uSecondOffset = 1;
    }
    const uint32_t s = FloorU(double(R) / kDropFrameNumbers);
    uint32_t f = R - kDropFrameNumbers * s;
    tc.seconds = uSecondOffset + s;
    // Skips the two missing numbers: frame 1800 reads 0:01:00 frame 2, and frame 1828 reads
    // 0:01:01 frame 0.
    if (tc.seconds == 0 && IsDroppedMinute(tc.minutes))
        f += 2;
    tc.frames = float(f) + fFraction;
    return tc;
}

TimeCode TimeCode::FromSamples(double fSample, double fSamplingRate, double fFrameRate, bool bDropFrame)
{
    return FromFrames(fFrameRate * fSample / fSamplingRate, float(DSP::Math::Ceil(fFrameRate)), bDropFrame);
}

double TimeCode::ToFrames(const TimeCode& tc, double fFramesPerSecond, bool bDropFrame)
{
    if (!bDropFrame)
        return double(tc.hours) * 60 * 60 * fFramesPerSecond + double(tc.minutes) * 60 * fFramesPerSecond +
               fFramesPerSecond * tc.seconds + tc.frames;

    const uint32_t M = 60 * tc.hours + tc.minutes;
    const uint32_t T = FloorU(float(M) / 10.0f);
    const uint32_t r = M - 10 * T;
    double fBase = double(kFramesPerTenMinutes * float(T));
    if (r > 0)
        fBase = fBase + kFramesPerWholeMinute + double(kFramesPerDroppedMinute * float(r - 1));
    double fResult = DSP::Math::Ceil(fFramesPerSecond) * tc.seconds + fBase + tc.frames;
    // Undoes the label offset of a dropped minute: 0:01:00 frame 2 gives 1800 + 2 - 2 = 1800.
    if (fResult >= 2.0 && IsDroppedMinute(tc.minutes))
        fResult -= 2.0;
    return fResult;
}

double TimeCode::ToSamples(const TimeCode& tc, double fSamplingRate, double fFrameRate, bool bDropFrame)
{
    return ToFrames(tc, DSP::Math::Ceil(fFrameRate), bDropFrame) * fSamplingRate / fFrameRate;
}
} // namespace Travik
