/*
 * Checks a display source that reads an engine clip, using a file made by sox and the same samples
 * decoded to raw floats. The fixture opens the clip, and each test builds a source on the canvas,
 * the clip and a reader of its own. Reads advance the source's position, Seek sets it, and
 * choosing a version returns it to zero. The last test sends the clip and the raw samples through
 * two waveform calculators and expects the same outcome from both.
 */
#include "host/display/AudioCanvas.h"
#include "host/display/AudioDisplayEditListSource.h"
#include "host/display/WaveformCalculator.h"
#include "host/engine/Clip.h"
#include "host/engine/ErrorContext.h"

#include "MemorySource.h"
#include "UI/Image.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFrames = 3000;

// A sox-made stereo 16-bit clip of kFrames frames at 48 kHz, opened as an engine clip; sox
// also decodes it to raw floats, the reference every read is compared with.
class EditListSourceTest : public ::testing::Test
{
protected:
    // The order matters: the file is generated, then decoded, then opened as a clip. Without sox
    // the test is skipped, and a failed ASSERT here also keeps the test body from running, so the
    // tests can use pClip without checking it.
    void SetUp() override
    {
        if (!TestSupport::HaveProgram("sox"))
            GTEST_SKIP() << "sox is not installed";
        const std::string wav = files.Str() + "/clip.wav";
        const std::string raw = files.Str() + "/clip.f32";
        // The s after the number makes sox count samples instead of seconds. The two channels get
        // different tones, so swapped channels would show up in the comparisons.
        ASSERT_EQ(TestSupport::RunCommand("sox -q -r 48000 -c 2 -n -b 16 '" + wav + "' synth " +
                                          std::to_string(kFrames) + "s sine 440 sine 1234 vol 0.5"),
                  0);
        ASSERT_EQ(TestSupport::RunCommand("sox -q '" + wav + "' -t f32 '" + raw + "'"), 0);
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 3000 frames of two 4-byte floats are 24000 bytes; the memcpy below relies on this size,
        // since it copies as many bytes as were read.
        ASSERT_EQ(bytes.size(), std::size_t(kFrames) * 2 * sizeof(float));
        reference.resize(std::size_t(kFrames) * 2);
        std::memcpy(reference.data(), bytes.data(), bytes.size());
        pClip = std::make_unique<Travik::Clip>(errors, 1, FilePath(wav.c_str()), FolderPath((temp.Str() + "/").c_str()),
                                               2, 0);
        ASSERT_FALSE(errors.IsFailed());
    }

    // Every call creates a new reader, so two sources never share a position. The source is given
    // the addresses of the canvas and the clip, and must not outlive the fixture.
    std::unique_ptr<UI::AudioDisplayEditListSource> MakeSource()
    {
        return std::make_unique<UI::AudioDisplayEditListSource>(&canvas, "Clip", pClip.get(), pClip->CreateReader(0));
    }

    // Samples are interleaved, left first: frame 1000 of channel 1 is element 2001.
    float Reference(uint64_t uFrame, uint32_t uChannel) const { return reference[std::size_t(uFrame) * 2 + uChannel]; }

    TestSupport::TempDir files;
    TestSupport::TempDir temp;
    // Declared before the clip, like the temporary folder, because members are destroyed in
    // reverse order and the clip was built with both.
    Travik::ErrorContext errors{String()};
    UI::AudioCanvas canvas{44100.0f};
    std::unique_ptr<Travik::Clip> pClip;
    std::vector<float> reference;
};

TEST_F(EditListSourceTest, DescribesTheClipWithTheCanvassRateAndReadsItInEveryForm)
{
    auto pSource = MakeSource();
    EXPECT_EQ(pSource->GetSamplingRate(), 44100.0f); // the canvas's, not the file's 48 kHz
    canvas.SetSamplingRate(48000.0f);
    EXPECT_EQ(pSource->GetSamplingRate(), 48000.0f);
    EXPECT_EQ(pSource->GetChannelCount(), 2);
    EXPECT_EQ(pSource->GetLength(), kFrames);

    // The four forms read 100 frames each, one after the other, from 1000, 1100, 1200 and 1300,
    // and leave the position at 1400. The comparisons below use those starting points, so the
    // order of the reads must stay as it is.
    pSource->Seek(1000);
    std::vector<float> interleavedFloat(2 * 100);
    ASSERT_TRUE(pSource->ReadInterleavedFloat(100, interleavedFloat.data()));
    EXPECT_EQ(pSource->GetPosition(), 1100u);
    std::vector<double> interleavedDouble(2 * 100);
    ASSERT_TRUE(pSource->ReadInterleavedDouble(100, interleavedDouble.data()));
    std::vector<float> left(100), right(100);
    float* floats[] = {left.data(), right.data()};
    ASSERT_TRUE(pSource->ReadFloat(100, floats));
    std::vector<double> leftD(100), rightD(100);
    double* doubles[] = {leftD.data(), rightD.data()};
    ASSERT_TRUE(pSource->ReadDouble(100, doubles));
    EXPECT_EQ(pSource->GetPosition(), 1400u);
    for (uint32_t i = 0; i < 100; ++i)
        for (uint32_t c = 0; c < 2; ++c)
        {
            ASSERT_EQ(interleavedFloat[2 * i + c], Reference(1000 + i, c)) << i;
            // Widening a float to double is exact, so equality can be asked for without a
            // tolerance.
            ASSERT_EQ(interleavedDouble[2 * i + c], double(Reference(1100 + i, c))) << i;
            ASSERT_EQ((c ? right : left)[i], Reference(1200 + i, c)) << i;
            ASSERT_EQ((c ? rightD : leftD)[i], double(Reference(1300 + i, c))) << i;
        }
}

// Near the end fewer frames arrive than asked for: the result is false, the frames that did
// arrive are in place and the rest of every buffer is untouched; the per-channel forms
// de-interleave exactly those frames.
TEST_F(EditListSourceTest, AReadPastTheEndFailsAndDeliversExactlyTheFramesThatArrived)
{
    // The tones are generated at half volume, so no real sample can be mistaken for this marker.
    constexpr float kUntouched = 7.0f;
    for (const int form : {0, 1, 2, 3})
    {
        SCOPED_TRACE(form);
        auto pSource = MakeSource();
        // The read starts at frame 2970 and asks for 100, so 30 arrive and the position stops at
        // 3000.
        pSource->Seek(kFrames - 30);
        std::vector<double> interleaved(2 * 100, kUntouched);
        std::vector<double> channels[2] = {std::vector<double>(100, kUntouched), std::vector<double>(100, kUntouched)};
        bool bOk = true;
        if (form == 0)
        {
            std::vector<float> f(2 * 100, kUntouched);
            bOk = pSource->ReadInterleavedFloat(100, f.data());
            // The float forms are copied into the double buffers, so that one loop can check all
            // four forms.
            interleaved.assign(f.begin(), f.end());
        }
        else if (form == 1)
            bOk = pSource->ReadInterleavedDouble(100, interleaved.data());
        else if (form == 2)
        {
            std::vector<float> l(100, kUntouched), r(100, kUntouched);
            float* p[] = {l.data(), r.data()};
            bOk = pSource->ReadFloat(100, p);
            channels[0].assign(l.begin(), l.end());
            channels[1].assign(r.begin(), r.end());
        }
        else
        {
            double* p[] = {channels[0].data(), channels[1].data()};
            bOk = pSource->ReadDouble(100, p);
        }
        EXPECT_FALSE(bOk);
        EXPECT_EQ(pSource->GetPosition(), kFrames);
        for (uint32_t i = 0; i < 100; ++i)
            for (uint32_t c = 0; c < 2; ++c)
            {
                const double expected = i < 30 ? double(Reference(kFrames - 30 + i, c)) : double(kUntouched);
                // Forms 0 and 1 filled the interleaved buffer, forms 2 and 3 the per-channel ones.
                const double got = form < 2 ? interleaved[2 * i + c] : channels[c][i];
                ASSERT_EQ(got, expected) << i << " " << c;
            }
    }
}

// The editor's second display reads through a clone: positions are independent, and both
// follow their own version selection.
TEST_F(EditListSourceTest, AClonesReaderIsItsOwnAndVersionSelectionRewindsToFrameZero)
{
    Travik::EditList& list = *pClip->GetEditList();
    list.CopyVersion(1, 0);
    int iError = 0;
    bool bCancelled = false;
    // The segment added next names its data by byte offset in the temporary file, 1000 frames * 2
    // channels * 4 bytes = 8000, so the copy has to succeed first.
    ASSERT_TRUE(pClip->CopySourceToTemp(nullptr, &bCancelled, &iError));
    // Version 1: frames 0..99 are frames 1000..1099 of the source (float frames in the
    // temporary file, which the copy filled from offset 0).
    list.AddSegment(1, Travik::EditList::SegmentEdit{0, 100, 1000 * 2 * sizeof(float), 100});

    auto pSource = MakeSource();
    pSource->Seek(500);
    // Cloned while the source stands at 500, yet the clone begins at 0: the position isn't carried
    // over.
    const SharedPtr<UI::AudioDisplaySource> pClone = pSource->Clone();
    EXPECT_EQ(pClone->GetPosition(), 0u);
    EXPECT_EQ(pClone->GetName(), pSource->GetName());
    std::vector<float> frames(2 * 10);
    ASSERT_TRUE(pClone->ReadInterleavedFloat(10, frames.data()));
    EXPECT_EQ(pClone->GetPosition(), 10u);
    EXPECT_EQ(pSource->GetPosition(), 500u);
    EXPECT_EQ(frames[0], Reference(0, 0));

    // Unset: the last version; past the last: version 0; both rewind.
    struct Case
    {
        checked_uint version;
        float firstLeft;
    };
    // Version 1 begins with source frame 1000 and version 0 with frame 0, so the first left sample
    // tells which one was chosen. The last case must leave the source on version 1, because the
    // clone taken after the loop depends on it.
    for (const Case& c : {Case{checked_uint(), Reference(1000, 0)}, Case{checked_uint(7u), Reference(0, 0)},
                          Case{checked_uint(1u), Reference(1000, 0)}})
    {
        // Moves away from zero first, so that the rewind can be seen.
        pSource->Seek(123);
        pSource->SelectVersion(c.version);
        EXPECT_EQ(pSource->GetPosition(), 0u);
        ASSERT_TRUE(pSource->ReadInterleavedFloat(1, frames.data()));
        EXPECT_EQ(frames[0], c.firstLeft);
    }
    // The clone stays on version 0 at its own position.
    EXPECT_EQ(pClone->GetPosition(), 10u);
    // A clone of a source on version 1 reads version 1.
    const SharedPtr<UI::AudioDisplaySource> pCloneOf1 = pSource->Clone();
    ASSERT_TRUE(pCloneOf1->ReadInterleavedFloat(1, frames.data()));
    EXPECT_EQ(frames[0], Reference(1000, 0));
}

// A source may be built with a null reader: it reports no channels and no length, its reads return
// false, and it can still be cloned into a source that behaves the same way.
TEST_F(EditListSourceTest, WithoutAReaderTheSourceIsEmptyAndItsReadsFail)
{
    UI::AudioDisplayEditListSource source(&canvas, "Clip", pClip.get(), nullptr);
    EXPECT_EQ(source.GetChannelCount(), 0);
    EXPECT_EQ(source.GetLength(), 0u);
    float f = 0.0f;
    float* channels[] = {&f};
    EXPECT_FALSE(source.ReadInterleavedFloat(1, &f));
    EXPECT_FALSE(source.ReadFloat(1, channels));
    EXPECT_FALSE(source.Clone()->ReadInterleavedFloat(1, &f));
}
// The waveform calculator reads the clip through the source as it reads the same samples held
// in memory: equal summaries and equal pictures, plain and analog.
TEST_F(EditListSourceTest, AWaveformOfTheClipEqualsTheWaveformOfItsSamples)
{
    for (const bool bAnalog : {false, true})
    {
        SCOPED_TRACE(bAnalog);
        auto pSource = MakeSource();
        DisplayTest::MemorySource memory(2, reference);
        UI::WaveformCalculator through(pSource.get(), UI::WaveformSettings{30, bAnalog});
        UI::WaveformCalculator direct(&memory, UI::WaveformSettings{30, bAnalog});
        UI::AudioViewGeometry view;
        view.nChannels = 2;
        view.nTotalSamples = kFrames;
        view.visibleSamples = Travik::SampleRange{0, kFrames - 1};
        view.ampRange = view.visibleAmpRange = float_range{-1.0f, 1.0f};
        view.freqRange = view.visibleFreqRange = float_range{0.0f, 22050.0f};
        view.magRange = float_range{-120.0f, 0.0f};
        // 3000 samples over 300 columns make 10 samples a column, and 101 rows give two lanes of
        // 50 with one row between them.
        UI::Image images[2] = {UI::Image::Create(Size{300, 101}), UI::Image::Create(Size{300, 101})};
        UI::WaveformCalculator* calculators[2] = {&through, &direct};
        for (int k = 0; k < 2; ++k)
        {
            bool bRecalculate = false;
            bool bRerender = false;
            // The view goes in before the dirty range, and both before Run; the whole visible
            // range is marked, so the full clip is covered.
            calculators[k]->ApplyGeometry(view, bRecalculate, bRerender);
            calculators[k]->SetDirtyRange(view.visibleSamples, true);
            // Both images start with identical contents, so pixels that a run leaves alone can't
            // make the final comparison fail.
            std::fill_n(images[k]->Data(), 300 * 101, UI::WaveformCalculator::kClear);
            images[k]->hasTransparency = true;
            ASSERT_EQ(calculators[k]->Run(*images[k], nullptr, nullptr), UI::WaveformCalculator::kDone);
        }
        const auto& summary = through.GetBlockSummary();
        const auto& expected = direct.GetBlockSummary();
        ASSERT_EQ(summary.size(), 2u);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ(summary[ch].size(), expected[ch].size());
            // Only whole blocks of 256 frames are summarised: 3000 / 256 gives 11, and the last
            // 184 frames have no entry.
            ASSERT_EQ(summary[ch].size(), kFrames / 256);
            for (std::size_t b = 0; b < summary[ch].size(); ++b)
            {
                EXPECT_EQ(summary[ch][b].fMin, expected[ch][b].fMin) << ch << " " << b;
                EXPECT_EQ(summary[ch][b].fMax, expected[ch][b].fMax) << ch << " " << b;
            }
        }
        EXPECT_TRUE(std::equal(images[0]->Data(), images[0]->Data() + 300 * 101, images[1]->Data()));
    }
}
} // namespace
