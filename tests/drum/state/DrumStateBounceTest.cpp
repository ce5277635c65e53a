#include "drum/state/DrumStateFixture.h"

#include "drum/state/SampleFiles.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>

namespace
{
using DrumStateTest::DrumStateFixture;
using DSP::Drum::BounceType;
using DSP::Drum::DrumState;

TEST(BounceLength, OneBarIsTruncatedFromTheExactFrameCount)
{
    const struct
    {
        double dTempo;
        uint32_t uFrames;
    } cases[] = {{120.0, 88200}, {240.0, 44100}, {20.0, 529200}, {90.0, 117599}};
    for (const auto& c : cases)
        EXPECT_EQ(DrumState::GetBounceFramesPerBar(c.dTempo), c.uFrames) << c.dTempo;
}

TEST(BounceNames, OneFileOrOnePerChannel)
{
    const struct
    {
        const char* pszChosen;
        BounceType type;
        checked_uint uChannel;
        const char* pszFile;
    } cases[] = {
        {"Kit", DSP::Drum::kBounceWAV, checked_uint(), "Kit.wav"},
        {"Kit.wav", DSP::Drum::kBounceWAV, checked_uint(), "Kit.wav"},
        {"Kit.WAV", DSP::Drum::kBounceWAV, checked_uint(), "Kit.WAV.wav"},
        {"Kit.aiff", DSP::Drum::kBounceAIFF, checked_uint(), "Kit.aiff.aif"},
        {"Kit.wav", DSP::Drum::kBounceWAV, checked_uint(0u), "Kit_01.wav"},
        {"Kit.wav", DSP::Drum::kBounceWAV, checked_uint(9u), "Kit_10.wav"},
        {"Kit.wav", DSP::Drum::kBounceWAV, checked_uint(127u), "Kit_128.wav"},
        {"Kit.WAV", DSP::Drum::kBounceWAV, checked_uint(0u), "Kit_01.wav"},
        {"Kit.aiff", DSP::Drum::kBounceAIFF, checked_uint(0u), "Kit_01.aif"},
        {"Kit.AIF", DSP::Drum::kBounceAIFF, checked_uint(0u), "Kit.AIF_01.aif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrumState::GetBounceFileName(c.pszChosen, c.type, c.uChannel), c.pszFile) << c.pszChosen;
}

class Bounce : public DrumStateFixture
{
protected:
    Bounce()
    {
        SampleFiles::WriteWav16(Path("hit.wav"), 1, 44100, 2000, [](uint32_t, uint32_t f) { return f < 1000 ? 0.5 : -0.5; });
    }
    std::string Path(const std::string& strName) const { return (dir.Path() / strName).string(); }
    DSP::Drum::ChannelID AddHit(uint32_t uStep)
    {
        EXPECT_TRUE(State().AddChannel(FilePath(Path("hit.wav").c_str()), false,
                                       checked_uint(State().GetChannelCount())));
        const DSP::Drum::ChannelID id = State().GetChannelIDAt(State().GetChannelCount() - 1).uValue;
        State().SetStep(id, uStep, 127);
        return id;
    }
    // soxi's answer about the file: "<channels> <rate> <bits> <frames>".
    std::string Soxi(const std::string& strFile)
    {
        return TestSupport::CommandOutput("soxi -c '" + strFile + "' | tr '\\n' ' '; soxi -r '" + strFile +
                                          "' | tr '\\n' ' '; soxi -b '" + strFile + "' | tr '\\n' ' '; soxi -s '" +
                                          strFile + "'");
    }
    // sox's peak amplitude of the file.
    double Peak(const std::string& strFile)
    {
        const std::string strOut = TestSupport::CommandOutput("sox '" + strFile + "' -n stat 2>&1 | grep 'Maximum amplitude'");
        const size_t uColon = strOut.find(':');
        return uColon == std::string::npos ? -1.0 : std::stod(strOut.substr(uColon + 1));
    }

    TestSupport::TempDir dir;
};

TEST_F(Bounce, PatternBecomesOneBarOfStereoSixteenBitAudio)
{
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    AddHit(0);
    const DSP::Drum::ChannelID aux = AddHit(32);
    State().SetChannelOutputBus(aux, 3);
    probe.strBrowseAnswer = Path("Kit");
    EXPECT_TRUE(State().Bounce(false));
    EXPECT_EQ(probe.log.at(0), "bounce pattern Pattern 00");
    EXPECT_EQ(Soxi(Path("Kit.wav")), "2 44100 16 88200\n");
    EXPECT_GT(Peak(Path("Kit.wav")), 0.1);

    // The bus-3 channel alone, at the second half of the bar, is in the file too.
    const std::string strSecondHalf = Path("half.wav");
    TestSupport::RunCommand("sox '" + Path("Kit.wav") + "' '" + strSecondHalf + "' trim 44100s");
    EXPECT_GT(Peak(strSecondHalf), 0.1);
}

TEST_F(Bounce, SongAndAiffFollowTheSongLength)
{
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    AddHit(0);
    State().SetSongLength(3);
    probe.strBrowseAnswer = Path("Song.aif");
    probe.bounceTypeAnswer = DSP::Drum::kBounceAIFF;
    EXPECT_TRUE(State().Bounce(true));
    EXPECT_EQ(probe.log.at(0), "bounce song Untitled");
    EXPECT_EQ(Soxi(Path("Song.aif")), "2 44100 16 264600\n");
}

TEST_F(Bounce, EachChannelAloneEvenWhenMutedOrAnotherIsSoloed)
{
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    const DSP::Drum::ChannelID a = AddHit(0);
    const DSP::Drum::ChannelID b = AddHit(0);
    State().SetChannelMute(a, true);
    State().SetChannelSolo(b, true);
    probe.strBrowseAnswer = Path("Kit.wav");
    probe.bSeparateAnswer = true;
    EXPECT_TRUE(State().Bounce(false));
    for (const char* pszFile : {"Kit_01.wav", "Kit_02.wav"})
    {
        EXPECT_EQ(Soxi(Path(pszFile)), "2 44100 16 88200\n") << pszFile;
        EXPECT_GT(Peak(Path(pszFile)), 0.1) << pszFile;
    }
    EXPECT_TRUE(State().FindChannel(a)->m_bMute);
    EXPECT_TRUE(State().FindChannel(b)->m_bSolo);
}

TEST_F(Bounce, CancelAndDeclinedOverwriteWriteNothing)
{
    AddHit(0);
    EXPECT_TRUE(State().Bounce(false));
    std::ofstream(Path("Kit.wav")) << "keep";
    probe.strBrowseAnswer = Path("Kit.wav");
    probe.bYesAnswer = false;
    EXPECT_TRUE(State().Bounce(false));
    EXPECT_EQ(probe.log.back(), "prompt The file \"Kit.wav\" already exists in this location.  Are you sure you want "
                                "to replace it?|If you choose to replace this file, it will overwrite all contents.");
    EXPECT_EQ(std::filesystem::file_size(Path("Kit.wav")), 4u);
}

TEST_F(Bounce, UnwritableFileIsReportedOnce)
{
    AddHit(0);
    AddHit(1);
    probe.strBrowseAnswer = Path("missing/Kit.wav");
    probe.bSeparateAnswer = true;
    EXPECT_FALSE(State().Bounce(false));
    EXPECT_EQ(probe.log.back(), "error 8");
    EXPECT_EQ(std::count(probe.log.begin(), probe.log.end(), "error 8"), 1);
}
} // namespace
