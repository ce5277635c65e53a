#pragma once

#include "UI/Color.h"
#include "Util/Team.h"
#include "host/display/AudioCalculator.h"
#include "host/display/WaveformInterpolator.h"
#include "host/display/WaveformSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI
{

// The extremes of a block of samples or of an image column.
struct WaveformMinMax
{
    float fMin = 0.0f;
    float fMax = 0.0f;

    bool operator==(const WaveformMinMax&) const = default;
};

// A sample drawn as a dot: its column and its value.
struct WaveformSamplePoint
{
    int32_t iX = 0;
    float fValue = 0.0f;
};

// A point of the interpolated curve: a fractional column and the signal's value there.
struct WaveformCurvePoint
{
    float fX = 0.0f;
    float fValue = 0.0f;
};

// Turns a source's samples into a waveform image, one lane per channel, in one of two
// modes fixed by the settings:
//  - plain: the extremes of the samples; zoomed in, the samples joined by the interpolated
//    curve, with dots on the samples above three pixels per sample;
//  - analog: the extremes of the band-limited signal between the samples (traced with the
//    interpolator), so that peaks between samples show; drawn only while a column spans at
//    least four samples, transparent below.
// It keeps per channel the extremes of every block of 256 samples (the block summary, entry
// b for samples 256 b .. 256 b + 255; samples after the last whole block have none, and a
// clip shorter than a block has one entry, padded with silence). At 1024 samples per column
// and more the image comes from the summary alone; below, the visible samples are read.
//
// What a column covers, for W columns and N visible samples counted from the first:
//     PixelToSample(x) = (x + 0.5) N / W - 0.5      SampleToPixel(s) = (s + 0.5) W / N - 0.5
// in single precision; column x takes the samples round(max(0, x N / W - 0.5)) ..
// min(round((x + 1) N / W - 0.5), N - 1), so neighbouring bars share a sample and join.
//
// Samples that are not finite (a float file may hold NaN or infinities) are read as 0.
//
// Threads: the updater's (one pass at a time); see AudioCalculator.
class WaveformCalculator : public AudioCalculator
{
public:
    static constexpr uint32_t kBlockSize = 256;
    static constexpr uint32_t kPhases = 256;
    // At this many samples per column and more the image comes from the summary.
    static constexpr double kSummarySamplesPerColumn = 1024.0;

    // Colours, 0xTTRRGGBB.
    static constexpr Color kClear = 0xFF000000u;
    static constexpr Color kZeroLine = 0x00606060u;
    static constexpr Color kPlainColor = 0x006EB9FFu;
    static constexpr Color kAnalogColor = 0x00F92020u;
    static constexpr Color kDotColor = 0x00FFFFFFu;

    // Throws std::invalid_argument for an order outside 0..64.
    WaveformCalculator(AudioDisplaySource* pSource, const WaveformSettings& settings);
    ~WaveformCalculator() override;

    // The 8-byte block of WaveformSettings. A new order redraws (bRerender) but leaves the
    // summary as it is until its blocks are next dirty; the analog flag is taken as it
    // comes. A block of another length, or an order outside 0..64, changes nothing.
    void ApplySettings(const std::vector<uint8_t>& settings, bool& bRecalculate, bool& bRerender) override;

    // The interpolator rebuilt for the current order.
    void ResetInterpolator();

    static float PixelToSample(float x, uint32_t uWidth, float fSamples) noexcept
    {
        return (x + 0.5f) * fSamples / float(uWidth) - 0.5f;
    }
    static float SampleToPixel(float s, uint32_t uWidth, float fSamples) noexcept
    {
        return (s + 0.5f) * float(uWidth) / fSamples - 0.5f;
    }

    // ---- What the last pass computed (for the updater's thread and tests)

    const WaveformSettings& GetSettings() const { return m_settings; }
    const WaveformInterpolator& GetInterpolator() const { return m_interpolator; }
    const std::vector<std::vector<WaveformMinMax>>& GetBlockSummary() const { return m_blockSummary; }
    const std::vector<std::vector<WaveformMinMax>>& GetColumns() const { return m_columns; }
    const std::vector<std::vector<WaveformSamplePoint>>& GetSamplePoints() const { return m_samplePoints; }
    const std::vector<std::vector<WaveformCurvePoint>>& GetCurvePoints() const { return m_curvePoints; }
    int32_t GetPointRadius() const { return m_iPointRadius; }

    // For a test fixture: draw data as a pass leaves them.
    int32_t ComputeDrawData(int32_t iWidth);
    int32_t DrawLanes(ImageData& image);

protected:
    // Clears an analog image, brings the summary up to date for the dirty range, computes
    // the draw data for the visible range and draws every lane. 0 done, 1 stopped (a report
    // said stop, or a summary read failed), 2 failed (a draw step failed, or a sibling that
    // is no waveform calculator).
    int32_t Calculate(ImageData& image) override;
    int32_t CalculateDirtyRange(ImageData& image) override;

private:
    // The analog summary of nBlocks blocks from block first: runs of blocks read in one go and
    // traced on every processor. 0 done, 1 stopped (a report said stop, or a read failed).
    int32_t AnalogSummary(uint32_t K, uint64_t total, uint64_t first, uint64_t nBlocks);
    // The extremes of the curve around block w[M] .. w[M + 255] (analog summary); wd holds the
    // same samples as double, pPhases is scratch of 7 x 256 floats. Any thread: reads only the
    // interpolator.
    WaveformMinMax AnalogBlockExtremes(const float* w, const double* wd, uint32_t M, float* pPhases) const;
    // Reads n frames into m_window from frame uLead on and splits them into channels; every
    // frame outside [uLead, uLead + n) is silence and non-finite samples become 0.
    bool ReadWindow(uint32_t uChannels, uint32_t uFrames, uint32_t uLead, uint32_t n);
    // As ReadWindow, into the given buffers.
    bool ReadWindowInto(uint32_t uChannels, uint32_t uFrames, uint32_t uLead, uint32_t n, std::vector<float>& window,
                        std::vector<std::vector<float>>& channels);
    void DrawBars(ImageData& image, uint32_t uChannel, const PixelRange& lane, Color colour) const;
    void DrawCurve(ImageData& image, uint32_t uChannel, const PixelRange& lane) const;
    void DrawDots(ImageData& image, uint32_t uChannel, const PixelRange& lane) const;

    WaveformSettings m_settings;
    std::vector<std::vector<WaveformMinMax>> m_blockSummary;
    std::vector<std::vector<WaveformMinMax>> m_columns;
    int32_t m_iPointRadius = 0;
    std::vector<std::vector<WaveformSamplePoint>> m_samplePoints;
    std::vector<std::vector<WaveformCurvePoint>> m_curvePoints;
    WaveformInterpolator m_interpolator;
    // Scratch of the reads, kept between passes: interleaved frames and one run per channel.
    std::vector<float> m_window;
    std::vector<std::vector<float>> m_channels;
    // The analog summary reads the next run into these while the current one is traced.
    std::vector<float> m_nextWindow;
    std::vector<std::vector<float>> m_nextChannels;
    // The analog summary's workers (made at its first use) and their scratch: one block's
    // window (as float and as double) and the curve's steps.
    static constexpr uint64_t kAnalogRunBlocks = 1024;
    Util::Team* m_pTeam = nullptr;
    std::vector<std::vector<float>> m_analogScratch;
    std::vector<std::vector<double>> m_analogDoubles;
};
} // namespace UI
