// Every path that writes audio keeps each side of a stereo sample on its side, and a mono sample
// on both alike: the bounce's mix and its files of one channel each, as WAV and as AIFF (16
// bits), and the copies Save As makes of the samples, from their files and, for a sample whose
// file went away after it loaded, from the sample in memory (32-bit float, or 16 bits for one
// too long for a sample file in float); in the shipped tamborohost and in the core inside a host
// that is not ours, at another rate than the bounce's. Each stereo sample has a tone and a level
// of its own on each side, so that sides swapped, one side written twice or sides mixed all
// show. Judged from the files as sox and soxi read them, each side's tones told apart by
// ToneAmplitude.
#include <gtest/gtest.h>

#include "BounceDriver.h"
#include "CardDriver.h"
#include "FileWorkflowsDriver.h"
#include "ForeignHostDriver.h"
#include "KitFileDriver.h"

#include <csignal>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
using namespace E2E;

// A sample of the kit: a tone on the left and one on the right, 6 dB quieter (the same tone on
// both sides, at one level, for a mono file); its file is deleted once the kit has loaded
// when it is "gone", so that Save As writes it from memory.
struct Source
{
    const char* pszName;
    double dLeftHz;
    double dRightHz; // 0 for a mono file
    double dSeconds;
    bool bGone;

    bool IsStereo() const { return dRightHz > 0.0; }
};
constexpr Source kSources[] = {
    {"stereo", 440.0, 660.0, 0.3, false},
    {"mono", 550.0, 0.0, 0.3, false},
    {"stereo-gone", 880.0, 1320.0, 0.3, true},
    {"mono-gone", 990.0, 0.0, 0.3, true},
    {"long-stereo-gone", 1760.0, 2640.0, 35.0, true}, // in float, larger than a sample file may be
    {"long-mono-gone", 2200.0, 0.0, 58.0, true},
};
constexpr double kSideDb = 6.0; // how much quieter a stereo sample's right side is
constexpr int kStepsApart = 8;  // channel i plays at step 8 i: a quarter of a second apart

// Makes the source's file with sox at 44.1 kHz, 16 bits.
bool MakeSource(const fs::path& file, const Source& source)
{
    const std::string strSeconds = std::to_string(source.dSeconds);
    const std::string strCommand =
        source.IsStereo() ? "sox -n -r 44100 -b 16 -c 2 '" + file.string() + "' synth " + strSeconds + " sine " +
                                std::to_string(source.dLeftHz) + " sine " + std::to_string(source.dRightHz) +
                                " remix 1v0.5 2v" + std::to_string(0.5 * std::pow(10.0, -kSideDb / 20.0))
                          : "sox -n -r 44100 -b 16 -c 1 '" + file.string() + "' synth " + strSeconds + " sine " +
                                std::to_string(source.dLeftHz) + " gain -6";
    return TestSupport::RunCommand(strCommand + " 2>/dev/null") == 0;
}

// The sides of the source in the sound from frame lFrom for a tenth of a second: the left side
// holds the left tone and not the right one, the right side the right tone and not the left,
// the right 6 dB below the left; a mono source is on both sides at one level.
void ExpectSides(const Stereo& sound, double dRate, long lFrom, const Source& source, const std::string& strWhere)
{
    SCOPED_TRACE(strWhere + ", " + source.pszName);
    const long lTo = lFrom + long(dRate / 10);
    ASSERT_GE(long(sound.left.size()), lTo) << "too short";
    const auto amplitude = [&](const std::vector<float>& side, double dHz) {
        return ToneAmplitude(side, lFrom, lTo, dHz, dRate);
    };
    const double dLeft = amplitude(sound.left, source.dLeftHz);
    ASSERT_GT(dLeft, 0.02) << "the left tone is not on the left";
    if (!source.IsStereo())
    {
        const double dRight = amplitude(sound.right, source.dLeftHz);
        EXPECT_NEAR(20.0 * std::log10(dRight / dLeft), 0.0, 0.5) << "a mono sample is not on both sides alike";
        return;
    }
    const double dRight = amplitude(sound.right, source.dRightHz);
    EXPECT_LT(amplitude(sound.left, source.dRightHz), 0.01 * dLeft) << "the right tone is on the left";
    EXPECT_LT(amplitude(sound.right, source.dLeftHz), 0.01 * dLeft) << "the left tone is on the right";
    ASSERT_GT(dRight, 0.0) << "the right tone is not on the right";
    EXPECT_NEAR(20.0 * std::log10(dLeft / dRight), kSideDb, 0.5) << "the sides' levels";
}

// Where the kit plays: the standalone program, whose engine runs at the bounce's rate (the
// bounce shares its samples), or a host that is not ours at 48 kHz (the bounce reads the files
// anew at its own rate and converts a sample whose file went away from memory; Save As writes
// that one at the host's rate).
struct Place
{
    const char* pszName;
    bool bForeignHost;
    long lRate;
};
constexpr Place kPlaces[] = {{"Standalone", false, 44100}, {"InAHostAt48kHz", true, 48000}};

class AudioWriters : public FileWorkflowTest, public ::testing::WithParamInterface<Place>
{
protected:
    fs::path Samples() const { return Home() / "Samples"; }
    fs::path Out() const { return Root() / "out"; }

    // Bounces the pattern as asked and waits for its files (the mix, or one per channel).
    std::vector<fs::path> Bounce(Program& program, const ScreenRect& editor, const std::string& strName, int iFormat,
                                 bool bClickParts, bool bParts)
    {
        if (!BounceDriver(m_screen, editor)
                 .Bounce(BounceRequest(Out() / strName).Format(iFormat).ClickOnePerChannel(bClickParts)))
        {
            ADD_FAILURE() << "the bounce dialog stayed\n" << program.Err();
            return {};
        }
        if (bParts)
            return BounceDriver::WaitForParts(Out(), strName, std::size(kSources));
        const fs::path mix = WaitForBounce(Out(), strName);
        return mix.empty() ? std::vector<fs::path>() : std::vector<fs::path>{mix};
    }
};

// A kit of stereo and mono samples, some of whose files go away once it has loaded: the
// bounce's mix and per-channel files, WAV and AIFF, have each sample's sides where they were,
// and Save As with copies carries each sample with its sides and its count of channels.
TEST_P(AudioWriters, StereoSamplesKeepTheirSidesAndMonoSamplesStayMonoInEveryFileWritten)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    fs::create_directories(Samples());
    fs::create_directories(Out());
    std::vector<KitChannelWrite> channels;
    for (const Source& source : kSources)
    {
        const fs::path file = Samples() / (std::string(source.pszName) + ".wav");
        ASSERT_TRUE(MakeSource(file, source)) << file;
        channels.push_back({file.string(), 36 + int(channels.size())});
    }
    // The user's start-up kit, which the program and the core in a host open.
    InstallFactoryKit();
    ASSERT_TRUE(WriteKitFile(KitFile(), channels));
    // Channel i plays at step 8 i alone.
    ASSERT_TRUE(RewriteKitFile(KitFile(), "for i, c in enumerate(channels):\n"
                                          "    c['steps'][0] = 127 << 16\n"
                                          "    c['steps'][8 * i] |= 1 << 8\n"));
    std::vector<std::string> originals;
    for (const Source& source : kSources)
        originals.push_back(ReadFile(Samples() / (std::string(source.pszName) + ".wav")));

    std::unique_ptr<Program> pHost;
    Program* pProgram = nullptr;
    ScreenRect editor;
    if (GetParam().bForeignHost)
    {
        Environment environment = RunEnvironment(1);
        environment.push_back({"FOREIGN_HOST_RATE", std::to_string(GetParam().lRate)});
        pHost = std::make_unique<Program>(TAMBORO_FOREIGN_HOST, ForeignHostArguments(Root() / "state.bin"), environment,
                                          Root() / "foreign");
        pProgram = pHost.get();
        const ::Window parent = WaitForForeignHostWindow(*pHost);
        ASSERT_NE(parent, 0u) << pHost->Err();
        std::optional<ScreenRect> child;
        ASSERT_TRUE(WaitFor(
            [&] {
                return (child = m_screen.ChildOfSize(parent, DefaultSkin::kEditorWidth, DefaultSkin::kEditorHeight))
                    .has_value();
            },
            10000ms))
            << "the core made no editor window in the host's window";
        editor = *child;
    }
    else
    {
        pProgram = &Launch();
        ASSERT_TRUE(WaitForReadyEditor(*pProgram));
        editor = Editor();
    }
    Program& program = *pProgram;
    // The kit has loaded once its last strip shows its sample's name.
    const DefaultSkin::RectEntry name = SkinRect("ChannelSampleNameRect");
    const int yLastName =
        DefaultSkin::kChannelTopHeight + int(std::size(kSources) - 1) * DefaultSkin::kStripHeight + name.y;
    ASSERT_TRUE(WaitFor(
        [&] {
            const Shot shot = m_screen.Grab(editor);
            return shot.CountUnlike(name.x, yLastName, name.width, name.height, shot.At(name.x, yLastName)) > 40;
        },
        20000ms))
        << "the kit never showed\n"
        << program.Err();
    for (const Source& source : kSources)
        if (source.bGone)
            fs::remove(Samples() / (std::string(source.pszName) + ".wav"));

    // The bounces: one bar at 120 beats a minute, 44.1 kHz.
    constexpr double kRate = 44100.0;
    const auto stepFrame = [&](size_t uChannel) { return long(double(kStepsApart * uChannel) * 2.0 * kRate / 64.0); };
    const struct
    {
        const char* pszName;
        int iFormat; // 0 WAV, 1 AIFF
        bool bClickParts;
        bool bParts;
        const char* pszExtension;
    } bounces[] = {
        {"MixAiff", 1, false, false, ".aif"},
        {"MixWav", 0, false, false, ".wav"},
        {"PartsWav", 0, true, true, ".wav"},
        {"PartsAiff", 1, false, true, ".aif"},
    };
    for (const auto& bounce : bounces)
    {
        SCOPED_TRACE(bounce.pszName);
        const std::vector<fs::path> files =
            Bounce(program, editor, bounce.pszName, bounce.iFormat, bounce.bClickParts, bounce.bParts);
        ASSERT_EQ(files.size(), bounce.bParts ? std::size(kSources) : 1u) << Listing(Out()) << program.Err();
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_EQ(files[i].extension(), bounce.pszExtension);
            const AudioInfo info = SoxInfo(files[i]);
            EXPECT_EQ(info.lChannels, 2) << files[i];
            EXPECT_EQ(info.lRate, 44100) << files[i];
            EXPECT_EQ(TestSupport::CommandOutput("soxi -b '" + files[i].string() + "' 2>/dev/null"), "16\n")
                << files[i];
        }
        std::vector<Stereo> sounds;
        for (const fs::path& file : files)
            sounds.push_back(ReadStereo(file));
        for (size_t c = 0; c < std::size(kSources); ++c)
            ExpectSides(sounds[bounce.bParts ? c : 0], kRate, stepFrame(c) + long(kRate / 100), kSources[c],
                        files[bounce.bParts ? c : 0].filename().string());
    }

    // Save As with copies: the untouched file byte for byte, the others from memory.
    const fs::path bundle = Out() / "Copy.tamboro";
    ASSERT_FALSE(E2E::SaveKitAs(m_screen, editor, bundle, "audio-writers-save-as", 60000ms).empty()) << program.Err();
    for (size_t c = 0; c < std::size(kSources); ++c)
    {
        const Source& source = kSources[c];
        const fs::path copy = SamplesOf(bundle) / (std::string(source.pszName) + ".wav");
        SCOPED_TRACE(copy.string());
        ASSERT_TRUE(WaitForFinishedFile(copy)) << Listing(bundle);
        const AudioInfo info = SoxInfo(copy);
        EXPECT_EQ(info.lChannels, source.IsStereo() ? 2 : 1) << "the copy's channels";
        EXPECT_NEAR(double(info.lFrames) / double(info.lRate), source.dSeconds, 0.01) << "the copy's length";
        if (!source.bGone)
        {
            EXPECT_EQ(ReadFile(copy), originals[c]) << "the untouched file is not copied byte for byte";
            continue;
        }
        // Float where the sample fits a sample file so; 16 bits where only that fits.
        const bool bLong = source.dSeconds > 1.0;
        EXPECT_EQ(TestSupport::CommandOutput("soxi -b '" + copy.string() + "' 2>/dev/null"), bLong ? "16\n" : "32\n");
        EXPECT_EQ(info.lRate, GetParam().lRate) << "not written at the engine's rate";
        EXPECT_LE(fs::file_size(copy), 10000000u) << "larger than a sample file may be";
        ExpectSides(ReadStereo(copy), double(info.lRate), info.lRate / 100, source, "the copy");
    }
    if (pHost)
        pHost->Signal(SIGTERM);
    else
        CloseWindow(EditorWindow());
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Places, AudioWriters, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<Place>& place) { return place.param.pszName; });
} // namespace
