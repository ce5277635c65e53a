// The level of every analysis type against numpy: a -30 dBFS sine and a sweep made by sox,
// analysed at three transform sizes; at the signal's bin each type's stored index reads
// within 0.5 dB of 10 log10 P + 20 log10(2 / n), P being numpy's power of the frame through
// the window of length n (for the multi-level types the level that the band takes, or, for
// the adaptively sparse one, within the range of the four levels it mixes).

#include "SpectrogramRig.h"

#include "UI/PngEncoder.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using DisplayTest::FixedSettings;
using DisplayTest::SpectrogramRig;

constexpr double kRate = 44100.0;
// 1378.125 Hz is bin 8 of 256, 32 of 1024 and 128 of 4096, so no level is lost between bins. The
// sox arguments in kCases repeat the number and must change with it.
constexpr double kSineHz = 8.0 * kRate / 256.0; // on a bin centre of every transform size used
constexpr double kSeconds = 1.5;
// Far enough from both ends of the 1.5 seconds that the longest window, 4096 samples or about 93
// ms, lies wholly inside the signal.
constexpr double kFrameSeconds = 0.7;

struct LevelCase
{
    const char* pszName;
    const char* pszSynth; // sox synth arguments after the length
    bool bSweep;          // the bin is numpy's peak, not the sine's frequency
    uint32_t uBandLevel;  // the multi-resolution level of the signal's band
};

// Each signal stays in one band for its whole length: 3500 to 6000 Hz lies within 3200 to 6400, so
// the band level does not depend on the exact frequency at the chosen time. The brightness test
// takes the sweep by its position, kCases[1].
const LevelCase kCases[] = {
    {"Sine", "sine 1378.125", false, 1},  // 800 .. 1600 Hz: level 1
    {"Sweep", "sine 3500-6000", true, 2}, // 4667 Hz at 0.7 s: 3200 .. 6400 Hz, level 2
};

// Has sox write headerless mono 32-bit floats to the folder and reads them back. 1.5 seconds give
// 66150 samples.
std::vector<float> SoxSignal(const TestSupport::TempDir& folder, const LevelCase& c)
{
    const auto raw = folder.Path() / "signal.f32";
    const std::string strCommand = "sox -q -n -r 44100 -c 1 -b 32 -e floating-point -t raw " + raw.string() +
                                   " synth " + std::to_string(kSeconds) + " " + c.pszSynth + " vol -30dB";
    // Not fatal, since a function returning a value cannot use ASSERT; after a failure the
    // caller's check of the signal's length ends the test.
    EXPECT_EQ(TestSupport::RunCommand(strCommand), 0) << strCommand;
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops an incomplete sample at the end of the file.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// One analysed frame: the calculator's geometry, windows and stored column.
struct AnalysedFrame
{
    int32_t iType;
    // Longest window, transform size and hop in samples, then the frame's index and the bin of the
    // sine. The transform size is kept apart from the window because zero padding can make it
    // larger.
    uint32_t uW, uF, uH, uFrame, uSineBin;
    std::vector<std::vector<double>> windows;
    // A copy of the stored indexes, because the calculator they come from is gone by the time
    // numpy's levels are compared.
    std::vector<uint8_t> column;
    float fLow, fHigh;
};

// numpy's dB value 10 log10 P + 20 log10(2 / n) of every bin of every frame, per level: rows
// of B doubles for levels 0..3 (for type 0 only row 2 is meaningful, its window being N long).
// One python run for all frames.
std::vector<std::vector<std::vector<double>>> NumpyLevels(const TestSupport::TempDir& folder,
                                                          const std::vector<float>& signal,
                                                          const std::vector<AnalysedFrame>& frames)
{
    // The temporary stream closes at the end of the statement, so each file is complete on disk
    // before python starts.
    const auto write = [&](const std::filesystem::path& path, const void* p, size_t uBytes) {
        std::ofstream(path, std::ios::binary).write(static_cast<const char*>(p), std::streamsize(uBytes));
    };
    const std::filesystem::path d = folder.Path();
    write(d / "x.f32", signal.data(), signal.size() * sizeof(float));
    std::string strJobs;
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const AnalysedFrame& a = frames[k];
        // The names carry job number and level, as in w3_2.f64, and the script builds the same
        // names from its own k and l.
        for (uint32_t l = 0; l < UI::SpectrogramCalculator::kLevels; ++l)
            write(d / ("w" + std::to_string(k) + "_" + std::to_string(l) + ".f64"), a.windows[l].data(),
                  a.windows[l].size() * sizeof(double));
        // Each job becomes a python tuple literal, hence True and False; the comma left after the
        // last one is allowed in a python list.
        strJobs += "(" + std::to_string(a.uW) + ", " + std::to_string(a.uF) + ", " + std::to_string(a.uH) + ", " +
                   std::to_string(a.uFrame) + ", " + (a.iType == 0 ? "True" : "False") + "), ";
    }
    // Frame f is centred on sample f * H, and whatever falls outside the signal stays zero. Level
    // l uses the middle W >> l samples: with W = 1024, level 2 takes 256 samples starting at 384.
    // For type 0 every row expects the full length W. A window of any other length yields a row of
    // -1000, so each job writes four rows of F / 2 + 1 doubles, the layout the reader below counts
    // on.
    const std::string strScript = "import numpy as np\n"
                                  "d = '" +
                                  d.string() +
                                  "/'\n"
                                  "x = np.fromfile(d + 'x.f32', dtype=np.float32).astype(np.float64)\n"
                                  "out = []\n"
                                  "for k, (W, F, H, f, single) in enumerate([" +
                                  strJobs +
                                  "]):\n"
                                  "    start = f * H - W // 2\n"
                                  "    frame = np.zeros(W)\n"
                                  "    lo, hi = max(0, start), min(len(x), start + W)\n"
                                  "    frame[lo - start:hi - start] = x[lo:hi]\n"
                                  "    for l in range(4):\n"
                                  "        w = np.fromfile(d + 'w%d_%d.f64' % (k, l), dtype=np.float64)\n"
                                  "        n = W if single else W >> l\n"
                                  "        if len(w) != n:\n"
                                  "            out.append(np.full(F // 2 + 1, -1000.0)); continue\n"
                                  "        seg = frame[(W - n) // 2:(W - n) // 2 + n] * w\n"
                                  "        P = np.abs(np.fft.rfft(seg, F)) ** 2\n"
                                  "        with np.errstate(divide='ignore'):\n"
                                  "            out.append(10 * np.log10(P) + 20 * np.log10(2.0 / n))\n"
                                  "np.concatenate(out).astype(np.float64).tofile(d + 'levels.f64')\n";
    std::ofstream(d / "levels.py") << strScript;
    // The same interpreter that the test probes for numpy before it starts.
    EXPECT_EQ(TestSupport::RunCommand("/usr/bin/python3 " + (d / "levels.py").string()), 0);
    std::ifstream in(d / "levels.f64", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::vector<double>>> result;
    size_t uOffset = 0;
    for (const AnalysedFrame& a : frames)
    {
        // Must equal the script's F // 2 + 1, or every later row would be read from the wrong
        // offset.
        const size_t uB = a.uF / 2 + 1;
        std::vector<std::vector<double>> rows(UI::SpectrogramCalculator::kLevels, std::vector<double>(uB, -1000.0));
        for (std::vector<double>& row : rows)
        {
            // Also catches a script that failed and left no file, as `bytes` is then empty. The
            // empty result makes the caller's size check stop the test.
            if (uOffset + uB * sizeof(double) > bytes.size())
            {
                ADD_FAILURE() << "numpy wrote " << bytes.size() << " bytes";
                return {};
            }
            std::memcpy(row.data(), bytes.data() + uOffset, uB * sizeof(double));
            uOffset += uB * sizeof(double);
        }
        result.push_back(std::move(rows));
    }
    return result;
}

TEST(SpectrogramLevels, EveryTypeReadsTheLevelOfItsWindowAtTheSignalsBin)
{
    // Missing tools skip the test instead of failing it; python is not tried when sox is absent.
    if (!TestSupport::HaveProgram("sox") || TestSupport::RunCommand("/usr/bin/python3 -c 'import numpy'") != 0)
        GTEST_SKIP() << "needs sox and python3-numpy";
    for (const LevelCase& c : kCases)
    {
        TestSupport::TempDir folder;
        const std::vector<float> signal = SoxSignal(folder, c);
        ASSERT_EQ(signal.size(), size_t(kSeconds * kRate));
        std::vector<AnalysedFrame> frames;
        // Nine frames per signal, three sizes by three types, are gathered first so that python
        // starts only once for all of them.
        for (int32_t iFFTSize : {3, 5, 7}) // N = 256, 1024, 4096
            for (int32_t iType : {0, 1, 2})
            {
                SpectrogramRig rig(1, signal, FixedSettings(iType, iFFTSize), 100, 60);
                ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
                const UI::SpectrogramCalculator& calculator = rig.calculator;
                // The frame nearest to 0.7 s, which is sample 30870. With a hop of 256, for
                // instance, 120.59 rounds to frame 121, centred on sample 30976.
                const auto uFrame = uint32_t(kFrameSeconds * kRate / calculator.GetHop() + 0.5);
                const uint8_t* pColumn = rig.Column(0, uFrame);
                ASSERT_NE(pColumn, nullptr);
                const UI::SpectrogramSettings& s = calculator.GetCurrentSettings();
                frames.push_back(
                    {iType, calculator.GetLongestWindow(), calculator.GetTransformSize(), calculator.GetHop(), uFrame,
                     calculator.FrequencyToBin(float(kSineHz)), calculator.GetWindows(),
                     std::vector<uint8_t>(pColumn, pColumn + calculator.GetBinCount()), s.fAmpLow, s.fAmpHigh});
            }
        const auto levels = NumpyLevels(folder, signal, frames);
        ASSERT_EQ(levels.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k)
        {
            const AnalysedFrame& a = frames[k];
            SCOPED_TRACE(std::string(c.pszName) + ", W = " + std::to_string(a.uW) + ", type " +
                         std::to_string(a.iType));
            // Type 0 has its single window in row 2; the other types are looked up at the level of
            // the signal's band.
            const std::vector<double>& own = levels[k][a.iType == 0 ? 2 : c.uBandLevel];
            // The sweep has no fixed bin, so numpy's own peak decides where the stored column is
            // read.
            const uint32_t uBin =
                c.bSweep ? uint32_t(std::max_element(own.begin(), own.end()) - own.begin()) : a.uSineBin;
            // Index 0 stands for the low end of the range and 254 for the high end. With -120 to 0
            // dB, index 187 reads -31.65 dB; one step is 0.47 dB, just inside the tolerance of
            // 0.5.
            const double dRead = a.fLow + a.column[uBin] * (a.fHigh - a.fLow) / 254.0;
            if (a.iType == 2)
            {
                // A mix of the four levels cannot lie outside their smallest and largest value, so
                // that span, widened by the tolerance, is all that can be required of type 2.
                double dLow = 1e9, dHigh = -1e9;
                for (const std::vector<double>& row : levels[k])
                {
                    dLow = std::min(dLow, row[uBin]);
                    dHigh = std::max(dHigh, row[uBin]);
                }
                EXPECT_GE(dRead, dLow - 0.5) << "bin " << uBin;
                EXPECT_LE(dRead, dHigh + 0.5) << "bin " << uBin;
            }
            else
            {
                EXPECT_NEAR(dRead, own[uBin], 0.5) << "bin " << uBin;
            }
            if (!c.bSweep)
            {
                // Checks the reference rather than the calculator. A Hann window scaled to a mean
                // square of one has a mean of sqrt(2 / 3), or -1.76 dB, which takes -30 to about
                // -31.8.
                EXPECT_NEAR(own[uBin], -31.8, 0.5) << "a -30 dBFS sine through a Hann window";
            }
        }
    }
}

// The sweep through the regular and the multi-resolution analysis side by side, at the same
// colour scale: screenshots/display/spectrogram-sweep-type0-type1.png. Both read the same
// brightest level.
TEST(SpectrogramLevels, ATypeOneSweepIsAsBrightAsTheTypeZeroOne)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "needs sox";
    TestSupport::TempDir folder;
    const std::vector<float> signal = SoxSignal(folder, kCases[1]);
    constexpr int32_t kWidth = 300, kHeight = 200;
    // Two pictures side by side with a gap of 4 pixels: 604 by 200. The gap keeps the white filled
    // in here.
    std::vector<uint32_t> both(size_t(2 * kWidth + 4) * kHeight, 0xFFFFFFu);
    uint8_t brightest[2] = {};
    for (int32_t iType : {0, 1})
    {
        UI::SpectrogramSettings s = FixedSettings(iType, 5);
        s.iFreqScaleMode = 0;
        SpectrogramRig rig(1, signal, s, kWidth, kHeight);
        ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
        const Travik::SampleRange frames = rig.calculator.GetComputedFrames();
        // The range includes its last frame, hence <=.
        for (uint64_t f = frames.first; f <= frames.last; ++f)
        {
            const uint8_t* p = rig.Column(0, f);
            brightest[iType] = std::max(brightest[iType], *std::max_element(p, p + rig.calculator.GetBinCount()));
        }
        // Row y starts at y * 604; the type 0 picture begins at column 0 and the type 1 picture at
        // column 304.
        for (int32_t y = 0; y < kHeight; ++y)
            std::copy_n(rig.pImage->Row(y), kWidth, both.data() + size_t(y) * (2 * kWidth + 4) + iType * (kWidth + 4));
    }
    const auto shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "display";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(UI::WritePngFile((shots / "spectrogram-sweep-type0-type1.png").c_str(), both.data(), 2 * kWidth + 4,
                                 Size(2 * kWidth + 4, kHeight), false));
    // Three steps are about 1.4 dB. The casts make a failure print numbers, where a uint8_t would
    // show as a character.
    EXPECT_NEAR(int(brightest[1]), int(brightest[0]), 3) << "one step is 0.47 dB";
    // Without this, two pictures both stuck at the top index would count as equally bright.
    EXPECT_LT(brightest[1], 254) << "not saturated";
}
} // namespace
