/*
 * Tests how channel parameter changes pass through the undo history of the drum state. Each call
 * records an edit holding old and new values, updates the channel mirrored in the state and sends
 * signals, which the tests collect as text. Undo and redo move through the history by groups: an
 * edit marked as group start begins one, and the unmarked edits after it belong to it.
 */
#include "DrumStateTestSupport.h"

#include "drum/state/SetChannelParametersEdit.h"
#include "drum/state/SetPartEdit.h"
#include "drum/state/SetStepEdit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DSP::Drum;
using DrumStateTest::Recorder;

namespace
{
class ChannelParametersEdit : public ::testing::Test
{
protected:
    // The channel is added before the log is attached, so the log holds only what the tests
    // themselves cause.
    ChannelParametersEdit() : m_channel(DrumStateTest::AddChannel(m_state, 3))
    {
        Recorder::Watch(&m_state, "2sigUIUpdateChannel(DSP::Drum::ChannelID)", m_log);
        Recorder::Watch(&m_state, "2sigDirty()", m_log);
    }

    // Needs at least one edit in the history, as the index is the count minus one. An edit of
    // another type makes the reference cast throw and so fails the test.
    const SetChannelParametersEdit& LastEdit() const
    {
        const UndoHistory& history = *m_state.GetUndoHistory();
        return dynamic_cast<const SetChannelParametersEdit&>(*history.GetEdit(history.GetCount() - 1));
    }

    // Has to be declared before m_channel: members are initialised in this order, and the channel
    // is created inside the state.
    DrumState m_state{nullptr, nullptr};
    ChannelState& m_channel;
    std::vector<std::string> m_log;
};
} // namespace

TEST_F(ChannelParametersEdit, SettingOnlyTheMuteLeavesTheOtherComponentsAlone)
{
    // Written straight into the channel, past the history, so that the mute below is the only
    // edit.
    m_channel.m_bSolo = true;
    m_channel.m_fPan = -0.5f;
    m_state.SetChannelParameters(3, true, {}, {}, {});

    EXPECT_TRUE(m_channel.m_bMute);
    EXPECT_TRUE(m_channel.m_bSolo);
    EXPECT_EQ(m_channel.m_fPan, -0.5f);
    EXPECT_EQ(m_channel.m_fVolume, 0.8f);

    const SetChannelParametersEdit& edit = LastEdit();
    EXPECT_EQ(edit.GetText(), "Set Channel Parameters");
    EXPECT_TRUE(edit.IsGroupStart());
    EXPECT_EQ(edit.GetNewValues().mute, std::optional<bool>(true));
    EXPECT_EQ(edit.GetOldValues().mute, std::optional<bool>(false));
    // Components that were not given are absent from both sets of values, so an undo cannot
    // overwrite a solo, pan or volume changed in the meantime.
    for (const SetChannelParametersEdit::Values* pValues : {&edit.GetNewValues(), &edit.GetOldValues()})
    {
        EXPECT_FALSE(pValues->solo.has_value());
        EXPECT_FALSE(pValues->pan.has_value());
        EXPECT_FALSE(pValues->volume.has_value());
    }
    EXPECT_TRUE(m_state.IsDirty());
    EXPECT_EQ(m_log, (std::vector<std::string>{"sigDirty()", "sigUIUpdateChannel(DSP::Drum::ChannelID)"}));
}

TEST_F(ChannelParametersEdit, VolumeIsLimitedInTheMirrorAndPanIsStoredAsGiven)
{
    struct Case
    {
        float fVolume;
        float fStored;
    };
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.25f, 0.0f}, Case{0.3f, 0.3f}})
    {
        m_state.SetChannelParameters(3, {}, {}, {}, c.fVolume);
        EXPECT_EQ(m_channel.m_fVolume, c.fStored) << c.fVolume;
        // For 1.5 the channel holds 1.0 while the edit still holds 1.5, so limiting happens when
        // the value is applied and not when it is recorded.
        EXPECT_EQ(LastEdit().GetNewValues().volume.value(), c.fVolume) << "the edit keeps the value as given";
    }
    m_state.SetChannelParameters(3, {}, {}, 3.0f, {});
    EXPECT_EQ(m_channel.m_fPan, 3.0f);

    // A volume or pan that is not a number would reach every later sample: it is never stored.
    m_state.SetChannelParameters(3, {}, {}, NAN, NAN);
    EXPECT_EQ(m_channel.m_fVolume, 0.0f);
    // The pan was 3.0 before: a value that is not a number is replaced by 0 rather than leaving
    // the old one in place.
    EXPECT_EQ(m_channel.m_fPan, 0.0f);
}

TEST_F(ChannelParametersEdit, AnUnchangedValueIsStillRecorded)
{
    // The channel is already unmuted, so old and new values are equal, and still one edit and one
    // update signal are expected.
    m_state.SetChannelParameters(3, false, {}, {}, {});
    EXPECT_EQ(m_state.GetUndoHistory()->GetCount(), 1u);
    EXPECT_EQ(LastEdit().GetOldValues().mute, LastEdit().GetNewValues().mute);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "sigUIUpdateChannel(DSP::Drum::ChannelID)"), 1);
}

TEST_F(ChannelParametersEdit, AnUnknownChannelChangesNothing)
{
    m_state.SetChannelParameters(4, true, true, 1.0f, 0.1f);
    EXPECT_EQ(m_state.GetUndoHistory()->GetCount(), 0u);
    EXPECT_FALSE(m_state.IsDirty());
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(m_channel.m_bMute);
}

TEST_F(ChannelParametersEdit, TheHistoryKeepsEveryEditInOrder)
{
    std::vector<std::string> changes;
    Recorder::Watch(m_state.GetUndoHistory(), "2sigChanged()", changes);

    const float volumes[] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (float fVolume : volumes)
        m_state.SetChannelParameters(3, {}, {}, {}, fVolume);

    const UndoHistory& history = *m_state.GetUndoHistory();
    ASSERT_EQ(history.GetCount(), 4u);
    EXPECT_EQ(history.GetPosition(), 4u);
    EXPECT_EQ(changes.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const auto& edit = dynamic_cast<const SetChannelParametersEdit&>(*history.GetEdit(i));
        EXPECT_EQ(edit.GetNewValues().volume.value(), volumes[i]);
        EXPECT_TRUE(edit.IsGroupStart());
    }
}

TEST_F(ChannelParametersEdit, UndoRestoresAndRedoReappliesOneGroup)
{
    // Mute and volume given in one call form one edit, so a single undo below takes back both.
    m_state.SetChannelParameters(3, true, {}, {}, 0.5f);
    m_state.SetChannelParameters(3, {}, true, {}, {});

    m_state.Undo();
    EXPECT_FALSE(m_channel.m_bSolo);
    EXPECT_TRUE(m_channel.m_bMute);
    m_state.Undo();
    EXPECT_FALSE(m_channel.m_bMute);
    EXPECT_EQ(m_channel.m_fVolume, 0.8f);
    // An undo at the start of the history does nothing; in particular the position does not drop
    // below 0.
    m_state.Undo(); // nothing left
    EXPECT_EQ(m_state.GetUndoHistory()->GetPosition(), 0u);

    m_state.Redo();
    EXPECT_TRUE(m_channel.m_bMute);
    EXPECT_EQ(m_channel.m_fVolume, 0.5f);
    EXPECT_FALSE(m_channel.m_bSolo);

    // A new edit after an undo discards the undone one.
    m_state.SetChannelParameters(3, {}, {}, 0.25f, {});
    // Two edits remain: the redone mute with volume, and the new pan. The solo edit was cut off,
    // so the redo below has nothing to apply.
    EXPECT_EQ(m_state.GetUndoHistory()->GetCount(), 2u);
    m_state.Redo();
    EXPECT_FALSE(m_channel.m_bSolo);
}

TEST_F(ChannelParametersEdit, EditsOutsideAGroupStartAreUndoneWithTheirGroup)
{
    const std::vector<uint32_t> cleared = m_channel.m_Parts[12];
    std::vector<uint32_t> filled = cleared;
    // Sets bit 0x100 in each step, turning for example 0x7F0007 into 0x7F0107.
    for (uint32_t& uWord : filled)
        uWord |= 0x100;

    // The two kinds of edit take their values in opposite order: the part edit gets the old words
    // first and then the new ones, the step edits the new word first and then the old. Despite its
    // text, this edit therefore fills the part, and the two after it switch steps 5 and 6 off
    // again.
    m_state.DoEdit(SharedPtr<DrumEdit>(new SetPartEdit(&m_state, "Clear Part", true, 3, 12, cleared, filled)));
    m_state.DoEdit(SharedPtr<DrumEdit>(new SetStepEdit(&m_state, "Set Step", false, 3, 12, 5, 0x7F0005, 0x7F0105)));
    m_state.DoEdit(SharedPtr<DrumEdit>(new SetStepEdit(&m_state, "Set Step", false, 3, 12, 6, 0x7F0006, 0x7F0106)));
    EXPECT_EQ(m_channel.m_Parts[12][5], 0x7F0005u);

    // One undo goes back over both step edits to the group start, newest first, which brings back
    // the part as it was before all three.
    m_state.Undo();
    EXPECT_EQ(m_channel.m_Parts[12], cleared);
    EXPECT_EQ(m_state.GetUndoHistory()->GetPosition(), 0u);

    m_state.Redo();
    EXPECT_EQ(m_channel.m_Parts[12][5], 0x7F0005u);
    EXPECT_EQ(m_channel.m_Parts[12][6], 0x7F0006u);
    // Step 7 was touched by the part edit alone, so it shows that the redo applied the whole group
    // and not just the step edits.
    EXPECT_EQ(m_channel.m_Parts[12][7], 0x7F0107u);
    EXPECT_EQ(m_state.GetUndoHistory()->GetPosition(), 3u);
}
