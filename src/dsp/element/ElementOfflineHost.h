#pragma once

#include <cstdint>

namespace DSP
{
// What an element needs to render a stretch of recorded audio offline: the selection, the
// source and destination, progress and cancellation. Frame numbers are 64-bit; audio is
// one float buffer per channel. Operations marked "host only" are never called by an
// element; they serve the host's own use of the object.
class ElementOfflineHost
{
public:
    ElementOfflineHost() = default;
    ElementOfflineHost(const ElementOfflineHost&) = delete;
    ElementOfflineHost& operator=(const ElementOfflineHost&) = delete;

    // Total frames of the source material.
    virtual uint64_t GetInputLength() = 0;
    // Total frames of the destination.
    virtual uint64_t GetOutputLength() = 0;
    // The frames to render (the whole source when nothing is selected).
    virtual void GetRange(uint64_t* puStart, uint64_t* puLength) = 0;
    // True when only the band from *pfLow to *pfHigh Hz is to be processed.
    virtual bool GetFrequencyRange(float* pfLow, float* pfHigh) = 0;
    // What the element reports of its result: the range and band it changed, a value.
    virtual void SetResultRange(uint64_t uStart, uint64_t uLength) = 0; // host only
    virtual void SetResultFrequencyRange(float fLow, float fHigh) = 0;  // host only
    virtual void ClearResultFrequencyRange() = 0;                       // host only
    virtual void SetResultValue(uint32_t uValue) = 0;                   // host only
    // The element's offline block size and whether it is fixed.
    virtual void SetBlockSize(uint32_t uFrames, bool bFixed) = 0;
    // Copies uFrames source frames from uStart into one buffer per channel; false when
    // they cannot be delivered (past the end of the source, for example).
    virtual bool ReadInput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) = 0;
    virtual bool ReadOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) = 0; // host only
    // Stores uFrames frames from one buffer per channel at destination frame uStart.
    virtual bool WriteOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) = 0;
    // Inserts uFrames frames at destination frame uStart; removes uLength frames there.
    virtual bool InsertOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) = 0; // host only
    virtual bool DeleteOutput(uint64_t uStart, uint64_t uLength) = 0;                    // host only
    // True once the user cancelled the render.
    virtual bool IsCancelled() = 0;
    // A paused render waits in IsCancelled (except on the thread that paused it).
    virtual bool IsPaused() = 0;              // host only
    virtual void SetPaused(bool bPaused) = 0; // host only
    // Progress from 0 to 1.
    virtual void SetProgress(float fFraction) = 0;
    // A status line for the user.
    virtual void SetStatusText(const char* szText) = 0;
    virtual ~ElementOfflineHost() {}
};
} // namespace DSP
