// The limits of a sample. One longer than sixty seconds is refused: "+" with such a file (made
// by sox, small in bytes) brings the program's message saying how long a sample may be, and
// the kit gets no strip for it. The limits the manual names are the ones the program keeps: a
// file under both is taken, one over the size but under the length is refused for its size.
#include "AlertDriver.h"
#include "ProgramDriver.h"

#include <cmath>
#include <regex>

namespace
{
using namespace E2E;

class LongSample : public ProgramTest
{
protected:
    // "+" with the file; false when the dialog did not come or did not take the answer.
    bool AddSample(Program& program, const fs::path& sample)
    {
        const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
        if (dialog != 0 && AnswerFileDialog(dialog, sample.string()))
            return true;
        ADD_FAILURE() << "no file dialog, or it stays\n" << program.Err();
        return false;
    }
};

// The manual's text without its tags and with its line breaks as blanks.
std::string ManualText()
{
    std::string strPage = ReadFile(fs::path(TAMBORO_SOURCE_DIR) / "resources/Help/en/index.html");
    strPage = std::regex_replace(strPage, std::regex("<[^>]*>"), "");
    return std::regex_replace(strPage, std::regex("\\s+"), " ");
}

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

// The manual names the length and the size a sample may have; the program keeps those limits:
// a file under both (56 s in CD quality, just under the size) becomes a channel, and one under
// the length but over the size (59 s in CD quality, 10.4 MB) is refused with the size message.
TEST_F(LongSample, TheLimitsTheManualNamesAreTheOnesTheProgramKeeps)
{
    E2E_REQUIRE_SCREEN();
    const std::string strManual = ManualText();
    std::smatch seconds;
    std::smatch bytes;
    ASSERT_TRUE(std::regex_search(strManual, seconds, std::regex(R"(at most (\d+) seconds)")))
        << "the manual names no length limit";
    ASSERT_TRUE(std::regex_search(strManual, bytes, std::regex(R"(at most ([0-9,]+) bytes)")))
        << "the manual names no size limit";
    const double dMaxSeconds = std::stod(seconds[1]);
    const double dMaxBytes = std::stod(std::regex_replace(std::string(bytes[1]), std::regex(","), ""));
    // CD quality: stereo, 16 bits, 44.1 kHz.
    const double dBytesPerSecond = 44100.0 * 2 * 2;
    const double dTakenSeconds = std::floor(dMaxBytes / dBytesPerSecond) - 0.5;
    const double dRefusedSeconds = dMaxSeconds - 1.0;
    ASSERT_LT(dTakenSeconds, dMaxSeconds);
    ASSERT_GT(dRefusedSeconds * dBytesPerSecond, dMaxBytes) << "no file lies under the length and over the size";

    const fs::path samples = Root() / "samples";
    fs::create_directories(samples);
    const fs::path taken = samples / "Under both.wav";
    const fs::path refused = samples / "Over the size.wav";
    ASSERT_TRUE(MakeSample(taken, 220.0, dTakenSeconds, -10.0, 44100, 2));
    ASSERT_TRUE(MakeSample(refused, 220.0, dRefusedSeconds, -10.0, 44100, 2));
    // As the files are, judged by soxi and their sizes.
    for (const auto& [file, bTaken] : {std::pair{taken, true}, std::pair{refused, false}})
    {
        SCOPED_TRACE(file.filename().string());
        const double dSeconds = std::stod(TestSupport::CommandOutput("soxi -D '" + file.string() + "'"));
        EXPECT_LT(dSeconds, dMaxSeconds);
        EXPECT_EQ(double(fs::file_size(file)) <= dMaxBytes, bTaken) << fs::file_size(file);
    }

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor("sample-limits-before");
    ASSERT_TRUE(AddSample(program, taken));
    EXPECT_TRUE(WaitForStripName(0, before, "sample-limits-taken")) << "the sample under both limits got no strip\n"
                                                                    << program.Err();

    ASSERT_TRUE(AddSample(program, refused));
    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert("Invalid sample");
    ASSERT_NE(alert, 0u) << "a sample over the size was taken\n" << program.Err();
    alerts.ExpectText(alert, "Tamboro only supports samples up to 10MB in size.", "sample-limits-size-message");
    alerts.PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the message stays";
    EXPECT_FALSE(WaitForStripName(1, before, "sample-limits-refused")) << "the sample over the size got a strip";
}
} // namespace
