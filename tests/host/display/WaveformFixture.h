#pragma once

#include "MemorySource.h"

#include "UI/Image.h"
#include "host/display/AudioProgressSink.h"
#include "host/display/WaveformCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace DisplayTest
{
// A waveform calculator over a source in memory, run pass by pass the way the updater runs
// it: the view applied, the dirty range handed over, the pass run into a transparent image.
class WaveformFixture : public ::testing::Test
{
protected:
    std::unique_ptr<MemorySource> pSource;
    std::unique_ptr<UI::WaveformCalculator> pCalculator;
    UI::Image image;
    // What the image holds before a pass (the updater's new images are clear).
    Color initialFill = UI::WaveformCalculator::kClear;

    void Make(uint32_t uChannels, std::vector<float> frames, bool bAnalog, int32_t iOrder = 30)
    {
        pSource = std::make_unique<MemorySource>(uChannels, std::move(frames));
        pCalculator = std::make_unique<UI::WaveformCalculator>(pSource.get(), UI::WaveformSettings {iOrder, bAnalog});
    }
    void MakeChannels(const std::vector<std::vector<float>>& channels, bool bAnalog, int32_t iOrder = 30)
    {
        Make(uint32_t(channels.size()), MemorySource::Interleave(channels), bAnalog, iOrder);
    }

    // The editor's view of the source: amplitudes -1..1 in every lane.
    UI::AudioViewGeometry View(const Travik::SampleRange& visible) const
    {
        UI::AudioViewGeometry g;
        g.nChannels = pSource->GetChannelCount();
        g.nTotalSamples = pSource->GetLength();
        g.visibleSamples = visible;
        g.ampRange = float_range {-1.0f, 1.0f};
        g.visibleAmpRange = float_range {-1.0f, 1.0f};
        g.freqRange = float_range {0.0f, 22050.0f};
        g.visibleFreqRange = float_range {0.0f, 22050.0f};
        g.magRange = float_range {-120.0f, 0.0f};
        return g;
    }
    Travik::SampleRange Everything() const { return Travik::SampleRange {0, pSource->GetLength() - 1u}; }

    // One pass into a new transparent image of that size.
    int32_t Pass(int32_t iWidth, int32_t iHeight, const Travik::SampleRange& visible,
                 const Travik::SampleRange& dirty, UI::AudioProgressSink* pSink = nullptr)
    {
        bool bRecalculate = false;
        bool bRerender = false;
        pCalculator->ApplyGeometry(View(visible), bRecalculate, bRerender);
        pCalculator->SetDirtyRange(dirty, true);
        image = UI::Image::Create(Size {iWidth, iHeight});
        if (image->Data())
            std::fill_n(image->Data(), std::size_t(iWidth) * std::size_t(iHeight), initialFill);
        image->hasTransparency = true;
        return pCalculator->Run(*image, pSink, nullptr);
    }
    // The first pass of a job: everything dirty.
    int32_t FirstPass(int32_t iWidth, int32_t iHeight, const Travik::SampleRange& visible)
    {
        return Pass(iWidth, iHeight, visible, Everything());
    }

    uint32_t Pixel(int32_t x, int32_t y) const { return image->Row(y)[x]; }
    std::vector<uint32_t> Pixels() const
    {
        return std::vector<uint32_t>(image->Data(), image->Data() + std::size_t(image->width) * image->height);
    }
};
} // namespace DisplayTest
