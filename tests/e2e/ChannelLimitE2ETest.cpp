// A kit holds at most 128 channels, filled here the ways a musician adds channels: samples
// dropped from a file manager become channels up to the 128th, and those beyond it are refused
// with the program's message, once for the drop; so is a sample chosen with "+" in the full kit. Nothing is added
// beyond the limit, and Save writes the 128 channels. Judged from outside: the alerts' titles
// and pixels against their text, and the saved kit as python3 reads it.
#include "AlertDriver.h"
#include "FileWorkflowsDriver.h"
#include "OpeningDriver.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace
{
using namespace E2E;

constexpr size_t kChannelLimit = 128;
constexpr const char* kLimitTitle = "Unable to add channel.";
constexpr const char* kLimitText = "The maximum number of channels has been reached.";

class ChannelLimit : public FileWorkflowTest
{
protected:
    // The message of a full kit, waited for until it shows or fnDone holds (the program went on
    // without it), judged by its title and its text, then dismissed; false when none came.
    bool ExpectLimitMessage(const std::string& strShot, const std::function<bool()>& fnDone)
    {
        const AlertDriver alerts(m_screen);
        const auto topAlert = [&]() -> ::Window {
            const std::vector<::Window> shown = alerts.Alerts();
            return shown.empty() ? 0 : shown.back();
        };
        ::Window alert = 0;
        WaitFor(
            [&] {
                if ((alert = topAlert()) != 0)
                    return true;
                const bool bDone = fnDone();
                alert = topAlert();
                return bDone || alert != 0;
            },
            120000ms);
        if (!alert)
            return false;
        EXPECT_EQ(m_screen.Title(alert), kLimitTitle);
        alerts.ExpectText(alert, kLimitText, strShot);
        alerts.PressReturn(alert);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the message stays";
        return true;
    }
    // Whether the command menu opens and closes again: then the program has handled
    // everything before it (a modal message takes no click meanwhile). A message that opens
    // instead is left for the caller.
    bool Handled() const
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenuOnStrip(Editor());
        if (!menu || AlertDriver(m_screen).IsAlert(menu))
            return menu != 0;
        m_screen.Key(XK_Escape);
        return m_screen.WaitUntilGone(menu);
    }
    void ExpectNoAlertLeft(const Program& program) const
    {
        EXPECT_TRUE(Handled()) << "the program takes no more input\n" << program.Err();
        EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "another message came";
    }
};
} // namespace

TEST_F(ChannelLimit, ChannelsBeyondTheHundredAndTwentyEighthAreRefusedWithTheMessage)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    InstallFactoryKit();
    const size_t uFactory = FactoryVoices().size();
    // Three sample files more than the factory kit has room for, each of its own name: the
    // first beyond the limit brings the message, and the two after it no second one.
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples);
    const fs::path tone = samples / "tone.wav";
    ASSERT_TRUE(MakeSample(tone, 500.0, 0.05));
    std::vector<std::string> dropped;
    for (size_t i = 1; i <= kChannelLimit - uFactory + 3; ++i)
    {
        char acName[32];
        std::snprintf(acName, sizeof acName, "hit%03zu.wav", i);
        fs::copy_file(tone, samples / acName);
        dropped.push_back((samples / acName).string());
    }

    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    ASSERT_TRUE(Opening::WaitForProperty(m_screen.X(), EditorWindow(), "XdndAware")) << program.Err();

    // Dropped onto the top of the list. The file manager is a program of its own: it waits for
    // the drop's end on a thread of its own while the message is answered here.
    const int x = Editor().x + StripTopEdge(0).x, y = Editor().y + StripTopEdge(0).y;
    m_screen.MoveTo(x, y);
    Opening::FileManagerDrag drag(m_screen.Name());
    ASSERT_TRUE(drag.Hover(x, y, dropped)) << "the program does not take the drag";
    std::atomic<bool> bFinished = false, bEnded = false;
    std::thread fileManager([&] {
        bFinished = drag.Drop(120000);
        bEnded = true;
    });
    // The message comes while the drop is handled, or the program goes on without one.
    const bool bMessage = ExpectLimitMessage("channel-limit-drop", [&] { return bEnded && Handled(); });
    fileManager.join();
    ASSERT_TRUE(bMessage) << "the file beyond the limit is refused without a message\n" << program.Err();
    EXPECT_TRUE(bFinished) << "the drop was never finished";
    EXPECT_EQ(drag.Finished().first & 1, 1) << "the source is not told that the drop became channels";
    ExpectNoAlertLeft(program);
    GrabEditor("channel-limit-full");

    // "+" in the full kit: the sample chosen in its dialog is refused the same way.
    const fs::path extra = samples / "extra.wav";
    ASSERT_TRUE(MakeSample(extra, 700.0, 0.05));
    const ::Window dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(AnswerFileDialog(dialog, extra.string())) << program.Err();
    ASSERT_TRUE(ExpectLimitMessage("channel-limit-add", [&] { return Handled(); }))
        << "\"+\" beyond the limit says nothing";
    ExpectNoAlertLeft(program);

    // Save writes the 128 channels: the dropped files that fitted, each in at the line (the
    // last one on top), above the factory kit's; neither the file beyond nor the one of "+".
    const auto before = fs::last_write_time(KitFile());
    ASSERT_TRUE(ChooseCommand("Save"));
    ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != before; }, 20000ms)) << program.Err();
    std::vector<std::string> expected;
    for (size_t i = kChannelLimit - uFactory; i >= 1; --i)
        expected.push_back(fs::path(dropped[i - 1]).filename().string());
    for (const FactoryVoice& voice : FactoryVoices())
        expected.push_back(std::string(voice.pszName) + ".wav");
    std::vector<std::string> saved;
    for (const KitChannelRead& channel : ReadKitFile(KitFile()).channels)
        saved.push_back(channel.strSample);
    EXPECT_EQ(saved.size(), kChannelLimit);
    EXPECT_EQ(saved, expected);
    CloseWindow(EditorWindow());
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}
