// How the shipped tamborohost lives and ends, judged from outside: closing it, close requests
// that pile up while it asks to save, choosing skins (a broken one among them), and losing
// its X server with unsaved changes. The program runs from the build tree with the real core
// on a server of the test's own; the test acts only through XTest and close requests of its
// own client, and reads exit statuses, standard error, the render log, files and pixels.
#include <gtest/gtest.h>

#include <algorithm>

// Our headers before Xlib's, whose macros would break their names.
#include "UI/Font.h"
#include "UI/Native/Alert.h"
#include "UI/Native/ModalWindow.h"
#include "../../tools/skingen/DefaultSkinLayout.h"

#include "LifecycleDriver.h"

namespace
{
using namespace LifecycleE2E;
using std::chrono::milliseconds;

// The program's window and its questions carry the product's name as their title.
constexpr const char* kTitle = "Korvane Tamboro";
// Alerts are this wide (the questions of the editor among them).
constexpr int kAlertWidth = 380;
constexpr int kAlertMargin = 20;
constexpr int kAlertTextWidth = kAlertWidth - 2 * kAlertMargin;
constexpr uint32_t kAlertBackground = 0xF0F0F0;
// A skin's about panel is this wide.
constexpr int kAboutSkinPanelWidth = 296;

namespace Layout = DefaultSkin;
// The first step of the first strip, in the editor (the channel list starts below its top bar).
constexpr int kStepX = Layout::kFirstStepX + Layout::kStepWidth / 2;
constexpr int kStepY = Layout::kChannelTopHeight + Layout::kFirstStepY + Layout::kStepHeight / 2;
// The velocity bar of that step.
constexpr int kBarLeft = Layout::kFirstStepX + Layout::kBarX;
constexpr int kBarTop = Layout::kChannelTopHeight + Layout::kFirstStepY + Layout::kBarY;
// The folder icon of the top bar opens the command menu.
constexpr int kCommandMenuX = 8 + 12;
constexpr int kCommandMenuY = 9 + 12;
// The master view's MIDI drag source (the pattern dragged out as a MIDI file).
constexpr int kMidiDragX = 600 + 21;
constexpr int kMidiDragY = Layout::kChannelViewHeight + 39 + 7;

class LifecycleE2ETest : public ::testing::Test
{
protected:
    // A server and a client of the test's own; false (the test then skips or fails) when
    // there is no server.
    bool StartServer()
    {
        m_pServer = std::make_unique<TestSupport::XvfbServer>(1280, 1024);
        if (!m_pServer->IsRunning())
            return false;
        m_pScreen = std::make_unique<XClient>(m_pServer->Display());
        return m_pScreen->Get() != nullptr;
    }
    // The server goes away as a crashed one does (its client first, so that only the
    // program notices).
    void LoseServer()
    {
        m_pScreen.reset();
        m_pServer->Stop();
    }
    XClient& Client() { return *m_pScreen; }
    const std::string& DisplayName() const { return m_pServer->Display(); }

    // The program's main window, once it shows and renders.
    ::Window WaitForEditor(Program& program)
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                for (const auto& [window, strTitle] : Client().TopLevels())
                    if (strTitle == kTitle && Client().Rect(window)[2] == Layout::kEditorWidth)
                        found = window;
                return found != 0 && program.RenderLog().first >= 0;
            },
            milliseconds(15000));
        return found;
    }
    // The open questions of the program: its alerts titled with the product's name.
    std::vector<::Window> Questions()
    {
        std::vector<::Window> questions;
        for (::Window window : Client().WindowsTitled(kTitle))
            if (Client().Rect(window)[2] == kAlertWidth)
                questions.push_back(window);
        return questions;
    }
    ::Window WaitForQuestion(milliseconds limit = milliseconds(8000))
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                const std::vector<::Window> questions = Questions();
                found = questions.empty() ? 0 : questions.front();
                return found != 0;
            },
            limit);
        return found;
    }
    // The lightness of the first step's velocity bar (bright when the step is on).
    double StepLightness(::Window editor)
    {
        const std::vector<uint32_t> pixels = Client().Grab(editor, Layout::kEditorWidth, Layout::kEditorHeight);
        if (pixels.empty())
            return -1;
        return MeanLightness(pixels, Layout::kEditorWidth, kBarLeft, kBarTop, Layout::kBarWidth, Layout::kBarHeight);
    }
    // Turns the first step of the first channel over: the kit is changed.
    void ToggleFirstStep(::Window editor)
    {
        const std::vector<int> rect = Client().Rect(editor);
        Client().Click(rect[0] + kStepX, rect[1] + kStepY);
        std::this_thread::sleep_for(milliseconds(300));
    }
    // Clicks the "No" of a save question (its third button, at its left edge).
    void AnswerNo(::Window question)
    {
        const std::vector<int> rect = Client().Rect(question);
        Client().Click(rect[0] + kAlertMargin + 20, rect[1] + rect[3] - kAlertMargin - 13);
    }
    // Clicks a question's default button (at its right edge).
    void AnswerYes(::Window question)
    {
        const std::vector<int> rect = Client().Rect(question);
        Client().Click(rect[0] + rect[2] - kAlertMargin - 20, rect[1] + rect[3] - kAlertMargin - 13);
    }
    // The question once it has painted itself.
    std::vector<uint32_t> ShootQuestion(::Window question, const std::string& strName)
    {
        std::vector<uint32_t> shot;
        TestSupport::WaitUntil(
            [&] {
                std::this_thread::sleep_for(milliseconds(100));
                shot = Client().Shoot(question, strName);
                return std::count(shot.begin(), shot.end(), 0xFFFFFFu) < std::ptrdiff_t(shot.size() / 2);
            },
            milliseconds(5000));
        return shot;
    }
    // The text of every preferences file the program wrote.
    std::string Preferences(const Home& home)
    {
        std::string strAll;
        if (fs::exists(home.Config()))
            for (const auto& entry : fs::recursive_directory_iterator(home.Config()))
                if (entry.is_regular_file())
                    strAll += ReadText(entry.path());
        return strAll;
    }

    TestSupport::TempDir m_folder;
    std::unique_ptr<TestSupport::XvfbServer> m_pServer;
    std::unique_ptr<XClient> m_pScreen;
};

#define REQUIRE_X_SERVER()                                                                                             \
    if (!StartServer())                                                                                                \
    {                                                                                                                  \
        if (TestSupport::XvfbServer::MustRun())                                                                        \
            FAIL() << "CI needs an X server";                                                                          \
        GTEST_SKIP() << "no X server";                                                                                 \
    }
} // namespace

TEST_F(LifecycleE2ETest, ANormalCloseEndsPromptlyWithStatusZeroAndNoXError)
{
    REQUIRE_X_SERVER();
    Home home(m_folder.Path() / "home");
    Program program(home, DisplayName(), "run");
    const ::Window editor = WaitForEditor(program);
    ASSERT_NE(editor, 0u) << program.Err();
    ASSERT_TRUE(program.KeepsRendering()) << program.Err();

    const Clock::time_point asked = Clock::now();
    Client().SendDeleteWindow(editor);
    ASSERT_EQ(program.Wait(milliseconds(10000)), 0) << program.Err();
    const auto ms = std::chrono::duration_cast<milliseconds>(program.EndTime() - asked).count();
    RecordProperty("close_to_exit_ms", std::to_string(ms));
    std::printf("the program ended %lld ms after the close request\n", static_cast<long long>(ms));
    EXPECT_EQ(program.Err().find("X error"), std::string::npos) << program.Err();
    EXPECT_EQ(program.Err().find("BadWindow"), std::string::npos) << program.Err();
}

// Another client asks the window with a changed kit to close 5,000 times, and the process
// is told to terminate twice: one save question shows, the program lives, and the
// question still answers. Its picture shows the question's two lines as written: nothing
// drawn after the "?", the second line at the margin.
TEST_F(LifecycleE2ETest, FiveThousandCloseRequestsWithAChangedKitShowOneQuestionThatStillAnswers)
{
    REQUIRE_X_SERVER();
    Home home(m_folder.Path() / "home");
    ASSERT_TRUE(home.HasStartupKit());
    Program program(home, DisplayName(), "run");
    const ::Window editor = WaitForEditor(program);
    ASSERT_NE(editor, 0u) << program.Err();
    ToggleFirstStep(editor);

    for (int i = 0; i < 5000; ++i)
        Client().SendDeleteWindow(editor, i % 100 == 99);
    XFlush(Client().Get());
    const ::Window question = WaitForQuestion();
    ASSERT_NE(question, 0u) << program.Err();
    program.Signal(SIGTERM);
    program.Signal(SIGTERM);
    // Give the program time to work through every request.
    ASSERT_TRUE(program.KeepsRendering()) << "frozen\n" << program.Err();
    EXPECT_TRUE(program.IsRunning()) << program.Err();
    EXPECT_EQ(Questions().size(), 1u);

    // The picture: line by line as the alert lays its text out.
    const std::vector<int> rect = Client().Rect(question);
    const std::vector<uint32_t> shot = ShootQuestion(question, "lifecycle-save-question");
    ASSERT_FALSE(shot.empty());
    UI::Font* pFont = UI::Native::ModalWindow::GetFont();
    ASSERT_NE(pFont, nullptr);
    const String strText("Do you want to save the changes you made in the document \"default.tamboro\"?\n"
                         "Your changes will be lost if you don't save them.");
    const std::vector<String> lines = UI::Native::WrapText(pFont, strText, kAlertTextWidth);
    const int32_t iLineHeight = pFont->GetLineHeight();
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int iInk = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                iInk += shot[size_t(y) * size_t(rect[2]) + size_t(x)] != kAlertBackground ? 1 : 0;
        return iInk;
    };
    bool bSawQuestionMark = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string strLine = lines[i].GetCString();
        const int y0 = kAlertMargin + int(i) * iLineHeight;
        // Every line starts at the margin.
        EXPECT_GT(inkIn(kAlertMargin, kAlertMargin + 12, y0, y0 + iLineHeight), 0) << "line " << i << ": " << strLine;
        EXPECT_EQ(inkIn(0, kAlertMargin - 1, y0, y0 + iLineHeight), 0) << "line " << i;
        // After its last character, nothing: no box of an unprintable character.
        const int iEnd = kAlertMargin + pFont->GetTextWidth(lines[i]);
        EXPECT_EQ(inkIn(iEnd + 2, kAlertWidth - 2, y0, y0 + iLineHeight), 0)
            << "something is drawn after \"" << strLine << "\"";
        bSawQuestionMark = bSawQuestionMark || (!strLine.empty() && strLine.back() == '?');
    }
    EXPECT_TRUE(bSawQuestionMark) << "the question is laid out as the test expects";

    AnswerNo(question);
    EXPECT_EQ(program.Wait(milliseconds(8000)), 0) << program.Err();
}

// The skins menu's entries one after another: the built-in skin, a broken archive in the
// user's skin folder and a good one. The broken skin never freezes the program: its alert
// shows while the engine renders on, and the editor falls back to the built-in skin.
TEST_F(LifecycleE2ETest, ChoosingEachSkinNeverFreezesAndABrokenOneFallsBackToTheBuiltInSkin)
{
    REQUIRE_X_SERVER();
    Home home(m_folder.Path() / "home");
    fs::create_directories(home.Skins());
    std::ofstream(home.Skins() / "Broken.tamboroskin") << "this is no skin archive";
    // A good second skin: a copy of the built-in one.
    fs::copy_file(kBuild / "generated/skin/skins/Default.tamboroskin", home.Skins() / "Copy.tamboroskin");
    Program program(home, DisplayName(), "run");
    ::Window editor = WaitForEditor(program);
    ASSERT_NE(editor, 0u) << program.Err();
    const std::vector<uint32_t> builtIn = Client().Shoot(editor, "lifecycle-skin-default");

    // The menu: Skins is the entry above the last; its submenu lists Default, Broken, Copy.
    auto choose = [&](int iEntry) {
        const std::vector<int> rect = Client().Rect(editor);
        Client().Click(rect[0] + kCommandMenuX, rect[1] + kCommandMenuY);
        std::this_thread::sleep_for(milliseconds(300));
        Client().Key(XK_Up);
        Client().Key(XK_Up);
        Client().Key(XK_Right);
        for (int i = 0; i < iEntry; ++i)
            Client().Key(XK_Down);
        Client().Key(XK_Return);
    };
    auto editorAgain = [&] {
        std::this_thread::sleep_for(milliseconds(500));
        editor = WaitForEditor(program);
        return editor != 0;
    };

    // A skin other than the built-in one introduces itself with its about panel.
    auto aboutPanels = [&] {
        size_t uCount = 0;
        for (const auto& entry : Client().TopLevels())
            uCount += Client().Rect(entry.first)[2] == kAboutSkinPanelWidth ? 1 : 0;
        return uCount;
    };
    EXPECT_EQ(aboutPanels(), 0u);

    choose(2); // Copy
    ASSERT_TRUE(editorAgain()) << program.Err();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return aboutPanels() == 1; })) << "the chosen skin introduces itself";
    EXPECT_TRUE(program.KeepsRendering()) << program.Err();

    choose(1); // Broken
    const ::Window alert = Client().WaitForWindowTitled("Invalid skin");
    ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
    EXPECT_TRUE(program.KeepsRendering()) << "frozen while the alert is open\n" << program.Err();
    Client().Shoot(alert, "lifecycle-invalid-skin");
    Client().Shoot(editor, "lifecycle-skin-fallback");
    Client().Key(XK_Return);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Client().WindowsTitled("Invalid skin").empty(); }))
        << "the alert answers";
    ASSERT_TRUE(editorAgain()) << program.Err();
    EXPECT_TRUE(program.KeepsRendering()) << program.Err();
    EXPECT_EQ(aboutPanels(), 0u) << "the built-in skin has no about panel";
    // The editor looks as it did with the built-in skin (the LEDs and meters may differ).
    const std::vector<uint32_t> after = Client().Shoot(editor, "lifecycle-skin-after-broken");
    ASSERT_EQ(after.size(), builtIn.size());
    size_t uSame = 0;
    for (size_t i = 0; i < after.size(); ++i)
        uSame += after[i] == builtIn[i] ? 1 : 0;
    EXPECT_GT(double(uSame) / double(after.size()), 0.9);

    choose(0); // Default
    ASSERT_TRUE(editorAgain()) << program.Err();
    EXPECT_TRUE(program.KeepsRendering()) << program.Err();
    EXPECT_TRUE(Client().WindowsTitled("Invalid skin").empty());

    Client().SendDeleteWindow(editor);
    EXPECT_EQ(program.Wait(milliseconds(8000)), 0) << program.Err();
    // The choice outlives the program (the preferences are written when it ends).
    EXPECT_NE(Preferences(home).find("CurrentSkinName\tDefault"), std::string::npos) << Preferences(home);
}

namespace
{
// Where the user is when the server goes away.
enum class Doing
{
    Nothing,
    MenuOpen,
    DraggingOut,
};
const char* NameOf(Doing doing)
{
    switch (doing)
    {
    case Doing::Nothing:
        return "Nothing";
    case Doing::MenuOpen:
        return "MenuOpen";
    case Doing::DraggingOut:
        return "DraggingOut";
    }
    return "";
}

class DisplayLossE2ETest : public LifecycleE2ETest, public ::testing::WithParamInterface<Doing>
{
};
} // namespace

// The server goes away while the kit has unsaved changes: the program ends within seconds
// and says why, and the next start offers the changes back.
TEST_P(DisplayLossE2ETest, TheProgramEndsAndTheNextStartOffersTheChanges)
{
    REQUIRE_X_SERVER();
    Home home(m_folder.Path() / "home");
    ASSERT_TRUE(home.HasStartupKit());
    double dOff = 0, dOn = 0;
    {
        Program program(home, DisplayName(), "lost");
        const ::Window editor = WaitForEditor(program);
        ASSERT_NE(editor, 0u) << program.Err();
        std::this_thread::sleep_for(milliseconds(300));
        dOff = StepLightness(editor);
        ToggleFirstStep(editor);
        dOn = StepLightness(editor);
        ASSERT_GT(std::abs(dOn - dOff), 30.0) << "the step shows its change";

        const std::vector<int> rect = Client().Rect(editor);
        if (GetParam() == Doing::MenuOpen)
        {
            Client().Click(rect[0] + kCommandMenuX, rect[1] + kCommandMenuY);
            std::this_thread::sleep_for(milliseconds(400));
        }
        else if (GetParam() == Doing::DraggingOut)
        {
            Client().MoveTo(rect[0] + kMidiDragX, rect[1] + kMidiDragY);
            Client().Button(1, true);
            for (int i = 1; i <= 10; ++i)
            {
                Client().MoveTo(rect[0] + kMidiDragX - 8 * i, rect[1] + kMidiDragY - 20 * i);
                std::this_thread::sleep_for(milliseconds(30));
            }
            std::this_thread::sleep_for(milliseconds(400));
        }
        if (GetParam() == Doing::DraggingOut)
        {
            EXPECT_TRUE(TestSupport::WaitUntil([&] {
                return XGetSelectionOwner(Client().Get(), XInternAtom(Client().Get(), "XdndSelection", False)) != None;
            })) << "the drag is under way";
        }
        if (GetParam() != Doing::Nothing)
        {
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return Client().PointerIsGrabbedElsewhere(); }))
                << "the menu or the drag holds the pointer";
        }
        const Clock::time_point lost = Clock::now();
        LoseServer();
        const int iStatus = program.Wait(milliseconds(8000));
        ASSERT_NE(iStatus, -1) << "still running after the server went away\n" << program.Err();
        const auto ms = std::chrono::duration_cast<milliseconds>(program.EndTime() - lost).count();
        std::printf("%s: ended %lld ms after the server went away, status %d\n", NameOf(GetParam()),
                    static_cast<long long>(ms), iStatus);
        EXPECT_LE(ms, 5000);
        EXPECT_EQ(iStatus, 1);
        EXPECT_NE(program.Err().find("the X display went away"), std::string::npos) << program.Err();
        EXPECT_NE(program.Err().find("were kept"), std::string::npos) << program.Err();
    }

    ASSERT_TRUE(StartServer());
    Program program(home, DisplayName(), "next");
    const ::Window question = WaitForQuestion(milliseconds(15000));
    ASSERT_NE(question, 0u) << "no offer\n" << program.Err();
    ShootQuestion(question, std::string("lifecycle-recovery-offer-") + NameOf(GetParam()));
    AnswerYes(question); // restore
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Questions().empty(); })) << "the offer answers";
    const ::Window editor = WaitForEditor(program);
    ASSERT_NE(editor, 0u) << program.Err();
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        const double d = StepLightness(editor);
        return std::abs(d - dOn) < std::abs(d - dOff);
    })) << "the changed step is back";

    // Restored changes are unsaved changes: closing asks again.
    Client().SendDeleteWindow(editor);
    const ::Window save = WaitForQuestion();
    ASSERT_NE(save, 0u) << program.Err();
    AnswerNo(save);
    EXPECT_EQ(program.Wait(milliseconds(8000)), 0) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, DisplayLossE2ETest,
                         ::testing::Values(Doing::Nothing, Doing::MenuOpen, Doing::DraggingOut),
                         [](const ::testing::TestParamInfo<Doing>& param) { return std::string(NameOf(param.param)); });
