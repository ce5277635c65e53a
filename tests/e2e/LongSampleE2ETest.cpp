// A sample longer than sixty seconds is refused: "+" with such a file (made by sox, small in
// bytes) brings the program's message saying how long a sample may be, and the kit gets no
// strip for it.
#include "AlertDriver.h"
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

class LongSample : public ProgramTest
{
};

TEST_F(LongSample, AddingASampleOverSixtySecondsSaysSamplesMustBeSixtySecondsOrLess)
{
    E2E_REQUIRE_SCREEN();
    // 61 seconds of a quiet tone, mono at 8 kHz: under a megabyte, far below the size limit.
    const fs::path sample = Root() / "samples" / "Long.wav";
    fs::create_directories(sample.parent_path());
    ASSERT_TRUE(MakeSample(sample, 220.0, 61.0, -10.0, 8000, 1));
    ASSERT_EQ(TestSupport::CommandOutput(std::string("soxi -D '").append(sample.string()).append("'")).substr(0, 5),
              "61.00")
        << "sox made another length";

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor("long-sample-before");

    const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(dialog, sample.string())) << program.Err();

    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert("Invalid sample");
    ASSERT_NE(alert, 0u) << "no message about the long sample\n" << program.Err();
    alerts.ExpectText(alert, "The selected sample is too long. Samples must be 60 seconds or less in length.",
                      "long-sample-message");
    alerts.PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the message stays";

    // The first strip still shows no sample's name.
    EXPECT_FALSE(WaitForStripName(0, before, "long-sample-after")) << "the long sample got a strip";
}
} // namespace
