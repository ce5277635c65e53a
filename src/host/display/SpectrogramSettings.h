#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace UI
{
// The settings of a spectrogram display, handed to its calculator as the bytes of this
// record (the same layout on both sides, one process).
struct SpectrogramSettings
{
    static constexpr int32_t kTypeCount = 3;     // 0 regular STFT, 1 multi-resolution, 2 adaptively sparse
    static constexpr int32_t kFFTSizeCount = 12; // 2^(5 + i): 32 .. 65536
    static constexpr int32_t kFactorCount = 8;   // zero padding and overlap 2^i: 1 .. 128
    static constexpr int32_t kWindowCount = 11;
    static constexpr int32_t kFreqScaleModeCount = 4;
    static constexpr int32_t kColorMapCount = 5;

    int32_t iType = 0;
    bool bBilinear = true;
    bool bReassignment = false;
    bool bReassignHistory = false; // no setter; widens the history allocation only
    bool bPreview = true;          // no setter; allows the preview drawing
    bool bAutoResolution = true;
    float fAmpLow = -120.0f;
    float fAmpHigh = 0.0f;
    int32_t iFreqScaleMode = 1;
    int32_t iFFTSize = 6;
    int32_t iZeroPadding = 0;
    int32_t iOverlap = 2;
    int32_t iWindow = 3;
    int32_t iColorMap = 0;
    float fBudget = 100.0f;
    float fPreviewThreshold = 90.0f;

    // Every index inside its table and a positive, finite budget: what the calculator can
    // work with without reading past a table or shifting beyond a word.
    bool IsValid() const
    {
        return iType >= 0 && iType < kTypeCount && iFFTSize >= 0 && iFFTSize < kFFTSizeCount && iZeroPadding >= 0 &&
               iZeroPadding < kFactorCount && iOverlap >= 0 && iOverlap < kFactorCount && iWindow >= 0 &&
               iWindow < kWindowCount && iFreqScaleMode >= 0 && iFreqScaleMode < kFreqScaleModeCount &&
               iColorMap >= 0 && iColorMap < kColorMapCount && std::isfinite(fBudget) && fBudget > 0.0f;
    }

    std::vector<uint8_t> ToBytes() const
    {
        std::vector<uint8_t> bytes(sizeof(SpectrogramSettings));
        std::memcpy(bytes.data(), this, sizeof(SpectrogramSettings));
        return bytes;
    }

    // False (and the record untouched) unless the bytes are a whole record.
    bool FromBytes(const std::vector<uint8_t>& bytes)
    {
        if (bytes.size() != sizeof(SpectrogramSettings))
            return false;
        std::memcpy(static_cast<void*>(this), bytes.data(), sizeof(SpectrogramSettings));
        return true;
    }
};
} // namespace UI
