// The process's one runtime designer: who gets the slot, how the focus takes it over without
// two designers ever active at once, and the pin that keeps it while a designer's own dialogs run.
#include <gtest/gtest.h>

#include "platform/DesignerSlot.h"

namespace
{
using Platform::DesignerSlot::Focus;
namespace Slot = Platform::DesignerSlot;

// Two designers (as of the host's main window and of the core's editor) and a third (a dialog).
class DesignerSlotTest : public ::testing::Test
{
protected:
    ~DesignerSlotTest() override
    {
        for (const int* p : {&host, &editor, &dialog})
        {
            Slot::Unpin(p);
            Slot::Release(p);
        }
    }
    int host = 0, editor = 0, dialog = 0;
};
} // namespace

TEST_F(DesignerSlotTest, AFreeSlotGoesToTheFocusedDesignerOrWithoutAFocusToTheFirstToAsk)
{
    struct Case
    {
        Focus eHost;
        bool bHostGetsIt;
    };
    for (const Case& c : {Case{Focus::Mine, true}, Case{Focus::Nowhere, true}, Case{Focus::Elsewhere, false}})
    {
        EXPECT_EQ(Slot::Claim(&host, c.eHost), c.bHostGetsIt) << int(c.eHost);
        EXPECT_EQ(Slot::GetHolder(), c.bHostGetsIt ? &host : nullptr);
        Slot::Release(&host);
    }
}

TEST_F(DesignerSlotTest, TheFocusTakesTheSlotOverAndTwoAreNeverActiveAtOnce)
{
    ASSERT_TRUE(Slot::Claim(&host, Focus::Nowhere));
    // The editor takes the focus: it asks, the holder steps down at its next check, and the
    // editor takes the slot at its own next one.
    EXPECT_FALSE(Slot::Claim(&editor, Focus::Mine));
    EXPECT_EQ(Slot::GetHolder(), &host);
    EXPECT_FALSE(Slot::Claim(&host, Focus::Elsewhere));
    EXPECT_EQ(Slot::GetHolder(), nullptr);
    EXPECT_FALSE(Slot::Claim(&host, Focus::Elsewhere)) << "the request waits for the editor";
    EXPECT_TRUE(Slot::Claim(&editor, Focus::Mine));
    EXPECT_TRUE(Slot::Claim(&editor, Focus::Elsewhere)) << "a holder keeps the slot when the focus leaves";
    EXPECT_FALSE(Slot::Claim(&host, Focus::Nowhere));

    // A designer that may no longer be active withdraws its request too.
    EXPECT_FALSE(Slot::Claim(&host, Focus::Mine));
    Slot::Release(&host);
    EXPECT_TRUE(Slot::Claim(&editor, Focus::Elsewhere));
}

TEST_F(DesignerSlotTest, WhilePinnedTheDialogsOfTheHolderTakeNoDesigner)
{
    ASSERT_TRUE(Slot::Claim(&editor, Focus::Mine));
    Slot::Pin(&editor);
    EXPECT_FALSE(Slot::Claim(&dialog, Focus::Mine));
    EXPECT_TRUE(Slot::Claim(&editor, Focus::Elsewhere));
    // Painting a screenshot suppresses the holder's designer for a moment: the pin keeps the
    // slot from anyone else meanwhile.
    Slot::Release(&editor);
    EXPECT_FALSE(Slot::Claim(&dialog, Focus::Mine));
    EXPECT_TRUE(Slot::Claim(&editor, Focus::Elsewhere));
    Slot::Unpin(&editor);
    EXPECT_FALSE(Slot::Claim(&dialog, Focus::Mine));
    EXPECT_FALSE(Slot::Claim(&editor, Focus::Elsewhere));
    EXPECT_TRUE(Slot::Claim(&dialog, Focus::Mine));
}
