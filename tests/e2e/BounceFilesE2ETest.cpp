// What a bounce in the shipped program writes and says: it asks before it replaces the files it
// writes (the typed name with the format's extension, or one file per channel), in one question,
// and never about a typed name it does not write; a bounce that fails says which file and why.
// Judged from outside: the files on the disk (their bytes, and as sox reads them) and the
// alerts' pixels against their texts laid out in the program's font.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "BounceDriver.h"
#include "LifecycleDriver.h"
#include "support/ScratchDisk.h"

namespace
{
using namespace E2E;

class BounceFiles : public FileWorkflowTest
{
protected:
    fs::path Out() const { return Root() / "bounces"; }

    // The program's open alerts (its questions, titled with the product's name, and its
    // errors, titled with the caption "Error"), read by the one alert driver.
    std::vector<::Window> Alerts() const { return AlertDriver(m_screen).Alerts(); }
    ::Window WaitForAlert(std::chrono::milliseconds limit = 15000ms) const
    {
        return AlertDriver(m_screen).WaitForAlert(std::string(), limit);
    }
    void ExpectAlertText(::Window alert, const std::string& strText, const std::string& strShot) const
    {
        AlertDriver(m_screen).ExpectText(alert, strText, strShot);
    }

    // Answers the alert with a key (Return: its default button, Escape: its cancel button)
    // after a click on its corner gives it the keyboard.
    void Answer(::Window alert, KeySym key)
    {
        m_screen.WaitForPainted(alert);
        const ScreenRect rect = m_screen.Rect(alert);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(key);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert stays";
    }

    // Opens the bounce dialog of the pattern, with the box for one file per channel ticked
    // or not (it keeps its state between dialogs; it starts unticked), types the path and
    // presses Return; false when the dialog stays (it asked something itself).
    bool Bounce(const fs::path& typed, bool bSeparate)
    {
        const bool bClick = bSeparate != m_bSeparate;
        m_bSeparate = bSeparate;
        return BounceDriver(m_screen, Editor())
            .Bounce(BounceRequest(typed).ClickOnePerChannel(bClick).ShotAs("bounce-files-dialog"));
    }

    bool m_bSeparate = false;
};

// With AIFF (a new user's format) the bounce of "y" writes y.aif, and asks about it; the
// bounce of "x.wav" writes x.wav.aif and asks nothing, nor touches x.wav; one file per channel
// named "s" asks once about the ten files s_01.aif ... s_10.aif that it replaces.
TEST_F(BounceFiles, TheReplaceQuestionNamesTheFilesTheBounceWritesAndOnlyThose)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    fs::create_directories(Out());
    std::ofstream(Out() / "y.aif") << "keep y";
    std::ofstream(Out() / "x.wav") << "keep x";
    const int iChannels = int(FactoryVoices().size());
    // The file of channel i (from 0) of the bounce "s" in AIFF.
    const auto part = [](int i) { return PartName("s", size_t(i) + 1) + ".aif"; };
    for (int i = 0; i < iChannels; ++i)
        std::ofstream(Out() / part(i)) << "keep s";
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // "y": the question names y.aif; No keeps it.
    ASSERT_TRUE(Bounce(Out() / "y", false)) << "the dialog asked about \"y\"\n" << program.Err();
    ::Window question = WaitForAlert();
    ASSERT_NE(question, 0u) << "y.aif was replaced without a question\n" << Listing(Out()) << program.Err();
    ExpectAlertText(question,
                    "The file \"y.aif\" already exists in this location.  Are you sure you want to replace it?\r\n"
                    "If you choose to replace this file, it will overwrite all contents.",
                    "bounce-files-question-one");
    Answer(question, XK_Escape); // No

    // "x.wav": neither the dialog nor the bounce asks; x.wav.aif is written, x.wav stays.
    ASSERT_TRUE(Bounce(Out() / "x.wav", false)) << "the dialog asked about x.wav, which is not written\n"
                                                << program.Err();
    ASSERT_TRUE(WaitForFinishedFile(Out() / "x.wav.aif")) << Listing(Out()) << program.Err();
    EXPECT_TRUE(Alerts().empty()) << "a question about a file the bounce does not write";
    EXPECT_EQ(ReadFile(Out() / "x.wav"), "keep x");
    EXPECT_EQ(SoxInfo(Out() / "x.wav.aif").lRate, 44100);

    // "s", one file per channel: one question about the ten files; Yes replaces them all.
    ASSERT_TRUE(Bounce(Out() / "s", true)) << program.Err();
    question = WaitForAlert();
    ASSERT_NE(question, 0u) << "the channels' files were replaced without a question\n" << program.Err();
    ExpectAlertText(question,
                    std::to_string(iChannels) +
                        " files of this bounce already exist in this location: \"s_01.aif\", \"s_02.aif\", "
                        "\"s_03.aif\" and " +
                        std::to_string(iChannels - 3) +
                        " more.  Are you sure you want to replace them?\r\nIf you choose to replace these files, it "
                        "will overwrite all their contents.",
                    "bounce-files-question-many");
    Answer(question, XK_Return); // Yes
    ASSERT_TRUE(WaitForFinishedFile(Out() / part(iChannels - 1))) << Listing(Out());
    for (int i = 0; i < iChannels; ++i)
    {
        ASSERT_TRUE(WaitForFinishedFile(Out() / part(i))) << part(i);
        EXPECT_EQ(SoxInfo(Out() / part(i)).lRate, 44100) << part(i);
    }
    EXPECT_TRUE(Alerts().empty()) << "a second question";

    // The file declined at first kept its bytes all along.
    EXPECT_EQ(ReadFile(Out() / "y.aif"), "keep y");
    ASSERT_TRUE(program.IsRunning()) << program.Err();
}

// A bounce that cannot write its file says which file and why: a folder of the file's name,
// a full disk, a read-only disk (with one file per channel: the first file and how many more).
// Nothing is left where the files would have gone.
TEST_F(BounceFiles, AFailedBounceSaysWhichFileAndWhy)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    fs::create_directories(Out() / "Loop.aif");
    TestSupport::ScratchDisk disk(4 * 1024 * 1024);
    if (!disk.IsMounted() && TestSupport::XvfbServer::MustRun())
        FAIL() << "CI runs as root and mounts a scratch disk: " << disk.WhyNot();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const int iChannels = int(FactoryVoices().size());

    const struct
    {
        const char* pszCase;
        bool bOnDisk;
        bool bSeparate;
        const char* pszTyped;
        std::string strText;
    } cases[] = {
        {"folder", false, false, "Loop", "There was an error bouncing the file Loop.aif: a folder has that name."},
        {"full", true, false, "Full", "There was an error bouncing the file Full.aif: the disk is full."},
        {"read-only", true, true, "Parts",
         "There was an error bouncing the file Parts_01.aif and " + std::to_string(iChannels - 1) +
             " other files: the disk is read-only."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        if (c.bOnDisk && !disk.IsMounted())
        {
            std::printf("[ skipped  ] %s: no scratch disk: %s\n", c.pszCase, disk.WhyNot().c_str());
            continue;
        }
        if (std::string(c.pszCase) == "full")
        {
            ASSERT_TRUE(disk.Fill());
        }
        if (std::string(c.pszCase) == "read-only")
        {
            ASSERT_TRUE(disk.MakeReadOnly());
        }
        const fs::path folder = c.bOnDisk ? disk.Path() : Out();
        std::set<std::string> before;
        for (const auto& entry : fs::directory_iterator(folder))
            before.insert(entry.path().filename().string());
        ASSERT_TRUE(Bounce(folder / c.pszTyped, c.bSeparate)) << program.Err();
        const ::Window alert = WaitForAlert(30000ms);
        ASSERT_NE(alert, 0u) << "the failed bounce says nothing\n" << Listing(folder) << program.Err();
        EXPECT_EQ(m_screen.Title(alert), "Error");
        ExpectAlertText(alert, c.strText, std::string("bounce-files-failed-") + c.pszCase);
        Answer(alert, XK_Return);
        std::set<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder))
            after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before) << Listing(folder);
    }
    EXPECT_TRUE(fs::is_directory(Out() / "Loop.aif"));
    ASSERT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
