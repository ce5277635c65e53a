// A changed kit that was never saved, and a command that would replace it: Open... of the
// command menu, a kit chosen from the kit name's menu, New. The program asks whether to save the changes; Yes brings the Save As dialog, and
// the save does not happen: Cancel or Escape in the dialog, No to replacing a bundle of that name, or the
// main window closed while the dialog shows (the window manager's close, a plain
// WM_DELETE_WINDOW without a manager, SIGTERM). The command stops: the editor still shows the
// changed kit (its strip, its tempo, no kit name), the other kits' files are as they were, and
// the close asks about the changes again. Answered Save at the last close, the kit written is
// the changed one, read by python3.
#include "AlertDriver.h"
#include "FileDialogDriver.h"
#include "KitFileDriver.h"
#include "WindowManagerDriver.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace E2E;

// The commands that ask about a changed kit before they replace it.
enum class Command
{
    Open,    // Open... of the command menu, the kit's project file typed in its dialog
    KitMenu, // the first kit of the kit name's menu
    New,     // New of the command menu
};
constexpr Command kCommands[] = {Command::Open, Command::KitMenu, Command::New};

const char* NameOf(Command command)
{
    switch (command)
    {
    case Command::Open:
        return "open";
    case Command::KitMenu:
        return "kit-menu";
    case Command::New:
        return "new";
    }
    return "";
}

// How the save that Yes asked for does not happen.
enum class NotSaved
{
    Cancel,       // Cancel in the Save As dialog
    Escape,       // Escape in the Save As dialog
    NoToReplace,  // the name of a bundle that is there, and No to replacing it
    CloseBox,     // WM_DELETE_WINDOW to the main window from another client, no window manager
    ManagerClose, // _NET_CLOSE_WINDOW to openbox, which asks the main window
    Sigterm,      // the process is told to terminate
};

const char* NameOf(NotSaved way)
{
    switch (way)
    {
    case NotSaved::Cancel:
        return "cancel";
    case NotSaved::Escape:
        return "escape";
    case NotSaved::NoToReplace:
        return "no-to-replace";
    case NotSaved::CloseBox:
        return "close-box";
    case NotSaved::ManagerClose:
        return "manager-close";
    case NotSaved::Sigterm:
        return "sigterm";
    }
    return "";
}

bool IsClose(NotSaved way)
{
    return way == NotSaved::CloseBox || way == NotSaved::ManagerClose || way == NotSaved::Sigterm;
}

// One life of the program: each command meets each of the ways in turn. A close's question is
// answered Cancel, so the life goes on; the last close (made the same way, or with the close box
// when the ways are no closes) is answered Save.
struct Life
{
    const char* pszName;
    std::vector<NotSaved> ways;
};

void PrintTo(const Life& life, std::ostream* pOut)
{
    *pOut << life.pszName;
}

// The kits of the kits folder beside the never-saved kit, with tempos of their own written
// with the digits of 120.00, so that the tempo display tells them apart.
constexpr int kKitATempo = 101;
constexpr int kKitBTempo = 102;

constexpr const char* kUnnamedQuestion = "Do you want to save the changes you made in the document?\n"
                                         "Your changes will be lost if you don't save them.";

class SaveFirst : public ManagedProgramTest, public ::testing::WithParamInterface<Life>
{
protected:
    fs::path KitsFolder() const { return TamboroData() / "Kits"; }
    fs::path KitA() const { return KitsFolder() / "kit-a.tamboro"; }
    fs::path KitB() const { return KitsFolder() / "kit-b.tamboro"; }
    fs::path KitAProject() const { return KitA() / "kit-a.tamboroproject"; }

    // kit-a and kit-b in the kits folder, copies of the factory kit with their own tempos; no
    // start-up kit, so the program starts with an empty kit that has no place yet.
    bool MakeKits() const
    {
        fs::create_directories(KitsFolder());
        for (const auto& [bundle, iTempo] : {std::pair{KitA(), kKitATempo}, std::pair{KitB(), kKitBTempo}})
        {
            fs::copy(FactoryKitBundle(), bundle, fs::copy_options::recursive);
            if (!PatchKitFile(KitFileOf(bundle), iTempo))
                return false;
        }
        // The project file inside the bundle, which Open... takes.
        if (!fs::exists(KitAProject()))
            std::ofstream(KitAProject(), std::ios::binary).write("TmbrProj\x3F\xD0\x00\x00", 12);
        return true;
    }

    // Runs the command up to the Save As dialog: its question answered Yes. The dialog once it
    // has the keyboard and has drawn itself; 0 (with the test failed) when a step did not come.
    ::Window SaveAsDialogOf(Command command, Program& program)
    {
        const MenuDriver menus(m_screen);
        const AlertDriver alerts(m_screen);
        ::Window question = 0;
        switch (command)
        {
        case Command::Open:
        {
            const ::Window open = menus.ChooseCommandForWindow(Editor(), "Open...");
            if (!open || !AnswerFileDialog(open, KitAProject().string()))
            {
                ADD_FAILURE() << "Open... did not take the kit\n" << program.Err();
                return 0;
            }
            question = alerts.WaitForAlert(kProductTitle);
            break;
        }
        case Command::KitMenu:
        {
            const DefaultSkin::RectEntry name = SkinRect("ChannelViewProjectNameRect");
            const ::Window menu =
                menus.OpenAt(Editor().x + name.x + name.width / 2, Editor().y + name.y + name.height / 2);
            if (!menu)
            {
                ADD_FAILURE() << "no kit menu\n" << program.Err();
                return 0;
            }
            question = menus.ClickRowForWindow(menu, MenuItemCentre(0));
            break;
        }
        case Command::New:
            question = menus.ChooseCommandForWindow(Editor(), "New");
            break;
        }
        if (!question || !alerts.IsAlert(question, kProductTitle))
        {
            ADD_FAILURE() << "no save question before the kit would be replaced\n" << program.Err();
            return 0;
        }
        alerts.ExpectText(question, kUnnamedQuestion, std::string("save-first-question-") + NameOf(command));
        const ::Window dialog = m_screen.WaitForWindowAfter([&] { alerts.ClickDefaultButton(question); }, 10000ms);
        if (!dialog || !m_screen.WaitForKeyboard(dialog))
        {
            ADD_FAILURE() << "Yes brought no Save As dialog\n" << program.Err();
            return 0;
        }
        WaitForPainted(dialog);
        return dialog;
    }

    void Close(Program& program, NotSaved way)
    {
        const CloseBy eBy = way == NotSaved::ManagerClose ? CloseBy::Manager
                            : way == NotSaved::Sigterm    ? CloseBy::Sigterm
                                                          : CloseBy::DeleteWindow;
        RequestClose(program, EditorWindow(), eBy);
    }

    // The save question of the close, waited for and read; 0 (with the test failed) when none
    // came.
    ::Window CloseQuestion(Program& program, const std::string& strShot)
    {
        const ::Window question = AlertDriver(m_screen).WaitForAlert(kProductTitle);
        if (!question)
        {
            ADD_FAILURE() << "the close asked nothing: the changes were gone\n" << program.Err();
            return 0;
        }
        AlertDriver(m_screen).ExpectText(question, kUnnamedQuestion, strShot);
        return question;
    }
    // Answers the alert or dialog with a key (Escape: Cancel) after a click on its corner gives
    // it the keyboard, and waits until it is gone.
    void Answer(::Window window, KeySym key) const
    {
        m_screen.WaitForPainted(window);
        const ScreenRect rect = m_screen.Rect(window);
        m_screen.Click(rect.x + 4, rect.y + 4);
        m_screen.Key(key);
        EXPECT_TRUE(m_screen.WaitUntilGone(window)) << "the window stays after the key";
    }

    // Lets the save not happen in the Save As dialog, the way given.
    void NotSave(::Window dialog, NotSaved way, Program& program, const std::string& strCase)
    {
        switch (way)
        {
        case NotSaved::Cancel:
        {
            const ScreenRect rect = m_screen.Rect(dialog);
            m_screen.Click(rect.x + DialogLayout::kCancelX, rect.y + DialogLayout::ButtonY(rect.height));
            EXPECT_TRUE(m_screen.WaitUntilGone(dialog)) << "Cancel left the dialog";
            break;
        }
        case NotSaved::Escape:
            Answer(dialog, XK_Escape);
            break;
        case NotSaved::NoToReplace:
        {
            const ::Window replace =
                m_screen.WaitForWindowAfter([&] { AnswerFileDialog(dialog, (KitsFolder() / "kit-b").string()); });
            ASSERT_NE(replace, 0u) << "no question before kit-b would be replaced\n" << program.Err();
            AlertDriver(m_screen).ExpectText(
                replace,
                "The file \"kit-b.tamboro\" already exists in this location.  Are you sure you want to replace it?\n"
                "If you choose to replace this file, it will overwrite all contents.",
                "save-first-replace-" + strCase);
            Answer(replace, XK_Escape); // No
            break;
        }
        default:
        {
            // The dialog ends as cancelled, and the close comes back once the command is over:
            // it asks about the kit, which is still changed. Cancel keeps the program.
            Close(program, way);
            EXPECT_TRUE(m_screen.WaitUntilGone(dialog, 10000ms)) << "the close left the dialog\n" << program.Err();
            const ::Window question = CloseQuestion(program, "save-first-close-question-" + strCase);
            if (question)
                Answer(question, XK_Escape);
            break;
        }
        }
    }

    // Whether the editor shows the kit as in the shot: the tempo display, the kit name and the
    // first two strips' names.
    bool ShowsAsIn(const Shot& shot) const { return ShowsKitAsIn(shot, 2, true); }
    // The editor still shows the changed kit once the program has handled what came before (a
    // command menu opened and closed again after it), and the other kits' files are untouched.
    void ExpectTheChangedKitKept(const Shot& changed, Program& program, const std::string& strCase)
    {
        ASSERT_TRUE(program.IsRunning()) << "the program ended\n" << program.Err();
        const ::Window menu = MenuDriver(m_screen).OpenCommandMenu(Editor());
        ASSERT_NE(menu, 0u) << "no command menu\n" << program.Err();
        m_screen.Key(XK_Escape);
        ASSERT_TRUE(m_screen.WaitUntilGone(menu));
        EXPECT_TRUE(WaitFor([&] { return ShowsAsIn(changed); }, 5000ms))
            << "the editor does not show the changed kit: see save-first-kept-" << strCase << ".png";
        GrabEditor("save-first-kept-" + strCase);
        EXPECT_FALSE(ShowsTempo(kKitATempo)) << "kit-a opened over the changed kit";
        EXPECT_TRUE(ShowsTempo(120)) << "the tempo display no longer shows the changed kit's";
        EXPECT_EQ(ReadFile(KitFileOf(KitA())), m_strKitA) << "kit-a's file changed";
        EXPECT_EQ(ReadFile(KitFileOf(KitB())), m_strKitB) << "kit-b's file changed";
    }

    std::string m_strKitA;
    std::string m_strKitB;
};

TEST_P(SaveFirst, ASaveThatDidNotHappenStopsTheCommandAndTheChangedKitStays)
{
    const Life& life = GetParam();
    E2E_REQUIRE_SCREEN();
    const bool bManaged = std::find(life.ways.begin(), life.ways.end(), NotSaved::ManagerClose) != life.ways.end();
    E2E_REQUIRE(!bManaged || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    if (!TestSupport::HaveProgram("python3") || !TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "python3 or sox is missing";
    ASSERT_TRUE(MakeKits());
    m_strKitA = ReadFile(KitFileOf(KitA()));
    m_strKitB = ReadFile(KitFileOf(KitB()));
    const fs::path tone = Home() / "Samples/Tone.wav";
    fs::create_directories(tone.parent_path());
    ASSERT_TRUE(MakeSample(tone, 330.0, 0.3));

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the empty kit does not show 120.00";
    const Shot empty = GrabEditor();

    // The change: a channel of the tone, added with +. The kit has no place yet.
    const ::Window add = OpenAddSampleDialog(program);
    ASSERT_NE(add, 0u);
    ASSERT_TRUE(AnswerFileDialog(add, tone.string())) << program.Err();
    ASSERT_TRUE(WaitForStripName(0, empty, std::string("save-first-changed-") + life.pszName))
        << "the tone's strip does not show\n"
        << program.Err();
    Shot changed;
    ASSERT_TRUE(WaitFor([&] {
        changed = GrabEditor();
        return ShowsAsIn(changed);
    }));

    for (const Command command : kCommands)
        for (const NotSaved way : life.ways)
        {
            const std::string strCase = std::string(NameOf(command)) + "-" + NameOf(way);
            SCOPED_TRACE(strCase);
            const ::Window dialog = SaveAsDialogOf(command, program);
            ASSERT_NE(dialog, 0u);
            m_screen.Grab(dialog).Save("save-first-save-as-" + strCase);
            NotSave(dialog, way, program, strCase);
            ExpectTheChangedKitKept(changed, program, strCase);
            if (HasFatalFailure())
                return;
        }

    // The last close: Save brings the Save As dialog. When the ways were no closes, the close's
    // own save is first cancelled: the program stays, the kit still changed.
    const NotSaved lastClose = IsClose(life.ways.front()) ? life.ways.front() : NotSaved::CloseBox;
    if (!IsClose(life.ways.front()))
    {
        Close(program, lastClose);
        const ::Window question = CloseQuestion(program, "save-first-last-close-question-cancelled");
        ASSERT_NE(question, 0u);
        const ::Window dialog =
            m_screen.WaitForWindowAfter([&] { AlertDriver(m_screen).ClickDefaultButton(question); }, 10000ms);
        ASSERT_NE(dialog, 0u) << "Save brought no Save As dialog\n" << program.Err();
        NotSave(dialog, NotSaved::Cancel, program, "close-cancel");
        ExpectTheChangedKitKept(changed, program, "close-cancel");
    }
    Close(program, lastClose);
    const ::Window question = CloseQuestion(program, std::string("save-first-last-close-question-") + life.pszName);
    ASSERT_NE(question, 0u);
    const ::Window dialog =
        m_screen.WaitForWindowAfter([&] { AlertDriver(m_screen).ClickDefaultButton(question); }, 10000ms);
    ASSERT_NE(dialog, 0u) << "Save brought no Save As dialog\n" << program.Err();
    const fs::path kept = Root() / "Kept.tamboro";
    ASSERT_TRUE(AnswerFileDialog(dialog, (Root() / "Kept").string())) << program.Err();
    EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
    ExpectNoMemoryFault(program.Err());

    // The kit written is the changed one: the tone's channel alone, at 120 beats a minute.
    const KitRead saved = ReadKitFile(KitFileOf(kept));
    ASSERT_EQ(saved.channels.size(), 1u) << "the kit written is not the changed one";
    EXPECT_EQ(fs::path(saved.channels[0].strSample).filename(), "Tone.wav");
    EXPECT_NEAR(saved.dTempo, 120.0, 0.001);
    EXPECT_EQ(ReadFile(KitFileOf(KitA())), m_strKitA);
    EXPECT_EQ(ReadFile(KitFileOf(KitB())), m_strKitB);
}

const auto kLifeName = [](const ::testing::TestParamInfo<Life>& param) { return std::string(param.param.pszName); };

INSTANTIATE_TEST_SUITE_P(Answered, SaveFirst,
                         ::testing::Values(Life{"CancelEscapeAndNoToReplace",
                                                {NotSaved::Cancel, NotSaved::Escape, NotSaved::NoToReplace}}),
                         kLifeName);
// The closes under the Save As dialog also run in the sanitizer build.
INSTANTIATE_TEST_SUITE_P(CloseUnderDialog, SaveFirst,
                         ::testing::Values(Life{"ByManager", {NotSaved::ManagerClose}},
                                           Life{"ByDeleteWindow", {NotSaved::CloseBox}},
                                           Life{"BySigterm", {NotSaved::Sigterm}}),
                         kLifeName);
} // namespace
