// A musician adds samples to the kit: "+" in the master view and the command menu's Insert New
// Channel... each open the file dialog of the shipped program, the typed path is taken, the new
// strip shows the sample's name, and the sample sounds as its file is (open, no filter taking its
// highs, at its pitch, level and length, in the middle) once its step plays, also where it takes
// the place of a channel deleted with every setting changed. A file named like a sample that is
// none is refused with a message and leaves no channel behind: the kit saved afterwards holds the
// added ones alone.
#include "AlertDriver.h"
#include "CardDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"

#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

namespace
{
using namespace E2E;

class AddSample : public FileWorkflowTest
{
protected:
    // What a hit of a tone gives on one side: its partial's amplitude just after it starts and
    // just before it ends, and how much of its sound that partial is (1 for a clean sine).
    struct Hit
    {
        double dStart = 0.0;
        double dEnd = 0.0;
        double dClean = 0.0;
    };
    static Hit HitOf(const std::vector<float>& side, long lOnset, double dHz, double dSeconds)
    {
        const long lSpan = SoundCard::kRate / 20;
        const long lFrom = lOnset + SoundCard::kRate / 50, lEnd = lOnset + long(dSeconds * SoundCard::kRate);
        Hit hit;
        hit.dStart = ToneAmplitude(side, lFrom, lFrom + lSpan, dHz, SoundCard::kRate);
        hit.dEnd = ToneAmplitude(side, lEnd - 2 * lSpan, lEnd - lSpan, dHz, SoundCard::kRate);
        const double dEnergy = Energy(side, lFrom, lFrom + lSpan);
        hit.dClean = dEnergy > 0.0 ? hit.dStart * hit.dStart * double(lSpan) / 2.0 / dEnergy : 0.0;
        return hit;
    }
};

TEST_F(AddSample, PlusOpensTheDialogAndTheChosenSampleGetsAStripThatSoundsWhenItsStepPlays)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    // High tones: a channel that starts with its low-pass closed would all but silence them.
    const fs::path sample = Root() / "samples" / "Bell.wav";
    const fs::path inserted = Root() / "samples" / "Chime.wav";
    const fs::path worn = Root() / "samples" / "Worn.wav";
    fs::create_directories(sample.parent_path());
    constexpr double kBellHz = 4000.0, kChimeHz = 5000.0, kSeconds = 0.5;
    ASSERT_TRUE(MakeSample(sample, kBellHz, kSeconds, -6.0));
    ASSERT_TRUE(MakeSample(inserted, kChimeHz, kSeconds, -6.0));
    ASSERT_TRUE(MakeSample(worn, 300.0, kSeconds, -6.0));
    const fs::path broken = Root() / "samples" / "Broken.wav";
    std::ofstream(broken) << "no sample\n";
    // The start-up kit: one channel with every setting away from a new channel's.
    InstallFactoryKit();
    ASSERT_TRUE(RewriteKitFile(KitFile(), "kit = new_kit()\nc = new_channel('" + worn.string() +
                                              "', 36)\nc.update(volume=0.1, pan=-1.0, mute=1, pitch=-2400, decay=0.0, "
                                              "highpass=13000.0, lowpass=30.0, bits=3, choke=1)\nchannels = [c]\n"));

    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForEditor(program));
    // The channel deleted with − (answered Yes): the first sample added takes its place.
    const Shot wornShown = GrabEditor("add-sample-worn");
    ClickEditor(StripBody(0));
    const ::Window question = ClickForWindow(MasterControl("MasterDeleteButtonRect"), "delete question");
    ASSERT_NE(question, 0u) << program.Err();
    AlertDriver(m_screen).ClickDefaultButton(question); // Yes
    ASSERT_TRUE(m_screen.WaitUntilGone(question));
    ASSERT_TRUE(WaitForStripName(0, wornShown, "add-sample-before")) << "the deleted channel's strip stays";
    const Shot before = GrabEditor();

    const ::Window refusing = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(refusing, 0u) << "no file dialog opened\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(refusing, broken.string())) << program.Err();
    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert("");
    ASSERT_NE(alert, 0u) << "no message about the file that is no sample\n" << program.Err();
    alerts.PressReturn(alert);
    ASSERT_TRUE(m_screen.WaitUntilGone(alert)) << "the message stays";

    const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
    m_screen.Grab(dialog).Save("add-sample-dialog");
    ASSERT_TRUE(AnswerFileDialog(dialog, sample.string())) << program.Err();

    // The first strip now shows a name where the empty kit showed none.
    EXPECT_TRUE(WaitForStripName(0, before, "add-sample-after")) << "the strip shows no sample name";

    // The command menu's Insert New Channel... adds a second strip the same way.
    const Shot one = GrabEditor();
    const MenuDriver menus(m_screen);
    const ::Window menu = menus.OpenCommandMenu(Editor());
    ASSERT_NE(menu, 0u) << "no command menu";
    const ::Window insertDialog = menus.ClickEntryForWindow(menu, "Insert New Channel...");
    ASSERT_NE(insertDialog, 0u) << "Insert New Channel... opened no file dialog\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(insertDialog, inserted.string())) << program.Err();
    EXPECT_TRUE(WaitForStripName(1, one, "add-sample-inserted")) << "no second strip with a sample name";

    // Silence until the pattern plays the new channels' steps: a second of the log from the
    // samples' arrival on.
    EXPECT_LT(PeakOfSpan(1, LastLogTime(1), 1000), 0.001) << "nothing plays before Play";
    // The chime (the strip above) on the bar's first step, the bell in the deleted channel's
    // place on its middle one, a second later at the kit's 120 beats a minute.
    ClickEditor(StepCell(0, 0));
    ClickEditor(StepCell(1, 8));
    const Stereo heard = HeardFromTheFirstSound(
        card, [&] { ClickEditor(MasterControl("MasterPlayButtonRect")); }, 1.0 + kSeconds);
    GrabEditor("add-sample-playing");
    ASSERT_FALSE(heard.left.empty()) << "the added samples do not sound\n" << program.Err();
    // Each side of each hit against the chime's left: its tone whole from start to end, and
    // nothing but its tone.
    const Hit reference = HitOf(heard.left, 0, kChimeHz, kSeconds);
    EXPECT_GT(reference.dStart, 0.1) << "the chime does not sound open";
    for (const auto& [pszSide, pSide] : {std::pair{"left", &heard.left}, std::pair{"right", &heard.right}})
        for (const auto& [pszTone, dHz, lOnset] :
             {std::tuple{"chime", kChimeHz, 0L},
              std::tuple{"bell, in the deleted channel's place", kBellHz, long(SoundCard::kRate)}})
        {
            SCOPED_TRACE(std::string(pszTone) + ", " + pszSide);
            const Hit hit = HitOf(*pSide, lOnset, dHz, kSeconds);
            std::printf("[ heard    ] %s, %s: %.4f at its start, %.4f at its end, %.5f of it its tone\n", pszTone,
                        pszSide, hit.dStart, hit.dEnd, hit.dClean);
            EXPECT_NEAR(20.0 * std::log10(hit.dStart / reference.dStart), 0.0, 1.0) << "its level as it starts";
            EXPECT_NEAR(20.0 * std::log10(hit.dEnd / reference.dStart), 0.0, 1.0) << "its level as it ends";
            EXPECT_GT(hit.dClean, 0.999) << "more than its tone";
        }

    // Saved under a name, the kit holds the added samples' channels and no other.
    const fs::path bundle = Root() / "kits" / "Added.tamboro";
    fs::create_directories(bundle.parent_path());
    const fs::path saved = SaveKitAs(program, bundle);
    ASSERT_FALSE(saved.empty());
    const KitRead kit = ReadKitFile(saved);
    ASSERT_EQ(kit.channels.size(), 2u) << "the refused file left a channel";
    // Insert New Channel... puts its channel above the selected one.
    EXPECT_EQ(kit.channels[0].strSample, "Chime.wav");
    EXPECT_EQ(kit.channels[1].strSample, "Bell.wav");
}

// The sample dialog enters a kit bundle, so that a sample another kit carries can be chosen: the
// bundle's path typed and Return show its folder, and a path typed from there is taken. The kit
// saved afterwards holds that sample alone.
TEST_F(AddSample, TheSampleDialogEntersAKitBundleAndTakesASampleItCarries)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "python3 is missing";
    const fs::path other = Root() / "kits" / "Other.tamboro";
    fs::create_directories(other.parent_path());
    fs::copy(FactoryKitBundle(), other, fs::copy_options::recursive);
    const fs::path cowbell = SamplesOf(other) / "Cowbell.wav";
    ASSERT_TRUE(fs::is_regular_file(cowbell));

    // No start-up kit: the program starts with an empty one.
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot empty = GrabEditor();
    const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    SelectTypedName();
    m_screen.Type(other.string());
    m_screen.Key(XK_Return);
    m_screen.Grab(dialog).Save("add-sample-inside-a-bundle");
    ASSERT_TRUE(AnswerFileDialog(dialog, fs::relative(cowbell, other).string()))
        << "the dialog did not take the path from inside the bundle\n"
        << program.Err();
    ASSERT_TRUE(WaitForStripName(0, empty, "add-sample-from-a-bundle")) << "the strip shows no sample name";

    const fs::path saved = SaveKitAs(program, Root() / "kits" / "Added.tamboro");
    ASSERT_FALSE(saved.empty());
    const KitRead kit = ReadKitFile(saved);
    ASSERT_EQ(kit.channels.size(), 1u);
    EXPECT_EQ(fs::path(kit.channels[0].strSample).filename(), "Cowbell.wav") << kit.channels[0].strSample;
}
} // namespace
