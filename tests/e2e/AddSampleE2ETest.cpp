// A musician adds a sample to the kit: "+" in the master view opens the file dialog of the
// shipped program, the typed path is taken, the new strip shows the sample's name, and the
// sample sounds once its step plays.
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

class AddSample : public ProgramTest
{
};

TEST_F(AddSample, PlusOpensTheDialogAndTheChosenSampleGetsAStripThatSoundsWhenItsStepPlays)
{
    E2E_REQUIRE_SCREEN();
    const fs::path sample = Root() / "samples" / "Low Tom.wav";
    fs::create_directories(sample.parent_path());
    ASSERT_TRUE(MakeSample(sample, 110.0, 0.5, -6.0));

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor("add-sample-before");

    const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
    m_screen.Grab(dialog).Save("add-sample-dialog");
    ASSERT_TRUE(AnswerFileDialog(dialog, sample.string())) << program.Err();

    // The first strip now shows a name where the empty kit showed none.
    EXPECT_TRUE(WaitForStripName(0, before, "add-sample-after")) << "the strip shows no sample name";

    // Silence until the pattern plays the new channel's first step: a second of the log from
    // the sample's arrival on.
    EXPECT_LT(PeakOfSpan(1, LastLogTime(1), 1000), 0.001) << "nothing plays before Play";
    ClickEditor(StepCell(0, 0));
    const unsigned uPlayedAt = LastLogTime(1);
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uPlayedAt + 1) > 0.05; }, 6000ms))
        << "the added sample does not sound; last peak " << PeakSince(1, uPlayedAt + 1);
    GrabEditor("add-sample-playing");
}
} // namespace
