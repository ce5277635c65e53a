// Every question the program asks, closed before anyone answers it: the question's own window
// closed (WM_DELETE_WINDOW without a window manager, openbox's close with one), the main window
// closed under it, and SIGTERM. None of these is an answer: what the question guards stays as it
// was (the channel in the kit, the bundle and the files it would replace byte for byte, the
// changed kit open and unsaved). A question's own close counts as its safe answer and the program
// goes on; the main window's close and SIGTERM end the question, then ask about the changed kit as
// the close box does, and Cancel there keeps the program going. The last close is answered Save:
// the kit written is the changed one with every channel, read by python3, and the program ends with
// status 0 saying nothing of freed memory.
//
// The offer of a recovery copy is a question too; its closes are judged by CloseUnderRecoveryOffer
// (CloseUnderRecoveryOfferE2ETest.cpp), with the copies it guards. The messages (a sample that is
// no sample, samples not loaded, ...) have one answer, which their close gives, and guard nothing.
#include "AlertDriver.h"
#include "BounceDriver.h"
#include "FileDialogDriver.h"
#include "KitFileDriver.h"
#include "WindowManagerDriver.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace E2E;

// The questions, in the order a life of the program meets them.
enum class Question
{
    DeleteChannel,      // "−" with the second channel selected
    ReplaceBundle,      // Save As... onto a kit bundle that is there
    ReplaceBounceFile,  // Bounce Pattern... onto a file that is there
    ReplaceBounceFiles, // the same with one file per channel, every channel's file there
    SaveBeforeNew,      // New with the kit changed: save the changes first?
    ReplaceMidiFile,    // Save Pattern As MIDI... onto a file that is there: the dialog's own question
    ReplaceScreenshot,  // the designer's screenshot (Caps Lock, Shift+F8) onto a picture that is there
    SaveAtClose,        // the main window's close with the kit changed (its own close only)
};
constexpr Question kQuestions[] = {Question::DeleteChannel,      Question::ReplaceBundle, Question::ReplaceBounceFile,
                                   Question::ReplaceBounceFiles, Question::SaveBeforeNew, Question::ReplaceMidiFile,
                                   Question::ReplaceScreenshot,  Question::SaveAtClose};

const char* NameOf(Question question)
{
    switch (question)
    {
    case Question::DeleteChannel:
        return "delete-channel";
    case Question::ReplaceBundle:
        return "replace-bundle";
    case Question::ReplaceBounceFile:
        return "replace-bounce-file";
    case Question::ReplaceBounceFiles:
        return "replace-bounce-files";
    case Question::SaveBeforeNew:
        return "save-before-new";
    case Question::ReplaceMidiFile:
        return "replace-midi-file";
    case Question::ReplaceScreenshot:
        return "replace-screenshot";
    case Question::SaveAtClose:
        return "save-at-close";
    }
    return "";
}

// How the question is closed unanswered. One life of the program meets every question closed
// the same way; the last close of the life is the main window's (or SIGTERM), answered Save.
enum class Way
{
    OwnCloseByDeleteWindow, // WM_DELETE_WINDOW to the question's window, no window manager
    OwnCloseByManager,      // _NET_CLOSE_WINDOW to openbox about the question's window
    MainWindowClose,        // WM_DELETE_WINDOW to the main window under the question
    Sigterm,                // the process is told to terminate while the question shows
};

struct Life
{
    const char* pszName;
    Way eWay;
};

void PrintTo(const Life& life, std::ostream* pOut)
{
    *pOut << life.pszName;
}

bool IsOwnClose(Way eWay)
{
    return eWay == Way::OwnCloseByDeleteWindow || eWay == Way::OwnCloseByManager;
}

// The main window's close of the life: the manager's under openbox, SIGTERM in the SIGTERM life,
// else a plain WM_DELETE_WINDOW.
CloseBy MainCloseOf(Way eWay)
{
    return eWay == Way::OwnCloseByManager ? CloseBy::Manager
           : eWay == Way::Sigterm         ? CloseBy::Sigterm
                                          : CloseBy::DeleteWindow;
}

constexpr const char* kSaveQuestion = "Do you want to save the changes you made in the document \"default.tamboro\"?\n"
                                      "Your changes will be lost if you don't save them.";
constexpr const char* kReplaceOne = "\" already exists in this location.  Are you sure you want to replace it?\n"
                                    "If you choose to replace this file, it will overwrite all contents.";
// The title of the designer's readout, and of its question about a screenshot that is there.
constexpr const char* kReadoutTitle = "Dynamic Layout";
constexpr const char* kOverwriteTitle = "Confirm Overwrite";
// The file dialog writes its own question about a name that is there in this red.
constexpr uint32_t kDialogWarning = 0xA02020;
// The kick's step cell that the change lights: step 4 of the bar's 64, off in the factory kit.
constexpr int kChangedCell = 1;
constexpr int kChangedStep = 4;
// The strip whose channel the delete question is about (channel 2).
constexpr int kDeletedStrip = 1;

class EveryQuestion : public ManagedProgramTest, public ::testing::WithParamInterface<Life>
{
protected:
    fs::path OtherBundle() const { return Root() / "Other.tamboro"; }
    fs::path Bounces() const { return Root() / "bounces"; }
    fs::path Midi() const { return Root() / "midi"; }
    fs::path Shots() const { return Home() / "Shots"; }
    // The screenshot's name: digits, which Caps Lock leaves as they are.
    static constexpr const char* kShotName = "0815";

    // What the questions guard, made before the program starts: a kit bundle beside the start-up
    // kit, the files of a bounce named Loop (one, and one per channel), a MIDI file, a screenshot;
    // and the designer switched on with screenshots going to their folder.
    void MakeWhatTheQuestionsGuard() const
    {
        fs::copy(FactoryKitBundle(), OtherBundle(), fs::copy_options::recursive);
        fs::create_directories(Bounces());
        std::ofstream(Bounces() / "Loop.aif") << "the loop bounced before";
        for (size_t v = 1; v <= FactoryVoices().size(); ++v)
            std::ofstream(Bounces() / (PartName("Loop", v) + ".aif")) << "channel " << v << " bounced before";
        fs::create_directories(Midi());
        std::ofstream(Midi() / "Groove.mid") << "a groove exported before";
        fs::create_directories(Shots());
        std::ofstream(Shots() / (std::string(kShotName) + ".png")) << "a screenshot taken before";
        // The designer is a developer's tool, switched on in the maker's preferences.
        std::ofstream(ConfigFolder() / "com.korvane.prefs") << "# Tamboro preferences\n"
                                                            << "n\tRuntimeDesignEnable\t1\n"
                                                            << "t\tLastScreenShotFolder\t" << Shots().string() << "/\n";
    }

    // Every file below the guarded places (the start-up kit among them when asked): its path and
    // bytes.
    std::map<std::string, std::string> Guarded(bool bWithStartupKit) const
    {
        std::map<std::string, std::string> files;
        std::vector<fs::path> places = {OtherBundle(), Bounces(), Midi(), Shots()};
        if (bWithStartupKit)
            places.push_back(StartupBundle());
        for (const fs::path& place : places)
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(place))
                if (entry.is_regular_file())
                    files[entry.path().string()] = ReadFile(entry.path());
        return files;
    }
    // Names the files that differ between two looks, for a failure's message.
    static std::string Differences(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after)
    {
        std::string strDiffering;
        for (const auto& [strPath, strBytes] : before)
        {
            const auto it = after.find(strPath);
            if (it == after.end())
                strDiffering += strPath + " is gone\n";
            else if (it->second != strBytes)
                strDiffering += strPath + " was written\n";
        }
        for (const auto& [strPath, strBytes] : after)
            if (!before.count(strPath))
                strDiffering += strPath + " was made\n";
        return strDiffering;
    }

    // Whether the editor shows the kit as in the shot: its name with the changed mark, the first
    // four strips' names.
    bool ShowsAsIn(const Shot& shot) const { return ShowsKitAsIn(shot, 4, false); }

    // The alert the action brings, once it shows exactly the text; 0 (with the test failed) when
    // none came.
    ::Window AlertAfter(const std::function<void()>& fnAction, const std::string& strTitle, const std::string& strText,
                        const std::string& strShot)
    {
        const AlertDriver alerts(m_screen);
        const ::Window alert = m_screen.WaitForWindowAfter(fnAction, 15000ms);
        if (!alert || !alerts.IsAlert(alert, strTitle))
        {
            ADD_FAILURE() << "no question titled " << strTitle << "\n" << m_pProgram->Err();
            return 0;
        }
        alerts.ExpectText(alert, strText, strShot);
        return alert;
    }

    // A dialog of the command menu's entry, once it has the keyboard and has drawn itself; 0
    // (with the test failed) when none came.
    ::Window DialogOf(const std::string& strEntry)
    {
        const ::Window dialog = MenuDriver(m_screen).ChooseCommandForWindow(Editor(), strEntry);
        if (!dialog || !m_screen.WaitForKeyboard(dialog))
        {
            ADD_FAILURE() << strEntry << " showed no dialog that took the keyboard\n" << m_pProgram->Err();
            return 0;
        }
        WaitForPainted(dialog);
        return dialog;
    }

    // Types the name into the dialog and Return: the question the program asks then.
    ::Window AnswerForQuestion(::Window dialog, const fs::path& typed, const std::string& strTitle,
                               const std::string& strText, const std::string& strShot)
    {
        return AlertAfter([&] { EXPECT_TRUE(AnswerFileDialog(dialog, typed.string())) << "the dialog stays"; },
                          strTitle, strText, strShot);
    }

    // Brings the question up and returns its window (an alert, or the file dialog that asks in
    // its own window); 0 (with the test failed) when it did not come.
    ::Window Ask(Question question, const std::string& strCase)
    {
        const std::string strShot = "every-question-" + strCase;
        switch (question)
        {
        case Question::DeleteChannel:
            ClickEditor(StripBody(kDeletedStrip));
            return AlertAfter([&] { ClickEditor(MasterControl("MasterDeleteButtonRect")); }, kProductTitle,
                              "Are you sure you want Tamboro to delete Channel " + std::to_string(kDeletedStrip + 1) +
                                  "?\nThis cannot be undone.",
                              strShot);
        case Question::ReplaceBundle:
        {
            const ::Window dialog = DialogOf("Save As...");
            return dialog ? AnswerForQuestion(dialog, Root() / "Other", kProductTitle,
                                              std::string("The file \"Other.tamboro") + kReplaceOne, strShot)
                          : 0;
        }
        case Question::ReplaceBounceFile:
        case Question::ReplaceBounceFiles:
        {
            const bool bSeparate = question == Question::ReplaceBounceFiles;
            const BounceDriver bounces(m_screen, Editor());
            const ::Window dialog = bounces.Open("Bounce Pattern...");
            if (!dialog)
                return 0;
            // The box keeps its state from one dialog to the next; a new user's starts unticked.
            if (bounces.OnePerChannel(dialog) != bSeparate)
            {
                EXPECT_TRUE(bounces.ClickOnePerChannel(dialog)) << "the box for one file per channel takes no click";
            }
            const size_t uChannels = FactoryVoices().size();
            const std::string strText =
                bSeparate ? std::to_string(uChannels) +
                                " files of this bounce already exist in this location: \"Loop_01.aif\", "
                                "\"Loop_02.aif\", \"Loop_03.aif\" and " +
                                std::to_string(uChannels - 3) +
                                " more.  Are you sure you want to replace them?\nIf you choose to replace these "
                                "files, it will overwrite all their contents."
                          : std::string("The file \"Loop.aif") + kReplaceOne;
            return AnswerForQuestion(dialog, Bounces() / "Loop", kProductTitle, strText, strShot);
        }
        case Question::SaveBeforeNew:
            return AlertAfter([&] { MenuDriver(m_screen).ChooseCommandForWindow(Editor(), "New"); }, kProductTitle,
                              kSaveQuestion, strShot);
        case Question::ReplaceMidiFile:
        {
            const ::Window dialog = DialogOf("Save Pattern As MIDI...");
            if (!dialog)
                return 0;
            SelectTypedName();
            m_screen.Type((Midi() / "Groove.mid").string());
            m_screen.Key(XK_Return);
            // The dialog stays and asks in its own window, in red above its buttons.
            Shot asking;
            if (!m_screen.WaitForDrawn(dialog, asking, [](const Shot& drawn) {
                    return drawn.CountUnlike(0, 0, drawn.iWidth, drawn.iHeight, kDialogWarning, 40) <
                           drawn.iWidth * drawn.iHeight - 30;
                }))
            {
                ADD_FAILURE() << "the dialog did not ask before it replaces Groove.mid\n" << m_pProgram->Err();
                return 0;
            }
            asking.Save(strShot);
            return dialog;
        }
        case Question::ReplaceScreenshot:
        {
            // The designer wakes with Caps Lock over the editor, which has the keyboard (a click
            // on its logo changes nothing); Shift+F8 asks for the screenshot's file.
            ClickEditor({280, 20});
            m_screen.Tap(XK_Caps_Lock);
            const ::Window readout = m_screen.WaitForWindowTitled(kReadoutTitle, 5000ms);
            if (!readout)
            {
                ADD_FAILURE() << "Caps Lock woke no designer\n" << m_pProgram->Err();
                return 0;
            }
            const auto shiftF8 = [&] { m_screen.Chord({XK_Shift_L, XK_F8}); };
            const ::Window dialog = m_screen.WaitForWindowAfter(shiftF8, 10000ms, {readout});
            if (!dialog)
            {
                ADD_FAILURE() << "Shift+F8 showed no dialog\n" << m_pProgram->Err();
                return 0;
            }
            return AnswerForQuestion(dialog, kShotName, kOverwriteTitle,
                                     std::string("The file ") + kShotName +
                                         ".png already exists, are you sure you want to overwrite it?",
                                     strShot);
        }
        case Question::SaveAtClose:
            return AlertAfter([&] { RequestClose(*m_pProgram, EditorWindow(), MainCloseOf(GetParam().eWay)); },
                              kProductTitle, kSaveQuestion, strShot);
        }
        return 0;
    }

    // Closes the question the life's way without answering it. The main window's close and
    // SIGTERM then ask about the changed kit: Cancel keeps the program going.
    void CloseUnanswered(::Window question, const std::string& strCase)
    {
        const Way eWay = GetParam().eWay;
        if (eWay == Way::OwnCloseByDeleteWindow)
            m_screen.SendDeleteWindow(question);
        else if (eWay == Way::OwnCloseByManager)
            RequestCloseThroughManager(question);
        else
            RequestClose(*m_pProgram, EditorWindow(), MainCloseOf(eWay));
        ASSERT_TRUE(m_screen.WaitUntilGone(question, 10000ms)) << "the question stays\n" << m_pProgram->Err();
        if (IsOwnClose(eWay))
            return;
        const ::Window save = AlertDriver(m_screen).WaitForAlert(kProductTitle, 10000ms);
        ASSERT_NE(save, 0u) << "the close asked nothing: the changes were gone\n" << m_pProgram->Err();
        AlertDriver(m_screen).ExpectText(save, kSaveQuestion, "every-question-close-" + strCase);
        AlertDriver(m_screen).PressKey(save, XK_Escape); // Cancel
        EXPECT_TRUE(m_screen.WaitUntilGone(save)) << "Cancel leaves the question";
    }

    // The program goes on with nothing the question guards changed: once it has handled what
    // came before (the designer put to sleep, a command menu opened and closed after it), the
    // editor shows the changed kit as it did, with every channel, and no guarded file was
    // written, made or taken away.
    void ExpectNothingChanged(const Shot& changed, const std::string& strCase)
    {
        ASSERT_TRUE(m_pProgram->IsRunning()) << "the program ended\n" << m_pProgram->Err();
        if (!m_screen.WindowsTitled(kReadoutTitle).empty())
        {
            m_screen.Tap(XK_Caps_Lock);
            ASSERT_TRUE(WaitFor([&] { return m_screen.WindowsTitled(kReadoutTitle).empty(); }))
                << "Caps Lock off leaves the designer awake";
        }
        const ::Window menu = MenuDriver(m_screen).OpenCommandMenu(Editor());
        ASSERT_NE(menu, 0u) << "no command menu\n" << m_pProgram->Err();
        m_screen.Key(XK_Escape);
        ASSERT_TRUE(m_screen.WaitUntilGone(menu));
        EXPECT_TRUE(WaitFor([&] { return ShowsAsIn(changed); }, 5000ms))
            << "the editor does not show the changed kit: see every-question-kept-" << strCase << ".png";
        GrabEditor("every-question-kept-" + strCase);
        // Each row names only what it wrote.
        const std::map<std::string, std::string> now = Guarded(true);
        EXPECT_EQ(Differences(m_guarded, now), "");
        m_guarded = now;
    }

    Program* m_pProgram = nullptr;
    // The guarded files with the start-up kit, and beside it (the last close saves the kit).
    std::map<std::string, std::string> m_guarded;
    std::map<std::string, std::string> m_guardedBeside;
};

TEST_P(EveryQuestion, ClosedUnansweredItChangesNothingItGuards)
{
    const Life& life = GetParam();
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(life.eWay != Way::OwnCloseByManager || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    if (!TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    InstallFactoryKit();
    MakeWhatTheQuestionsGuard();
    m_guarded = Guarded(true);
    m_guardedBeside = Guarded(false);

    Program& program = Launch();
    m_pProgram = &program;
    ASSERT_TRUE(WaitForEditor(program));
    // The change every close asks about: a step of the kick that was off.
    ASSERT_TRUE(ToggleStep(StepCell(0, kChangedCell))) << "the step did not light";
    Shot changed;
    ASSERT_TRUE(WaitFor([&] {
        changed = GrabEditor();
        return ShowsAsIn(changed);
    }));

    for (const Question question : kQuestions)
    {
        // The close's own question is asked by the main window's close and SIGTERM of every row.
        if (question == Question::SaveAtClose && !IsOwnClose(life.eWay))
            continue;
        const std::string strCase = std::string(NameOf(question)) + "-" + life.pszName;
        SCOPED_TRACE(strCase);
        const ::Window window = Ask(question, strCase);
        ASSERT_NE(window, 0u);
        ASSERT_NO_FATAL_FAILURE(CloseUnanswered(window, strCase));
        ASSERT_NO_FATAL_FAILURE(ExpectNothingChanged(changed, strCase));
    }

    // The last close, answered Save: the kit written is the changed one, every channel in it.
    const ::Window question =
        AlertAfter([&] { RequestClose(program, EditorWindow(), MainCloseOf(life.eWay)); }, kProductTitle, kSaveQuestion,
                   std::string("every-question-last-close-") + life.pszName);
    ASSERT_NE(question, 0u);
    AlertDriver(m_screen).ClickDefaultButton(question);
    EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
    ExpectNoMemoryFault(program.Err());
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_EQ(saved.channels.size(), FactoryVoices().size()) << "a channel went";
    for (size_t v = 0; v < saved.channels.size(); ++v)
        EXPECT_EQ(saved.channels[v].strSample, std::string(FactoryVoices()[v].pszName) + ".wav");
    const std::vector<int>& steps = saved.channels.front().steps;
    EXPECT_NE(std::find(steps.begin(), steps.end(), kChangedStep), steps.end()) << "the change was not saved";
    EXPECT_EQ(Differences(m_guardedBeside, Guarded(false)), "");
}

INSTANTIATE_TEST_SUITE_P(CloseUnderDialog, EveryQuestion,
                         ::testing::Values(Life{"OwnCloseByDeleteWindow", Way::OwnCloseByDeleteWindow},
                                           Life{"OwnCloseByManager", Way::OwnCloseByManager},
                                           Life{"MainWindowClose", Way::MainWindowClose},
                                           Life{"Sigterm", Way::Sigterm}),
                         [](const ::testing::TestParamInfo<Life>& param) { return std::string(param.param.pszName); });
} // namespace
