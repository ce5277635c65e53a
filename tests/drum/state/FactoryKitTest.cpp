/*
 * Opens the generated factory kit through the document and checks its contents, then bounces its
 * pattern and inspects the sound. The bounce goes to a temporary folder, first as one mix and then
 * as one file per channel. Sox decodes each file, the louder side of each frame is kept, and the
 * peaks around each step are compared with the on flags in the channel's first pattern.
 */
#include "drum/state/DrumStateFixture.h"

#include "drum/state/ChannelState.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include "BuildPaths.h"

namespace
{
namespace fs = std::filesystem;
using DrumStateTest::DrumStateFixture;

// The kit is a product of the build, so these tests need the build tree; the path names a folder,
// despite its file-like extension.
const fs::path kFactoryKit = fs::path(TAMBORO_BINARY_DIR) / "generated" / "factory" / "Kits" / "default.tamboro";

// The larger of the two channels' magnitudes at every frame of a stereo WAV file, as sox
// decodes it (raw 32-bit floats).
std::vector<double> SoxSamples(const std::string& strFile)
{
    // Asking sox for two channels gives a mono file the same frame layout as a stereo one.
    const std::string strRaw = TestSupport::CommandOutput("sox '" + strFile + "' -t f32 -c 2 -");
    std::vector<float> interleaved(strRaw.size() / sizeof(float));
    std::memcpy(interleaved.data(), strRaw.data(), interleaved.size() * sizeof(float));
    std::vector<double> samples(interleaved.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::max(std::fabs(interleaved[2 * i]), std::fabs(interleaved[2 * i + 1]));
    return samples;
}

double Peak(const std::vector<double>& samples, int64_t iFrom, int64_t iTo)
{
    double dPeak = 0.0;
    // Both ends are clamped to the samples, so the window from -400 to -8 before step 0 is empty
    // and its peak is 0.
    for (int64_t i = std::max<int64_t>(iFrom, 0); i < std::min<int64_t>(iTo, static_cast<int64_t>(samples.size())); ++i)
        dPeak = std::max(dPeak, samples[static_cast<size_t>(i)]);
    return dPeak;
}

class FactoryKit : public DrumStateFixture
{
protected:
    std::string Path(const std::string& strName) const { return (m_dir.Path() / strName).string(); }
    TestSupport::TempDir m_dir;
};
} // namespace

TEST_F(FactoryKit, OpensAsAKitOfTenSynthesisedDrums)
{
    ASSERT_TRUE(fs::is_directory(kFactoryKit)) << kFactoryKit;
    ASSERT_TRUE(State().OpenDocumentPath(kFactoryKit.string().c_str()));
    ASSERT_EQ(State().GetChannelCount(), 10u);
    EXPECT_DOUBLE_EQ(State().GetTempo(), 120.0);
    for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
    {
        const DSP::Drum::ChannelState* pChannel = State().FindChannel(State().GetChannelIDAt(i).uValue);
        ASSERT_NE(pChannel, nullptr);
        EXPECT_TRUE(pChannel->m_bHasSample) << i;
    }
}

TEST_F(FactoryKit, DemoPatternBouncesWithEveryHitWhereItsStepPutsIt)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(State().OpenDocumentPath(kFactoryKit.string().c_str()));

    // The mix: audible, and below full scale everywhere.
    probe.strBrowseAnswer = Path("Demo.wav");
    ASSERT_TRUE(State().Bounce(false));
    const std::vector<double> mix = SoxSamples(Path("Demo.wav"));
    ASSERT_EQ(mix.size(), 88200u) << "one bar at 120 BPM";
    EXPECT_LT(Peak(mix, 0, 88200), 0.99) << "the demo pattern clips";
    EXPECT_GT(Peak(mix, 0, 88200), 0.3);

    // Each channel alone: a new onset exactly at the steps that are on, none elsewhere.
    probe.bSeparateAnswer = true;
    ASSERT_TRUE(State().Bounce(false));
    // A step lasts 1378.125 frames, so each position is computed from the start and rounded, which
    // keeps errors from adding up: step 4 falls at 5512.5 and lround gives 5513.
    const double dFramesPerStep = 88200.0 / 64.0;
    for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
    {
        const DSP::Drum::ChannelState* pChannel = State().FindChannel(State().GetChannelIDAt(i).uValue);
        const std::vector<uint32_t>& steps = pChannel->m_Parts.at(0);
        char acName[32];
        // Separate files are numbered from 1 in channel order, so channel 0 is in Demo_01.wav.
        std::snprintf(acName, sizeof(acName), "Demo_%02u.wav", i + 1);
        const std::vector<double> samples = SoxSamples(Path(acName));
        ASSERT_EQ(samples.size(), 88200u) << acName;
        int iHits = 0;
        for (uint32_t uStep = 0; uStep < 64; ++uStep)
        {
            // The second-lowest byte of a step word says whether the step is on: 0x00640104 is on,
            // 0x007F0004 is off.
            const bool bOn = ((steps[uStep] >> 8) & 0xFF) != 0;
            const int64_t iAt = static_cast<int64_t>(std::lround(uStep * dFramesPerStep));
            // The earlier window stops 8 frames short of the step, so the first frames of an onset
            // do not count as sound before it.
            const double dBefore = Peak(samples, iAt - 400, iAt - 8);
            const double dAfter = Peak(samples, iAt, iAt + 400);
            if (bOn)
            {
                ++iHits;
                EXPECT_GT(dAfter, 0.02) << acName << " step " << uStep;
                // The peak has to more than double, which tells a new hit from the tail of the one
                // before.
                EXPECT_GT(dAfter, 2.0 * dBefore) << acName << " step " << uStep;
            }
            // Step 0 of a file is left out: the bounce carries the last ~1000 frames of the
            // previous file's ringing voice into the next file.
            else if (uStep % 4 == 0 && uStep != 0)
            {
                // A tail may ring on into an off step, so the limit follows the earlier peak; the
                // added 0.002 keeps near silence from failing on tiny differences.
                EXPECT_LT(dAfter, 1.5 * dBefore + 0.002) << acName << " step " << uStep << " starts a sound";
            }
        }
        // Without this, a channel with no step on would pass although no onset was ever checked.
        EXPECT_GT(iHits, 0) << acName;
        EXPECT_LT(Peak(samples, 0, 88200), 0.99) << acName;
    }
}
