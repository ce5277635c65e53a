// The drum editor's main window opened through the plug-in, on the headless window system:
// keys, close confirmation, errors and prompts with scripted answers.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UI/Native/HostWindow.h"
#include "UI/Native/ModalScript.h"
#include "Util/Preferences.h"
#include "Util/ScopedLock.h"
#include "drum/UI/Channel.h"
#include "drum/UI/ChannelView.h"
#include "drum/UI/DrumSlider.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/LCD.h"
#include "drum/UI/MainWindow.h"
#include "drum/UI/MasterView.h"
#include "drum/state/ChannelState.h"
#include "object/MetaObject.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/ThreadController.h"
#include "support/AllocationCounter.h"
#include "EditorBench.h"

namespace
{
using UI::Native::ModalAnswer;
using UI::Native::ModalScript;

// The editor opened by the plug-in as a host opens it, the UI lock held as the host holds it
// (the editor's timer ticks on the event loop's thread and waits for it).
class DrumMainWindow : public EditorBench::EditorTest
{
protected:
    explicit DrumMainWindow(uint32_t uHostKind = 2)
        : EditorTest(uHostKind)
        , m_lock(plugin->GetThreadController().GetUILock())
    {
        PluginFactoryImpl::SetMainWindowMaker(&UI::MainWindow::Make);
        SharedPtr<HostWindowHolder> holder;
        EXPECT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    }
    ~DrumMainWindow() override
    {
        plugin->CloseEditor(false, false);
        PluginFactoryImpl::SetMainWindowMaker(nullptr);
    }

    UI::MainWindow* Window() const { return static_cast<UI::MainWindow*>(plugin->GetMainWindow()); }

    // Adds channels until the kit has uCount.
    void MakeChannels(uint32_t uCount)
    {
        while (State().GetChannelCount() < uCount)
        {
            // Appended piece by piece: g++ 12 warns (-Wrestrict) of a false overlap in
            // "c" + std::to_string(...) at -O3.
            std::string strName = "c";
            strName += std::to_string(State().GetChannelCount());
            strName += ".wav";
            ASSERT_TRUE(State().AddChannel(FilePath(Sample(strName).c_str()), false, checked_uint()));
        }
        while (State().GetChannelCount() > uCount)
            State().DeleteChannel(State().GetChannelAt(State().GetChannelCount() - 1)->m_ID);
    }
    // The step words of every channel, in list order.
    std::vector<std::vector<std::vector<uint32_t>>> Steps() const
    {
        std::vector<std::vector<std::vector<uint32_t>>> steps;
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
            steps.push_back(State().GetChannelAt(i)->m_Parts);
        return steps;
    }
    // The list positions of the channels a key press played: while recording, a played
    // channel gets a step.
    std::vector<uint32_t> ChannelsPlayedBy(uint32_t uKey, bool bKeyUp = false, bool bRepeat = false)
    {
        const auto before = Steps();
        EXPECT_FALSE(Window()->HandleKeyboardMessage(bKeyUp, uKey, char(uKey), 0, bRepeat))
            << "the key goes on to the focused widget";
        const auto after = Steps();
        std::vector<uint32_t> played;
        for (uint32_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i])
                played.push_back(i);
        // Cleared again, so that the next press shows anew.
        for (uint32_t i = 0; i < after.size(); ++i)
            State().GetChannelAt(i)->m_Parts = before[i];
        return played;
    }
    std::vector<std::string> AlertTexts(const ModalScript& script) const
    {
        std::vector<std::string> texts;
        for (const UI::Native::ModalQuestion& question : script.GetQuestions())
            texts.push_back(question.strText.GetCString());
        return texts;
    }

    Util::ScopedLock m_lock;
};

class StandaloneMainWindow : public DrumMainWindow
{
protected:
    StandaloneMainWindow() : DrumMainWindow(0) {}
};

TEST_F(DrumMainWindow, OpensWithTheChannelAndMasterViewsInTheEditorFrameAndThePanelsHidden)
{
    UI::MainWindow* pWindow = Window();
    ASSERT_NE(pWindow, nullptr);
    ASSERT_NE(pWindow->GetSkin(), nullptr) << "the built-in skin";
    ASSERT_NE(pWindow->GetChannelView(), nullptr);
    ASSERT_NE(pWindow->GetMasterView(), nullptr);
    EXPECT_EQ(pWindow->GetChannelView()->GetFrame(), pWindow->GetPluginFrame());
    EXPECT_EQ(pWindow->GetMasterView()->GetFrame(), pWindow->GetPluginFrame());
    ASSERT_NE(pWindow->GetInfoPanel(), nullptr);
    ASSERT_NE(pWindow->GetAboutPanel(), nullptr);
    ASSERT_NE(pWindow->GetAboutSkinPanel(), nullptr);
    for (UI::Native::HostWindow* pHost :
         {pWindow->GetInfoPanelHost(), pWindow->GetAboutPanelHost(), pWindow->GetAboutSkinPanelHost()})
        EXPECT_FALSE(pHost->IsShown()) << pHost->GetName().GetCString();
    EXPECT_STREQ(pWindow->GetClassName(), "UI::MainWindow");
    EXPECT_TRUE(pWindow->Inherits("UI::MainPluginWindow", true));
}

TEST_F(StandaloneMainWindow, TheHomeRowBangsTheChannelsAtItsPlacesAndSpaceTogglesTheTransport)
{
    MakeChannels(12);
    State().SetRecording(true);
    struct Case
    {
        uint32_t uKey;
        std::vector<uint32_t> played;
    };
    const Case cases[] = {
        {65, {0}}, {83, {1}},  {68, {2}},   {70, {3}},
        {76, {8}}, {186, {9}}, {222, {10}}, {90, {}}, // Z is no bang key, and no key plays channel 11
        {38, {}},                                     // up arrow selects
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelsPlayedBy(c.uKey), c.played) << "key " << c.uKey;
    EXPECT_EQ(ChannelsPlayedBy(65, true), std::vector<uint32_t>()) << "a release does nothing";
    EXPECT_EQ(ChannelsPlayedBy(65, false, true), std::vector<uint32_t>{0}) << "an auto-repeat plays again";

    MakeChannels(3);
    EXPECT_EQ(ChannelsPlayedBy(68), std::vector<uint32_t>{2});
    EXPECT_EQ(ChannelsPlayedBy(70), std::vector<uint32_t>()) << "F: only three channels";

    ASSERT_EQ(State().GetShuttleState(), 0);
    Window()->HandleKeyboardMessage(false, 32, ' ', 0, false);
    EXPECT_EQ(State().GetShuttleState(), 1);
    Window()->HandleKeyboardMessage(true, 32, ' ', 0, false);
    EXPECT_EQ(State().GetShuttleState(), 1) << "a release does nothing";
    Window()->HandleKeyboardMessage(false, 32, ' ', 0, false);
    EXPECT_EQ(State().GetShuttleState(), 0);
}

TEST_F(StandaloneMainWindow, TheArrowKeysMoveTheChannelSelection)
{
    MakeChannels(3);
    State().SelectChannelOnly(State().GetChannelAt(1)->m_ID);
    Window()->HandleKeyboardMessage(false, 40, 0, 0, false);
    EXPECT_EQ(State().GetFirstSelectedChannelIndex().uValue, 2u);
    Window()->HandleKeyboardMessage(false, 38, 0, 0, false);
    Window()->HandleKeyboardMessage(false, 38, 0, 0, false);
    EXPECT_EQ(State().GetFirstSelectedChannelIndex().uValue, 0u);
}

TEST_F(DrumMainWindow, InAMusicHostProgramTheKeysAreLeftToTheHost)
{
    MakeChannels(3);
    State().SetRecording(true);
    State().SelectChannelOnly(State().GetChannelAt(1)->m_ID);
    for (uint32_t uKey : {65u, 83u, 68u, 32u, 38u, 40u})
        EXPECT_EQ(ChannelsPlayedBy(uKey), std::vector<uint32_t>()) << "key " << uKey;
    EXPECT_EQ(State().GetShuttleState(), 0);
    EXPECT_EQ(State().GetFirstSelectedChannelIndex().uValue, 1u);
}

TEST_F(DrumMainWindow, CloseConfirmationFollowsTheAnswerAndKeepsAnUnsavedProjectOpen)
{
    MakeChannels(1);
    State().SetDirty(false);
    {
        ModalScript script;
        EXPECT_TRUE(plugin->ConfirmCloseEditor()) << "nothing changed";
        EXPECT_TRUE(script.GetQuestions().empty());
    }
    State().SetDirty(true);
    {
        ModalScript script{ModalAnswer::Choose("Cancel")};
        EXPECT_FALSE(plugin->ConfirmCloseEditor());
        EXPECT_TRUE(State().IsDirty());
    }
    {
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyEscape)};
        EXPECT_FALSE(plugin->ConfirmCloseEditor()) << "Escape is Cancel";
    }
    {
        ModalScript script{ModalAnswer::Choose("No")};
        EXPECT_TRUE(plugin->ConfirmCloseEditor());
        EXPECT_TRUE(State().IsDirty()) << "not saved";
    }
    {
        // Never saved: Yes asks for a location; cancelling that keeps the editor open.
        ModalScript script{ModalAnswer::Choose("Yes"), ModalAnswer::Press(UI::Native::kKeyEscape)};
        EXPECT_FALSE(plugin->ConfirmCloseEditor()) << "the edits would be lost";
        EXPECT_TRUE(State().IsDirty());
    }
    {
        // A known location: Yes saves in place and closes.
        const std::filesystem::path folder = std::filesystem::path(Home()->Str()) / "Kits" / "Saved Kit";
        std::filesystem::create_directories(folder);
        State().SetProjectLocation({FolderPath((folder.string() + "/").c_str()), true}, {"Saved Kit.tamborokit", true});
        ModalScript script{ModalAnswer::Choose("Yes")};
        EXPECT_TRUE(plugin->ConfirmCloseEditor());
        EXPECT_FALSE(State().IsDirty());
    }
}

TEST_F(DrumMainWindow, ASaveQuestionThatCannotBeShownCountsAsCancel)
{
    // No script and no display: the alert cannot be made.
    DSP::Drum::SaveReply reply = DSP::Drum::SaveReply::Save;
    Window()->slotPromptSaveProject(reply);
    EXPECT_EQ(reply, DSP::Drum::SaveReply::Cancel);
    State().SetDirty(true);
    EXPECT_FALSE(plugin->ConfirmCloseEditor());
    EXPECT_TRUE(State().IsDirty());
}

TEST_F(DrumMainWindow, TheSaveQuestionNamesTheDocumentWhenItHasOne)
{
    using DSP::Drum::SaveReply;
    ModalScript script{ModalAnswer::Choose("No"), ModalAnswer::Choose("Yes"), ModalAnswer::Choose("Cancel")};
    SaveReply reply = SaveReply::Cancel;
    State().sigUIPromptSaveProject(reply);
    EXPECT_EQ(reply, SaveReply::DontSave);
    State().SetProjectLocation({FolderPath("/tmp/"), true}, {"Groove.tamborokit", true});
    State().sigUIPromptSaveProject(reply);
    EXPECT_EQ(reply, SaveReply::Save);
    State().sigUIPromptSaveProject(reply);
    EXPECT_EQ(reply, SaveReply::Cancel);

    const std::vector<std::string> expected = {
        "Do you want to save the changes you made in the document?\r\nYour changes will be lost if you don't save "
        "them.",
        "Do you want to save the changes you made in the document \"Groove.tamborokit\"?\r\nYour changes will be lost "
        "if you don't save them.",
        "Do you want to save the changes you made in the document \"Groove.tamborokit\"?\r\nYour changes will be lost "
        "if you don't save them.",
    };
    EXPECT_EQ(AlertTexts(script), expected);
    for (const UI::Native::ModalQuestion& question : script.GetQuestions())
        EXPECT_EQ(question.choices, (std::vector<String>{"Yes", "Cancel", "No"}));
}

TEST_F(DrumMainWindow, YesNoAndOKPromptsShowTheDrumStatesTexts)
{
    ModalScript script{ModalAnswer::Choose("Yes"), ModalAnswer::Choose("No"),
                       ModalAnswer::Press(UI::Native::kKeyReturn), ModalAnswer::Press(UI::Native::kKeyReturn)};
    DSP::Drum::PromptReply reply = DSP::Drum::PromptReply::NotAnswered;
    State().sigPromptYesNo(reply, "Unable to add channel.", "The maximum number of channels has been reached.");
    EXPECT_EQ(reply, DSP::Drum::PromptReply::Yes);
    State().sigPromptYesNo(reply, "Headline only", "");
    EXPECT_EQ(reply, DSP::Drum::PromptReply::No);
    State().sigPromptOK("The headline is the caption", "The detail is the message.");
    State().sigPromptOK("Nothing but a headline", "");
    const std::vector<std::string> expected = {
        "Unable to add channel.\r\nThe maximum number of channels has been reached.",
        "Headline only\r\n",
        "The detail is the message.",
        "",
    };
    EXPECT_EQ(AlertTexts(script), expected);
    EXPECT_EQ(script.GetQuestions()[0].choices, (std::vector<String>{"Yes", "No"}));
    EXPECT_EQ(script.GetQuestions()[2].choices, (std::vector<String>{"OK"}));
}

TEST_F(DrumMainWindow, EveryErrorCodeShowsItsMessageThroughEitherSignal)
{
    const char* const kUnexpected = "An unexpected error occurred. Please contact technical support.";
    // Codes 0 to 12 through the signal without text; "" where nothing is shown.
    const char* const kWithoutText[] = {
        "",
        "The selected sample is too long. Samples must be 60 seconds or less in length.",
        "Tamboro only supports samples up to 10MB in size.",
        "The selected sample is empty and cannot be loaded.",
        "The selected sample has an unexpected number of channels. Samples must be mono or stereo.",
        "The selected sample is not a valid audio file.",
        "Unable to copy sample to kit.",
        kUnexpected,
        "There was an error bouncing the file.",
        "There was an error loading the part preset.",
        "There was an error exporting to MIDI.",
        kUnexpected,
        kUnexpected,
    };
    for (uint32_t uCode = 0; uCode < std::size(kWithoutText); ++uCode)
    {
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyReturn)};
        State().sigError(DSP::Drum::ErrorCode(uCode));
        EXPECT_EQ(AlertTexts(script),
                  kWithoutText[uCode][0] ? std::vector<std::string>{kWithoutText[uCode]} : std::vector<std::string>())
            << "code " << uCode;
        if (kWithoutText[uCode][0])
        {
            EXPECT_EQ(script.GetQuestions()[0].choices, std::vector<String>{"OK"});
        }
    }
    for (uint32_t uCode = 0; uCode < 12; ++uCode)
    {
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyReturn)};
        State().sigError(DSP::Drum::ErrorCode(uCode), "Drums");
        // Code 7 names the kit; codes 8 and 10 name the file (here without a reason); code 11
        // (a skin that could not be loaded) shows its reason.
        const std::vector<std::string> expected =
            uCode == 7    ? std::vector<std::string>{"There was an error opening the kit Drums."}
            : uCode == 8  ? std::vector<std::string>{"There was an error bouncing the file Drums: ."}
            : uCode == 10 ? std::vector<std::string>{"There was an error exporting to the MIDI file Drums: ."}
            : uCode == 11 ? std::vector<std::string>{"Drums"}
                          : std::vector<std::string>();
        EXPECT_EQ(AlertTexts(script), expected) << "code " << uCode;
    }
    // A failed save names the kit and the reason (the text carries both, a line each); a
    // name with placeholders or a line feed of its own is shown as it is.
    // A failed bounce and a failed MIDI export name their file and the reason the same way.
    const struct
    {
        DSP::Drum::ErrorCode code;
        const char* pszSent;
        const char* pszShown;
    } saves[] = {
        {DSP::Drum::kErrorSaveKit, "Drums.tamboro\nthe disk is full",
         "There was an error saving the kit Drums.tamboro: the disk is full."},
        {DSP::Drum::kErrorSaveKit, "100%2 %1\nA.tamboro\nthe disk is read-only",
         "There was an error saving the kit 100%2 %1\nA.tamboro: the disk is read-only."},
        {DSP::Drum::kErrorBounce, "Loop %2.aif\na folder has that name",
         "There was an error bouncing the file Loop %2.aif: a folder has that name."},
        {DSP::Drum::kErrorExportMIDI, "/tmp/Tamboro-7/Groove %1 00.mid\nits folder belongs to another user",
         "There was an error exporting to the MIDI file /tmp/Tamboro-7/Groove %1 00.mid: its folder belongs to another "
         "user."},
    };
    for (const auto& [code, pszSent, pszShown] : saves)
    {
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyReturn)};
        State().sigError(code, pszSent);
        EXPECT_EQ(AlertTexts(script), std::vector<std::string>{pszShown});
    }
}

TEST_F(DrumMainWindow, TheEditorItsViewsAndItsPanelsMakeEveryConnectionTheyName)
{
    // A second opening, counted from its start; the first was made by the fixture.
    plugin->CloseEditor(false, false);
    const uint64_t uBefore = Object::GetFailedConnectionCount();
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    MakeChannels(2);
    Window()->slotShowInfoPanel();
    Window()->slotShowAboutBox();
    Window()->slotShowAboutSkinBox();
    Window()->slotShowBounceProgress();
    Window()->slotHideBounceProgress();
    EXPECT_EQ(Object::GetFailedConnectionCount(), uBefore);
}

TEST_F(DrumMainWindow, FilesDroppedOnTheEditorsWindowBecomeChannelsAndTheDropSaysWhetherItWasUsed)
{
    // Each new channel goes in at the top: c0 ends above c1.
    for (const char* pszName : {"c1.wav", "c0.wav"})
        ASSERT_TRUE(State().AddChannel(FilePath(Sample(pszName).c_str()), true, checked_uint(0)));
    UI::Native::HostWindow* pHost = Window()->GetHostWindow();
    ASSERT_NE(pHost, nullptr);
    UI::ChannelView* pView = Window()->GetChannelView();
    const UI::Channel* pSecond = pView->GetChannelAt(1);
    pHost->sigDragMoved(Point(100, pSecond->GetAbsolutePosition().y));
    EXPECT_EQ(pView->GetDropIndex(), checked_uint(1));
    EXPECT_TRUE(pHost->DeliverDroppedFiles({String(Sample("x.wav").c_str()), String(Sample("y.wav").c_str())}));
    std::vector<std::string> names;
    for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
        names.push_back(State().GetChannelAt(i)->m_SampleName.GetCString());
    EXPECT_EQ(names, (std::vector<std::string>{"c0.wav", "y.wav", "x.wav", "c1.wav"}));
    EXPECT_FALSE(pView->GetDropIndex()) << "the insertion line is gone";

    // A file that cannot become a channel: the drop was not used, and the line goes.
    const std::string strText = Home()->Str() + "/notes.txt";
    std::ofstream(strText) << "not a sample";
    pHost->sigDragMoved(Point(100, pSecond->GetAbsolutePosition().y));
    EXPECT_FALSE(pHost->DeliverDroppedFiles({String(strText.c_str())}));
    EXPECT_EQ(State().GetChannelCount(), 4u);
    EXPECT_FALSE(pView->GetDropIndex());
}

TEST_F(DrumMainWindow, SlotsInvokedWithTooFewArgumentsAnswerFalse)
{
    const checked_uint slot = Window()->GetMetaObject()->FindSlot("slotError(DSP::Drum::ErrorCode)", true);
    ASSERT_TRUE(slot.bValid);
    ModalScript script;
    EXPECT_FALSE(Window()->InvokeSlot(slot.uValue, {}));
    EXPECT_TRUE(script.GetQuestions().empty());
    DSP::Drum::ErrorCode code = DSP::Drum::kErrorNone;
    EXPECT_TRUE(Window()->InvokeSlot(slot.uValue, {&code}));
}

// The info panel shows the selected channel, and its edits go to that channel: the drum
// state's selection signal reaches the panel through the main window.
TEST_F(DrumMainWindow, TheInfoPanelFollowsTheSelectionAndEditsTheChannelItShows)
{
    MakeChannels(8);
    UI::InfoPanel* pPanel = Window()->GetInfoPanel();
    ASSERT_NE(pPanel, nullptr);
    const DSP::Drum::ChannelID idFirst = State().GetChannelAt(0)->m_ID;
    const DSP::Drum::ChannelID idEighth = State().GetChannelAt(7)->m_ID;
    for (const uint32_t uIndex : {0u, 7u, 2u, 7u})
    {
        State().SelectChannelOnly(State().GetChannelAt(uIndex)->m_ID);
        ASSERT_NE(pPanel->GetChannel(), nullptr);
        EXPECT_EQ(pPanel->GetChannel()->m_ID, State().GetChannelAt(uIndex)->m_ID) << uIndex;
        EXPECT_EQ(std::string(pPanel->GetChannelLabel()->GetText().GetCString()),
                  "Channel " + std::to_string(uIndex + 1));
    }
    pPanel->slotPitchPositionChanged(pPanel->GetPitchSlider()->GetMaximum());
    EXPECT_EQ(State().FindChannel(idEighth)->m_iPitch, 2400);
    EXPECT_EQ(State().FindChannel(idFirst)->m_iPitch, 0) << "the channel the user did not choose stays";

    // A channel changed elsewhere refreshes the panel from the document, whatever the channel.
    State().FindChannel(idEighth)->m_iPitch = 0;
    State().SetChannelChokeGroup(idFirst, 3);
    EXPECT_NE(pPanel->GetPitchSlider()->GetPosition(), pPanel->GetPitchSlider()->GetMaximum());

    State().SetChannelSelected(idEighth, false);
    EXPECT_EQ(pPanel->GetChannel(), nullptr);
    EXPECT_EQ(std::string(pPanel->GetChannelLabel()->GetText().GetCString()), "No Channel Selected.");
}

// The pattern display shows what the engine plays: at once while stopped, the queued pattern
// flashing while playing until the bar ends. The drum state's mirror has the new pattern at
// once, so only the pulse sees the engine arrive.
TEST_F(DrumMainWindow, ThePatternDisplayFollowsTheEngineOnThePulse)
{
    MakeChannels(1);
    State().SetSlaveToHost(false);
    StartHostProcessing();
    UI::LCD* pLCD = Window()->GetMasterView()->GetPatternLCD();
    const auto Shown = [&] {
        Window()->OnTick();
        return std::make_pair(pLCD->GetValue().value_or(-1.0f), pLCD->IsFlashing());
    };
    ProcessBlocks(1);
    EXPECT_EQ(Shown(), std::make_pair(0.0f, false));

    State().StepPattern(+1); // stopped: the engine switches with its next block
    ProcessBlocks(1);
    EXPECT_EQ(Shown(), std::make_pair(1.0f, false));

    State().SetShuttleState(1);
    ProcessBlocks(1);
    State().StepPattern(+1); // playing: queued for the end of the bar
    ProcessBlocks(1);
    EXPECT_EQ(Shown(), std::make_pair(2.0f, true));
    ProcessBlocks(180); // a bar at 120 beats a minute is 88200 frames
    EXPECT_EQ(Shown(), std::make_pair(2.0f, false));
    State().SetShuttleState(0);
    ProcessBlocks(1);
}

TEST_F(DrumMainWindow, AnEditTellsTheHostThatEveryParameterChanged)
{
    hostEdits.clear();
    State().SetDirty(true);
    ASSERT_FALSE(hostEdits.empty());
    EXPECT_EQ(hostEdits.back().uKind, 3u);
}

TEST_F(DrumMainWindow, WithoutABounceProgressSheetHidingItDoesNothing)
{
    Window()->slotHideBounceProgress();
    Window()->slotHideBounceProgress();
    EXPECT_EQ(Window()->GetBounceProgressSheet(), nullptr);
}

TEST_F(DrumMainWindow, TheBounceTypeIsRememberedInThePreferences)
{
    Window()->SetBounceType(DSP::Drum::kBounceWAV);
    EXPECT_EQ(plugin->GetPreferences().GetUInt("BounceType", 7), uint32_t(DSP::Drum::kBounceWAV));
    plugin->CloseEditor(false, false);
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    EXPECT_EQ(Window()->GetBounceType(), DSP::Drum::kBounceWAV);
}
TEST_F(DrumMainWindow, OpeningAndClosingTheEditorFiftyTimesKeepsMemoryFlatAndOneMeterCirculating)
{
    MakeChannels(2);
    plugin->CloseEditor(false, false);
    plugin->RunElementUICommands();
    const size_t uCommandsClosed = plugin->GetPendingCommandCount();
    size_t uLiveAfterWarmUp = 0;
    for (int iOpening = 0; iOpening < 50; ++iOpening)
    {
        SharedPtr<HostWindowHolder> holder;
        ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
        plugin->RunElementUICommands();
        ASSERT_EQ(plugin->GetPendingCommandCount(), uCommandsClosed + 1) << "opening " << iOpening;
        plugin->CloseEditor(false, true);
        plugin->RunElementUICommands(); // the meter's next pass finds nobody listening
        ASSERT_EQ(plugin->GetPendingCommandCount(), uCommandsClosed) << "closing " << iOpening;
        if (iOpening == 4)
            uLiveAfterWarmUp = TestSupport::LiveAllocatedBytes();
    }
    // Caches filled by the first openings (fonts, images) stay; nothing grows per opening.
    EXPECT_LT(TestSupport::LiveAllocatedBytes(), uLiveAfterWarmUp + 64 * 1024);
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    plugin->RunElementUICommands();
    EXPECT_EQ(plugin->GetPendingCommandCount(), uCommandsClosed + 1);
}
} // namespace
