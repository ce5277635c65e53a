// The editor's command menu on a real drum instance: what it enables from the state of the
// project, the kit and the clipboard, and what scripted choices report and run.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "UI/Native/ModalScript.h"
#include "drum/UI/CommandMenu.h"
#include "drum/state/ChannelState.h"

namespace
{
using UI::Native::ModalAnswer;
using UI::Native::ModalScript;

// Main-menu positions of the items the tests look at.
enum Position : uint32_t
{
    // Positions count from 0 in GetItems() and are not command numbers: position 19 is Paste Part,
    // while RunCommand(19) below clears a part.
    kSave = 7,
    kBouncePattern = 10,
    kBounceSong = 11,
    kPastePattern = 18,
    kPastePart = 19,
};

// Builds menus on the bench's real plugin and drum state. Tests open a new menu after changing the
// state, since the enabled flags are read from the menu as it was opened.
class CommandMenuTest : public EditorBench::EditorTest
{
protected:
    // The default argument is an invalid checked_uint, which stands for a menu without a channel.
    std::unique_ptr<UI::CommandMenu> Open(checked_uint channel = checked_uint())
    {
        return std::make_unique<UI::CommandMenu>(plugin, &State(), channel, frame.get(), "Command Menu");
    }
    static bool Enabled(const UI::CommandMenu& menu, uint32_t uPosition) { return menu.GetItems()[uPosition].bEnabled; }
};

TEST_F(CommandMenuTest, ANeverSavedEmptyProjectDisablesSaveAndBothBounces)
{
    // Made dirty on purpose, so Save can't be disabled merely because there is nothing to save.
    State().SetDirty(true);
    auto menu = Open();
    // The positions above hold for exactly this many items, so a changed menu stops the test here.
    ASSERT_EQ(menu->GetItemCount(), 27u);
    EXPECT_EQ(menu->GetItems()[kSave].strText, String("Save"));
    EXPECT_FALSE(Enabled(*menu, kSave));
    EXPECT_FALSE(Enabled(*menu, kBouncePattern));
    EXPECT_FALSE(Enabled(*menu, kBounceSong));
    EXPECT_TRUE(Enabled(*menu, 3)); // Delete Selected Channel stays enabled

    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    // One channel is enough for bouncing the pattern but not for bouncing the song.
    EXPECT_TRUE(Enabled(*Open(), kBouncePattern));
    EXPECT_FALSE(Enabled(*Open(), kBounceSong));
}

TEST_F(CommandMenuTest, CopyPartEnablesOnlyPastePartAtTheNextOpening)
{
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    const DSP::Drum::ChannelID id = State().GetChannelAt(0)->m_ID;
    State().SelectChannelOnly(id);
    {
        auto menu = Open(checked_uint(id));
        EXPECT_FALSE(Enabled(*menu, kPastePart));
        ModalScript script{ModalAnswer::Choose("Copy Part")};
        const checked_uint chosen = menu->HandleCommand(Point(100, 100));
        ASSERT_TRUE(chosen.IsValid());
        EXPECT_EQ(chosen.uValue, 15u);
    }
    // A second menu, opened once the copy has run. Copying a part fills the clipboard for Paste
    // Part and leaves Paste Pattern disabled.
    auto menu = Open(checked_uint(id));
    EXPECT_TRUE(Enabled(*menu, kPastePart));
    EXPECT_FALSE(Enabled(*menu, kPastePattern));
}

TEST_F(CommandMenuTest, TheSkinSubmenuShowsDefaultCheckedAndReportsSkinIds)
{
    // The list has to be built before the menu opens, as the submenu takes its entries from it.
    State().BuildSkinList();
    auto menu = Open();
    const SharedPtr<UI::Native::PopupMenu>& skins = menu->GetSkinMenu();
    ASSERT_GE(skins->GetItemCount(), 1u);
    EXPECT_EQ(skins->GetItems()[0].strText, String("Default"));
    EXPECT_TRUE(skins->GetItems()[0].bChecked);

    // The slash leads through the Skins submenu to its entry. Skin entries report from 9000 on, so
    // the first one gives 9000.
    ModalScript script{ModalAnswer::Choose("Skins/Default")};
    const checked_uint chosen = menu->HandleCommand(Point(100, 100));
    ASSERT_TRUE(chosen.IsValid());
    EXPECT_EQ(chosen.uValue, 9000u);
}

TEST_F(CommandMenuTest, ADismissedMenuReportsNothingAndRunsNothing)
{
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    auto menu = Open();
    ModalScript script{ModalAnswer::ClickOutside()};
    EXPECT_FALSE(menu->HandleCommand(Point(100, 100)).IsValid());
    EXPECT_EQ(State().GetChannelCount(), 1u);
}

TEST_F(CommandMenuTest, ClearPartActsOnTheMenusChannelAndNothingWithoutOne)
{
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    DSP::Drum::ChannelState* channel = State().GetChannelAt(0);
    State().SetStep(channel->m_ID, 5, 90);
    // Reads the word again on each call, so the same expression serves before and after the
    // command.
    const auto word = [&] { return channel->m_Parts[size_t(State().GetCurrentPattern())][5]; };
    Open()->RunCommand(19);
    EXPECT_NE(word(), DSP::Drum::ChannelState::ClearedStepWord(5));
    Open(checked_uint(channel->m_ID))->RunCommand(19);
    // A cleared word depends on the step's index, so it is compared with ClearedStepWord(5) and
    // not with 0.
    EXPECT_EQ(word(), DSP::Drum::ChannelState::ClearedStepWord(5));
}

TEST(CommandMenuHelpPages, GiveOnePageFileForEachHelpIdFrom1000To1044)
{
    std::set<std::string> files;
    for (uint32_t i = 0; i < UI::CommandMenu::kHelpPageCount; ++i)
    {
        const HelpPage& page = UI::CommandMenu::kHelpPages[i];
        EXPECT_EQ(page.uPage, 1000 + i);
        // Stops before a null name could be turned into a std::string.
        ASSERT_NE(page.szPage, nullptr);
        EXPECT_TRUE(std::string(page.szPage).ends_with(".html")) << page.szPage;
        files.insert(page.szPage);
    }
    // The set drops repeated names, so two entries with the same page file would leave fewer than
    // 45.
    EXPECT_EQ(files.size(), 45u) << "no page twice";
}
} // namespace
