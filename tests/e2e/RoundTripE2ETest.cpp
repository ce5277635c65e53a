// What a musician sets reaches three places, and each is judged from outside: what the engine
// plays (the sound card's frames), what a bounce writes (its files read by sox), and what the
// next session plays after Save As, a quit and a start. A kit whose channels differ in every
// setting makes that round at once: each channel plays a tone of its own at steps of its own,
// so that the mix shows each setting in a span of the bar where nothing else sounds. The times
// are the ticks the kit's swing map gives its steps; the levels follow from the velocities,
// volumes and pans. A part loaded from a preset makes the same round.
#include "CardDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"

#include <cmath>
#include <set>

namespace
{
using namespace E2E;

constexpr double kBounceRate = 44100.0;
constexpr double kCardRate = double(SoundCard::kRate);

// ---- The kit whose channels differ in every setting

// It plays at 60 beats a minute, a bar of four seconds and 1920 ticks, through swing map 13.
constexpr double kTempo = 60.0;
constexpr double kBarSeconds = 4.0;
constexpr int kSwing = 13;

double FramesPerTick(double dRate)
{
    return dRate * kBarSeconds / 1920.0;
}

// A step of a channel: its place among the 64 of the bar, the tick at which swing map 13 plays
// it, and its velocity. Map 13 starts the sixteenths of the bar at ticks 0, 146, 237, 387, 477,
// 625, 717, 867, 958, 1106, 1198, 1346, 1436, 1588, 1678 and 1827 (straight, sixteenth k would
// start at 120 k), and lays the four steps of a sixteenth a quarter of its length apart in whole
// ticks: step 14 at 387 + 2 × 22, step 53 at 1588 + 22.
struct Hit
{
    int iStep;
    int iTick;
    int iVelocity;
};

// A channel of the kit: its tone (a sine of amplitude 0.5, or two of 0.25 where a second
// frequency is given), and its settings as the kit file stores them (the filters as the
// sliders' settings: a high-pass of 11000 cuts near 5 kHz, a low-pass of 5000 near 160 Hz).
struct Voice
{
    const char* pszName;
    double dHz;
    double dSeconds;
    std::vector<Hit> hits;
    double dSecondHz = 0.0;
    double dVolume = 0.8;
    double dPan = 0.0;
    int iMute = 0;
    int iSolo = 1;
    int iChoke = 0;
    int iPitch = 0;
    double dDecay = 1.0;
    double dHighpass = 20.0;
    double dLowpass = 19000.0;
    int iBits = 0;
};

enum Channel : size_t
{
    kTick,       // swing, tempo and velocities
    kLeft,       // pan and volume
    kRight,      // pan and volume
    kPitched,    // pitch
    kHighpassed, // high-pass
    kLowpassed,  // low-pass
    kDecayed,    // decay
    kOpen,       // choke group 1, choked by kClosed
    kOtherGroup, // choke group 2, rings on
    kClosed,     // choke group 1
    kMuted,      // muted (and soloed): silent in the mix
    kUnsoloed,   // not soloed while the others are: silent in the mix
    kCrushed,    // 4 bits
};

const std::vector<Voice>& Voices()
{
    static const std::vector<Voice> kVoices = {
        {.pszName = "Tick",
         .dHz = 2000.0,
         .dSeconds = 0.04,
         .hits = {{0, 0, 127}, {4, 146, 64}, {14, 431, 96}, {53, 1610, 32}},
         .dVolume = 1.0},
        {.pszName = "Left", .dHz = 1000.0, .dSeconds = 0.1, .hits = {{8, 237, 127}}, .dVolume = 0.5, .dPan = -0.6},
        {.pszName = "Right", .dHz = 1250.0, .dSeconds = 0.1, .hits = {{16, 477, 127}}, .dVolume = 1.0, .dPan = 1.0},
        {.pszName = "Pitched", .dHz = 440.0, .dSeconds = 0.15, .hits = {{20, 625, 127}}, .iPitch = 700},
        {.pszName = "Highpassed",
         .dHz = 100.0,
         .dSeconds = 0.1,
         .hits = {{24, 717, 127}},
         .dSecondHz = 8000.0,
         .dHighpass = 11000.0},
        {.pszName = "Lowpassed",
         .dHz = 100.0,
         .dSeconds = 0.1,
         .hits = {{28, 867, 127}},
         .dSecondHz = 8000.0,
         .dLowpass = 5000.0},
        {.pszName = "Decayed", .dHz = 700.0, .dSeconds = 1.0, .hits = {{32, 958, 127}}, .dDecay = 0.1},
        {.pszName = "Open", .dHz = 500.0, .dSeconds = 1.5, .hits = {{40, 1198, 127}}, .iChoke = 1},
        {.pszName = "Other Group", .dHz = 800.0, .dSeconds = 0.7, .hits = {{40, 1198, 127}}, .iChoke = 2},
        {.pszName = "Closed", .dHz = 3000.0, .dSeconds = 0.03, .hits = {{44, 1346, 127}}, .iChoke = 1},
        {.pszName = "Muted", .dHz = 1800.0, .dSeconds = 0.1, .hits = {{36, 1106, 127}}, .iMute = 1},
        {.pszName = "Unsoloed", .dHz = 2400.0, .dSeconds = 0.1, .hits = {{36, 1106, 127}}, .iSolo = 0},
        {.pszName = "Crushed", .dHz = 330.0, .dSeconds = 0.3, .hits = {{56, 1678, 127}}, .iBits = 3},
    };
    return kVoices;
}

bool Heard(size_t uVoice)
{
    return uVoice != kMuted && uVoice != kUnsoloed;
}

// Makes the voices' tones in the folder and writes the kit file that plays them.
bool WriteVoicesKit(const fs::path& kit, const fs::path& samples)
{
    fs::create_directories(samples);
    std::string strScript = "kit = new_kit()\nkit['tempo'] = " + std::to_string(kTempo) +
                            "\nkit['swing'] = " + std::to_string(kSwing) + "\nchannels = []\n";
    for (size_t v = 0; v < Voices().size(); ++v)
    {
        const Voice& voice = Voices()[v];
        const fs::path tone = samples / (std::string(voice.pszName) + ".wav");
        const std::string strSeconds = std::to_string(voice.dSeconds);
        std::string strSynth = "synth " + strSeconds + " sine " + std::to_string(voice.dHz);
        if (voice.dSecondHz > 0.0)
            strSynth += " synth " + strSeconds + " sine mix " + std::to_string(voice.dSecondHz);
        if (TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + tone.string() + "' " + strSynth +
                                    " gain -6 2>/dev/null") != 0)
            return false;
        strScript += "c = new_channel('" + tone.string() + "', " + std::to_string(36 + v) + ")\n";
        strScript += "c.update(volume=" + std::to_string(voice.dVolume) + ", pan=" + std::to_string(voice.dPan) +
                     ", mute=" + std::to_string(voice.iMute) + ", solo=" + std::to_string(voice.iSolo) +
                     ", choke=" + std::to_string(voice.iChoke) + ", pitch=" + std::to_string(voice.iPitch) +
                     ", decay=" + std::to_string(voice.dDecay) + ", highpass=" + std::to_string(voice.dHighpass) +
                     ", lowpass=" + std::to_string(voice.dLowpass) + ", bits=" + std::to_string(voice.iBits) + ")\n";
        for (const Hit& hit : voice.hits)
            strScript += "c['steps'][" + std::to_string(hit.iStep) + "] = " + std::to_string(hit.iVelocity) +
                         " << 16 | 1 << 8 | " + std::to_string(hit.iStep) + "\n";
        strScript += "channels.append(c)\n";
    }
    return RewriteKitFile(kit, strScript);
}

// What a kit file holds but its sample paths and names, as python3 reads it: the tempo, the
// swing, the song's first bars, and each channel's settings and steps that are on.
std::string KitSettings(const fs::path& kit)
{
    return RunKitScript(kit, R"(
kit, channels = read_kit()
print(kit['tempo'], kit['swing'], kit['song'][:8], kit['songlength'], kit['songmode'])
for c in channels:
    print({k: v for k, v in c.items() if k not in ('path', 'name', 'steps')},
          [(s, w >> 16 & 0xFF) for s, w in enumerate(c['steps']) if w >> 8 & 0xFF])
)");
}

// The first frame from lFrom up to lTo louder than the floor; lTo when none is.
long FirstLoud(const std::vector<float>& magnitudes, long lFrom, long lTo, float fFloor = 0.01f)
{
    for (long i = std::max(lFrom, 0L); i < std::min(lTo, long(magnitudes.size())); ++i)
        if (magnitudes[size_t(i)] > fFloor)
            return i;
    return lTo;
}

float PeakOfSide(const std::vector<float>& side, long lFrom, long lTo)
{
    float fPeak = 0.0f;
    for (long i = std::max(lFrom, 0L); i < std::min(lTo, long(side.size())); ++i)
        fPeak = std::max(fPeak, std::fabs(side[size_t(i)]));
    return fPeak;
}

// How many levels of a 16-bit file the frames take.
size_t LevelsOf(const std::vector<float>& x, long lFrom, long lTo)
{
    std::set<long> levels;
    for (long i = std::max(lFrom, 0L); i < std::min(lTo, long(x.size())); ++i)
        levels.insert(std::lround(double(x[size_t(i)]) * 32768.0));
    return levels.size();
}

// One bar of the mix from frame lBar on, as the soloed channels that are not muted make it:
// the tick channel's hits begin at the map's ticks (the first of the next bar, where the tempo
// puts it), each hit at the level its velocity, volume and pan give, the pitched tone at 700
// cents above 440 Hz, the filtered tones without the part their filter takes, nothing from
// 150 ms after the decayed tone's hit to the choke group's (where the muted channel and the one
// not soloed hit), the open tone gone at the closed one's hit while the other group's rings on,
// and the crushed tone with the partials of its few levels.
void JudgeMix(const Stereo& mix, long lBar, double dRate, const std::string& strWhere)
{
    SCOPED_TRACE(strWhere);
    const double dTick = FramesPerTick(dRate);
    const auto at = [&](int iTick) { return lBar + std::lround(double(iTick) * dTick); };
    const auto ms = [&](double dMs) { return std::lround(dMs * dRate / 1000.0); };
    const std::vector<float> magnitudes = Magnitudes(mix);
    const std::vector<float> mono = Mono(mix);
    ASSERT_GE(long(mono.size()), at(1920)) << "less than a bar";

    // Swing and tempo: each hit begins within a third of a tick of its tick.
    const Voice& tick = Voices()[kTick];
    std::vector<Hit> onsets = tick.hits;
    onsets.push_back({64, 1920, 127});
    for (const Hit& hit : onsets)
    {
        if (at(hit.iTick) >= long(mono.size()))
            continue; // a bounce ends with its bar
        const long lBegins = FirstLoud(magnitudes, at(hit.iTick) - long(3 * dTick), at(hit.iTick) + long(3 * dTick));
        EXPECT_NEAR(double(lBegins - at(hit.iTick)), 0.0, dTick / 3.0)
            << "the tick's step " << hit.iStep << " begins " << double(lBegins - lBar) / dTick
            << " ticks into the bar, the map puts it at tick " << hit.iTick;
    }

    // Levels: each side's peak against the first hit's (velocity 127, volume 1, centred): the
    // velocity's share of 127, times the volume, times the square root of 1 - pan on the left
    // and of 1 + pan on the right.
    const auto peak = [&](const std::vector<float>& side, const Hit& hit) {
        return PeakOfSide(side, at(hit.iTick), at(hit.iTick) + ms(4));
    };
    const double dLeftOne = peak(mix.left, tick.hits[0]), dRightOne = peak(mix.right, tick.hits[0]);
    EXPECT_GT(dLeftOne, 0.1) << "the first hit is not heard";
    const auto expectLevels = [&](size_t uVoice, const Hit& hit) {
        const Voice& voice = Voices()[uVoice];
        const double dGain = hit.iVelocity / 127.0 * voice.dVolume;
        EXPECT_NEAR(peak(mix.left, hit) / dLeftOne, dGain * std::sqrt(1.0 - voice.dPan), 0.03 * dGain + 0.005)
            << voice.pszName << " on the left at step " << hit.iStep;
        EXPECT_NEAR(peak(mix.right, hit) / dRightOne, dGain * std::sqrt(1.0 + voice.dPan), 0.03 * dGain + 0.005)
            << voice.pszName << " on the right at step " << hit.iStep;
    };
    for (const Hit& hit : tick.hits)
        expectLevels(kTick, hit);
    expectLevels(kLeft, Voices()[kLeft].hits[0]);
    expectLevels(kRight, Voices()[kRight].hits[0]);

    // Pitch: 700 cents up.
    const double dPitched = StrongestHz(PowerSpectrum(mono, at(Voices()[kPitched].hits[0].iTick)), dRate) /
                            (440.0 * std::pow(2.0, 7.0 / 12));
    EXPECT_NEAR(dPitched, 1.0, 0.01) << "the pitched tone is off by " << 1200.0 * std::log2(dPitched) << " cents";

    // High-pass at 6 kHz, low-pass at 200 Hz: each tone of the pair was as loud as the other.
    const auto tones = [&](size_t uVoice) {
        const long lHit = at(Voices()[uVoice].hits[0].iTick);
        return std::pair{ToneAmplitude(mono, lHit + ms(5), lHit + ms(85), 100.0, dRate),
                         ToneAmplitude(mono, lHit + ms(5), lHit + ms(85), 8000.0, dRate)};
    };
    const auto [dHighpassedLow, dHighpassedHigh] = tones(kHighpassed);
    EXPECT_GT(dHighpassedHigh, 0.05) << "the high-pass takes the high tone";
    EXPECT_LT(dHighpassedLow, 0.1 * dHighpassedHigh) << "the high-pass leaves the low tone";
    const auto [dLowpassedLow, dLowpassedHigh] = tones(kLowpassed);
    EXPECT_GT(dLowpassedLow, 0.05) << "the low-pass takes the low tone";
    EXPECT_LT(dLowpassedHigh, 0.1 * dLowpassedLow) << "the low-pass leaves the high tone";

    // Decay, mute and solo: silence after the decayed hit's first 150 ms.
    {
        const long lFrom = at(Voices()[kDecayed].hits[0].iTick) + ms(150);
        const long lTo = at(Voices()[kOpen].hits[0].iTick) - ms(10);
        EXPECT_LT(PeakOfSide(mono, lFrom, lTo), 0.003)
            << "something sounds where nothing should: the decayed tone at "
            << ToneAmplitude(mono, lFrom, lTo, Voices()[kDecayed].dHz, dRate) << ", the muted channel at "
            << ToneAmplitude(mono, lFrom, lTo, Voices()[kMuted].dHz, dRate) << ", the channel not soloed at "
            << ToneAmplitude(mono, lFrom, lTo, Voices()[kUnsoloed].dHz, dRate);
        const long lDecayed = at(Voices()[kDecayed].hits[0].iTick);
        EXPECT_GT(PeakOfSide(mono, lDecayed, lDecayed + ms(20)), 0.2) << "the decayed tone is not heard";
    }

    // Choke groups: the closed tone cuts the open one off, not the other group's.
    {
        const long lOpen = at(Voices()[kOpen].hits[0].iTick), lClosed = at(Voices()[kClosed].hits[0].iTick);
        const auto amplitude = [&](size_t uVoice, long lFrom) {
            return ToneAmplitude(mono, lFrom + ms(40), lFrom + ms(220), Voices()[uVoice].dHz, dRate);
        };
        const double dOpen = amplitude(kOpen, lOpen), dOther = amplitude(kOtherGroup, lOpen);
        EXPECT_GT(dOpen, 0.2) << "the open tone is not heard";
        EXPECT_GT(dOther, 0.2) << "the other group's tone is not heard";
        EXPECT_LT(amplitude(kOpen, lClosed), 0.02 * dOpen) << "the closed tone does not choke the open one";
        EXPECT_GT(amplitude(kOtherGroup, lClosed), 0.8 * dOther) << "the closed tone chokes another group";
    }

    // Bit depth: the crushed tone's few levels of 4 bits make partials above its own, where a
    // sine has none (the span lies within the tone).
    {
        const long lHit = at(Voices()[kCrushed].hits[0].iTick);
        const std::vector<double> power = PowerSpectrum(mix.left, lHit + ms(20));
        EXPECT_GT(BandEnergy(power, 20.0, 1000.0, dRate), 0.0) << "the crushed tone is not heard";
        EXPECT_GT(BandEnergy(power, 500.0, 20000.0, dRate), 0.005 * BandEnergy(power, 20.0, 20000.0, dRate))
            << "the crushed tone is not at 4 bits";
    }
}

class RoundTrip : public KitEditTest
{
protected:
    // Plays the pattern from the play button for the seconds, and stops it; the sound from the
    // first frame of the first bar (the first sound after the click) on.
    Stereo PlayFromTheFirstBar(const SoundCard& card, Program& program, double dSeconds)
    {
        const Stereo heard = HeardFromTheFirstSound(
            card, [&] { ClickEditor(MasterControl("MasterPlayButtonRect")); }, dSeconds);
        ClickEditor(MasterControl("MasterStopButtonRect"));
        EXPECT_FALSE(heard.left.empty()) << "the pattern is not heard\n" << program.Err();
        return heard;
    }

    void JudgeTwoBars(const Stereo& heard, const std::string& strWhere)
    {
        const long lBar = std::lround(kBarSeconds * kCardRate);
        JudgeMix(heard, 0, kCardRate, strWhere + ", the first bar");
        JudgeMix(heard, lBar, kCardRate, strWhere + ", the second bar");
    }

    // One bounce file per channel (the channels muted or not soloed too): each has its hits at
    // its ticks, and the mix is the sum of the channels heard.
    void JudgeParts(const std::vector<fs::path>& files, const Stereo& mix, const std::string& strWhere)
    {
        SCOPED_TRACE(strWhere);
        ASSERT_EQ(files.size(), Voices().size());
        const double dTick = FramesPerTick(kBounceRate);
        std::vector<float> left(mix.left.size(), 0.0f);
        for (size_t v = 0; v < files.size(); ++v)
        {
            const Voice& voice = Voices()[v];
            EXPECT_EQ(SoxInfo(files[v]).lFrames, std::lround(kBarSeconds * kBounceRate)) << voice.pszName;
            const Stereo part = ReadStereo(files[v]);
            const std::vector<float> magnitudes = Magnitudes(part);
            for (const Hit& hit : voice.hits)
            {
                const long lAt = std::lround(hit.iTick * dTick);
                // A file of one channel is silent but for its hits: its slow tones count from
                // their first levels.
                const long lBegins = FirstLoud(magnitudes, lAt - long(3 * dTick), lAt + long(3 * dTick), 0.002f);
                EXPECT_NEAR(double(lBegins - lAt), 0.0, dTick / 3.0)
                    << voice.pszName << "'s own file at step " << hit.iStep;
            }
            if (v == kCrushed)
            {
                const long lHit = std::lround(voice.hits[0].iTick * dTick);
                EXPECT_LT(LevelsOf(part.left, lHit, lHit + std::lround(0.3 * kBounceRate)), 20u)
                    << "the crushed channel's own file is not at 4 bits";
            }
            if (Heard(v))
                for (size_t i = 0; i < std::min(left.size(), part.left.size()); ++i)
                    left[i] += part.left[i];
        }
        float fLargest = left.size() == mix.left.size() && !left.empty() ? 0.0f : 1.0f;
        for (size_t i = 0; i < std::min(left.size(), mix.left.size()); ++i)
            fLargest = std::max(fLargest, std::fabs(left[i] - mix.left[i]));
        EXPECT_LE(fLargest, 8.0f / 32768.0f) << "the mix is not the sum of the channels heard";
    }
};

// The kit opened at start-up plays through the card with every setting heard, bounces as it
// plays (the mix and one file per channel), is saved under a new name with copies of its
// samples, and, with the start-up kit and the samples gone, the next session that opens it
// from the command line plays it the same and bounces it to the same files.
TEST_F(RoundTrip, AKitWhoseChannelsDifferInEverySettingPlaysBouncesAndComesBackAlikeInTheNextSession)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    const fs::path samples = Root() / "samples";
    ASSERT_TRUE(WriteVoicesKit(KitFile(), samples));
    const std::string strWritten = KitSettings(KitFile());

    SoundCard card(Root() / "card");
    Program& first = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(first));
    GrabEditor("round-trip-opened");
    const Stereo played = PlayFromTheFirstBar(card, first, 2.0 * kBarSeconds + 0.1);
    ASSERT_FALSE(HasFatalFailure());
    JudgeTwoBars(played, "played after opening");

    const fs::path mixFile = BounceFile(first, "Bounce Pattern...", "Mix");
    ASSERT_FALSE(mixFile.empty());
    EXPECT_EQ(SoxInfo(mixFile).lFrames, std::lround(kBarSeconds * kBounceRate));
    const Stereo mix = ReadStereo(mixFile);
    JudgeMix(mix, 0, kBounceRate, "the bounce's mix");
    const std::vector<fs::path> parts = BouncePartFiles(first, "Parts", Voices().size(), true);
    JudgeParts(parts, mix, "the bounce's files per channel");

    const fs::path bundle = Root() / "my kits" / "Round Trip.tamboro";
    fs::create_directories(bundle.parent_path());
    const fs::path saved = SaveKitAs(first, bundle);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(KitSettings(saved), strWritten) << "Save As changed a setting";
    CloseWindow(EditorWindow());
    ASSERT_EQ(first.Wait(), 0) << first.Err();

    // Only the saved bundle is left to play from, moved to another folder: its channels find
    // the copies inside it, not at the paths the first session saved.
    fs::remove_all(StartupBundle());
    fs::remove_all(samples);
    const fs::path moved = Root() / "moved kits" / bundle.filename();
    fs::create_directories(moved.parent_path());
    fs::rename(bundle, moved);
    SoundCard secondCard(Root() / "card2");
    Program& second = Launch({moved.string()}, secondCard.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(second));
    GrabEditor("round-trip-reopened");
    const Stereo replayed = PlayFromTheFirstBar(secondCard, second, 2.0 * kBarSeconds + 0.1);
    ASSERT_FALSE(HasFatalFailure());
    JudgeTwoBars(replayed, "played in the next session");
    // The box for one file per channel is as the first session left it.
    const std::vector<fs::path> reopened = BouncePartFiles(second, "Reopened", Voices().size(), false);
    ASSERT_EQ(reopened.size(), parts.size());
    for (size_t v = 0; v < parts.size(); ++v)
        EXPECT_LE(LargestDifference(ReadStereo(reopened[v]), ReadStereo(parts[v])), 2.0f / 32768.0f)
            << Voices()[v].pszName << " bounces otherwise in the next session";
}

// ---- A part loaded from a preset

// A one-channel kit at 120 beats a minute, straight: a step is 1500 frames of the card. Its
// part plays quarter notes; the preset plays steps 0, 20, 36 and 52 at velocities of their own.
constexpr double kPartBar = 2.0;
const std::vector<std::pair<int, int>>& PresetSteps()
{
    static const std::vector<std::pair<int, int>> kSteps = {{0, 127}, {20, 40}, {36, 90}, {52, 64}};
    return kSteps;
}

// Where in the bar from lBar on the preset's steps are heard, at their velocities' levels, and
// nothing else begins (the quarter notes the channel played before are gone).
void JudgePresetBar(const std::vector<float>& magnitudes, long lBar, double dRate, const std::string& strWhere)
{
    SCOPED_TRACE(strWhere);
    const double dStep = dRate * kPartBar / 64.0;
    const long lTolerance = std::lround(dRate / 1000.0);
    const auto step = [&](int iStep) { return lBar + std::lround(iStep * dStep); };
    ASSERT_GE(long(magnitudes.size()), step(64)) << "less than a bar";
    const float fFirst = PeakOf(magnitudes, step(0), step(0) + long(dRate / 250));
    for (const auto& [iStep, iVelocity] : PresetSteps())
    {
        const long lBegins = FirstLoud(magnitudes, step(iStep) - long(dStep), step(iStep) + long(dStep));
        EXPECT_NEAR(double(lBegins), double(step(iStep)), double(lTolerance)) << "step " << iStep;
        EXPECT_NEAR(PeakOf(magnitudes, step(iStep), step(iStep) + long(dRate / 250)) / fFirst, iVelocity / 127.0, 0.04)
            << "the level at step " << iStep;
    }
    // Before each hit of the bar, from the end of the one before, nothing sounds.
    for (size_t i = 1; i < PresetSteps().size(); ++i)
        EXPECT_LT(PeakOf(magnitudes, step(PresetSteps()[i - 1].first) + long(dRate / 20),
                         step(PresetSteps()[i].first) - lTolerance),
                  0.005f)
            << "a hit between steps " << PresetSteps()[i - 1].first << " and " << PresetSteps()[i].first;
}

class RoundTripOfAPart : public RoundTrip
{
protected:
    fs::path PartsFolder() const { return TamboroData() / "Parts"; }

    // Chooses the first preset of the "Load Part Preset" submenu of the command menu opened on
    // strip 0; true once the menus are gone.
    bool LoadFirstPreset()
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenuOnStrip(Editor());
        if (!menu)
            return false;
        const ::Window submenu = menus.OpenSubmenu(menu, "Load Part Preset");
        return submenu && menus.ChooseSubmenuItem(submenu, 0) && m_screen.WaitUntilGone(menu);
    }
};

// While the kit plays its quarter notes, a preset loaded from the command menu's submenu
// takes over the channel's part: the card hears its steps at their velocities from the next
// bar on, the bounce holds them, Save keeps them (read by python3), and the next session plays
// them.
TEST_F(RoundTripOfAPart, APartPresetLoadedWhilePlayingIsHeardBouncedSavedAndPlayedInTheNextSession)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(InstallToneKit(120.0, "for s in (0, 16, 32, 48):\n    c['steps'][s] |= 1 << 8\n"));
    // The preset, as python3 writes a part: 64 big-endian words of velocity, on and step.
    std::string strWords = "words = [127 << 16 | s for s in range(64)]\n";
    for (const auto& [iStep, iVelocity] : PresetSteps())
        strWords += "words[" + std::to_string(iStep) + "] = " + std::to_string(iVelocity) + " << 16 | 1 << 8 | " +
                    std::to_string(iStep) + "\n";
    fs::create_directories(PartsFolder());
    TestSupport::PythonReads({}, strWords + "open('" + (PartsFolder() / "Accents.cpart").string() +
                                     "', 'wb').write(struct.pack('>64I', *words))\n");
    ASSERT_EQ(fs::file_size(PartsFolder() / "Accents.cpart"), 256u);

    SoundCard card(Root() / "card");
    Program& first = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(first));
    const long lClick = card.Frames();
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    ASSERT_TRUE(card.WaitForFramesAfter(lClick, SoundCard::kRate)) << first.Err();
    ASSERT_TRUE(LoadFirstPreset()) << "no preset in the submenu\n" << first.Err();
    const long lLoaded = card.Frames();
    const long lBar = std::lround(kPartBar * kCardRate);
    ASSERT_TRUE(card.WaitForFramesAfter(lLoaded, SoundCard::kRate + 2 * lBar)) << first.Err();
    ClickEditor(MasterControl("MasterStopButtonRect"));
    GrabEditor("round-trip-part-loaded");

    // The bars from a second after the load on: the first of the loudest hits begins one.
    const std::vector<float> heard = card.Magnitudes(lLoaded + SoundCard::kRate);
    const std::vector<long> onsets = FindOnsets(heard, SoundCard::kRate);
    const auto peak = [&](long l) { return PeakOf(heard, l, l + SoundCard::kRate / 250); };
    float fLoudest = 0.0f;
    for (long l : onsets)
        fLoudest = std::max(fLoudest, peak(l));
    const auto start = std::find_if(onsets.begin(), onsets.end(), [&](long l) {
        return peak(l) > 0.9f * fLoudest && l + lBar <= long(heard.size());
    });
    ASSERT_TRUE(start != onsets.end()) << "no hit at full velocity after the load";
    JudgePresetBar(heard, *start, kCardRate, "played after the load");

    const fs::path bounce = BounceFile(first, "Bounce Pattern...", "Part");
    ASSERT_FALSE(bounce.empty());
    JudgePresetBar(Magnitudes(ReadStereo(bounce)), 0, kBounceRate, "the bounce");

    const auto before = fs::last_write_time(KitFile());
    ASSERT_TRUE(ChooseCommand("Save"));
    ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != before; }, 10000ms)) << "Save wrote nothing";
    const KitRead kit = ReadKitFile(KitFile());
    ASSERT_EQ(kit.channels.size(), 1u);
    std::vector<int> steps, velocities;
    for (const auto& [iStep, iVelocity] : PresetSteps())
    {
        steps.push_back(iStep);
        velocities.push_back(iVelocity);
    }
    EXPECT_EQ(kit.channels[0].steps, steps) << "the saved part";
    EXPECT_EQ(kit.channels[0].velocities, velocities) << "the saved velocities";
    CloseWindow(EditorWindow());
    ASSERT_EQ(first.Wait(), 0) << first.Err();

    SoundCard secondCard(Root() / "card2");
    Program& second = Launch({}, secondCard.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(second));
    const Stereo replayed = PlayFromTheFirstBar(secondCard, second, kPartBar + 0.1);
    ASSERT_FALSE(HasFatalFailure());
    JudgePresetBar(Magnitudes(replayed), 0, kCardRate, "played in the next session");
}
} // namespace
