// What the screen shows while a bounce renders in the shipped tamborohost, which renders on its
// UI thread: the "Bouncing..." window shows painted as soon as it is on screen, under a window
// manager (which maps it only once it has framed it) and without one, and the editor is drawn
// again where the question about the file to replace stood, while the render still runs; in
// the middle of a long render its progress moves, and what another window uncovers of it and of
// the editor is drawn again. Judged from outside: the pixels of the Bouncing window and of the
// editor against the editor before the bounce, while the Bouncing window still stands.
#include <gtest/gtest.h>

// Our headers before Xlib's, whose macros would break their names.
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/ModalWindow.h"

#include <optional>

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
// The two colours of the stripes its progress bar moves along.
constexpr uint32_t kStripeLight = 0xE0A030;
constexpr uint32_t kStripeDark = 0x9A6A18;
// The colour of the test's own window that covers the Bouncing window and the editor: no
// colour of the skin's or of the Bouncing window's.
constexpr uint32_t kCover = 0xFF00FF;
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

    // Waits until the Bouncing window shows drawn: its own background over most of it, and its
    // caption's light text; the last look goes to drawn.
    bool WaitForSheetDrawn(::Window sheet, Shot& drawn) const
    {
        return m_screen.WaitForDrawn(
            sheet, drawn,
            [](const Shot& shot) {
                const int iArea = shot.iWidth * shot.iHeight;
                return iArea - shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, kSheetBackground, 8) > iArea / 2 &&
                       shot.iHeight > 30 &&
                       shot.iWidth * 30 - shot.CountUnlike(0, 0, shot.iWidth, 30, kSheetCaption, 40) > 20;
            },
            10000ms);
    }
    // The box of the progress bar's stripes in a look at the Bouncing window (its coordinates).
    static std::optional<ScreenRect> StripesIn(const Shot& shot)
    {
        int x0 = shot.iWidth, y0 = shot.iHeight, x1 = -1, y1 = -1;
        for (int y = 0; y < shot.iHeight; ++y)
            for (int x = 0; x < shot.iWidth; ++x)
                if (Shot::Distance(shot.At(x, y), kStripeLight) <= 8 || Shot::Distance(shot.At(x, y), kStripeDark) <= 8)
                {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 - x0 < 40 || y1 - y0 < 4)
            return std::nullopt;
        return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // Whether the box shows the stripes: both colours, each over a quarter of it at least.
    static bool ShowsStripes(const Shot& shot, const ScreenRect& box)
    {
        if (shot.iWidth < box.x + box.width || shot.iHeight < box.y + box.height)
            return false;
        const int iArea = box.width * box.height;
        return iArea - shot.CountUnlike(box.x, box.y, box.width, box.height, kStripeLight, 8) > iArea / 4 &&
               iArea - shot.CountUnlike(box.x, box.y, box.width, box.height, kStripeDark, 8) > iArea / 4;
    }
    // The pixels of the box that differ noticeably between two looks of the same size.
    static int DifferingIn(const Shot& a, const Shot& b, const ScreenRect& box)
    {
        int iDiffer = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                iDiffer += Shot::Distance(a.At(x, y), b.At(x, y)) > 40;
        return iDiffer;
    }
    // A window of the test's own (of another program, as a user's would be) mapped over the
    // area of the screen, in one flat colour, not managed; 0 when it never showed there.
    ::Window Cover(const ScreenRect& area) const
    {
        Display* pX = m_screen.X();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kCover;
        const ::Window cover =
            XCreateWindow(pX, DefaultRootWindow(pX), area.x, area.y, unsigned(area.width), unsigned(area.height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(pX, cover);
        XSync(pX, False);
        if (WaitFor([&] { return m_screen.Grab(area).CountUnlike(0, 0, area.width, area.height, kCover, 0) == 0; }))
            return cover;
        XDestroyWindow(pX, cover);
        XSync(pX, False);
        return 0;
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
    Shot drawn;
    const bool bDrawn = WaitForSheetDrawn(sheet, drawn);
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

// In the middle of a long song bounce: the progress bar's stripes move from one look to the
// next, and a window of another program mapped over the Bouncing window and the editor, then
// unmapped, leaves both drawn as they were (the Bouncing window's background and its moving
// stripes, the editor's picture), not flat in the window's colour or black, all while the
// Bouncing window still stands: the render runs on.
TEST_P(BounceProgress, TheProgressMovesAndWhatIsUncoveredIsDrawnAgainWhileTheSongRenders)
{
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(!GetParam() || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    ASSERT_TRUE(InstallSlowSong());
    fs::create_directories(Out());
    const std::string strRun = GetParam() ? "managed" : "bare";
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(WaitForPainted(EditorWindow()));
    const Shot before = GrabEditor();
    ASSERT_TRUE(BounceDriver(m_screen, Editor()).Bounce(BounceRequest(Out() / "Long").Entry("Bounce Song...")))
        << program.Err();
    const ::Window sheet = m_screen.WaitForWindowTitled("Bouncing...");
    ASSERT_NE(sheet, 0u) << "no Bouncing window\n" << program.Err();
    Shot first;
    const bool bDrawn = WaitForSheetDrawn(sheet, first);
    first.Save("bounce-progress-first-" + strRun);
    ASSERT_TRUE(bDrawn) << "the Bouncing window is not drawn: see bounce-progress-first-" << strRun << ".png";
    const std::optional<ScreenRect> stripes = StripesIn(first);
    ASSERT_TRUE(stripes && ShowsStripes(first, *stripes))
        << "the Bouncing window shows no progress bar: see bounce-progress-first-" << strRun << ".png";

    // The progress moves: a later look shows the stripes elsewhere (over a row's worth of
    // pixels changed), and still stripes.
    Shot moved;
    const bool bMoved = WaitFor(
        [&] {
            moved = m_screen.Grab(sheet);
            return moved.iWidth == first.iWidth && moved.iHeight == first.iHeight && ShowsStripes(moved, *stripes) &&
                   DifferingIn(first, moved, *stripes) > stripes->width;
        },
        10000ms);
    moved.Save("bounce-progress-moved-" + strRun);
    EXPECT_TRUE(bMoved) << "the progress does not move while the song renders: see bounce-progress-first-" << strRun
                        << ".png and bounce-progress-moved-" << strRun << ".png";

    // A window over the lower half of the Bouncing window (its bar) and the editor below it,
    // mapped, then unmapped.
    const ScreenRect sheetArea = m_screen.Rect(sheet);
    const ScreenRect frameArea = m_screen.Rect(FrameOf(sheet));
    const int iCoverTop = sheetArea.y + sheetArea.height / 2;
    const ScreenRect coverArea{sheetArea.x + sheetArea.width / 4, iCoverTop, sheetArea.width / 2,
                               frameArea.y + frameArea.height + 100 - iCoverTop};
    const ScreenRect editor = Editor();
    ASSERT_GE(editor.y + editor.height, coverArea.y + coverArea.height)
        << "the editor does not reach below the Bouncing window";
    const ::Window cover = Cover(coverArea);
    ASSERT_NE(cover, 0u) << "the test's window does not show over the Bouncing window";
    m_screen.Grab(coverArea).Save("bounce-progress-covered-" + strRun);
    XUnmapWindow(m_screen.X(), cover);
    XSync(m_screen.X(), False);

    // The Bouncing window where the cover stood: as it was drawn, its stripes (moving) aside.
    const ScreenRect inSheet{coverArea.x - sheetArea.x, coverArea.y - sheetArea.y, coverArea.width,
                             sheetArea.y + sheetArea.height - coverArea.y};
    const auto sheetDrawnAgain = [&](const Shot& shot) {
        if (shot.iWidth != first.iWidth || shot.iHeight != first.iHeight || !ShowsStripes(shot, *stripes))
            return false;
        for (int y = inSheet.y; y < inSheet.y + inSheet.height; ++y)
            for (int x = inSheet.x; x < inSheet.x + inSheet.width; ++x)
                if (!(x >= stripes->x && x < stripes->x + stripes->width && y >= stripes->y &&
                      y < stripes->y + stripes->height) &&
                    Shot::Distance(shot.At(x, y), first.At(x, y)) > 40)
                    return false;
        return true;
    };
    Shot sheetAfter;
    const bool bSheetDrawn = WaitFor(
        [&] {
            sheetAfter = m_screen.Grab(sheet);
            return sheetDrawnAgain(sheetAfter);
        },
        10000ms);
    sheetAfter.Save("bounce-progress-uncovered-sheet-" + strRun);
    EXPECT_TRUE(bSheetDrawn) << "the Bouncing window is not drawn again where the window stood: see "
                                "bounce-progress-uncovered-sheet-"
                             << strRun << ".png";

    // The editor below: its picture from before the bounce, the Bouncing window and its frame
    // aside (more than a strip of it lies under the cover).
    Shot editorAfter;
    const bool bEditorDrawn = WaitFor(
        [&] {
            editorAfter = GrabEditor();
            return Differing(before, editorAfter, coverArea, frameArea) == 0;
        },
        10000ms);
    editorAfter.Save("bounce-progress-uncovered-editor-" + strRun);
    EXPECT_TRUE(bEditorDrawn) << Differing(before, editorAfter, coverArea, frameArea)
                              << " pixels where the window stood are not the editor's: see "
                                 "bounce-progress-uncovered-editor-"
                              << strRun << ".png";

    // All of it while the render ran: the Bouncing window still stands.
    EXPECT_TRUE(m_screen.IsShown(sheet)) << "the render ended before the screen was judged: make the song longer";
    XDestroyWindow(m_screen.X(), cover);
    XSync(m_screen.X(), False);
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(ManagedOrNot, BounceProgress, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutManager";
                         });
} // namespace
