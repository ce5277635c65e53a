/*
 * Tests the spectrogram calculator end to end: a rig holds a sample source, a view and an image, a
 * pass analyses frames into a store of byte columns, and the picture is drawn from that store.
 * Settings and view changes go in through the rig, then a pass with or without a dirty range does
 * the work. Results are checked against arithmetic, against numpy and sox run as outside programs,
 * and against a second calculator that starts from scratch. The numpy and sox tests exchange
 * headerless files through a scratch folder.
 */
#include "SpectrogramRig.h"

#include "UI/Image.h"
#include "UI/PngDecoder.h"
#include "UI/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include "BuildPaths.h"

namespace
{
using DisplayTest::FixedSettings;
using DisplayTest::Sine;
using DisplayTest::SpectrogramRig;
using Travik::SampleRange;

std::filesystem::path ScratchFolder()
{
    // The process id keeps test processes running at the same time apart. Within one process the
    // folder is shared, so a test that removes it must have finished with its files.
    const auto path = std::filesystem::temp_directory_path() / ("tamboro-spectrogram-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
}

// Writes the values in the machine's own byte order without a header, so the reader must know the
// type: float goes with numpy's float32, double with float64.
template <typename T>
void WriteRaw(const std::filesystem::path& path, const std::vector<T>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
}

// The counterpart of WriteRaw. A file that cannot be opened gives an empty vector rather than an
// error, which is why the callers check the size they get.
template <typename T>
std::vector<T> ReadRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division rounds down, so trailing bytes that do not fill a value are dropped: 10 bytes
    // read as float give 2 values.
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// True when the shell reports exit status 0. A program that is not installed makes the shell
// return a non-zero status, so it counts as a failure too.
bool RunCommand(const std::string& strCommand)
{
    return std::system(strCommand.c_str()) == 0;
}

// Keeps a picture under the build folder for people to look at; no test here reads it back.
void SaveShot(const UI::ImageData& image, const std::string& strName)
{
    const auto shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    UI::WritePngFile((shots / (strName + ".png")).c_str(), image.Data(), image.stride, Size(image.width, image.height),
                     false);
}

// Unit mean square makes levels comparable between window shapes and lengths. The windows can be
// read without a pass, so 64 silent samples are enough to set up the rig.
TEST(SpectrogramWindows, EveryWindowAtEveryLevelHasASumOfSquaresEqualToItsLength)
{
    for (int32_t iWindow = 0; iWindow < UI::SpectrogramSettings::kWindowCount; ++iWindow)
        for (int32_t iSize : {0, 3, 6, 9})
        {
            SpectrogramRig rig(1, std::vector<float>(64, 0.0f), FixedSettings(1, iSize, iWindow));
            const auto& windows = rig.calculator.GetWindows();
            ASSERT_EQ(windows.size(), 4u);
            for (uint32_t uLevel = 0; uLevel < 4; ++uLevel)
            {
                // Level 0 is four times the nominal size and each further level halves it. With
                // iSize 3 that is 4 << 8 = 1024, then 512, 256 and 128, so level 2 has the nominal
                // length.
                const size_t n = (4u << (5 + iSize)) >> uLevel;
                ASSERT_EQ(windows[uLevel].size(), n);
                double dSquares = 0.0;
                for (double w : windows[uLevel])
                    dSquares += w * w;
                // Dividing by n makes the tolerance relative, so it is equally strict for the
                // shortest and the longest window.
                EXPECT_NEAR(dSquares / double(n), 1.0, 2e-5)
                    << "window " << iWindow << " size " << iSize << " level " << uLevel;
                // Window 9 is the rectangular one. Its smallest value being 1 while the mean
                // square is also 1 means that it is flat.
                if (iWindow == 9)
                {
                    EXPECT_EQ(*std::min_element(windows[uLevel].begin(), windows[uLevel].end()), 1.0);
                }
            }
        }
}

// Size 1 gives a nominal length of 32 << 1 = 64, found at level 2. With an even length the centre
// falls between samples 31 and 32.
TEST(SpectrogramWindows, AGaussianWindowPeaksBetweenItsMiddleSamplesAndSetsTheFrameStatesWidth)
{
    SpectrogramRig rig(1, std::vector<float>(64, 0.0f), FixedSettings(0, 1, 2));
    const auto& w = rig.calculator.GetWindows()[2];
    ASSERT_EQ(w.size(), 64u);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_DOUBLE_EQ(w[i], w[63 - i]);
    // Samples 31 and 32 mirror each other, and max_element returns the first of equal maxima,
    // hence 31.
    EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), 31);
    EXPECT_FLOAT_EQ(rig.calculator.GetFrameStates()[2].GetGaussianWidth(), 0.12f);
}

// With room for neighbours on both sides a flat input of 3 stays 3. With 3 bins the reach of 5 is
// cut to 0, and the result is twice the input, 6.
TEST(SpectrogramWindows, SmoothingKeepsAConstantSpectrumAndDoublesWithoutNeighbours)
{
    const std::vector<float> flat(16, 3.0f);
    std::vector<float> out(16);
    UI::SpectrogramCalculator::SmoothSpectrum(flat.data(), out.data(), 16, 3);
    for (float v : out)
        EXPECT_NEAR(v, 3.0f, 1e-5f);
    UI::SpectrogramCalculator::SmoothSpectrum(flat.data(), out.data(), 3, 5); // k limited to 0
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], 6.0f, 1e-5f);
}

// Derived quantities of the defaults, and of the largest set-up against the budget.
TEST(SpectrogramCalculator, DefaultsGiveHop512And1025BinsAndTheLargestSetUpIsOverBudget)
{
    // 1025 bins are those of a real transform of 2048 points: 2048 / 2 + 1.
    UI::SpectrogramSettings s;
    SpectrogramRig rig(1, std::vector<float>(4096, 0.0f), s);
    EXPECT_EQ(rig.calculator.GetHop(), 512u);
    EXPECT_EQ(rig.calculator.GetBinCount(), 1025u);
    EXPECT_FALSE(rig.calculator.IsOverBudget());

    // The arguments after the type are FFT size, window, zero padding and overlap. Padding and
    // overlap are exponents of two, so 7 stands for a factor of 128.
    UI::SpectrogramSettings huge = FixedSettings(2, 11, 3, 7, 7);
    SpectrogramRig big(1, std::vector<float>(4096, 0.5f), huge);
    EXPECT_TRUE(big.calculator.IsOverBudget());
    // Paint the image first, so that the zeros found afterwards must have been written by the pass
    // that stopped.
    std::fill_n(big.pImage->Data(), size_t(big.pImage->stride) * big.pImage->height, 0xFF123456u);
    EXPECT_EQ(big.PassAll(), UI::AudioCalculator::kStopped); // the dirty range stays pending
    for (uint32_t p : big.Pixels())
        ASSERT_EQ(p, 0u);
    EXPECT_EQ(big.calculator.GetAnalysedFrames(), 0u);
    // A pass that brings no new dirty range ends as done, although the set-up is still over
    // budget.
    EXPECT_EQ(big.Pass(), UI::AudioCalculator::kDone);
}

// Silence has no power, so its logarithm must not be turned into an index. Two interleaved
// channels of 3000 frames go through the regular, multi-resolution and sparse analyses.
TEST(SpectrogramCalculator, SilenceGivesIndexZeroForEveryAnalysis)
{
    struct Case
    {
        int32_t iType;
        bool bReassignment;
    };
    for (const Case& c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}, Case{2, false}})
    {
        UI::SpectrogramSettings s = FixedSettings(c.iType, 2);
        s.bReassignment = c.bReassignment;
        SpectrogramRig rig(2, std::vector<float>(2 * 3000, 0.0f), s, 60, 61);
        ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone) << c.iType;
        const SampleRange computed = rig.calculator.GetComputedFrames();
        // An empty range is written {1, 0}. Without this check the loops below could run zero
        // times and the test would pass without looking at a column.
        ASSERT_LE(computed.first, computed.last);
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint64_t f = computed.first; f <= computed.last; ++f)
            {
                const uint8_t* p = rig.Column(ch, f);
                ASSERT_NE(p, nullptr);
                for (uint32_t b = 0; b < rig.calculator.GetBinCount(); ++b)
                    ASSERT_EQ(p[b], 0) << "type " << c.iType << " frame " << f << " bin " << b;
            }
    }
}

// Sixteen whole periods fit in the 256 samples, so a rectangular window leaks nothing into other
// bins. The bin's power is (256 / 2)^2, which the factor (2 / 256)^2 brings to 1, or 0 dB, and (0
// + 120) * 254 / 120 = 254.
TEST(SpectrogramCalculator, AFullScaleSineOnABinWithARectangularWindowReachesTheTopIndex)
{
    const uint32_t uN = 256;
    const double dHz = 16.0 * 44100.0 / uN;
    SpectrogramRig rig(1, Sine(8192, dHz), FixedSettings(0, 3, 9));
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    // With a hop of 64, frame 10 covers samples 10 * 64 - 128 = 512 to 767, well inside the
    // signal, so no zeros from outside it lower the level.
    const uint8_t* p = rig.Column(0, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[16], 254);
    EXPECT_EQ(*std::max_element(p, p + rig.calculator.GetBinCount()), 254);
}

// The column bytes of the regular transform against numpy's real FFT of the same windowed
// frame, mapped through the level rule.
TEST(SpectrogramCalculator, RegularColumnsMatchNumpysTransformOfTheSameFrames)
{
    // The fixed seed makes the signal the same in each run. Noise on top of two sines spreads the
    // levels over many bins, so the comparison is not mostly between zeros.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> signal = Sine(8192, 1234.5, 0.5);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += noise(random) + float(0.1 * std::sin(2.0 * M_PI * 9876.0 * double(i) / 44100.0));
    // N = 256, zero padding 2 (F = 512), overlap 4 (H = 64), Blackman.
    SpectrogramRig rig(1, signal, FixedSettings(0, 3, 5, 1, 2));
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    ASSERT_EQ(rig.calculator.GetHop(), 64u);

    const auto folder = ScratchFolder();
    WriteRaw(folder / "signal.f32", signal);
    // Level 2 has the nominal 256 samples and is the window of the regular transform. Handing over
    // the calculator's own window leaves the transform and the level rule as what is compared.
    WriteRaw(folder / "window.f64", rig.calculator.GetWindows()[2]);
    // Frame 2 starts at 2 * 64 - 128 = 0, the first one wholly inside the signal. Frame 127 starts
    // at 8000 and runs 64 samples past the end at 8192, which checks that missing samples count as
    // zero.
    const std::vector<uint32_t> frames = {2, 10, 50, 100, 127};
    std::string strFrames;
    for (uint32_t f : frames)
        strFrames += std::to_string(f) + ",";
    // N, F and H are written out in the script and must be changed together with the settings
    // above. The level rule maps -120..0 dB to 0..254, so -60 dB becomes 127; zero power and
    // anything below -120 dB become 0. The scale uses N and not F, because padding with zeros adds
    // no energy.
    const std::string strScript = "import numpy as np\n"
                                  "x = np.fromfile('" +
                                  (folder / "signal.f32").string() +
                                  "', dtype=np.float32).astype(np.float64)\n"
                                  "w = np.fromfile('" +
                                  (folder / "window.f64").string() +
                                  "', dtype=np.float64)\n"
                                  "N, F, H = 256, 512, 64\n"
                                  "rows = []\n"
                                  "for i in [" +
                                  strFrames +
                                  "]:\n"
                                  "    start = i * H - N // 2\n"
                                  "    frame = np.zeros(N)\n"
                                  "    for j in range(N):\n"
                                  "        k = start + j\n"
                                  "        if 0 <= k < len(x): frame[j] = x[k]\n"
                                  "    P = np.abs(np.fft.rfft(frame * w, F)) ** 2\n"
                                  "    with np.errstate(divide='ignore'):\n"
                                  "        v = (10 * np.log10(P) + 20 * np.log10(2.0 / N) + 120.0) * 254.0 / 120.0\n"
                                  "    b = np.where((P > 0) & (v >= 0), np.rint(np.minimum(254.0, v)), 0)\n"
                                  "    rows.append(b.astype(np.uint8))\n"
                                  "np.concatenate(rows).tofile('" +
                                  (folder / "bytes.u8").string() + "')\n";
    {
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before Python starts.
        std::ofstream(folder / "reference.py") << strScript;
    }
    // Needs numpy for this interpreter. A failed ASSERT leaves the test before remove_all, so the
    // script and its inputs remain in the scratch folder.
    ASSERT_TRUE(RunCommand("/usr/bin/python3 " + (folder / "reference.py").string()));
    const std::vector<uint8_t> reference = ReadRaw<uint8_t>(folder / "bytes.u8");
    const uint32_t uB = rig.calculator.GetBinCount();
    ASSERT_EQ(reference.size(), frames.size() * uB);
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const uint8_t* p = rig.Column(0, frames[k]);
        ASSERT_NE(p, nullptr);
        // One step of difference is allowed, since a level close to a half, such as 99.5, can
        // round either way after tiny differences in the arithmetic.
        for (uint32_t b = 0; b < uB; ++b)
            ASSERT_NEAR(int(p[b]), int(reference[k * uB + b]), 1) << "frame " << frames[k] << " bin " << b;
    }
    std::filesystem::remove_all(folder);
}

// The bin is the frequency times 8192 / 44100, rounded to the nearest: 400 Hz gives 74.3 and so
// 74, 800 Hz gives 148.6 and so 149. Frequencies above half the rate are held at the last bin.
TEST(SpectrogramCalculator, MultiResolutionBandsMeetAtTheirBinsAt44100Hz)
{
    SpectrogramRig rig(1, std::vector<float>(4096, 0.0f), FixedSettings(1, 6));
    EXPECT_EQ(rig.calculator.GetTransformSize(), 8192u);
    EXPECT_EQ(rig.calculator.FrequencyToBin(400.0f), 74u);
    EXPECT_EQ(rig.calculator.FrequencyToBin(800.0f), 149u);
    EXPECT_EQ(rig.calculator.FrequencyToBin(1600.0f), 297u);
    EXPECT_EQ(rig.calculator.FrequencyToBin(30000.0f), rig.calculator.GetBinCount() - 1);
    // At 22050 Hz the fade out of level 2 ends at the last bin.
    SpectrogramRig slow(1, std::vector<float>(4096, 0.0f), FixedSettings(1, 6), 50, 40, 22050.0f);
    // Half of 22050 Hz is 11025 Hz, so 12800 Hz lies beyond the spectrum and must be limited too.
    EXPECT_EQ(slow.calculator.FrequencyToBin(12800.0f), slow.calculator.GetBinCount() - 1);
    EXPECT_EQ(slow.PassAll(), UI::AudioCalculator::kDone);
}

// An onset (a sine that starts at frame 40) appears at the same column whatever the
// analysis delay: the delayed analyses write the column of the frame they complete.
TEST(SpectrogramCalculator, DelayedAnalysesPutAnOnsetInTheSameColumnAsTheRegularOne)
{
    const uint32_t uHop = 32; // N = 128, types 1 and 2 hop N / (2 ov) with ov = 2
    // The last argument is the sample where the sine starts, 40 * 32 = 1280; before it the signal
    // is silent.
    std::vector<float> signal = Sine(12000, 3000.0, 0.8, 44100.0, 40 * uHop);
    // Gives the first stored frame whose bin at 3000 Hz is above 200, about -25 dB, or -1 if there
    // is none. It uses EXPECT because ASSERT returns without a value, which a lambda returning a
    // number does not allow.
    const auto onsetColumn = [&](int32_t iType, bool bReassignment) {
        // The regular analysis hops N / overlap and the other two N / (2 * overlap). Overlap 4 for
        // the one and 2 for the others thus give the same hop of 32, and frame numbers can be
        // compared directly.
        UI::SpectrogramSettings s = FixedSettings(iType, 2, 1, 0, iType == 0 ? 2 : 1);
        s.bReassignment = bReassignment;
        SpectrogramRig rig(1, signal, s, 100, 80);
        EXPECT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
        EXPECT_EQ(rig.calculator.GetHop(), uHop);
        const uint32_t uBin = rig.calculator.FrequencyToBin(3000.0f);
        for (uint64_t f = 0; f < 100; ++f)
        {
            const uint8_t* p = rig.Column(0, f);
            if (p != nullptr && p[uBin] > 200)
                return int64_t(f);
        }
        return int64_t(-1);
    };
    const int64_t iRegular = onsetColumn(0, false);
    // Also catches the -1 of an onset that was not found, which the differences below could
    // otherwise hide if all of them failed alike.
    ASSERT_GE(iRegular, 30);
    EXPECT_NEAR(onsetColumn(0, true), iRegular, 2);
    EXPECT_NEAR(onsetColumn(1, false), iRegular, 8); // longer windows see the onset earlier
    EXPECT_NEAR(onsetColumn(2, false), iRegular, 8);
    EXPECT_NEAR(onsetColumn(2, false), onsetColumn(1, false), 4);
}

// A sox-made 1 kHz sine of 10 s in the linear mode: every column's brightest row is the row
// of 1000 Hz, and sox's own spectrogram of the file puts its peak at the same height.
TEST(SpectrogramCalculator, ASoxSineIsBrightestAtTheRowOf1000Hz)
{
    const auto folder = ScratchFolder();
    const auto wav = folder / "sine.wav";
    ASSERT_TRUE(RunCommand("sox -q -n -r 44100 -c 1 -b 16 " + wav.string() + " synth 10 sine 1000 gain -1"));
    // Headerless 32-bit floats, the layout that ReadRaw<float> expects.
    ASSERT_TRUE(
        RunCommand("sox -q " + wav.string() + " -t raw -e floating-point -b 32 " + (folder / "sine.f32").string()));
    const int32_t iRows = 200;
    // The -r option leaves out axes and legend, so the rows of the picture are frequencies from
    // top to bottom and nothing else.
    ASSERT_TRUE(RunCommand("sox -q " + wav.string() + " -n spectrogram -r -x 300 -y " + std::to_string(iRows) + " -o " +
                           (folder / "sox.png").string()));
    std::vector<float> samples = ReadRaw<float>(folder / "sine.f32");
    ASSERT_EQ(samples.size(), 441000u);

    UI::SpectrogramSettings s = FixedSettings(0, 6);
    SpectrogramRig rig(1, samples, s, 300, iRows);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    SaveShot(*rig.pImage, "spectrogram-sine-1k");
    // The frequency scale counts pixels from the bottom and image rows count from the top, hence
    // the flip.
    const int32_t iRow1k = rig.pImage->height - 1 - rig.calculator.GetFreqScale().FrequencyToPixel(1000.0, true);
    // Adds up the three colour channels and leaves out the top byte of the pixel.
    const auto brightness = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
    // The edge columns are skipped: frames at the very ends reach past the clip, and a sine cut
    // off there spreads over more rows.
    for (int32_t x = 2; x < rig.pImage->width - 2; ++x)
    {
        int32_t iBest = 0;
        for (int32_t y = 1; y < rig.pImage->height; ++y)
            if (brightness(rig.pImage->Row(y)[x]) > brightness(rig.pImage->Row(iBest)[x]))
                iBest = y;
        ASSERT_NEAR(iBest, iRow1k, 1) << "column " << x;
    }

    // sox's picture: rows from 0 Hz at the bottom to half the rate at the top.
    std::ifstream in(folder / "sox.png", std::ios::binary);
    std::vector<char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UI::Image soxImage = UI::DecodePngFromMemory(uint32_t(png.size()), png.data());
    ASSERT_NE(soxImage.GetData(), nullptr);
    const UI::ImageData& sox = *soxImage;
    ASSERT_GT(sox.height, 10);
    const int32_t x = sox.width / 2;
    int32_t iSoxBest = 0;
    for (int32_t y = 0; y < sox.height; ++y)
        if (brightness(sox.Row(y)[x]) > brightness(sox.Row(iSoxBest)[x]))
            iSoxBest = y;
    // The two pictures may differ in height, so the row is scaled by the distance between first
    // and last row. With 201 rows there and 200 here, row 100 becomes 100 * 199 / 200 = 99.5.
    const double dScaled = double(iSoxBest) * double(rig.pImage->height - 1) / double(sox.height - 1);
    EXPECT_NEAR(dScaled, double(iRow1k), 2.0);
    std::filesystem::remove_all(folder);
}

TEST(SpectrogramCalculator, AColourMapChangeRedrawsFromTheStoreWithoutAnalysing)
{
    UI::SpectrogramSettings s = FixedSettings(0, 4);
    SpectrogramRig rig(1, Sine(20000, 2000.0, 0.5), s);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    const uint64_t uAnalysed = rig.calculator.GetAnalysedFrames();
    const std::vector<uint32_t> before = rig.Pixels();
    s.iColorMap = 2;
    // Both flags start at the opposite of what is expected, so the checks fail if ApplySettings
    // leaves either of them untouched.
    bool bRecalculate = true;
    bool bRerender = false;
    rig.Apply(s, &bRecalculate, &bRerender);
    EXPECT_FALSE(bRecalculate);
    EXPECT_TRUE(bRerender);
    ASSERT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
    // An unchanged count of analysed frames shows that the new colours came from the stored bytes.
    EXPECT_EQ(rig.calculator.GetAnalysedFrames(), uAnalysed);
    EXPECT_NE(rig.Pixels(), before);
    // And back: the same picture as before.
    s.iColorMap = 0;
    rig.Apply(s);
    ASSERT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
    EXPECT_EQ(rig.calculator.GetAnalysedFrames(), uAnalysed);
    EXPECT_EQ(rig.Pixels(), before);
}

// The window is 512 samples long around its frame's centre, so a frame that begins before the edit
// can still contain changed samples. Frame 311, centred at 39808, reaches to 40064 and must be
// done again although 40000 / 128 is 312.
TEST(SpectrogramCalculator, AMidFileEditReanalysesOnlyFromTheDirtyFrame)
{
    UI::SpectrogramSettings s = FixedSettings(0, 4); // N = 512, H = 128
    std::vector<float> signal = Sine(64000, 700.0, 0.5);
    SpectrogramRig rig(1, signal, s);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    const uint64_t uAnalysed = rig.calculator.GetAnalysedFrames();
    const uint32_t uFrames = rig.calculator.GetFrameCount();

    // Samples from 40000 on change (an edit that shifts what follows).
    for (size_t i = 40000; i < signal.size(); ++i)
        signal[i] = 0.25f * std::sin(2.0f * float(M_PI) * 5000.0f * float(i) / 44100.0f);
    rig.source.SetFrames(signal);
    // The source already holds the new samples; the dirty range is what tells the calculator which
    // stored columns no longer fit them.
    ASSERT_EQ(rig.Pass(SampleRange{40000, 63999}), UI::AudioCalculator::kDone);
    const uint64_t uAgain = rig.calculator.GetAnalysedFrames() - uAnalysed;
    const uint64_t uFromDirty = uFrames - 40000 / 128;
    EXPECT_GE(uAgain, uFromDirty);
    EXPECT_LE(uAgain, uFromDirty + 8); // the lead-in of the window
    // The next pass, with nothing dirty, only draws.
    ASSERT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
    EXPECT_EQ(rig.calculator.GetAnalysedFrames() - uAnalysed, uAgain);

    // The edited picture equals one computed from scratch.
    SpectrogramRig fresh(1, signal, s);
    ASSERT_EQ(fresh.PassAll(), UI::AudioCalculator::kDone);
    EXPECT_EQ(rig.Pixels(), fresh.Pixels());
}

// Scrolling, zooming and edits followed by a forced full recompute give the picture the
// incremental passes gave.
TEST(SpectrogramCalculator, IncrementalPassesDrawWhatAFullRecomputeDraws)
{
    for (int32_t iType : {0, 2})
    {
        UI::SpectrogramSettings s = FixedSettings(iType, 3, 3, 0, 1);
        std::vector<float> signal = Sine(120000, 900.0, 0.5);
        for (size_t i = 0; i < signal.size(); i += 5000)
            signal[i] = 1.0f; // clicks
        SpectrogramRig rig(1, signal, s, 150, 90);
        struct Step
        {
            uint64_t uFirst, uLast;
            SampleRange dirty;
        };
        // The order matters, because each step starts from the store the earlier ones left. The
        // views overlap, jump back, widen to the whole clip and end at about 13 samples per pixel,
        // less than a hop. A dirty range of {1, 0} is empty.
        const Step steps[] = {
            {0, 29999, {0, 119999}},         {20000, 49999, {1, 0}},  {40000, 59999, {1, 0}}, {10000, 89999, {1, 0}},
            {30000, 59999, {45000, 119999}}, {60000, 119999, {1, 0}}, {0, 119999, {1, 0}},    {50000, 52000, {1, 0}},
        };
        for (const Step& step : steps)
        {
            // The one step with this dirty start is also where the signal changes, so the samples
            // and the dirty range must be kept in step.
            if (step.dirty.first == 45000)
            {
                for (size_t i = 45000; i < signal.size(); ++i)
                    signal[i] *= -0.5f;
                rig.source.SetFrames(signal);
            }
            rig.Show(step.uFirst, step.uLast);
            ASSERT_EQ(rig.Pass(step.dirty), UI::AudioCalculator::kDone);
            const std::vector<uint32_t> incremental = rig.Pixels();
            // Built inside the loop from the current signal, so after the edit the reference
            // contains the edited samples as well.
            SpectrogramRig fresh(1, signal, s, 150, 90);
            fresh.Show(step.uFirst, step.uLast);
            ASSERT_EQ(fresh.PassAll(), UI::AudioCalculator::kDone);
            EXPECT_EQ(incremental, fresh.Pixels()) << "type " << iType << " view " << step.uFirst;
        }
    }
}

// A calculator whose store cannot be allocated.
class StarvedCalculator : public UI::SpectrogramCalculator
{
public:
    using UI::SpectrogramCalculator::SpectrogramCalculator;
    // Starts out failing; the test clears it to let a pass succeed and sets it again for a later
    // shortage.
    bool bFail = true;

protected:
    void ResizeStore(size_t uArrays, size_t uBytes) override
    {
        // Thrown before the base class is called, as a failing allocation inside it would be.
        if (bFail)
            throw std::bad_alloc();
        UI::SpectrogramCalculator::ResizeStore(uArrays, uBytes);
    }
};

TEST(SpectrogramCalculator, RunningOutOfMemoryPostsTheNoteOnceAndReturnsAtOnce)
{
    DisplayTest::MemorySource source(1, Sine(20000, 500.0));
    StarvedCalculator calculator(&source, FixedSettings(0, 4));
    std::vector<std::pair<std::string, std::string>> notes;
    std::vector<std::thread::id> threads;
    // Set before the first pass, since the note is posted while Run is failing.
    calculator.SetOutOfMemoryNotice([&](const String& strCaption, const String& strText) {
        notes.emplace_back(strCaption.GetCString(), strText.GetCString());
        threads.push_back(std::this_thread::get_id());
    });
    UI::AudioViewGeometry view;
    view.nChannels = 1;
    view.nTotalSamples = 20000;
    view.visibleSamples = SampleRange{0, 19999};
    view.ampRange = view.visibleAmpRange = float_range{-1.0f, 1.0f};
    view.freqRange = view.visibleFreqRange = float_range{0.0f, 22050.0f};
    bool bRecalculate = false;
    bool bRerender = false;
    calculator.ApplyGeometry(view, bRecalculate, bRerender);
    std::unique_ptr<UI::ImageData> pImage(UI::ImageData::Allocate(50, 40));
    // Three failing passes in a row must leave a single note, and after each of them both ranges
    // must be empty, so that nothing is drawn from a store that does not exist.
    for (int i = 0; i < 3; ++i)
    {
        calculator.SetDirtyRange(SampleRange{0, 19999}, true);
        EXPECT_EQ(calculator.Run(*pImage, nullptr, nullptr), UI::AudioCalculator::kFailed);
        EXPECT_EQ(calculator.GetBufferedFrames(), (SampleRange{1, 0}));
        EXPECT_EQ(calculator.GetComputedFrames(), (SampleRange{1, 0}));
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, "Spectrogram error");
    EXPECT_EQ(notes[0].second, "Out of memory when trying to allocate memory for a spectrogram.");
    // Once memory is there again, the pass succeeds; a later shortage is noted again.
    calculator.bFail = false;
    calculator.SetDirtyRange(SampleRange{0, 19999}, true);
    EXPECT_EQ(calculator.Run(*pImage, nullptr, nullptr), UI::AudioCalculator::kDone);
    calculator.bFail = true;
    // A larger FFT size needs more bins per column, so the next pass has to resize the store and
    // meets the shortage. The success in between is what allows a second note.
    UI::SpectrogramSettings bigger = FixedSettings(0, 6);
    calculator.ApplySettings(bigger.ToBytes(), bRecalculate, bRerender);
    calculator.SetDirtyRange(SampleRange{0, 19999}, true);
    EXPECT_EQ(calculator.Run(*pImage, nullptr, nullptr), UI::AudioCalculator::kFailed);
    EXPECT_EQ(notes.size(), 2u);
}

TEST(SpectrogramCalculator, RecordsThatAreNotWholeOrOutOfRangeAreIgnored)
{
    SpectrogramRig rig(1, Sine(4096, 500.0), FixedSettings(0, 4));
    struct Case
    {
        const char* szWhat;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*spoil)(UI::SpectrogramSettings&);
    };
    // Each entry spoils one field of an otherwise valid record. FFT size 12 and zero padding 8 are
    // one past the 11 and 7 that the largest set-up uses. NaN needs its own case, since it
    // compares false with any limit.
    const Case cases[] = {
        {"type", [](UI::SpectrogramSettings& s) { s.iType = 3; }},
        {"FFT size", [](UI::SpectrogramSettings& s) { s.iFFTSize = 12; }},
        {"negative FFT size", [](UI::SpectrogramSettings& s) { s.iFFTSize = -1; }},
        {"zero padding", [](UI::SpectrogramSettings& s) { s.iZeroPadding = 8; }},
        {"overlap", [](UI::SpectrogramSettings& s) { s.iOverlap = 40; }},
        {"window", [](UI::SpectrogramSettings& s) { s.iWindow = 11; }},
        {"colour map", [](UI::SpectrogramSettings& s) { s.iColorMap = 5; }},
        {"budget", [](UI::SpectrogramSettings& s) { s.fBudget = -1.0f; }},
        {"NaN budget", [](UI::SpectrogramSettings& s) { s.fBudget = std::nanf(""); }},
    };
    for (const Case& c : cases)
    {
        UI::SpectrogramSettings s = FixedSettings(0, 4);
        c.spoil(s);
        // The flags start as true, so a refused record must actively clear them.
        bool bRecalculate = true;
        bool bRerender = true;
        rig.calculator.ApplySettings(s.ToBytes(), bRecalculate, bRerender);
        EXPECT_FALSE(bRecalculate || bRerender) << c.szWhat;
        // The settings waiting to be used must still be the old ones; a record is refused as a
        // whole, not field by field.
        EXPECT_EQ(rig.calculator.GetPendingSettings().iFFTSize, 4) << c.szWhat;
    }
    bool bRecalculate = true;
    bool bRerender = true;
    // Five bytes are too few for a whole record, so the length must be checked before any field is
    // read.
    rig.calculator.ApplySettings(std::vector<uint8_t>(5, 0), bRecalculate, bRerender);
    EXPECT_FALSE(bRecalculate || bRerender);
    EXPECT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
}

// While less than ten seconds are visible, the automatic choice decides the FFT size. A new size
// is accepted and reported as a change, but it takes effect in the pass after the view has grown.
TEST(SpectrogramCalculator, WithAutomaticResolutionAnFFTSizeChangeWaitsForTenVisibleSeconds)
{
    UI::SpectrogramSettings s = FixedSettings(0, 6);
    s.bAutoResolution = true;
    SpectrogramRig rig(1, Sine(44100 * 12, 500.0, 0.5), s, 100, 60);
    rig.Show(0, 44100 - 1);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    const int32_t iChosen = rig.calculator.GetCurrentSettings().iFFTSize;
    // The automatic choice may go below the requested size but not above it.
    EXPECT_LE(iChosen, 6);
    s.iFFTSize = 8;
    bool bRecalculate = false;
    bool bRerender = false;
    rig.Apply(s, &bRecalculate, &bRerender);
    EXPECT_TRUE(bRecalculate && bRerender);
    EXPECT_EQ(rig.calculator.GetCurrentSettings().iFFTSize, iChosen);
    // Twelve seconds are now visible, more than the ten required, so this pass takes over the
    // waiting size 8.
    rig.Show(0, 44100 * 12 - 1);
    ASSERT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
    EXPECT_EQ(rig.calculator.GetCurrentSettings().iFFTSize, 8);
}

// The 3 s view exceeds the threshold of 1, so the picture is drawn directly: no frames are counted
// as analysed and the computed range stays empty.
TEST(SpectrogramCalculator, APreviewDrawsLongViewsWithoutTheStore)
{
    UI::SpectrogramSettings s = FixedSettings(0, 6);
    s.bPreview = true;
    s.fPreviewThreshold = 1.0f;
    SpectrogramRig rig(1, Sine(44100 * 3, 1000.0, 0.5), s, 120, 100);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    EXPECT_EQ(rig.calculator.GetAnalysedFrames(), 0u);
    EXPECT_EQ(rig.calculator.GetComputedFrames(), (SampleRange{1, 0}));
    // Something bright was drawn, and near the row of 1000 Hz.
    const int32_t iRow = rig.pImage->height - 1 - rig.calculator.GetFreqScale().FrequencyToPixel(1000.0, true);
    const uint32_t uTop = rig.calculator.GetColorTable()[254];
    int32_t iHits = 0;
    // Looks in the middle column at the expected row and its two neighbours, kept inside the
    // image. A pixel that is not black is enough, because a preview need not reach the exact
    // level.
    for (int32_t y = std::max(0, iRow - 1); y <= std::min(rig.pImage->height - 1, iRow + 1); ++y)
        iHits += rig.pImage->Row(y)[60] == uTop || (rig.pImage->Row(y)[60] & 0xFFFFFF) != 0 ? 1 : 0;
    EXPECT_GT(iHits, 0);
}

TEST(SpectrogramCalculator, AnEmptyViewClearsTheImage)
{
    SpectrogramRig rig(1, Sine(4096, 500.0), FixedSettings(0, 4), 30, 20);
    // Last below first means that no samples are visible.
    rig.view.visibleSamples = SampleRange{1, 0};
    rig.ApplyView();
    std::fill_n(rig.pImage->Data(), size_t(rig.pImage->stride) * rig.pImage->height, 0xFFFFFFFFu);
    EXPECT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
    for (uint32_t p : rig.Pixels())
        ASSERT_EQ(p, 0u);
    // With nothing visible a dirty range cannot be worked off, so the pass reports stopped, where
    // the pass without one reported done.
    EXPECT_EQ(rig.Pass(SampleRange{0, 10}), UI::AudioCalculator::kStopped);
}

// The interpolating drawing reads no bin past the last one, and non-finite samples give
// bytes, not wild indexes.
TEST(SpectrogramCalculator, HostileSamplesAndViewsDrawWithinTheStore)
{
    // 21000 Hz lies close to half the rate, so there is energy in the top bins, where
    // interpolation could reach beyond the last one.
    std::vector<float> signal = Sine(30000, 21000.0, 1.0);
    // The step of 97 is odd, so even and odd positions alternate and the signal gets both NaN and
    // infinity.
    for (size_t i = 0; i < signal.size(); i += 97)
        signal[i] = (i % 2) ? std::numeric_limits<float>::infinity() : std::nanf("");
    for (int32_t iType : {0, 1, 2})
        for (bool bReassignment : {false, true})
        {
            UI::SpectrogramSettings s = FixedSettings(iType, 1);
            s.bReassignment = bReassignment;
            SpectrogramRig rig(1, signal, s, 400, 300);
            rig.Show(100, 2000); // zoomed in: the interpolating drawing
            EXPECT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
            rig.Show(0, 29999);
            EXPECT_EQ(rig.Pass(), UI::AudioCalculator::kDone);
        }
}
} // namespace

namespace
{
// Rows above half the sampling rate show the last bin, in both drawings.
TEST(SpectrogramCalculator, RowsAboveHalfTheRateShowTheLastBin)
{
    for (bool bBilinear : {false, true})
    {
        UI::SpectrogramSettings s = FixedSettings(0, 3);
        s.bBilinear = bBilinear;
        // At 256 points 21900 Hz falls on bin 127.1, next to the last bin 128, so the rows under
        // test show a level above zero.
        std::vector<float> signal = Sine(20000, 21900.0, 0.9);
        SpectrogramRig rig(1, signal, s, 80, 101);
        // The view reaches to twice the highest frequency of the signal. With 101 rows a row is
        // 441 Hz, so row 50 is at 22050 Hz and row 39 at about 26900 Hz, still above it.
        rig.view.freqRange = rig.view.visibleFreqRange = float_range{0.0f, 44100.0f};
        rig.ApplyView();
        ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
        const auto& table = rig.calculator.GetColorTable();
        const uint32_t uLast = rig.calculator.GetBinCount() - 1;
        for (int32_t x = 10; x < 70; x += 7)
        {
            // The top rows (well above 22050 Hz) all show the last bin: of the nearest frame,
            // or interpolating, a value between the frames under the pixel.
            const auto first = uint64_t(std::floor(rig.calculator.PixelToFrameF(float(x) - 0.5f)));
            // Together with the line before, this takes in the frames under the pixel's full
            // width, half a pixel to each side and rounded outwards.
            const auto last = uint64_t(std::ceil(rig.calculator.PixelToFrameF(float(x) + 0.5f)));
            uint8_t uLow = 255, uHigh = 0;
            for (uint64_t f = first; f <= last; ++f)
            {
                uLow = std::min(uLow, rig.Column(0, f)[uLast]);
                uHigh = std::max(uHigh, rig.Column(0, f)[uLast]);
            }
            const uint8_t* p = rig.Column(0, uint64_t(std::nearbyint(rig.calculator.PixelToFrameF(float(x)))));
            ASSERT_NE(p, nullptr);
            const uint32_t uTop = rig.pImage->Row(0)[x];
            if (bBilinear)
            {
                // An interpolated level lies between the lowest and highest of the neighbouring
                // frames, so its colour must be among those table entries, both ends included.
                // Getting the end iterator back means it was not found.
                EXPECT_NE(std::find(table.begin() + uLow, table.begin() + uHigh + 1, uTop), table.begin() + uHigh + 1)
                    << "x " << x;
            }
            else
                EXPECT_EQ(uTop, table[p[uLast]]) << "x " << x;
            // Rows above half the rate have no bins of their own, so they must repeat the colour
            // of the top row exactly.
            for (int32_t y = 1; y < 40; ++y)
                ASSERT_EQ(rig.pImage->Row(y)[x], uTop) << "bilinear " << bBilinear << " x " << x;
        }
    }
}
} // namespace
