// How the shipped tamborohost lives and ends, judged from outside: closing it, close requests
// that pile up while it asks to save, choosing skins (a broken one among them), and losing
// its X server with unsaved changes. The test acts only through XTest and close requests of
// its own client, and reads exit statuses, standard error, the render log, files and pixels.
#include <gtest/gtest.h>

#include "FileWorkflowsDriver.h"
#include "LifecycleDriver.h"
#include "MidiDragDriver.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
using namespace E2E;
using Clock = std::chrono::steady_clock;

class LifecycleE2ETest : public LifecycleTest
{
protected:
    // The text of every preferences file the program wrote.
    std::string Preferences() const
    {
        std::string strAll;
        for (const auto& entry : fs::recursive_directory_iterator(ConfigFolder()))
            if (entry.is_regular_file())
                strAll += ReadFile(entry.path());
        return strAll;
    }
};
} // namespace

TEST_F(LifecycleE2ETest, ANormalCloseEndsPromptlyWithStatusZeroAndNoXError)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    ASSERT_TRUE(KeepsRendering(1)) << program.Err();

    const Clock::time_point asked = Clock::now();
    SendDeleteWindow(window);
    ASSERT_EQ(program.Wait(10000ms), 0) << program.Err();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    std::printf("[ timing   ] the program ended %lld ms after the close request\n", static_cast<long long>(ms));
    std::fflush(stdout);
    EXPECT_EQ(program.Err().find("X error"), std::string::npos) << program.Err();
    EXPECT_EQ(program.Err().find("BadWindow"), std::string::npos) << program.Err();
}

// Another client asks the window with a changed kit to close 5,000 times, and the process
// is told to terminate twice: one save question shows, the program lives, and the
// question still answers (Cancel keeps the program and the change; the next close asks
// again). Its picture shows the question's two lines as written: nothing drawn after the
// "?", every line at the margin.
TEST_F(LifecycleE2ETest, FiveThousandCloseRequestsWithAChangedKitShowOneQuestionThatStillAnswers)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    ASSERT_TRUE(WaitForPainted(window));
    const double dOff = StepLightness(window, 0);
    ClickIn(window, StepCell(0, 0));
    ASSERT_TRUE(WaitFor([&] { return std::abs(StepLightness(window, 0) - dOff) > 30.0; }))
        << "the step shows no change";

    for (int i = 0; i < 5000; ++i)
        SendDeleteWindow(window, i % 100 == 99);
    XFlush(m_screen.X());
    const ::Window question = WaitForQuestion();
    ASSERT_NE(question, 0u) << program.Err();
    program.Signal(SIGTERM);
    program.Signal(SIGTERM);
    // Time to work through every request.
    ASSERT_TRUE(KeepsRendering(1)) << "frozen\n" << program.Err();
    EXPECT_TRUE(program.IsRunning()) << program.Err();
    EXPECT_EQ(Questions().size(), 1u);

    // The picture, glyph by glyph as the alert lays its text out (AlertDriver::TextDifferences).
    const Shot shot = ShootQuestion(question, "lifecycle-save-question");
    EXPECT_EQ(AlertDriver::TextDifferences(
                  shot, "Do you want to save the changes you made in the document \"default.tamboro\"?\n"
                        "Your changes will be lost if you don't save them."),
              "");

    // Cancel keeps the program and its changes; the next close asks again, and No ends it.
    AnswerCancel(question);
    ASSERT_TRUE(m_screen.WaitUntilGone(question)) << "Cancel did not answer the question";
    ASSERT_TRUE(KeepsRendering(1)) << "frozen after Cancel\n" << program.Err();
    ASSERT_TRUE(program.IsRunning()) << "Cancel quit\n" << program.Err();
    EXPECT_GT(std::abs(StepLightness(window, 0) - dOff), 30.0) << "Cancel lost the change";
    SendDeleteWindow(window);
    const ::Window again = WaitForQuestion();
    ASSERT_NE(again, 0u) << program.Err();
    AnswerNo(again);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
}

// The about box, from the command menu's last entry: its three lines stand whole on the
// panel, the copyright line too (nothing of any line touches the panel's edges, and each line's
// ink is centred on the panel, not cut short at one end).
TEST_F(LifecycleE2ETest, TheAboutBoxShowsItsLinesWhole)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    const ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    const std::vector<::Window> before = m_screen.TopLevels();
    const MenuDriver menus(m_screen);
    ASSERT_NE(menus.OpenCommandMenu(m_screen.Rect(window)), 0u) << "no command menu";
    menus.KeyToEntry("About...");
    const ::Window about = m_screen.WaitForWindow([&](::Window top) {
        return std::find(before.begin(), before.end(), top) == before.end() && m_screen.Rect(top).width == 303;
    });
    ASSERT_NE(about, 0u) << "no about box\n" << program.Err();
    // Painted: the text area below the picture is the panel's light grey.
    Shot shot;
    ASSERT_TRUE(m_screen.WaitForDrawn(about, shot, [](const Shot& drawn) {
        return drawn.CountUnlike(0, 190, 303, 10, 0xF0F0F0, 8) == 0;
    })) << program.Err();
    shot.Save("lifecycle-about-box");
    // The version, description and copyright lines start at rows 118, 136 and 154.
    for (int iTop : {118, 136, 154})
    {
        EXPECT_GT(shot.CountUnlike(0, iTop, 303, 16, 0xF0F0F0, 40), 20) << "a line at row " << iTop;
        EXPECT_EQ(shot.CountUnlike(0, iTop - 2, 6, 20, 0xF0F0F0, 40), 0)
            << "the line at row " << iTop << " is cut left";
        EXPECT_EQ(shot.CountUnlike(303 - 6, iTop - 2, 6, 20, 0xF0F0F0, 40), 0)
            << "the line at row " << iTop << " is cut right";
        int iLeft = 303, iRight = -1;
        for (int x = 0; x < 303; ++x)
            if (shot.CountUnlike(x, iTop, 1, 16, 0xF0F0F0, 40) > 0)
            {
                iLeft = std::min(iLeft, x);
                iRight = x;
            }
        std::printf("[ seen     ] the line at row %d runs from %d to %d\n", iTop, iLeft, iRight);
        EXPECT_NEAR(iLeft + iRight, 302, 8) << "the line at row " << iTop << " runs from " << iLeft << " to " << iRight;
    }
    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
}

// The skins menu's entries one after another: a good archive in the user's skin folder, a
// broken one and the built-in skin. The broken skin never freezes the program: its alert
// shows while the engine renders on, and the editor falls back to the built-in skin.
TEST_F(LifecycleE2ETest, ChoosingEachSkinNeverFreezesAndABrokenOneFallsBackToTheBuiltInSkin)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path skins = TamboroData() / "Skins";
    fs::create_directories(skins);
    std::ofstream(skins / "Broken.tamboroskin") << "this is no skin archive";
    fs::copy_file(fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin",
                  skins / "Copy.tamboroskin");
    Program& program = Launch();
    ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    ASSERT_TRUE(WaitForPainted(window));
    const Shot builtIn = m_screen.Grab(window);
    builtIn.Save("lifecycle-skin-default");

    // The skins submenu lists Default, Broken, Copy.
    auto choose = [&](int iEntry) {
        window = ChooseSkin(window, iEntry);
        return window != 0;
    };
    // A skin other than the built-in one introduces itself with its about panel.
    auto aboutPanels = [&] {
        return m_screen.TopLevelsWhere([&](::Window top) { return m_screen.Rect(top).width == kAboutSkinPanelWidth; })
            .size();
    };
    EXPECT_EQ(aboutPanels(), 0u);

    ASSERT_TRUE(choose(2)) << program.Err(); // Copy
    EXPECT_TRUE(WaitFor([&] { return aboutPanels() == 1; })) << "the chosen skin introduces itself";
    EXPECT_TRUE(KeepsRendering(1)) << program.Err();

    ASSERT_TRUE(choose(1)) << program.Err(); // Broken
    const ::Window alert = AlertDriver(m_screen).WaitForAlert("Invalid skin", 5000ms);
    ASSERT_NE(alert, 0u) << "no alert\n" << program.Err();
    EXPECT_TRUE(KeepsRendering(1)) << "frozen while the alert is open\n" << program.Err();
    ShootQuestion(alert, "lifecycle-invalid-skin");
    m_screen.Key(XK_Return);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";
    window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    EXPECT_TRUE(KeepsRendering(1)) << program.Err();
    EXPECT_EQ(aboutPanels(), 0u) << "the built-in skin has no about panel";
    // The editor looks as it did with the built-in skin (its LEDs and meters may differ).
    const Shot after = m_screen.Grab(window);
    after.Save("lifecycle-skin-after-broken");
    ASSERT_EQ(after.pixels.size(), builtIn.pixels.size());
    size_t uSame = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i)
        uSame += after.pixels[i] == builtIn.pixels[i] ? 1 : 0;
    EXPECT_GT(double(uSame) / double(after.pixels.size()), 0.9);

    ASSERT_TRUE(choose(0)) << program.Err(); // Default
    EXPECT_TRUE(KeepsRendering(1)) << program.Err();
    EXPECT_TRUE(WindowsTitled("Invalid skin").empty());

    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    // The choice outlives the program (the preferences are written when it ends).
    EXPECT_NE(Preferences().find("CurrentSkinName\tDefault"), std::string::npos) << Preferences();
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

// The server goes away while the kit has unsaved changes (also with a menu open, and during
// a file drag-out): the program ends within seconds and says why, and the next start
// offers the changes back.
TEST_P(DisplayLossE2ETest, TheProgramEndsAndTheNextStartOffersTheChanges)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    double dOff = 0, dOn = 0;
    {
        Program& program = Launch();
        const ::Window window = WaitForMainWindow(1);
        ASSERT_NE(window, 0u) << program.Err();
        ASSERT_TRUE(WaitForPainted(window));
        dOff = StepLightness(window, 0);
        ClickIn(window, StepCell(0, 0));
        ASSERT_TRUE(WaitFor([&] { return std::abs((dOn = StepLightness(window, 0)) - dOff) > 30.0; }))
            << "the step shows its change";

        const ScreenRect rect = m_screen.Rect(window);
        if (GetParam() == Doing::MenuOpen)
            MenuDriver(m_screen).OpenCommandMenu(rect);
        else if (GetParam() == Doing::DraggingOut)
        {
            // Pressed on the MIDI area and moved away, never let go.
            EXPECT_TRUE(MidiDragDriver(m_screen).StartDrag(window)) << "the drag is under way";
            // The dragged pattern's file lies in the user's folder of the run's temporary
            // folder, not the machine's.
            const fs::path dragged =
                MidiDragDriver::WaitForMidiFile(DragFolderIn(TempFolder()), [](const fs::path&) { return true; });
            EXPECT_FALSE(dragged.empty()) << "no MIDI file in " << DragFolderIn(TempFolder());
            // The kit as shown: the kick's first step switched off.
            KitRead shown = ReadKitFile(KitFile());
            ASSERT_EQ(shown.channels.at(FactoryKit::kKick).patterns[0].erase(0), 1u) << "the kick's first step was on";
            if (!dragged.empty())
                MidiDragDriver::ExpectOneBarOfNotes(dragged, shown);
        }
        if (GetParam() != Doing::Nothing)
        {
            EXPECT_TRUE(WaitFor([&] { return PointerIsGrabbedElsewhere(); }))
                << "the menu or the drag holds the pointer";
        }

        const Clock::time_point lost = Clock::now();
        m_screen.StopServer();
        const int iStatus = program.Wait(8000ms);
        ASSERT_NE(iStatus, -1) << "still running after the server went away\n" << program.Err();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lost).count();
        std::printf("[ timing   ] %s: the program ended %lld ms after the server went away\n", NameOf(GetParam()),
                    static_cast<long long>(ms));
        std::fflush(stdout);
        EXPECT_LE(ms, 5000) << "within a few seconds";
        EXPECT_EQ(iStatus, 1);
        EXPECT_NE(program.Err().find("the X display went away"), std::string::npos) << program.Err();
        EXPECT_NE(program.Err().find("were kept"), std::string::npos) << program.Err();
    }

    ASSERT_TRUE(StartScreen());
    Program& program = Launch();
    const ::Window question = WaitForQuestion(20000ms);
    ASSERT_NE(question, 0u) << "no offer\n" << program.Err();
    ShootQuestion(question, std::string("lifecycle-recovery-offer-") + NameOf(GetParam()));
    AnswerYes(question);
    EXPECT_TRUE(m_screen.WaitUntilGone(question)) << "the offer answers";
    const ::Window window = WaitForMainWindow(2);
    ASSERT_NE(window, 0u) << program.Err();
    EXPECT_TRUE(WaitFor([&] {
        const double d = StepLightness(window, 0);
        return std::abs(d - dOn) < std::abs(d - dOff);
    })) << "the changed step is back";

    // Restored changes are unsaved changes: closing asks again.
    SendDeleteWindow(window);
    const ::Window save = WaitForQuestion();
    ASSERT_NE(save, 0u) << program.Err();
    ShootQuestion(save, std::string("lifecycle-save-after-recovery-") + NameOf(GetParam()));
    AnswerNo(save);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, DisplayLossE2ETest,
                         ::testing::Values(Doing::Nothing, Doing::MenuOpen, Doing::DraggingOut),
                         [](const ::testing::TestParamInfo<Doing>& param) { return std::string(NameOf(param.param)); });

// Two programs with changed kits lose their display together: each keeps a copy of its own,
// and each copy is offered back, one a start (the program holds one kit).
TEST_F(LifecycleE2ETest, TwoProgramsThatLoseTheDisplayEachKeepACopyAndEachIsOfferedBack)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // The editor windows of the product now showing, in the order they mapped.
    auto editors = [&] {
        std::vector<::Window> found;
        for (::Window window : m_screen.TopLevels())
            if (m_screen.Title(window) == kProductTitle && m_screen.Rect(window).width == DefaultSkin::kEditorWidth)
                found.push_back(window);
        return found;
    };
    // Each program lights another step of strip 0: the first step 0, the second step 1.
    double adOff[2] = {0, 0}, adOn[2] = {0, 0};
    {
        Program& first = Launch();
        const ::Window firstWindow = WaitForMainWindow(1);
        ASSERT_NE(firstWindow, 0u) << first.Err();
        ASSERT_TRUE(WaitForPainted(firstWindow));
        adOff[0] = StepLightness(firstWindow, 0);
        adOff[1] = StepLightness(firstWindow, 1);
        ClickIn(firstWindow, StepCell(0, 0));
        ASSERT_TRUE(WaitFor([&] { return std::abs((adOn[0] = StepLightness(firstWindow, 0)) - adOff[0]) > 30.0; }))
            << "the first program's step shows its change";

        // The second program's window maps over the first's.
        Program& second = Launch();
        ::Window secondWindow = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (::Window window : editors())
                    if (window != firstWindow)
                        secondWindow = window;
                return secondWindow != 0 && !ReadRenderLog(RenderLog(2)).empty();
            },
            20000ms))
            << second.Err();
        ASSERT_TRUE(WaitForPainted(secondWindow));
        ClickIn(secondWindow, StepCell(0, 1));
        ASSERT_TRUE(WaitFor([&] { return std::abs((adOn[1] = StepLightness(secondWindow, 1)) - adOff[1]) > 30.0; }))
            << "the second program's step shows its change";

        m_screen.StopServer();
        for (Program* pProgram : {&first, &second})
        {
            EXPECT_EQ(pProgram->Wait(8000ms), 1) << pProgram->Err();
            EXPECT_NE(pProgram->Err().find("were kept"), std::string::npos) << pProgram->Err();
        }
    }
    size_t uCopies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(TamboroData() / "Recovery"))
        uCopies += entry.path().extension() == ".tambororecovery" ? 1 : 0;
    EXPECT_EQ(uCopies, 2u) << "one copy per program";

    // Each start offers one copy; Yes brings back its kit, whose close asks to save.
    ASSERT_TRUE(StartScreen());
    bool abRestored[2] = {false, false};
    for (int iRun = 3; iRun <= 4; ++iRun)
    {
        SCOPED_TRACE("run " + std::to_string(iRun));
        Program& program = Launch();
        const ::Window question = WaitForQuestion(20000ms);
        ASSERT_NE(question, 0u) << "no offer\n" << program.Err();
        ShootQuestion(question, "lifecycle-two-copies-offer-" + std::to_string(iRun));
        AnswerYes(question);
        EXPECT_TRUE(m_screen.WaitUntilGone(question)) << "the offer answers";
        const ::Window window = WaitForMainWindow(iRun);
        ASSERT_NE(window, 0u) << program.Err();
        // Which program's kit came back: its step is lit, the other's is not.
        int iBack = -1;
        EXPECT_TRUE(WaitFor([&] {
            bool abLit[2];
            for (int i = 0; i < 2; ++i)
            {
                const double d = StepLightness(window, i);
                abLit[i] = std::abs(d - adOn[i]) < std::abs(d - adOff[i]);
            }
            iBack = abLit[0] != abLit[1] ? (abLit[0] ? 0 : 1) : -1;
            return iBack >= 0;
        })) << "one program's changes are back";
        if (iBack >= 0)
        {
            EXPECT_FALSE(abRestored[iBack]) << "the same copy came back twice";
            abRestored[iBack] = true;
        }
        SendDeleteWindow(window);
        const ::Window save = WaitForQuestion();
        ASSERT_NE(save, 0u) << program.Err();
        AnswerNo(save);
        EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    }
    EXPECT_TRUE(abRestored[0] && abRestored[1]) << "each program's changes came back";
    EXPECT_TRUE(fs::is_empty(TamboroData() / "Recovery")) << "every copy was offered once";
}

// A pattern dragged out after the session's cleaning removed TMPDIR's folder, or while TMPDIR
// names a file: its file lies in the user's folder of the system's temporary folder, where the
// drop target can read it, and no error comes.
TEST_F(LifecycleE2ETest, APatternDraggedOutWhenTmpdirsFolderIsGoneLiesInTheSystemsTemporaryFolder)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path system = DragFolderIn("/tmp");
    const fs::path notAFolder = Root() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    // A TMPDIR removed since, and one that names a file.
    const std::pair<const char*, fs::path> cases[] = {{"gone", Root() / "session-cleaned-since"}, {"file", notAFolder}};
    int iRun = 0;
    for (const auto& [pszCase, tmpdir] : cases)
    {
        SCOPED_TRACE(pszCase);
        const auto started = fs::file_time_type::clock::now() - 2s;
        Program& program = Launch({}, {{"TMPDIR", tmpdir.string()}});
        const ::Window window = WaitForMainWindow(++iRun);
        ASSERT_NE(window, 0u) << program.Err();
        ASSERT_TRUE(WaitForPainted(window));

        ASSERT_TRUE(MidiDragDriver(m_screen).StartDrag(window)) << "the drag is under way\n" << program.Err();
        const fs::path dragged = MidiDragDriver::WaitForMidiFile(system, [&](const fs::path& path) {
            std::error_code error;
            return fs::last_write_time(path, error) >= started && !error;
        });
        ASSERT_FALSE(dragged.empty()) << "no MIDI file in " << system << "\n" << program.Err();
        MidiDragDriver::ExpectOneBarOfNotes(dragged, ReadKitFile(KitFile()));
        EXPECT_FALSE(fs::is_directory(tmpdir));
        EXPECT_TRUE(WindowsTitled("Error").empty()) << "the export failed\n" << program.Err();

        // Escape ends the drag; the unchanged kit closes without a question.
        m_screen.Key(XK_Escape);
        m_screen.Button(1, false);
        EXPECT_TRUE(WaitFor([&] { return !PointerIsGrabbedElsewhere(); })) << "the drag let the pointer go";
        SendDeleteWindow(window);
        EXPECT_EQ(program.Wait(10000ms), 0) << program.Err();
        fs::remove(dragged);
    }
}
