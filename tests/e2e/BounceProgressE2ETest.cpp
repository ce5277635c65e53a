// What the screen shows while a bounce renders in the shipped tamborohost, which renders on its
// UI thread: the "Bouncing..." window shows painted as soon as it is on screen, under a window
// manager (which maps it only once it has framed it) and without one, and the editor is drawn
// again where the question about the file to replace stood, while the render still runs.
// Judged from outside: the pixels of the Bouncing window and of the editor against the editor
// before the question.
#include <gtest/gtest.h>

// Our headers before Xlib's, whose macros would break their names.
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/ModalWindow.h"

#include "AlertDriver.h"
#include "BounceDriver.h"
#include "WindowManagerDriver.h"

namespace
{
using namespace E2E;

// The Bouncing window's colours (src/drum/UI/BounceProgressPanel.cpp): its background and its
// caption's text.
constexpr uint32_t kSheetBackground = 0x2A2D33;
constexpr uint32_t kSheetCaption = 0xE8E8E8;
// Bars of the song to bounce: the most a song holds.
constexpr int kSongBars = 999;

class BounceProgress : public ManagedProgramTest, public ::testing::WithParamInterface<bool>
{
protected:
    fs::path Out() const { return Root() / "bounces"; }

    // A kit that takes long to render and writes little while it does: the factory kit's
    // channels twelve times over, every step of the demo pattern on, pitched and filtered, in
    // song mode (Bounce Song... is offered) with a song of kSongBars bars of that pattern. The
    // render then lasts many seconds, far longer than the screen takes to be judged.
    bool InstallSlowSong()
    {
        InstallFactoryKit();
        return RewriteKitFile(KitFile(),
                              "heavy = []\n"
                              "for copy in range(12):\n"
                              "    for c in channels:\n"
                              "        d = dict(c)\n"
                              "        d['steps'] = [w | 1 << 8 if s < 64 else w for s, w in enumerate(c['steps'])]\n"
                              "        d['pitch'], d['lowpass'], d['highpass'] = 700, 3000.0, 300.0\n"
                              "        heavy.append(d)\n"
                              "channels = heavy[:120]\n"
                              "kit['songmode'] = 1\n"
                              "kit['songlength'] = " +
                                  std::to_string(kSongBars) + "\nkit['song'] = [0] * " + std::to_string(kSongBars) +
                                  " + [-1] * " + std::to_string(1000 - kSongBars) + "\n");
    }

    // The pixels of the area (screen coordinates) that differ noticeably between two grabs of
    // the editor, leaving out what lies in the window to skip (the Bouncing window over it).
    int Differing(const Shot& before, const Shot& now, const ScreenRect& area, const ScreenRect& skip) const
    {
        const ScreenRect editor = Editor();
        int iDiffer = 0;
        for (int y = std::max(area.y, editor.y); y < std::min(area.y + area.height, editor.y + editor.height); ++y)
            for (int x = std::max(area.x, editor.x); x < std::min(area.x + area.width, editor.x + editor.width); ++x)
            {
                const bool bSkipped = x >= skip.x && x < skip.x + skip.width && y >= skip.y && y < skip.y + skip.height;
                if (!bSkipped &&
                    Shot::Distance(before.At(x - editor.x, y - editor.y), now.At(x - editor.x, y - editor.y)) > 40)
                    ++iDiffer;
            }
        return iDiffer;
    }
};

// A song bounce over a file that exists: the question, Yes, then the Bouncing window while the
// song renders. It shows its dark panel with its caption (not black: it was painted before a
// window manager had it on screen, and nothing painted it again until the render ended), and
// the editor shows again what the question covered (it stayed as the question left it).
TEST_P(BounceProgress, TheBouncingWindowAndTheEditorAreDrawnWhileTheSongRenders)
{
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(!GetParam() || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    ASSERT_TRUE(InstallSlowSong());
    fs::create_directories(Out());
    std::ofstream(Out() / "Long.aif") << "the bounce of yesterday"; // a new user's format is AIFF
    const std::string strRun = GetParam() ? "managed" : "bare";
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(WaitForPainted(EditorWindow()));
    const Shot before = GrabEditor("bounce-progress-before-" + strRun);

    ASSERT_TRUE(BounceDriver(m_screen, Editor()).Bounce(BounceRequest(Out() / "Long").Entry("Bounce Song...")))
        << program.Err();
    const ::Window question = AlertDriver(m_screen).WaitForAlert();
    ASSERT_NE(question, 0u) << "no question about Long.aif\n" << program.Err();
    AlertDriver(m_screen).Shoot(question, "bounce-progress-question-" + strRun);
    const ScreenRect questionArea = m_screen.Rect(question);
    ASSERT_GT(Differing(before, GrabEditor(), questionArea, ScreenRect{}), 0) << "the question is not over the editor";
    AlertDriver(m_screen).PressReturn(question); // Yes
    ASSERT_TRUE(m_screen.WaitUntilGone(question));

    const ::Window sheet = m_screen.WaitForWindowTitled("Bouncing...");
    ASSERT_NE(sheet, 0u) << "no Bouncing window\n" << program.Err();
    // Drawn: its own background over most of it, and its caption's light text.
    Shot drawn;
    const bool bDrawn = m_screen.WaitForDrawn(
        sheet, drawn,
        [](const Shot& shot) {
            const int iArea = shot.iWidth * shot.iHeight;
            return iArea - shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, kSheetBackground, 8) > iArea / 2 &&
                   shot.iHeight > 30 &&
                   shot.iWidth * 30 - shot.CountUnlike(0, 0, shot.iWidth, 30, kSheetCaption, 40) > 20;
        },
        10000ms);
    drawn.Save("bounce-progress-sheet-" + strRun);
    EXPECT_TRUE(bDrawn) << "the Bouncing window is not drawn: see bounce-progress-sheet-" << strRun << ".png";

    // The editor where the question stood shows what it showed before, the Bouncing window aside.
    Shot now;
    const ScreenRect sheetArea = m_screen.Rect(sheet);
    const bool bRedrawn = WaitFor(
        [&] {
            now = GrabEditor();
            return Differing(before, now, questionArea, sheetArea) == 0;
        },
        10000ms);
    now.Save("bounce-progress-editor-" + strRun);
    EXPECT_TRUE(bRedrawn) << Differing(before, now, questionArea, sheetArea)
                          << " pixels where the question stood are not the editor's: see bounce-progress-editor-"
                          << strRun << ".png";

    // All of it while the render still ran: the Bouncing window is still there.
    EXPECT_FALSE(m_screen.WindowsTitled("Bouncing...").empty())
        << "the render ended before the screen was judged: make the song longer";
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(ManagedOrNot, BounceProgress, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutManager";
                         });
} // namespace
