#include "drum/state/DrumStateFixture.h"

#include "drum/state/SampleFiles.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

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
        SampleFiles::WriteWav16(Path("hit.wav"), 1, 44100, 2000,
                                [](uint32_t, uint32_t f) { return f < 1000 ? 0.5 : -0.5; });
    }
    std::string Path(const std::string& strName) const { return (dir.Path() / strName).string(); }
    DSP::Drum::ChannelID AddHit(uint32_t uStep)
    {
        EXPECT_TRUE(
            State().AddChannel(FilePath(Path("hit.wav").c_str()), false, checked_uint(State().GetChannelCount())));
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
        const std::string strOut =
            TestSupport::CommandOutput("sox '" + strFile + "' -n stat 2>&1 | grep 'Maximum amplitude'");
        const size_t uColon = strOut.find(':');
        return uColon == std::string::npos ? -1.0 : std::stod(strOut.substr(uColon + 1));
    }

    double Loudest(const std::string& strFile, uint32_t uStart, uint32_t uFrames)
    {
        return SampleFiles::Loudest(strFile, uStart, uFrames);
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

TEST_F(Bounce, EachChannelFileHoldsOnlyItsOwnChannelAndTheFilesAddUpToTheMix)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    // a: from frame 0 until c chokes it at step 1 (frame 1378), and from the last step
    // (86821) to the bar's end; b: 2000 frames from the middle (44100); c: 2000 frames from
    // step 1. a is muted and b soloed in the document: each file still holds its channel.
    // Every channel's filters let a tail of a few thousand frames ring on after its sound.
    const DSP::Drum::ChannelID a = AddHit(0);
    State().SetStep(a, 63, 127);
    const DSP::Drum::ChannelID b = AddHit(32);
    const DSP::Drum::ChannelID c = AddHit(1);
    State().SetChannelChokeGroup(a, 1);
    State().SetChannelChokeGroup(c, 1);
    State().SetChannelPan(c, -0.5f);
    State().SetChannelMute(a, true);
    State().SetChannelSolo(b, true);
    probe.strBrowseAnswer = Path("Kit.wav");
    probe.bSeparateAnswer = true;
    ASSERT_TRUE(State().Bounce(false));
    const std::string strA = Path("Kit_01.wav"), strB = Path("Kit_02.wav"), strC = Path("Kit_03.wav");

    // Sound where the channel plays, exact silence long after it, and none of a's last hit,
    // cut by the bar's end, in the files after a's.
    const struct
    {
        const std::string& strFile;
        uint32_t uStart, uEnd;
        bool bSounds;
    } spans[] = {
        {strA, 0, 1300, true},   {strA, 7000, 86800, false}, {strA, 86900, 88200, true},
        {strB, 0, 44050, false}, {strB, 44150, 46000, true}, {strB, 52000, 88200, false},
        {strC, 0, 1370, false},  {strC, 1450, 3300, true},   {strC, 9000, 88200, false},
    };
    for (const auto& span : spans)
    {
        const double dLoudest = Loudest(span.strFile, span.uStart, span.uEnd - span.uStart);
        if (span.bSounds)
            EXPECT_GT(dLoudest, 1000.0) << span.strFile << " from " << span.uStart;
        else
            EXPECT_EQ(dLoudest, 0.0) << span.strFile << " from " << span.uStart;
    }

    // The mix of the same document, less every channel's file: no more than the rounding of
    // the four files to 16 bits.
    State().SetChannelMute(a, false);
    State().SetChannelSolo(b, false);
    probe.strBrowseAnswer = Path("Mix.wav");
    probe.bSeparateAnswer = false;
    ASSERT_TRUE(State().Bounce(false));
    ASSERT_EQ(TestSupport::RunCommand("sox -D -m -v 1 '" + strA + "' -v 1 '" + strB + "' -v 1 '" + strC + "' -v -1 '" +
                                      Path("Mix.wav") + "' -e floating-point -b 32 '" + Path("Rest.wav") + "'"),
              0);
    EXPECT_GT(Loudest(Path("Mix.wav"), 0, 88200), 1000.0);
    EXPECT_LE(Loudest(Path("Rest.wav"), 0, 88200), 2.0);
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

TEST_F(Bounce, UnwritableFilesAreReportedOnceWithTheFirstFileTheOthersCountAndTheReason)
{
    DrumStateTest::ErrorTexts errors(State());
    AddHit(0);
    AddHit(1);
    probe.strBrowseAnswer = Path("missing/Kit.wav");
    probe.bSeparateAnswer = true;
    EXPECT_FALSE(State().Bounce(false));
    EXPECT_EQ(errors.log, std::vector<std::string>{"8 Kit_01.wav and 1 other files\nNo such file or directory"});
    EXPECT_EQ(std::count(probe.log.begin(), probe.log.end(), "error 8"), 0);
}

// The question is about the files the bounce writes, all of them at once, and only those.
TEST_F(Bounce, TheReplaceQuestionNamesTheFilesTheBounceWrites)
{
    AddHit(0);
    AddHit(1);
    AddHit(2);
    AddHit(3);
    AddHit(4);
    const std::string strOne =
        "prompt The file \"Kit.aif\" already exists in this location.  Are you sure you "
        "want to replace it?|If you choose to replace this file, it will overwrite all contents.";
    const std::string strSub = "|If you choose to replace these files, it will overwrite all their contents.";
    const struct
    {
        const char* pszTyped;
        BounceType type;
        bool bSeparate;
        std::vector<std::string> existing; // files there before, each holding "keep"
        std::string strPrompt;             // "" for no question
        const char* pszWritten;            // a file the bounce then writes (answered yes)
        const char* pszKept;               // a file it leaves alone, or null
    } cases[] = {
        // The typed name with the type's extension.
        {"Kit", DSP::Drum::kBounceAIFF, false, {"Kit.aif"}, strOne, "Kit.aif", nullptr},
        // The typed name itself is not written: no question, and it keeps its bytes.
        {"Kit.wav", DSP::Drum::kBounceAIFF, false, {"Kit.wav"}, "", "Kit.wav.aif", "Kit.wav"},
        // One file per channel: one question about all that exist.
        {"Kit.wav",
         DSP::Drum::kBounceWAV,
         true,
         {"Kit_02.wav", "Kit_04.wav"},
         "prompt 2 files of this bounce already exist in this location: \"Kit_02.wav\", \"Kit_04.wav\".  Are you "
         "sure you want to replace them?" +
             strSub,
         "Kit_05.wav",
         nullptr},
        {"Kit",
         DSP::Drum::kBounceAIFF,
         true,
         {"Kit_01.aif", "Kit_02.aif", "Kit_03.aif", "Kit_04.aif", "Kit_05.aif", "Kit.aif"},
         "prompt 5 files of this bounce already exist in this location: \"Kit_01.aif\", \"Kit_02.aif\", "
         "\"Kit_03.aif\" and 2 more.  Are you sure you want to replace them?" +
             strSub,
         "Kit_05.aif",
         "Kit.aif"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszTyped + std::string(c.bSeparate ? " per channel" : ""));
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        SampleFiles::WriteWav16(Path("hit.wav"), 1, 44100, 2000, [](uint32_t, uint32_t) { return 0.5; });
        for (const std::string& strName : c.existing)
            std::ofstream(Path(strName)) << "keep";
        probe.strBrowseAnswer = Path(c.pszTyped);
        probe.bSeparateAnswer = c.bSeparate;
        probe.bounceTypeAnswer = c.type;

        // Declined: nothing is written.
        probe.bYesAnswer = false;
        probe.log.clear();
        EXPECT_TRUE(State().Bounce(false));
        const auto prompts = std::count_if(probe.log.begin(), probe.log.end(),
                                           [](const std::string& s) { return s.rfind("prompt ", 0) == 0; });
        EXPECT_EQ(prompts, c.strPrompt.empty() ? 0 : 1);
        if (!c.strPrompt.empty())
        {
            EXPECT_EQ(probe.log.back(), c.strPrompt);
            const bool bExisted = std::find(c.existing.begin(), c.existing.end(), c.pszWritten) != c.existing.end();
            EXPECT_EQ(std::filesystem::exists(Path(c.pszWritten)), bExisted);
            if (bExisted)
            {
                EXPECT_EQ(std::filesystem::file_size(Path(c.pszWritten)), 4u);
            }
            // Accepted: every file is written.
            probe.bYesAnswer = true;
            EXPECT_TRUE(State().Bounce(false));
        }
        EXPECT_GT(std::filesystem::file_size(Path(c.pszWritten)), 44u);
        if (c.pszKept)
        {
            EXPECT_EQ(std::filesystem::file_size(Path(c.pszKept)), 4u) << c.pszKept;
        }
    }
}

// A folder where the bounce's file would go: no question, and the error names the file
// and the reason.
TEST_F(Bounce, AFolderOfTheFilesNameIsNamedWithTheReason)
{
    DrumStateTest::ErrorTexts errors(State());
    AddHit(0);
    std::filesystem::create_directories(Path("Loop.aif"));
    probe.strBrowseAnswer = Path("Loop");
    probe.bounceTypeAnswer = DSP::Drum::kBounceAIFF;
    EXPECT_FALSE(State().Bounce(false));
    EXPECT_EQ(std::count_if(probe.log.begin(), probe.log.end(),
                            [](const std::string& s) { return s.rfind("prompt ", 0) == 0; }),
              0);
    EXPECT_EQ(errors.log, std::vector<std::string>{"8 Loop.aif\na folder has that name"});
    EXPECT_TRUE(std::filesystem::is_directory(Path("Loop.aif")));
}

// Memory runs short once the bounce renders: from the moment its progress shows (the private
// element and its samples are had) until it hides, no block of 4 KiB or more is had. The
// render's buffers ask for such blocks; the alert's texts are smaller.
class MemoryShortWhileRendering : public Object
{
    TAMBORO_OBJECT(MemoryShortWhileRendering, Object, SLOTS((slotShow), (slotHide)))

public:
    explicit MemoryShortWhileRendering(DrumState& state) : Object("MemoryShortWhileRendering")
    {
        Object::Connect(&state, "2sigShowBounceProgress()", this, "1slotShow()");
        Object::Connect(&state, "2sigHideBounceProgress()", this, "1slotHide()");
    }
    void slotShow() { m_failing.emplace(4096); }
    void slotHide()
    {
        if (m_failing)
            m_uFailed = m_failing->Failed();
        m_failing.reset();
    }

    size_t m_uFailed = 0;

private:
    std::optional<TestSupport::FailingAllocations> m_failing;
};

// A bounce that runs out of memory while it renders is unfinished: every file it would have
// replaced keeps its bytes, none of its files appears, and the user is told that nothing was
// written, file by file.
TEST_F(Bounce, RunningOutOfMemoryWhileRenderingLeavesEveryFileAsItWas)
{
    DrumStateTest::ErrorTexts errors(State());
    AddHit(0);
    AddHit(16);
    AddHit(32);
    const std::string strReason = "\nthere is not enough memory for it; close other programs, then bounce again";
    const struct
    {
        BounceType type;
        bool bSeparate;
        std::vector<std::string> existing; // files there before, which the user agrees to replace
        std::string strAlert;
    } cases[] = {
        {DSP::Drum::kBounceWAV, false, {"Kit.wav"}, "8 Kit.wav" + strReason},
        {DSP::Drum::kBounceAIFF, false, {"Kit.aif"}, "8 Kit.aif" + strReason},
        {DSP::Drum::kBounceWAV, true, {"Kit_01.wav", "Kit_03.wav"}, "8 Kit_01.wav and 2 other files" + strReason},
        {DSP::Drum::kBounceAIFF, true, {"Kit_01.aif", "Kit_03.aif"}, "8 Kit_01.aif and 2 other files" + strReason},
    };
    const std::filesystem::path out = dir.Path() / "out";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.existing.front());
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        for (const std::string& strName : c.existing)
            std::ofstream(out / strName) << "the bounce of yesterday, " << strName;
        const std::vector<std::string> before = TestSupport::NamesIn(out);
        probe.strBrowseAnswer = (out / "Kit").string();
        probe.bSeparateAnswer = c.bSeparate;
        probe.bounceTypeAnswer = c.type;
        probe.bYesAnswer = true;
        errors.log.clear();
        {
            MemoryShortWhileRendering shortOfMemory(State());
            EXPECT_FALSE(State().Bounce(false));
            EXPECT_GT(shortOfMemory.m_uFailed, 0u) << "the render asked for no memory";
        }
        EXPECT_EQ(errors.log, std::vector<std::string>{c.strAlert});
        EXPECT_EQ(TestSupport::NamesIn(out), before);
        for (const std::string& strName : c.existing)
        {
            std::ifstream file(out / strName);
            const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(strBytes, "the bounce of yesterday, " + strName);
        }
    }
}
} // namespace

namespace
{
// At another engine rate than the bounce's, a sample whose file went away after it loaded is
// bounced from what the channel holds, as it plays: the file is written and sounds as the
// bounce made while the file was there.
TEST(BounceAtAnotherRate, ASampleGoneFromTheDiskIsBouncedFromWhatTheChannelHolds)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    TestSupport::FakeElementHost host{false};
    auto pDrum = std::make_unique<DSP::Drum::Drum>(&host, 48000, 1);
    auto pState = std::make_unique<DrumState>(pDrum.get(), nullptr);
    DrumStateTest::Probe probe(*pState);
    TestSupport::TempDir dir;
    const std::string strHit = (dir.Path() / "hit.wav").string();
    SampleFiles::WriteWav16(strHit, 1, 44100, 2000, [](uint32_t, uint32_t f) { return f < 1000 ? 0.5 : -0.5; });
    ASSERT_TRUE(pState->AddChannel(FilePath(strHit.c_str()), false, checked_uint(0u)));
    pState->SetStep(pState->GetChannelIDAt(0).uValue, 0, 127);

    const std::string strThere = (dir.Path() / "There.wav").string();
    probe.strBrowseAnswer = strThere;
    ASSERT_TRUE(pState->Bounce(false));
    std::filesystem::remove(strHit);
    const std::string strGone = (dir.Path() / "Gone.wav").string();
    probe.strBrowseAnswer = strGone;
    EXPECT_TRUE(pState->Bounce(false));

    EXPECT_EQ(std::count(probe.log.begin(), probe.log.end(), "error 8"), 0);
    ASSERT_TRUE(std::filesystem::exists(strGone));
    const double dThere = SampleFiles::Loudest(strThere, 0, 2000);
    EXPECT_GT(dThere, 3000.0);
    EXPECT_NEAR(SampleFiles::Loudest(strGone, 0, 2000), dThere, dThere * 0.05);
    const double dRest = SampleFiles::Loudest(strThere, 2200, 80000);
    EXPECT_NEAR(SampleFiles::Loudest(strGone, 2200, 80000), dRest, dRest * 0.1 + 100.0);
}

// At another engine rate a bounce loads its own copies of the kit's samples at its rate, or
// converts what the channels hold: for a large kit that is more memory than there may be.
// Here the process has none for a block the size of a sample, so both ways fail. The user is
// told which file and why, nothing is written, and the document goes on as it was: with the
// memory back, the same bounce writes the file.
TEST(BounceAtAnotherRate, WithoutMemoryForItsSamplesNothingIsWrittenTheUserIsToldAndTheKitGoesOn)
{
    TestSupport::FakeElementHost host{false};
    auto pDrum = std::make_unique<DSP::Drum::Drum>(&host, 48000, 1);
    auto pState = std::make_unique<DrumState>(pDrum.get(), nullptr);
    DrumStateTest::Probe probe(*pState);
    DrumStateTest::ErrorTexts errors(*pState);
    TestSupport::TempDir dir;
    // Forty seconds: 7.7 MB held at the engine's rate, 7.1 MB at the bounce's, where the
    // process has no block of 4 MB; the private element's largest (the steps of its 128
    // channels, 3.3 MB) and the file's bytes (3.5 MB) fit below that.
    const std::string strLong = (dir.Path() / "long.wav").string();
    SampleFiles::WriteWav16(strLong, 1, 44100, 40 * 44100,
                            [](uint32_t, uint32_t f) { return f % 100 < 50 ? 0.5 : -0.5; });
    ASSERT_TRUE(pState->AddChannel(FilePath(strLong.c_str()), false, checked_uint(0u)));
    pState->SetStep(pState->GetChannelIDAt(0).uValue, 0, 127);
    pState->SetDirty(true);

    const std::string strFile = (dir.Path() / "Short.wav").string();
    probe.strBrowseAnswer = strFile;
    {
        TestSupport::FailingAllocations failing(4u << 20);
        EXPECT_FALSE(pState->Bounce(false));
        EXPECT_GE(failing.Failed(), 2u) << "the reload and the conversion";
    }
    EXPECT_EQ(errors.log,
              std::vector<std::string>{
                  "8 Short.wav\nthere is not enough memory for it; close other programs, then bounce again"});
    EXPECT_FALSE(std::filesystem::exists(strFile));
    ASSERT_EQ(pState->GetChannelCount(), 1u);
    EXPECT_TRUE(pState->GetChannelAt(0)->m_bHasSample);
    EXPECT_TRUE(pState->IsDirty());

    EXPECT_TRUE(pState->Bounce(false));
    EXPECT_EQ(errors.log.size(), 1u);
    EXPECT_GT(SampleFiles::Loudest(strFile, 0, 2000), 3000.0);
}
} // namespace
