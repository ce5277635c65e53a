/*
 * Runs a spectrogram calculator over samples held in memory and hands the test its pixels and
 * stored columns. The constructor makes a view of the whole source and gives it to the calculator;
 * a test then changes the view or the settings, runs a pass, and reads the result. Edits to the
 * view reach the calculator only through ApplyView, while settings go in as bytes through Apply
 * and leave the view as it was.
 */
#pragma once

#include "MemorySource.h"

#include "UI/ImageData.h"
#include "host/display/SpectrogramCalculator.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace DisplayTest
{
// A spectrogram calculator over a mono or multichannel memory source, driven without an
// updater: the test sets the view and runs passes into its own image.
struct SpectrogramRig
{
    // Declared before the calculator, which takes its address: members are destroyed in reverse
    // order, so the source outlives its user.
    MemorySource source;
    UI::SpectrogramCalculator calculator;
    std::unique_ptr<UI::ImageData> pImage;
    UI::AudioViewGeometry view;

    SpectrogramRig(uint32_t uChannels, std::vector<float> interleaved, const UI::SpectrogramSettings& settings,
                   int32_t iWidth = 200, int32_t iHeight = 120, float fRate = 44100.0f)
        : source(uChannels, std::move(interleaved), fRate)
        , calculator(&source, settings)
        , pImage(UI::ImageData::Allocate(iWidth, iHeight))
    {
        // The clip needs at least one frame: with a length of 0, uTotal - 1 would wrap round to
        // the largest uint64_t.
        const uint64_t uTotal = source.GetLength();
        view.nChannels = int32_t(uChannels);
        view.nTotalSamples = uTotal;
        view.visibleSamples = Travik::SampleRange{0, uTotal - 1};
        view.ampRange = view.visibleAmpRange = float_range{-1.0f, 1.0f};
        // Copied once: a later Apply with another mode leaves this field alone until the test sets
        // it and calls ApplyView.
        view.eFreqScaleMode = settings.iFreqScaleMode;
        view.freqRange = view.visibleFreqRange = float_range{0.0f, fRate / 2.0f};
        view.magRange = float_range{-120.0f, 0.0f};
        ApplyView();
    }

    void ApplyView()
    {
        bool bRecalculate = false;
        bool bRerender = false;
        calculator.ApplyGeometry(view, bRecalculate, bRerender);
    }

    void Show(uint64_t uFirst, uint64_t uLast)
    {
        view.visibleSamples = Travik::SampleRange{uFirst, uLast};
        ApplyView();
    }

    // One pass with the dirty range (an empty one by default).
    int32_t Pass(Travik::SampleRange dirty = Travik::SampleRange{1, 0}, bool bFullRedraw = false)
    {
        // The range goes in before Run, whose arguments carry only the image and no range.
        calculator.SetDirtyRange(dirty, bFullRedraw);
        return calculator.Run(*pImage, nullptr, nullptr);
    }

    int32_t PassAll() { return Pass(Travik::SampleRange{0, source.GetLength() - 1}, true); }

    void Apply(const UI::SpectrogramSettings& settings, bool* pbRecalculate = nullptr, bool* pbRerender = nullptr)
    {
        bool bRecalculate = false;
        bool bRerender = false;
        calculator.ApplySettings(settings.ToBytes(), bRecalculate, bRerender);
        if (pbRecalculate != nullptr)
            *pbRecalculate = bRecalculate;
        if (pbRerender != nullptr)
            *pbRerender = bRerender;
    }

    // Copies row by row, so the result holds width * height values however far apart the rows lie
    // in memory; pixel (x, y) is at y * width + x.
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < pImage->height; ++y)
            out.insert(out.end(), pImage->Row(y), pImage->Row(y) + pImage->width);
        return out;
    }

    // The stored column of a frame of channel c (null when the frame is not held).
    const uint8_t* Column(uint32_t c, uint64_t uFrame) const
    {
        const Travik::SampleRange held = calculator.GetBufferedFrames();
        const auto& store = calculator.GetColumnStore();
        if (c >= store.size() || held.first > held.last || uFrame < held.first || uFrame > held.last)
            return nullptr;
        // Columns lie end to end from the first held frame on. With held.first = 100 and 513 bins,
        // frame 102 starts at 2 * 513 = 1026.
        const size_t uOffset = size_t(uFrame - held.first) * calculator.GetBinCount();
        return uOffset + calculator.GetBinCount() <= store[c].size() ? store[c].data() + uOffset : nullptr;
    }
};

inline UI::SpectrogramSettings FixedSettings(int32_t iType, int32_t iFFTSize, int32_t iWindow = 3, int32_t iPadding = 0,
                                             int32_t iOverlap = 2)
{
    UI::SpectrogramSettings s;
    s.iType = iType;
    s.iFFTSize = iFFTSize;
    s.iWindow = iWindow;
    s.iZeroPadding = iPadding;
    s.iOverlap = iOverlap;
    s.bAutoResolution = false;
    s.bPreview = false;
    s.iFreqScaleMode = 0;
    return s;
}

// Samples before uStart stay zero. The phase counts from sample 0, not from uStart, so a late tone
// matches, from uStart on, the same tone begun at 0.
inline std::vector<float> Sine(size_t n, double dHz, double dAmplitude = 1.0, double dRate = 44100.0, size_t uStart = 0)
{
    std::vector<float> out(n, 0.0f);
    for (size_t i = uStart; i < n; ++i)
        out[i] = float(dAmplitude * std::sin(2.0 * M_PI * dHz * double(i) / dRate));
    return out;
}
} // namespace DisplayTest
