// A command that would lose a changed kit (Open..., a kit chosen from the kit name's menu, a
// project file the host hands over, New, the editor window's close) offers to save it first,
// through one rule. Answered "save", it goes on only when the kit was saved: a cancelled Save As
// dialog (also one a window's close ended), a declined replace or a failed write stops it, and
// the changed kit stays open, changed and where it was. A question nobody answers (nothing can
// ask) stops it too: the changes are never thrown away unasked.
#include "drum/state/DrumState.h"

#include "KitTestSupport.h"
#include "DrumStateTestSupport.h"
#include "support/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using DSP::Drum::DrumState;
namespace fs = std::filesystem;

using TestSupport::FolderOf;
using TestSupport::PathOf;
using TestSupport::ReadAll;

namespace
{
// A kit of its own channel count and tempo, saved as the bundle in the folder.
void SaveKit(const fs::path& folder, const char* pszName, uint32_t uChannels, double dTempo)
{
    const auto pKit = std::make_unique<DrumState>(nullptr, nullptr); // too large for the stack
    for (uint32_t id = 0; id < uChannels; ++id)
        DrumStateTest::AddChannel(*pKit, id);
    pKit->SetTempo(dTempo, DrumState::TempoSource::User, DrumState::Dirtying::Leave);
    ASSERT_TRUE(pKit->SaveBundle(FolderOf(folder), pszName, false, false));
}

// What a command leaves when it goes on.
enum class Then
{
    OtherKit, // Other.tamboro of the folder is open
    NoKit,    // the kit is emptied
    Closed,   // the window may close; the kit stays as it is
};

// The commands: Other.tamboro of the folder asked to replace the changed kit, New, the close.
struct Command
{
    const char* pszName;
    Then eThen;
    // Runs the command; false when it says that it stopped (the close: the window stays).
    std::function<bool(DrumState&, KitTest::Answers&, const fs::path&)> fnRun;
};

// How the user answers the question and what the save meets.
enum class Save
{
    Cancelled,     // Save As: the dialog brings no name (Cancel, or the window's close ended it)
    Declined,      // Save As: a bundle of that name is there, and the user will not replace it
    FailedAs,      // Save As: the bundle cannot be written
    FailedInPlace, // the kit has its bundle, which cannot be written
    Saved,         // Save As: written
    NotWanted,     // "Don't Save"
    NotAnswered,   // nobody answers the question (no editor, no display)
};

struct Way
{
    const char* pszName;
    Save eSave;
    bool bGoesOn;
};
} // namespace

TEST(SaveFirst, OnlyASaveThatHappenedLetsTheCommandThatAskedForItGoOn)
{
    TestSupport::TempDir dir;
    const fs::path folder = dir.Path();
    SaveKit(folder, "Other", 3, 101.0);
    SaveKit(folder, "Taken", 2, 102.0);
    const std::string strTaken = ReadAll(folder / "Taken.tamboro/Contents/Resources/Tamboro.kit");
    std::ofstream(folder / "blocked") << "a file where a folder should be";

    const Command commands[] = {
        {"Open...", Then::OtherKit,
         [](DrumState& state, KitTest::Answers& answers, const fs::path& at) {
             answers.m_OpenPath = PathOf(at / "Other.tamboro");
             state.OpenProjectDialog();
             return true;
         }},
        {"a kit of the kit name's menu", Then::OtherKit,
         [](DrumState& state, KitTest::Answers&, const fs::path& at) {
             state.OpenPath(FolderOf(at), "Other.tamboro\\");
             return true;
         }},
        {"a project file the host hands over", Then::OtherKit,
         [](DrumState& state, KitTest::Answers&, const fs::path& at) {
             state.OpenDocumentPath((at / "Other.tamboro/Other.tamboroproject").string().c_str());
             return true;
         }},
        {"New", Then::NoKit,
         [](DrumState& state, KitTest::Answers&, const fs::path&) {
             state.NewProject();
             return true;
         }},
        // The editor window's close asks the rule whether it may close (MainWindow::ConfirmClose).
        {"the window's close", Then::Closed,
         [](DrumState& state, KitTest::Answers&, const fs::path&) { return state.SaveChangesFirst(); }},
    };
    const Way ways[] = {
        {"a cancelled Save As dialog", Save::Cancelled, false},
        {"a declined replace", Save::Declined, false},
        {"a Save As that cannot write", Save::FailedAs, false},
        {"a save into its bundle that cannot write", Save::FailedInPlace, false},
        {"a Save As that wrote", Save::Saved, true},
        {"Don't Save", Save::NotWanted, true},
        {"no answer", Save::NotAnswered, false},
    };
    for (const Command& command : commands)
        for (const Way& way : ways)
        {
            SCOPED_TRACE(std::string(command.pszName) + " after " + way.pszName);
            fs::remove_all(folder / "Mine.tamboro");
            fs::remove_all(folder / "Saved.tamboro");
            const auto pState = std::make_unique<DrumState>(nullptr, nullptr);
            DrumState& state = *pState;
            KitTest::Answers answers(state);
            DrumStateTest::AddChannel(state, 0);
            if (way.eSave == Save::FailedInPlace)
            {
                ASSERT_TRUE(state.SaveBundle(FolderOf(folder), "Mine", false, false));
                const fs::path kitFile = folder / "Mine.tamboro/Contents/Resources/Tamboro.kit";
                fs::remove(kitFile);
                fs::create_directories(kitFile / "inside");
            }
            // The change: a tempo of its own.
            state.SetTempo(133.0, DrumState::TempoSource::User, DrumState::Dirtying::Mark);
            ASSERT_TRUE(state.IsDirty());
            const String strLocation = state.GetProjectName();

            answers.m_SaveReply =
                way.eSave == Save::NotWanted ? DSP::Drum::SaveReply::DontSave : DSP::Drum::SaveReply::Save;
            answers.m_bAnswersSave = way.eSave != Save::NotAnswered;
            answers.m_bYes = false;
            switch (way.eSave)
            {
            case Save::Declined:
                answers.m_SaveAsPath = PathOf(folder / "Taken");
                break;
            case Save::FailedAs:
                answers.m_SaveAsPath = PathOf(folder / "blocked/Mine");
                break;
            case Save::Saved:
                answers.m_SaveAsPath = PathOf(folder / "Saved");
                break;
            default:
                answers.m_SaveAsPath = FilePath();
                break;
            }
            const bool bWentOn = command.fnRun(state, answers, folder);

            EXPECT_EQ(answers.m_uSaveProjectAsked, 1u);
            EXPECT_EQ(answers.m_uSaveAsAsked, way.eSave == Save::Cancelled || way.eSave == Save::Declined ||
                                                      way.eSave == Save::FailedAs || way.eSave == Save::Saved
                                                  ? 1u
                                                  : 0u);
            EXPECT_EQ(answers.m_uYesNoAsked, way.eSave == Save::Declined ? 1u : 0u);
            EXPECT_EQ(ReadAll(folder / "Taken.tamboro/Contents/Resources/Tamboro.kit"), strTaken);
            if (way.eSave == Save::Saved)
            {
                ASSERT_TRUE(fs::exists(folder / "Saved.tamboro/Contents/Resources/Tamboro.kit"));
                const auto pSaved = std::make_unique<DrumState>(nullptr, nullptr);
                ASSERT_TRUE(pSaved->OpenPath(FolderOf(folder), "Saved.tamboro\\"));
                EXPECT_EQ(pSaved->GetTempo(), 133.0) << "the save holds the change";
            }
            if (command.eThen == Then::Closed)
            {
                EXPECT_EQ(bWentOn, way.bGoesOn);
            }
            if (!way.bGoesOn)
            {
                EXPECT_EQ(state.GetChannelCount(), 1u) << "the changed kit was replaced";
                EXPECT_EQ(state.GetTempo(), 133.0);
                EXPECT_TRUE(state.IsDirty());
                EXPECT_EQ(state.GetProjectName(), strLocation);
            }
            else if (command.eThen == Then::Closed)
            {
                // Closing leaves the kit as it is: saved, or changed after "Don't Save".
                EXPECT_EQ(state.GetChannelCount(), 1u);
                EXPECT_EQ(state.GetTempo(), 133.0);
                EXPECT_EQ(state.IsDirty(), way.eSave == Save::NotWanted);
                EXPECT_EQ(state.GetProjectName(), way.eSave == Save::Saved ? String("Saved") : strLocation);
            }
            else if (command.eThen == Then::NoKit)
            {
                EXPECT_EQ(state.GetChannelCount(), 0u);
                EXPECT_FALSE(state.IsDirty());
                EXPECT_TRUE(state.GetProjectName().IsEmpty());
            }
            else
            {
                EXPECT_EQ(state.GetChannelCount(), 3u) << "the other kit did not open";
                EXPECT_EQ(state.GetTempo(), 101.0);
                EXPECT_FALSE(state.IsDirty());
                EXPECT_EQ(state.GetProjectName(), String("Other"));
            }
        }
}
