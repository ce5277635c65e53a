// The shipped programs under a window manager (openbox), as on every desktop: each window the
// program maps comes up whole at the place it asked for, however many came before it; clicks
// and typing land after the manager has framed, moved and focused the windows; a file dropped
// through the manager's frame reaches the editor; the manager's close request runs the
// program's close protocol; the about panel and the alerts stand over the editor. The core in
// a host that is not ours does the same in that host's managed window. Everything is judged
// from outside: client sizes and places, size hints and owners as the manager reads them, the
// pixels of the screen, files and exit status.

#include "AlertDriver.h"
#include "FileDialogDriver.h"
#include "WindowManagerDriver.h"

#include "ForeignHostDriver.h"
#include "OpeningDriver.h"

namespace
{
using namespace E2E;

constexpr int kDialogWidth = 640;
constexpr uint32_t kDialogBackground = 0xE8E8E8;
constexpr uint32_t kDialogButton = 0xD0D0D0;

struct DialogCase
{
    const char* pszName;
    const char* pszEntry; // of the command menu
    int iHeight;          // the dialog's content
    // How the user closes it once judged.
    std::function<void(::Window dialog, int iHeight)> fnClose;
};

class ManagedWindows : public ManagedProgramTest
{
protected:
    // Waits for the save question that a close of a changed kit brings, lets the caller judge
    // it once its buttons show, and clicks its "No" (at its bottom left, above a margin of 20
    // pixels).
    void AnswerNoToTheSaveQuestion(const std::vector<::Window>& before, const std::string& strShot,
                                   const std::function<void(::Window, const ScreenRect&)>& fnJudge = nullptr)
    {
        const ::Window question = m_screen.WaitForNewWindow(before, 10000ms);
        if (!question)
        {
            ADD_FAILURE() << "no save question";
            return;
        }
        Shot shot;
        const bool bPainted = m_screen.WaitForDrawn(question, shot, [](const Shot& drawn) {
            return Shot::Distance(drawn.At(kAlertMargin, drawn.iHeight - kAlertMargin - 13), kAlertButtonBorder) <= 8;
        });
        const ScreenRect rect = m_screen.Rect(question);
        shot.Save(strShot);
        m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save(strShot + "-screen");
        if (!bPainted)
        {
            ADD_FAILURE() << "the question's buttons do not show";
            return;
        }
        if (fnJudge)
            fnJudge(question, rect);
        AlertDriver(m_screen).ClickThirdButton(question);
    }
    // Starts the program with the factory kit and waits for its editor; null when none came.
    Program* StartEditor()
    {
        InstallFactoryKit();
        Program& program = Launch();
        return WaitForEditor(program) ? &program : nullptr;
    }
    // Ends the program with a changed kit, as a session does (SIGTERM), without saving.
    void QuitWithoutSaving(Program& program)
    {
        const std::vector<::Window> before = m_screen.TopLevels();
        program.Signal(SIGTERM);
        AnswerNoToTheSaveQuestion(before, "wm-quit-question");
        EXPECT_TRUE(WaitFor([&] { return !program.IsRunning(); }, 15000ms)) << "the program did not end";
        EXPECT_EQ(program.Wait(), 0) << program.Err();
    }

    // Waits for the dialog's content to show its bottom buttons, then judges it: its client size
    // and size hints are the content's, it is transient for the editor's window, it stands
    // centred over the editor, and the pixels of its OK button (the bottom right one) and of the
    // margin under it show on the screen.
    void ExpectWholeDialog(::Window dialog, ::Window owner, const ScreenRect& editor, int iHeight,
                           const std::string& strShot)
    {
        ASSERT_NE(dialog, 0u);
        ScreenRect rect;
        Shot shot;
        const int xButton = kDialogWidth - 12 - 45, yButton = iHeight - 12 - 14;
        const bool bPainted = WaitFor([&] {
            rect = m_screen.Rect(dialog);
            shot = m_screen.Grab(ScreenRect{rect.x, rect.y, kDialogWidth, iHeight});
            return !shot.IsEmpty() && Shot::Distance(shot.At(xButton - 30, yButton), kDialogButton) <= 8;
        });
        shot.Save(strShot);
        m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save(strShot + "-screen");
        EXPECT_TRUE(bPainted) << strShot << ": no button at the dialog's bottom";
        EXPECT_EQ(rect.width, kDialogWidth) << strShot;
        EXPECT_EQ(rect.height, iHeight) << strShot;
        const std::optional<SizeHints> hints = NormalHints(dialog);
        ASSERT_TRUE(hints.has_value()) << strShot;
        EXPECT_EQ(hints->iMinWidth, kDialogWidth) << strShot;
        EXPECT_EQ(hints->iMaxWidth, kDialogWidth) << strShot;
        EXPECT_EQ(hints->iMinHeight, iHeight) << strShot;
        EXPECT_EQ(hints->iMaxHeight, iHeight) << strShot;
        EXPECT_EQ(TransientFor(dialog), owner) << strShot;
        EXPECT_NE(FrameOf(dialog), dialog) << strShot << ": the manager did not frame the dialog";
        // Centred over the editor's content, as far as the screen's top allows.
        EXPECT_EQ(rect.x, editor.x + (DefaultSkin::kEditorWidth - kDialogWidth) / 2) << strShot;
        EXPECT_EQ(rect.y, std::max(0, editor.y + (DefaultSkin::kEditorHeight - iHeight) / 2)) << strShot;
        // The margin under the buttons is the dialog's background, not the manager's frame.
        if (!shot.IsEmpty())
        {
            EXPECT_EQ(shot.CountUnlike(0, iHeight - 6, kDialogWidth, 6, kDialogBackground, 8), 0) << strShot;
        }
    }
};

TEST_F(ManagedWindows, EveryDialogComesUpWholeOverTheEditorAndTakesClicksAndTyping)
{
    E2E_REQUIRE_WINDOW_MANAGER();
    Program* pProgram = StartEditor();
    ASSERT_NE(pProgram, nullptr);
    Program& program = *pProgram;
    const ::Window editorWindow = EditorWindow();
    const ScreenRect editor = Editor();
    EXPECT_EQ(editor.width, DefaultSkin::kEditorWidth);
    EXPECT_EQ(editor.height, DefaultSkin::kEditorHeight);
    ASSERT_NE(FrameOf(editorWindow), editorWindow) << "the manager did not frame the editor's window";

    // Before, the second dialog of a session and every one after it came up 2 pixels narrower
    // and 21 pixels shorter than its content, with its bottom buttons cut in half.
    const fs::path saved = Home() / "Managed Kit.tamboro";
    const DialogCase dialogs[] = {
        // The manager gave the dialog the keyboard: Escape.
        {"open", "Open...", 480, [&](::Window, int) { m_screen.Key(XK_Escape); }},
        {"bounce-pattern", "Bounce Pattern...", 520,
         [&](::Window dialog, int iHeight) {
             const ScreenRect rect = m_screen.Rect(dialog);
             m_screen.Click(rect.x + DialogLayout::kCancelX, rect.y + DialogLayout::ButtonY(iHeight));
         }},
        {"save-as", "Save As...", 500,
         [&](::Window dialog, int) {
             ASSERT_TRUE(AnswerFileDialog(dialog, saved.string())) << "the typed name did not reach the dialog";
         }},
        {"open-again", "Open...", 480, [&](::Window dialog, int) { RequestCloseThroughManager(dialog); }}};
    for (const DialogCase& dialogCase : dialogs)
    {
        SCOPED_TRACE(dialogCase.pszName);
        const ::Window dialog = ChooseCommand(editor, dialogCase.pszEntry, dialogCase.pszName);
        ASSERT_NE(dialog, 0u) << program.Err();
        ExpectWholeDialog(dialog, editorWindow, editor, dialogCase.iHeight,
                          std::string("wm-dialog-") + dialogCase.pszName);
        ASSERT_NO_FATAL_FAILURE(dialogCase.fnClose(dialog, dialogCase.iHeight));
        EXPECT_TRUE(m_screen.WaitUntilGone(dialog)) << "the dialog did not close";
    }
    EXPECT_TRUE(WaitFor([&] { return fs::exists(saved); }, 10000ms)) << "the kit was not saved where typed";
    EXPECT_TRUE(program.IsRunning()) << program.Err();

    // The editor still takes a click: the step cell lights.
    const EditorPoint cell = StepCell(0, 2);
    const Shot before = GrabEditor();
    ClickEditor(cell);
    EXPECT_TRUE(WaitFor([&] {
        const Shot after = GrabEditor();
        return after.CountUnlike(cell.x - 4, cell.y - 4, 8, 8, before.At(cell.x, cell.y), 40) > 20;
    })) << "the editor did not take the click after the dialogs";
    QuitWithoutSaving(program);
}

// The about panel and the save question stand over the editor, belong to its window, and close
// through the manager; the manager's close request on the editor asks whether to save, and the
// click on the question's answer lands where the user sees it.
TEST_F(ManagedWindows, TheAboutPanelAndTheSaveQuestionStandOverTheEditorAndTheManagersCloseRunsTheProtocol)
{
    E2E_REQUIRE_WINDOW_MANAGER();
    Program* pProgram = StartEditor();
    ASSERT_NE(pProgram, nullptr);
    Program& program = *pProgram;
    const ::Window editorWindow = EditorWindow();
    const ScreenRect editor = Editor();

    // About... is the command menu's last row.
    ASSERT_TRUE(OpenCommandMenu(editor).has_value());
    const ::Window about = MenuDriver(m_screen).ClickEntryForWindow(LastMenu(), "About...", 10000ms);
    ASSERT_NE(about, 0u) << "no about panel\n" << program.Err();
    ASSERT_TRUE(WaitForPainted(about)) << "the about panel never drew itself";
    const ScreenRect aboutRect = m_screen.Rect(about);
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("wm-about-screen");
    m_screen.Grab(about).Save("wm-about");
    EXPECT_EQ(aboutRect.width, 303);
    EXPECT_EQ(aboutRect.height, 200);
    EXPECT_EQ(aboutRect.x, editor.x + DefaultSkin::kEditorWidth / 2 - 303 / 2);
    EXPECT_EQ(aboutRect.y, editor.y + DefaultSkin::kEditorHeight / 2 - 200 / 2);
    EXPECT_EQ(TransientFor(about), editorWindow);
    EXPECT_NE(FrameOf(about), about);
    RequestCloseThroughManager(about);
    EXPECT_TRUE(m_screen.WaitUntilGone(about)) << "the about panel did not close through the manager";

    // A change to the kit, then the manager asks the editor's window to close.
    ASSERT_TRUE(ToggleStep(StepCell(0, 4)));
    const std::vector<::Window> before = m_screen.TopLevels();
    RequestCloseThroughManager(editorWindow);
    // The question is judged as the manager shows it, then its "No" is clicked.
    bool bJudged = false;
    AnswerNoToTheSaveQuestion(before, "wm-save-question", [&](::Window question, const ScreenRect& rect) {
        bJudged = true;
        EXPECT_EQ(rect.width, 380);
        const std::optional<SizeHints> hints = NormalHints(question);
        ASSERT_TRUE(hints.has_value());
        EXPECT_EQ(hints->iMinWidth, rect.width);
        EXPECT_EQ(hints->iMinHeight, rect.height);
        EXPECT_EQ(hints->iMaxHeight, rect.height);
        EXPECT_EQ(TransientFor(question), editorWindow);
        EXPECT_NE(FrameOf(question), question);
        // Centred over the editor, inside its height.
        EXPECT_EQ(rect.x, editor.x + (DefaultSkin::kEditorWidth - rect.width) / 2);
        EXPECT_GE(rect.y, editor.y);
        EXPECT_LE(rect.y + rect.height, editor.y + DefaultSkin::kEditorHeight);
    });
    ASSERT_TRUE(bJudged) << program.Err();

    // "No" ends the program without saving.
    EXPECT_TRUE(WaitFor([&] { return !program.IsRunning(); }, 15000ms))
        << "the click on No did not answer the question";
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}

TEST_F(ManagedWindows, AFileDroppedThroughTheManagersFrameFillsTheStrip)
{
    E2E_REQUIRE_WINDOW_MANAGER();
    const fs::path sample = Home() / "Managed Drop.wav";
    ASSERT_TRUE(MakeSample(sample));
    Program* pProgram = StartEditor();
    ASSERT_NE(pProgram, nullptr);
    Program& program = *pProgram;
    ASSERT_TRUE(Opening::WaitForProperty(X(), EditorWindow(), "XdndAware")) << program.Err();
    ASSERT_TRUE(WaitForPainted(EditorWindow()));

    // The file manager finds the program's window in the manager's frame under the pointer.
    const int iStrip = 3;
    const Shot before = GrabEditor();
    const EditorPoint edge = StripTopEdge(iStrip);
    const int x = Editor().x + edge.x, y = Editor().y + edge.y;
    m_screen.MoveTo(x, y);
    Opening::FileManagerDrag drag(m_screen.Name());
    ASSERT_TRUE(drag.Hover(x, y, {sample.string()})) << "no answer from the window under the pointer";
    EXPECT_EQ(drag.Target(), EditorWindow());
    EXPECT_TRUE(drag.Accepted());
    ASSERT_TRUE(drag.Drop()) << program.Err();
    EXPECT_EQ(drag.Finished().first & 1, 1) << "the drop was refused";
    EXPECT_TRUE(WaitForStripName(iStrip, before, "wm-drop")) << "the strip shows no sample name\n" << program.Err();
    QuitWithoutSaving(program);
}

// The core's file dialogs in a host that is not ours, whose window the manager frames: whole,
// over the editor, and transient for the host's window (the top-level window that holds the
// editor), not for the editor's child window, which no manager knows.
TEST_F(ManagedWindows, TheCoresDialogsInAForeignHostsManagedWindowComeUpWhole)
{
    E2E_REQUIRE_WINDOW_MANAGER();
    const fs::path state = Root() / "state.bin";
    Program host(TAMBORO_FOREIGN_HOST, ForeignHostArguments(state), RunEnvironment(1), Root() / "foreign");
    const ::Window parent = WaitForForeignHostWindow(host);
    ASSERT_NE(parent, 0u) << host.Err();
    ASSERT_NE(FrameOf(parent), parent) << "the manager did not frame the host's window";
    ScreenRect editor;
    ASSERT_TRUE(WaitFor([&] {
        ::Window root = 0, up = 0;
        ::Window* pChildren = nullptr;
        unsigned int uCount = 0;
        bool bFound = false;
        if (XQueryTree(X(), parent, &root, &up, &pChildren, &uCount))
            for (unsigned int i = 0; i < uCount && !bFound; ++i)
            {
                editor = m_screen.Rect(pChildren[i]);
                bFound = editor.width == DefaultSkin::kEditorWidth && editor.height == DefaultSkin::kEditorHeight;
            }
        if (pChildren)
            XFree(pChildren);
        return bFound;
    })) << "the core made no editor window in the host's window";
    ASSERT_TRUE(WaitForPainted(editor)) << "the core's editor never drew itself\n" << host.Err();

    // The first goes with Escape, the second with a click on Cancel.
    const struct
    {
        const char* pszRound;
        std::function<void(const ScreenRect&)> fnClose;
    } rounds[] = {
        {"first", [&](const ScreenRect&) { m_screen.Key(XK_Escape); }},
        {"second",
         [&](const ScreenRect& rect) {
             m_screen.Click(rect.x + kDialogWidth - 2 * 12 - 180 + 45, rect.y + 480 - 12 - 14);
         }},
    };
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.pszRound);
        const ::Window dialog = ChooseCommand(editor, "Open...", std::string("Open... ") + round.pszRound);
        ASSERT_NE(dialog, 0u) << host.Err();
        ExpectWholeDialog(dialog, parent, editor, 480, std::string("wm-foreign-open-") + round.pszRound);
        round.fnClose(m_screen.Rect(dialog));
        EXPECT_TRUE(m_screen.WaitUntilGone(dialog));
    }
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0) << host.Err();
}

// Each click on INFO opens or closes the info panel, with and without a window manager, while
// the pattern plays (the editor repaints at every pulse): none is lost to a repaint, to a
// capture that a menu or a drag left behind, or to the focus that the manager moves to the
// panel and back (a press on the unfocused editor is the manager's first).
class InfoClicks : public ManagedWindows, public ::testing::WithParamInterface<bool>
{
};

TEST_P(InfoClicks, EveryClickOnInfoOpensOrClosesThePanel)
{
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(!GetParam() || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    Program* pProgram = StartEditor();
    ASSERT_NE(pProgram, nullptr);
    Program& program = *pProgram;
    const EditorPoint info = MasterControl("MasterInfoButtonRect");
    const auto panelShown = [&] { return !m_screen.WindowsTitled("Info Panel").empty(); };
    ASSERT_FALSE(panelShown());
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    const EditorPoint sampleName = StripControl(0, "ChannelSampleNameRect");
    const EditorPoint slider = StripControl(1, "ChannelVolumeSliderRect");
    for (int iClick = 1; iClick <= 30; ++iClick)
    {
        if (iClick % 3 == 0)
        {
            // The sample menu opens on the strip's name and goes with Escape.
            const ::Window menu = MenuDriver(m_screen).OpenAt(Editor().x + sampleName.x, Editor().y + sampleName.y);
            ASSERT_NE(menu, 0u) << "no sample menu before click " << iClick;
            m_screen.Key(XK_Escape);
            ASSERT_TRUE(m_screen.WaitUntilGone(menu)) << "the sample menu stayed before click " << iClick;
        }
        else if (iClick % 3 == 1 && iClick > 1)
        {
            // A drag on a volume slider that ends far outside the editor.
            const int x = Editor().x + slider.x, y = Editor().y + slider.y;
            m_screen.Drag(x, y, x + 50, y + 600, 5, 20ms);
            // The drag's hold on the pointer ends at the release.
            ASSERT_TRUE(m_screen.WaitUntilPointerFree()) << "the drag before click " << iClick << " holds the pointer";
        }
        const bool bOpen = !panelShown();
        ClickEditor(info);
        const bool bAnswered = WaitFor([&] { return panelShown() == bOpen; }, 5000ms);
        if (!bAnswered)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("wm-info-lost-click-" + std::to_string(iClick));
        ASSERT_TRUE(bAnswered) << "click " << iClick << " did not " << (bOpen ? "open" : "close") << " the panel\n"
                               << program.Err();
        if (iClick == 1)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save(GetParam() ? "wm-info-panel" : "info-panel");
    }
    // The volume drags changed the kit.
    QuitWithoutSaving(program);
}

INSTANTIATE_TEST_SUITE_P(ManagedOrNot, InfoClicks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutManager";
                         });
} // namespace
