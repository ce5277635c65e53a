// The drum main window's file, sample, kit and bounce dialogs on a real drum instance, with
// scripted dialog sessions: the script plays the user, selecting files, clicking the option
// boxes and choosing the file type, and answers as the dialog would.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../state/DrumStateTestSupport.h"
#include "EditorBench.h"
#include "UI/FakeWindowBackend.h"
#include "Util/TextTable.h"
#include "plugin/PluginDefinition.h"
#include "UI/Native/EventLoopTimer.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/FileDialogModel.h"
#include "UI/Native/HostWindow.h"
#include "Util/Preferences.h"
#include "drum/UI/MainWindow.h"
#include "drum/state/ChannelState.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/PluginCoreRecords.h"

namespace
{
using UI::Native::FileDialogAnswer;
using UI::Native::FileDialogOptions;
using UI::Native::FileDialogRequest;

// Drives the drum main window's dialog slots, and the drum state commands that lead to them, with
// a script standing in for the user. A test first stores the preferences that matter, builds the
// window through Window(), installs its answers through Script(), and then calls a slot or a
// State() command. The script runs inside that call, so paths, preferences and channels can be
// checked as soon as it returns. The context holds the script and the window's questions to the
// drum state lead back to it, so TearDown has to release these before the instance goes away.
class FileDialogsTest : public EditorBench::EditorTest
{
protected:
    void SetUp() override
    {
        // The home folder is made once for the whole suite, so a folder or box state stored by one
        // test could show up in the next. With the keys removed, reads fall back to their defaults
        // unless the test stores a value itself.
        for (const char* szKey : {"PreviewSample", "AuditionSample", "SaveSamplesWithKit", "BounceChannelsSeparately",
                                  "BounceType", "LastSampleFolder", "LastAddSampleFolder", "LastPartFolder",
                                  "LastTamboroFolder", "LastBounceFolder", "Lang"})
            Prefs().Remove(szKey);
        // The editor's host window gets a native window (of a backend without windows): the
        // dialogs find the context, whose script answers them, through it.
        UI::Native::SetWindowBackend(&backend);
    }
    void TearDown() override
    {
        // Every session here runs a dialog: expectations inside a script that never ran
        // would pass unseen.
        if (bExpectDialogs)
        {
            EXPECT_GT(uDialogs, 0u);
        }
        // The script usually captures the test body's locals by reference, and those are gone by
        // now. It must be dropped before anything that follows could open a dialog.
        context.m_fileDialogScript = nullptr;
        // The window goes while the backend that gave it a native window is still installed, and
        // before the base destructor destroys the plug-in instance the window points to.
        window.reset();
        UI::Native::SetWindowBackend(nullptr);
        // Removing the "Lang" preference does not touch the language held in the definition's text
        // table. Tests that compare English labels need it back at English after the German one
        // has run.
        plugin->GetDefinition().GetTextTable()->eLanguage = Util::kLanguageEnglish;
    }
    Util::Preferences& Prefs() const { return plugin->GetPreferences(); }
    // The main window, built after the preferences it reads are set.
    UI::MainWindow& Window()
    {
        // Built on the first call and reused after that, so a preference the constructor reads
        // must be stored before the first Window(). A test that wants it read again resets the
        // pointer, and the next call builds a new window.
        if (!window)
        {
            window = std::make_unique<UI::MainWindow>(&context, nullptr, 0, 0, plugin, holder);
            window->FinishOpen(); // builds the views and connects the drum state's questions
            // The test thread plays the user interface thread itself: the window's timer would
            // tick on the event loop's thread beside it.
            if (UI::Native::HostWindow* pHost = window->GetHostWindow(); pHost && pHost->GetTimer())
                pHost->GetTimer()->Stop();
        }
        return *window;
    }
    // Every dialog is answered by fnScript, which sees each request.
    void Script(std::function<FileDialogAnswer(const FileDialogRequest&)> fnScript)
    {
        // The wrapper keeps its own copy of the callable, so it outlives this call, but whatever
        // the callable captured by reference must live until the last dialog. A later Script()
        // replaces the earlier one while the count goes on. Counting comes before the answer, so a
        // cancelled dialog counts too.
        context.m_fileDialogScript = [this, fnScript](const FileDialogRequest& request) {
            ++uDialogs;
            return fnScript(request);
        };
    }
    // One chosen path, with the rest of the answer left at its defaults. A FileDialogAnswer{}
    // without a path is how the scripts cancel.
    static FileDialogAnswer Choose(const std::string& strPath) { return FileDialogAnswer{{strPath.c_str()}, {}}; }

    // A channel with the sample (none for an empty name), selected alone.
    DSP::Drum::ChannelState& SelectedChannel(const std::string& strSample)
    {
        const FilePath path(strSample.empty() ? String() : String(Sample(strSample).c_str()));
        // The new channel is found by difference: the IDs are noted before AddChannel, and the
        // first channel whose ID is not among them is the added one. This does not depend on where
        // in the list the drum state puts it.
        std::vector<DSP::Drum::ChannelID> before;
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
            before.push_back(State().GetChannelAt(i)->m_ID);
        State().AddChannel(path, false, checked_uint());
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
        {
            DSP::Drum::ChannelState& channel = *State().GetChannelAt(i);
            if (std::find(before.begin(), before.end(), channel.m_ID) == before.end())
            {
                State().SelectChannelOnly(channel.m_ID);
                return channel;
            }
        }
        // The function returns a reference, so there is no null to hand back. Throwing ends the
        // test here instead of letting it go on with the wrong channel.
        throw std::logic_error("no channel was added");
    }
    static std::string PathOf(const DSP::Drum::ChannelState& channel)
    {
        return channel.m_SamplePath.GetString().GetCString();
    }

    void Play()
    {
        // The order matters: once the host is processing, the shuttle command waits for a block,
        // so the state is read only after ProcessHostBlock has run one. A failed assertion leaves
        // only this helper; the calling test carries on.
        StartHostProcessing();
        State().SetShuttleState(1);
        ProcessHostBlock();
        ASSERT_EQ(State().GetShuttleState(), 1);
    }
    static const FileDialogOptions& AuditionBox(const FileDialogRequest& request)
    {
        // In the sample dialog, option 0 is the preview box and option 1 the audition box. The
        // index is not checked, and the kit and bounce dialogs have no second box, so call this
        // only for a sample dialog.
        return (*request.pState->pOptions)[1];
    }
    // The click goes through the box's own callback, so the program's handler changes the state
    // and stores the preference; the script never writes bChecked itself.
    static void Click(const FileDialogOptions& option) { option.pfnClicked(option.pContext, nullptr); }
    static void Select(const FileDialogRequest& request, const std::string& strPath)
    {
        // Only a dialog that follows the selection sets this callback. It is null for the kit,
        // part and add-sample dialogs, so a script may select files only in the dialog that
        // reassigns a channel's sample.
        request.pState->pfnSelection(request.pState->pSelectionContext, strPath.c_str());
    }

    // Members are destroyed in reverse order, so declaring the backend before the window keeps it
    // alive for as long as the window can exist.
    HeadlessUI::FakeBackend backend;
    SharedPtr<HostWindowHolder> holder;
    std::unique_ptr<UI::MainWindow> window;
    // The dialogs the script answered.
    uint32_t uDialogs = 0;
    // Cleared by a test whose point is that no dialog opens; otherwise TearDown fails when the
    // count is still 0.
    bool bExpectDialogs = true;
};
} // namespace

TEST_F(FileDialogsTest, AuditionInPlacePutsEachSelectionIntoTheChannelAndCancelRestoresIt)
{
    // Preview is switched off beside it, so a selection acts on the channel through auditioning
    // alone.
    Prefs().SetBool("AuditionSample", true);
    Prefs().SetBool("PreviewSample", false);
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    Play();

    std::vector<std::string> seen;
    Script([&](const FileDialogRequest& request) {
        EXPECT_TRUE(AuditionBox(request).bEnabled);
        EXPECT_EQ(AuditionBox(request).strLabel, String("Audition Sample In Place"));
        for (const char* szFile : {"b.wav", "c.wav", "d.wav"})
        {
            Select(request, Sample(szFile));
            // The path is read while the dialog is still open, which shows that each selection
            // reaches the channel at once and not when the dialog closes.
            seen.push_back(PathOf(channel));
        }
        return FileDialogAnswer{};
    });
    State().BrowseChannelSample(channel.m_ID, true);
    EXPECT_EQ(seen, (std::vector<std::string>{Sample("b.wav"), Sample("c.wav"), Sample("d.wav")}));
    EXPECT_EQ(PathOf(channel), Sample("a.wav"));
    EXPECT_TRUE(channel.m_bHasSample);

    // Choosing a file: the drum state assigns it after the dialog gave the old one back.
    Script([&](const FileDialogRequest& request) {
        // The file auditioned and the file chosen differ on purpose. Ending at c.wav can then come
        // only from the answer, not from an audition of b.wav that was left in place.
        Select(request, Sample("b.wav"));
        return Choose(Sample("c.wav"));
    });
    State().BrowseChannelSample(channel.m_ID, true);
    EXPECT_EQ(PathOf(channel), Sample("c.wav"));
}

TEST_F(FileDialogsTest, UncheckingAuditionRestoresTheChannelAtOnceAndCheckingAgainAuditionsAgain)
{
    Prefs().SetBool("AuditionSample", true);
    Prefs().SetBool("PreviewSample", false);
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    Play();

    // The channel's path goes a, b (auditioned), a (box unchecked), a (c.wav is ignored while the
    // box is off), d (box checked again), and a once more after the cancel. The sample to restore
    // must therefore survive a full off and on cycle.
    Script([&](const FileDialogRequest& request) {
        Select(request, Sample("b.wav"));
        EXPECT_EQ(PathOf(channel), Sample("b.wav"));
        Click(AuditionBox(request));
        EXPECT_EQ(PathOf(channel), Sample("a.wav"));
        // The default passed is the opposite of the expected value, here and at the end of the
        // test, so a preference that was never stored fails the check.
        EXPECT_FALSE(Prefs().GetBool("AuditionSample", true));
        Select(request, Sample("c.wav"));
        EXPECT_EQ(PathOf(channel), Sample("a.wav"));
        Click(AuditionBox(request));
        Select(request, Sample("d.wav"));
        EXPECT_EQ(PathOf(channel), Sample("d.wav"));
        return FileDialogAnswer{};
    });
    State().BrowseChannelSample(channel.m_ID, true);
    EXPECT_EQ(PathOf(channel), Sample("a.wav"));
    EXPECT_TRUE(Prefs().GetBool("AuditionSample", false));
}

TEST_F(FileDialogsTest, ACancelledAuditionOnAChannelWithoutASampleLeavesItEmpty)
{
    Prefs().SetBool("AuditionSample", true);
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("");
    Play();
    Script([&](const FileDialogRequest& request) {
        Select(request, Sample("b.wav"));
        EXPECT_TRUE(channel.m_bHasSample);
        return FileDialogAnswer{};
    });
    State().BrowseChannelSample(channel.m_ID, true);
    // Restoring a channel that had no sample means emptying it, so both the flag and the path are
    // checked; putting back only the path would leave the flag set by the audition.
    EXPECT_FALSE(channel.m_bHasSample);
    EXPECT_TRUE(channel.m_SamplePath.IsEmpty());
}

TEST_F(FileDialogsTest, WithTheTransportStoppedTheAuditionBoxIsDisabledButStillApplies)
{
    Prefs().SetBool("AuditionSample", true);
    Prefs().SetBool("PreviewSample", false);
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    // Play() is not called here. The stopped transport is a precondition of the disabled box and
    // of the longer label, so it is asserted first.
    ASSERT_EQ(State().GetShuttleState(), 0);
    Script([&](const FileDialogRequest& request) {
        EXPECT_FALSE(AuditionBox(request).bEnabled);
        EXPECT_TRUE(AuditionBox(request).bChecked);
        EXPECT_EQ(AuditionBox(request).strLabel, String("Audition Sample In Place (Must be playing)"));
        EXPECT_EQ((*request.pState->pOptions)[0].strLabel, String("Preview"));
        // The box cannot be clicked, yet it is still checked, and the stored preference goes on
        // deciding what a selection does.
        Select(request, Sample("b.wav"));
        EXPECT_EQ(PathOf(channel), Sample("b.wav"));
        return FileDialogAnswer{};
    });
    State().BrowseChannelSample(channel.m_ID, true);
    EXPECT_EQ(PathOf(channel), Sample("a.wav"));
}

TEST_F(FileDialogsTest, PreviewPlaysTheSameFileSelectedTwiceOnlyOnce)
{
    // Neither box preference is stored, so the defaults apply. The transport never runs either:
    // any sound in the blocks comes from the preview and not from the pattern.
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    StartHostProcessing();
    std::vector<float> peaks;
    Script([&](const FileDialogRequest& request) {
        for (const char* szFile : {"b.wav", "b.wav", "c.wav"})
        {
            Select(request, Sample(szFile));
            // The sample lasts 256 frames; its preview has ended long before the next one.
            peaks.push_back(ProcessHostBlock());
            // With the block just measured this makes 9 blocks, or 4608 frames, against a sample
            // of 256.
            for (int i = 0; i < 8; ++i)
                ProcessHostBlock();
        }
        return FileDialogAnswer{};
    });
    State().BrowseChannelSample(channel.m_ID, true);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_GT(peaks[0], 0.1f);
    // The limit is relative to the first peak: for a first peak of 0.4 the second must stay below
    // 0.004. A faint tail passes, a second playback does not. The third peak shows that a
    // different file is played again.
    EXPECT_LT(peaks[1], peaks[0] / 100.0f) << peaks[0];
    EXPECT_GT(peaks[2], 0.1f);
    EXPECT_EQ(PathOf(channel), Sample("a.wav")); // audition in place is off by default
}

TEST_F(FileDialogsTest, WithoutASelectedChannelNoSampleDialogOpens)
{
    bExpectDialogs = false;
    Window();
    bool bAsked = false;
    Script([&](const FileDialogRequest&) {
        bAsked = true;
        return FileDialogAnswer{};
    });
    // A recognisable path shows that the slot leaves its output alone when it has no channel to
    // ask for. A cancelled dialog is different: it empties the path.
    FilePath path(String("/untouched"));
    Window().slotReassignSample(path, true, "LastSampleFolder", "", "", ".wav", "Load Sample", "");
    EXPECT_FALSE(bAsked);
    EXPECT_EQ(path.GetString(), String("/untouched"));
}

TEST_F(FileDialogsTest, DialogsStartInTheRememberedFolderAndRememberTheFolderOfTheChoice)
{
    Window();
    const std::string strData = Home()->Str() + "/data/Tamboro/";
    const std::string strKits = Home()->Str() + "/kits";
    // A kit is a folder, so an empty directory with the extension is enough to be opened.
    std::filesystem::create_directories(strKits + "/Mine.tamboro");
    std::vector<std::string> starts;
    std::string strAnswer;
    Script([&](const FileDialogRequest& request) {
        starts.push_back(request.startFolder.IsEmpty() ? "" : request.startFolder.GetString().GetCString());
        return strAnswer.empty() ? FileDialogAnswer{} : Choose(strAnswer);
    });

    // The first kit dialog starts in the data folder's "Kits/"; after a kit has been opened,
    // the next one starts in the folder that holds it.
    strAnswer = strKits + "/Mine.tamboro";
    FilePath chosen;
    Window().slotBrowseProjectOpen(chosen, "LastTamboroFolder", "", "", ".tamboro", "Open");
    EXPECT_EQ(chosen.GetString(), String(strAnswer.c_str()));
    EXPECT_EQ(Prefs().GetString("LastTamboroFolder", ""), String((strKits + "/").c_str()));
    strAnswer.clear();
    Window().slotBrowseProjectOpen(chosen, "LastTamboroFolder", "", "", ".tamboro", "Open");
    EXPECT_TRUE(chosen.IsEmpty());

    // The first sample dialog starts in the data folder's "Samples/", the first part dialog in
    // its "Parts/"; a cancelled one keeps the remembered folder.
    Window().slotAddSample(chosen, true, "LastAddSampleFolder", "", "", ".wav", "Load Sample", "");
    // The next dialog is a save of a part, but the answer's extension plays no role here: only the
    // folder holding x.wav, the home folder, is remembered for parts.
    strAnswer = Sample("x.wav");
    Window().slotBrowseFile(chosen, false, "LastPartFolder", "", "", ".cpart", "Save Part", "p.cpart");
    strAnswer.clear();
    Window().slotBrowseFile(chosen, true, "LastPartFolder", "", "", ".cpart", "Load Part", "");
    EXPECT_EQ(Prefs().GetString("LastPartFolder", ""), String((Home()->Str() + "/").c_str()));

    // A sample dialog on a channel with a sample starts beside it, whatever is remembered.
    SelectedChannel("a.wav");
    // The remembered folder is set to one that differs from the home folder where a.wav lies, so
    // the last recorded start shows which of the two wins.
    Prefs().SetString("LastSampleFolder", strKits.c_str());
    Window().slotReassignSample(chosen, true, "LastSampleFolder", "", "", ".wav", "Load Sample", "");

    EXPECT_EQ(starts, (std::vector<std::string>{strData + "Kits/", strKits + "/", strData + "Samples/",
                                                strData + "Parts/", Home()->Str() + "/", Home()->Str() + "/"}));
}

// What each dialog slot asks for reaches the dialog: its kind, title, proposed name, which
// files it lists (or, saving, which folders are packages), whether a kit bundle is an item or a
// folder to enter, whether the dialog itself asks before an existing name is answered (the kit's
// save asks after it, once the bundle's name has its extension), and its extras.
TEST_F(FileDialogsTest, EachDialogIsAskedForWhatItsSlotWasGiven)
{
    Window();
    SelectedChannel("a.wav");
    struct Asked
    {
        FileDialogRequest::Kind kind;
        std::string strTitle;
        std::string strName;
        std::string strExtensions;
        bool bPackagesAreItems;
        bool bAskReplace;
        size_t uOptions;
        bool bSelectionReported;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    Script([&](const FileDialogRequest& request) {
        EXPECT_NE(request.pParent, nullptr);
        std::string strExtensions;
        // The joined form makes the list comparable as one string: ".wav\n.aif" given to a slot
        // arrives as two entries and reads ".wav;.aif;", while an empty list reads "".
        for (const String& extension : request.pState->extensions)
            strExtensions += std::string(extension.GetCString()) + ";";
        asked.push_back({request.kind, request.strTitle.GetCString(), request.strDefaultName.GetCString(),
                         strExtensions, request.bPackagesAreItems, request.bAskReplace,
                         request.pState->pOptions ? request.pState->pOptions->size() : 0,
                         request.pState->pfnSelection != nullptr});
        return FileDialogAnswer{};
    });
    using Kind = FileDialogRequest::Kind;
    FilePath chosen;
    bool bCopy = false;
    Window().slotBrowseProjectOpen(chosen, "LastTamboroFolder", "Kits", "*.tamboro", ".tamboro", "Open Kit");
    Window().slotBrowseProjectSaveAs(chosen, "LastTamboroFolder", "Kits", "*.tamboro", ".tamboro", "Save Kit", bCopy,
                                     "My Kit.tamboro");
    Window().slotBrowseFile(chosen, true, "LastPartFolder", "Parts", "*.cpart", ".cpart", "Load Part", "");
    Window().slotBrowseFile(chosen, false, "LastPartFolder", "Parts", "*.cpart", ".cpart", "Save Part", "p.cpart");
    Window().slotAddSample(chosen, true, "LastAddSampleFolder", "Samples", "*.wav", ".wav\n.aif", "Add Sample", "");
    Window().slotReassignSample(chosen, true, "LastSampleFolder", "Samples", "*.wav", ".wav", "Load Sample", "");
    // The rows follow the order of the calls. Save Part lists no extension because a part is not a
    // package folder, while saving a kit does name ".tamboro". The single option of the kit's save
    // is the copy box; the two of Load Sample are preview and audition.
    EXPECT_EQ(asked, (std::vector<Asked>{{Kind::Open, "Open Kit", "", ".tamboro;", true, true, 0, false},
                                         {Kind::Save, "Save Kit", "My Kit.tamboro", ".tamboro;", true, false, 1, false},
                                         {Kind::Open, "Load Part", "", ".cpart;", false, true, 0, false},
                                         {Kind::Save, "Save Part", "p.cpart", "", false, true, 0, false},
                                         {Kind::Open, "Add Sample", "", ".wav;.aif;", false, true, 0, false},
                                         {Kind::Open, "Load Sample", "", ".wav;", false, true, 2, true}}));
}

TEST_F(FileDialogsTest, TheCopySamplesBoxIsStoredWhenClickedEvenWhenTheDialogIsCancelled)
{
    Window();
    std::vector<bool> shown;
    Script([&](const FileDialogRequest& request) {
        const FileDialogOptions& box = request.pState->pOptions->at(0);
        EXPECT_EQ(box.strLabel, String("Copy Samples to Tamboro Kit"));
        shown.push_back(box.bChecked);
        // Clicked only while checked: a click in the second session as well would switch the box
        // on again and hide that it opened unchecked.
        if (box.bChecked)
            Click(box);
        return FileDialogAnswer{};
    });
    FilePath chosen;
    bool bCopy = true;
    Window().slotBrowseProjectSaveAs(chosen, "LastTamboroFolder", "", "", ".tamboro", "Save", bCopy, "My Kit.tamboro");
    EXPECT_FALSE(bCopy);
    EXPECT_FALSE(Prefs().GetBool("SaveSamplesWithKit", true));
    // The caller asks for copying again, but the box opens unchecked and the value comes back
    // false: the stored choice wins over the one passed in.
    bCopy = true;
    Window().slotBrowseProjectSaveAs(chosen, "LastTamboroFolder", "", "", ".tamboro", "Save", bCopy, "My Kit.tamboro");
    EXPECT_FALSE(bCopy);
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    // The fallback text comes back, so a cancelled save has stored no folder even though it stored
    // the box.
    EXPECT_EQ(Prefs().GetString("LastTamboroFolder", "unset"), String("unset"));
}

TEST_F(FileDialogsTest, ChoosingAiffInTheBounceDialogIsStoredAndProposedNextTime)
{
    Prefs().SetUInt("BounceType", DSP::Drum::kBounceWAV);
    Window();
    const std::string strFolder = Home()->Str() + "/bounces";
    std::filesystem::create_directories(strFolder);
    std::vector<std::string> names;
    Script([&](const FileDialogRequest& request) {
        names.push_back(request.strDefaultName.GetCString());
        EXPECT_EQ(request.strTitle, String("Bounce Pattern"));
        const FileDialogOptions& box = request.pState->pOptions->at(0);
        EXPECT_EQ(box.strLabel, String("Bounce channels to separate files"));
        if (!box.bChecked)
            Click(box);
        // The user picks AIFF: the dialog's name takes the pop-up's extension.
        const String strName = UI::Native::SyncSaveFileExtension(request.strDefaultName, UI::Native::kFileTypeAiff);
        FileDialogAnswer answer = Choose(strFolder + "/" + strName.GetCString());
        // The file type is reported by its index in the pop-up, apart from the name; index 1 is
        // AIFF and must come back as kBounceAIFF.
        answer.typeIndex = 1;
        return answer;
    });
    FilePath chosen;
    bool bSeparate = false;
    DSP::Drum::BounceType type = DSP::Drum::kBounceWAV;
    Window().slotBrowseBounce(false, chosen, bSeparate, type, "Pattern 01");
    EXPECT_EQ(type, DSP::Drum::kBounceAIFF);
    EXPECT_TRUE(bSeparate);
    EXPECT_EQ(chosen.GetString(), String((strFolder + "/Pattern 01.aif").c_str()));
    EXPECT_EQ(Prefs().GetUInt("BounceType", 9), uint32_t(DSP::Drum::kBounceAIFF));
    EXPECT_EQ(Prefs().GetString("LastBounceFolder", ""), String((strFolder + "/").c_str()));

    window.reset(); // a new editor reads the stored choice
    Window().slotBrowseBounce(false, chosen, bSeparate, type, "Pattern 01");
    EXPECT_EQ(names, (std::vector<std::string>{"Pattern 01.wav", "Pattern 01.aif"}));
}

TEST_F(FileDialogsTest, ALanguageTheTableDoesNotKnowShowsTheTextsAsWritten)
{
    Prefs().SetString("Lang", "pt");
    Window();
    Script([&](const FileDialogRequest& request) {
        EXPECT_EQ(request.strTitle, String("Bounce Pattern"));
        return FileDialogAnswer{};
    });
    FilePath chosen;
    bool bSeparate = false;
    DSP::Drum::BounceType type = DSP::Drum::kBounceWAV;
    Window().slotBrowseBounce(false, chosen, bSeparate, type, "Pattern 01");
}

TEST_F(FileDialogsTest, GermanShowsTheDialogTextsInGerman)
{
    Prefs().SetString("Lang", "de");
    Window();
    SelectedChannel("a.wav");
    std::vector<std::string> texts;
    Script([&](const FileDialogRequest& request) {
        // Tells the two dialogs apart: the sample dialog has two boxes and gives its audition
        // label, the bounce dialog has one and gives its title. Nothing is playing, so the label
        // is the variant that says so.
        if (request.pState->pOptions->size() == 2)
            texts.push_back(AuditionBox(request).strLabel.GetCString());
        else
            texts.push_back(request.strTitle.GetCString());
        return FileDialogAnswer{};
    });
    FilePath chosen;
    bool bSeparate = false;
    DSP::Drum::BounceType type = DSP::Drum::kBounceWAV;
    Window().slotBrowseBounce(true, chosen, bSeparate, type, "Song");
    State().BrowseChannelSample(State().GetChannelAt(0)->m_ID, true);
    EXPECT_EQ(texts, (std::vector<std::string>{"Song bouncen", "Sample im Kanal vorhören (nur bei Wiedergabe)"}));
}

TEST_F(FileDialogsTest, ABounceStartedFromTheDialogWritesFilesThatSoxReads)
{
    if (std::system("command -v soxi >/dev/null") != 0)
        GTEST_SKIP() << "sox is not installed";
    Prefs().SetUInt("BounceType", DSP::Drum::kBounceAIFF);
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    State().SetStep(channel.m_ID, 0, 127);
    const std::string strFolder = Home()->Str() + "/bounced";
    std::filesystem::create_directories(strFolder);
    std::vector<std::string> log;
    // The log holds the signal names without the leading 2, and the comparison at the end requires
    // one show followed by one hide.
    DrumStateTest::Recorder::Watch(&State(), "2sigShowBounceProgress()", log);
    DrumStateTest::Recorder::Watch(&State(), "2sigHideBounceProgress()", log);
    Script([&](const FileDialogRequest& request) {
        return Choose(strFolder + "/" + request.strDefaultName.GetCString());
    });
    ASSERT_TRUE(State().Bounce(false));
    const std::string strFile = strFolder + "/Pattern 00.aif";
    ASSERT_TRUE(std::filesystem::exists(strFile)) << strFile;
    // The quotes keep the space in "Pattern 00.aif" from splitting the argument. The first half
    // checks that the type read from the file is aiff, the second that its length can be read;
    // either failing gives a non-zero status.
    const std::string strCommand = "soxi -t '" + strFile + "' | grep -q aiff && soxi -s '" + strFile + "' >/dev/null";
    EXPECT_EQ(std::system(strCommand.c_str()), 0) << strCommand;
    EXPECT_EQ(log, (std::vector<std::string>{"sigShowBounceProgress()", "sigHideBounceProgress()"}));
}

// Every save dialog of the drum editor, reached through the drum state as a user reaches it
// (Save As..., Bounce Pattern..., Bounce Song..., Save Pattern As MIDI..., Save Part...), is
// answered by the program's own dialog model built from the request the dialog was given: a
// name typed inside a kit bundle is not answered (the dialog says why and stays), so the
// command is cancelled and nothing lands inside the bundle.
TEST_F(FileDialogsTest, NoSaveDialogAnswersANameInsideAKitBundle)
{
    Window();
    DSP::Drum::ChannelState& channel = SelectedChannel("a.wav");
    State().SetStep(channel.m_ID, 0, 127);
    const std::filesystem::path kits = Home()->Path() / "kits";
    const std::filesystem::path bundle = kits / "default.tamboro";
    std::filesystem::create_directories(bundle / "Contents" / "Resources");
    std::ofstream(bundle / "Contents" / "Resources" / "Tamboro.kit") << "kit";
    const auto inside = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle))
            names.push_back(std::filesystem::relative(entry.path(), bundle).string());
        // Directory iteration has no defined order, so the names are sorted to make two listings
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = inside();

    std::vector<std::string> messages;
    Script([&](const FileDialogRequest& request) {
        EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
        // The model starts in the folder that holds the bundle, so the relative name typed below
        // leads into default.tamboro.
        UI::Native::FileDialogModel model(request.kind, request.pState, FolderPath(kits.string().c_str()),
                                          request.strDefaultName, request.bPackagesAreItems);
        model.SetName("default.tamboro/Inside");
        EXPECT_EQ(model.Return(), UI::Native::FileDialogModel::Step::Stay);
        messages.push_back(model.GetMessage().GetCString());
        // Were the model to accept the name, its result would be passed on as the user's choice
        // and the command would write there, which the listing of the bundle would then show.
        return model.GetResult().IsEmpty() ? FileDialogAnswer{} : Choose(model.GetResult().GetCString());
    });
    const struct
    {
        const char* pszCommand;
        std::function<void()> run;
    } commands[] = {
        {"Save As...", [&] { State().SaveProjectAs(); }},
        {"Bounce Pattern...", [&] { State().Bounce(false); }},
        {"Bounce Song...", [&] { State().Bounce(true); }},
        {"Save Pattern As MIDI...",
         [&] {
             DSP::Drum::FlaggedValue<FilePath> path;
             State().ExportPatternMIDI(path, false);
         }},
        {"Save Part...", [&] { State().SavePartPreset(channel.m_ID); }},
    };
    for (const auto& command : commands)
    {
        SCOPED_TRACE(command.pszCommand);
        messages.clear();
        command.run();
        // Exactly one message per command also proves that each of them opened its dialog once;
        // the count checked in TearDown would be satisfied by a single dialog in the whole test.
        EXPECT_EQ(messages,
                  std::vector<std::string>{"\"default.tamboro/Inside\" cannot be saved inside \"default.tamboro\"."});
        EXPECT_EQ(inside(), before);
    }
}
