#pragma once

#include <cstdint>

namespace Travik
{
// A time code hours:minutes:seconds:frames, with or without SMPTE drop-frame numbering.
//
// Without drop-frame a second holds a whole number of frame numbers, given by the caller
// (the nominal rate rounded up: 29.97 counts 30, 23.976 counts 24). With drop-frame the
// counting is fixed at 30 numbers per second: a minute whose number is a multiple of ten
// holds 1800 frames, any other 1798, its second 0 holding only the numbers 2..29; ten
// minutes hold 17982 frames.
//
// Whole parts are unsigned 32-bit: a value is floored (or ceiled) and converted with
// saturation at 0 and 4294967295. Divisions happen in single precision where the rounding
// of the time ruler's labels depends on it; whole parts are exact up to 2^24 frames
// (more than 155 hours at 30 frames per second). Hours are not wrapped at 24.
//
// Pure functions; any thread.
struct TimeCode
{
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    float frames = 0.0f; // frame number within the second, with the fraction between frames

    // The first frame of a whole second (frame 2 for second 0 of a dropped minute).
    static TimeCode FromSeconds(uint32_t uSeconds, bool bDropFrame);
    // The frames of a whole second counted from 0: ceil(fps) without drop-frame, 28 or 30
    // with it.
    static uint32_t FramesInSecond(uint32_t uSecond, float fFramesPerSecond, bool bDropFrame);
    static TimeCode FromFrames(double fFrames, float fFramesPerSecond, bool bDropFrame);
    // The position becomes a frame count at the true frame rate, numbered at ceil(fps)
    // numbers per second.
    static TimeCode FromSamples(double fSample, double fSamplingRate, double fFrameRate, bool bDropFrame);
    static double ToFrames(const TimeCode& tc, double fFramesPerSecond, bool bDropFrame);
    static double ToSamples(const TimeCode& tc, double fSamplingRate, double fFrameRate, bool bDropFrame);
};
} // namespace Travik
