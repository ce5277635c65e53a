// The info panel on a real drum instance with the built-in skin: which channel it shows,
// what its combo boxes, sliders and buttons do to the drum state, and Auto-Map learning a
// note that arrives through the entry point's MIDI operation.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "drum/UI/DrumComboBox.h"
#include "UI/Text.h"
#include "drum/UI/DrumPushButton.h"
#include "drum/UI/DrumSlider.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/MarqueeBar.h"
#include "drum/engine/Drum.h"
#include "drum/state/ChannelState.h"

namespace
{
using DSP::Drum::ChannelState;
using UI::InfoPanel;

// The five values Reset restores, as the channel holds them at one moment.
struct DSPValues
{
    // The field order here is the order of every braced list compared below: lowpass, highpass,
    // decay, pitch, bit depth index. Swapping two floats would still compile and silently change
    // what the expected rows mean.
    float fLowpass;
    float fHighpass;
    float fDecay;
    int32_t iPitch;
    int32_t iBitDepth;
    // Floats are compared exactly, without a tolerance. That works because the tests use values
    // that the setters store unchanged, such as 0.25 or 19000.
    bool operator==(const DSPValues&) const = default;
};

DSPValues ValuesOf(const ChannelState& channel)
{
    return {channel.m_fLowpass, channel.m_fHighpass, channel.m_fDecay, channel.m_iPitch, channel.m_iBitDepthIndex};
}

// Notes the channel's values at every sigUIUpdateChannelDSP.
class DSPLog : public Object
{
    // The slot is declared with its full argument type because Connect finds it by a text
    // signature. Renaming the slot or its type means changing the string in the Reset test too.
    TAMBORO_OBJECT(DSPLog, Object, SLOTS((slotChanged, (DSP::Drum::ChannelID, idChannel))))

public:
    // The channel is borrowed, not owned, so it must outlive the log.
    explicit DSPLog(const ChannelState* pChannel) : Object("DSPLog"), m_pChannel(pChannel) {}
    void slotChanged(DSP::Drum::ChannelID idChannel)
    {
        // Signals for other channels are skipped. The values are copied while the signal is being
        // delivered, so a run of setters leaves one row per step instead of the end state
        // repeated.
        if (idChannel == m_pChannel->m_ID)
            values.push_back(ValuesOf(*m_pChannel));
    }
    std::vector<DSPValues> values;

private:
    const ChannelState* m_pChannel;
};

class InfoPanelTest : public EditorBench::EditorTest
{
protected:
    // Runs before the fixture is destroyed, so the state and the frame the panel was built on
    // still exist. If MakePanel gave up early, the pointer is null and the delete does nothing.
    void TearDown() override { delete panel; }

    // Three channels, the given one selected alone (none when negative), then the panel.
    void MakePanel(int32_t iSelected)
    {
        // A failed assertion leaves MakePanel at once, before the panel is made.
        for (const char* pszName : {"kick.wav", "snare.wav", "hat.wav"})
            ASSERT_TRUE(State().AddChannel(FilePath(Sample(pszName).c_str()), false, checked_uint()));
        // Each channel is set explicitly, so a selection made by adding channels cannot remain.
        // With 2 the calls pass false, false, true; with -1 no index matches and nothing is
        // selected.
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
            State().SetChannelSelected(State().GetChannelAt(i)->m_ID, int32_t(i) == iSelected);
        // Made after the selection is settled, because the tests expect the new panel to show the
        // selected channel without a further call.
        panel = new InfoPanel(State(), frame.get(), plugin, nullptr, Skin().get());
    }
    // Dereferences the shown channel, so it may be called only while the panel shows one.
    ChannelState& Shown() const { return *panel->GetChannel(); }
    std::vector<UI::Window*> Controls() const
    {
        // The marquee bar and the label are left out, since the bar stays enabled even when no
        // channel is shown.
        return {panel->GetChokeGroupComboBox(), panel->GetMIDINoteComboBox(), panel->GetOutputComboBox(),
                panel->GetAutoMapButton(),      panel->GetBitDepthComboBox(), panel->GetResetButton(),
                panel->GetFitButton(),          panel->GetPitchSlider(),      panel->GetDecaySlider(),
                panel->GetHighpassSlider(),     panel->GetLowpassSlider()};
    }
    String Caption() const { return panel->GetAutoMapButton()->GetCaption(); }
    void Click(UI::Window* pButton)
    {
        // Press and release fall on the same point inside the button, which makes a complete
        // click. The effect is checked straight after the call, with no event loop between.
        pButton->OnMouseDown(Point(3, 3), 0);
        pButton->OnMouseUp(Point(3, 3), 0);
    }
    // Asks the drum element, not the panel. The two can differ for a while: the panel reports
    // learning as soon as the button is clicked, but a processing host arms the element with a
    // later block.
    bool Armed() const { return State().GetDrum()->IsAutoMapArmed(); }

    InfoPanel* panel = nullptr;
};

TEST_F(InfoPanelTest, WithNoChannelSelectedTheLabelSaysSoAndTheElevenControlsAreDisabled)
{
    MakePanel(-1);
    EXPECT_EQ(panel->GetChannel(), nullptr);
    EXPECT_EQ(panel->GetChannelLabel()->GetText(), String("No Channel Selected."));
    const std::vector<UI::Window*> controls = Controls();
    ASSERT_EQ(controls.size(), 11u);
    for (UI::Window* pControl : controls)
        EXPECT_FALSE(pControl->IsEnabled()) << pControl->GetName().GetCString();
    EXPECT_FALSE(panel->GetOutputComboBox()->GetSelectedIndex().IsValid());
    EXPECT_EQ(panel->GetPitchSlider()->GetPosition(), 0u);
    EXPECT_TRUE(panel->GetMarqueeBar()->IsEnabled());

    // Edits and double clicks do nothing without a shown channel.
    State().SetDirty(false);
    panel->slotPitchSliderDoubleClicked();
    panel->slotOutputChanged(3);
    panel->slotAutoMapClicked();
    EXPECT_FALSE(panel->IsAutoMapping());
    EXPECT_FALSE(State().IsDirty());
}

TEST_F(InfoPanelTest, TheThirdChannelSelectedReadsChannel3AndShowsItsValues)
{
    MakePanel(2);
    // The list counts from 0 and the label from 1, so index 2 reads "Channel 3".
    ChannelState& third = *State().GetChannelAt(2);
    ASSERT_EQ(panel->GetChannel(), &third);
    EXPECT_EQ(panel->GetChannelLabel()->GetText(), String("Channel 3"));
    for (UI::Window* pControl : Controls())
        EXPECT_TRUE(pControl->IsEnabled()) << pControl->GetName().GetCString();
    EXPECT_EQ(panel->GetSize(), Size(260, 396)) << "the background's size";
    // The item index is the note number itself, so no table stands between them.
    EXPECT_EQ(panel->GetMIDINoteComboBox()->GetSelectedIndex(), checked_uint(uint32_t(third.m_iMIDINote)));
    EXPECT_EQ(panel->GetBitDepthComboBox()->GetItemText(panel->GetBitDepthComboBox()->GetSelectedIndex().uValue),
              String("32"));
    EXPECT_EQ(panel->GetPitchSlider()->GetTickCount(), 24u);
    EXPECT_EQ(panel->GetDecaySlider()->GetTickCount(), 12u);
    // Only the corner is compared with the skin's rectangle, not the width and height.
    const Rect rect = Skin()->GetRect("InfoPanelPitchSliderRect");
    EXPECT_EQ(panel->GetPitchSlider()->GetRect().left, rect.left);
    EXPECT_EQ(panel->GetPitchSlider()->GetRect().top, rect.top);

    // Written straight into the field, which sends no signal. The choke group appears in its combo
    // box because the decay setter's signal makes the panel read the whole channel again, not just
    // the decay.
    third.m_iChokeGroup = 2;
    State().SetChannelDecay(third.m_ID, 0.5f); // refreshes through sigUIUpdateChannelDSP
    EXPECT_EQ(panel->GetChokeGroupComboBox()->GetSelectedIndex(), checked_uint(2));
    const uint32_t R = panel->GetDecaySlider()->GetMaximum();
    // The position is cut off, not rounded: with a maximum of 99, half is 49.5 and the slider
    // stands at 49.
    EXPECT_EQ(panel->GetDecaySlider()->GetPosition(), uint32_t(0.5f * float(R)));

    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "info-panel.png", shot));
}

TEST_F(InfoPanelTest, ComboBoxPicksSetTheChannelValueOfTheirIndex)
{
    MakePanel(0);
    const DSP::Drum::ChannelID id = Shown().m_ID;
    struct Case
    {
        UI::ComboBox* pComboBox;
        uint32_t uIndex;
        const char* pszItem;
        // A function, not a stored number, so that the channel is read after the pick. It captures
        // the channel by reference.
        std::function<int64_t()> value;
        int64_t iExpected;
    };
    const ChannelState& channel = Shown();
    // The choke group is picked twice, 4 and then 0, so "None" is shown to undo a group and not
    // merely to match the starting value.
    const Case cases[] = {
        {panel->GetOutputComboBox(), 3, "Aux 3", [&] { return int64_t(channel.m_uOutputBus); }, 3},
        {panel->GetChokeGroupComboBox(), 4, "4", [&] { return int64_t(channel.m_iChokeGroup); }, 4},
        {panel->GetChokeGroupComboBox(), 0, "None", [&] { return int64_t(channel.m_iChokeGroup); }, 0},
        {panel->GetMIDINoteComboBox(), 127, "127", [&] { return int64_t(channel.m_iMIDINote); }, 127},
        {panel->GetBitDepthComboBox(), 3, "4", [&] { return int64_t(channel.m_iBitDepthIndex); }, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.pComboBox->GetItemText(c.uIndex), String(c.pszItem));
        c.pComboBox->slotSelectItem(c.uIndex);
        EXPECT_EQ(c.value(), c.iExpected) << c.pszItem;
    }
    // The picks must not have moved the panel to another channel.
    EXPECT_EQ(Shown().m_ID, id);
    EXPECT_EQ(panel->GetOutputComboBox()->GetItemCount(), 8u);
    EXPECT_EQ(panel->GetChokeGroupComboBox()->GetItemCount(), 11u);
    EXPECT_EQ(panel->GetMIDINoteComboBox()->GetItemCount(), 128u);
}

TEST(InfoPanelMapping, SliderPositionsAndChannelValuesMapLinearlyRoundedAsTheyShould)
{
    // Pitch with R = 199: rounded half away from zero both ways.
    EXPECT_EQ(InfoPanel::PositionToPitch(1, 199), -2376); // -2375.88
    EXPECT_EQ(InfoPanel::PositionToPitch(199, 199), 2400);
    EXPECT_EQ(InfoPanel::PositionToPitch(0, 199), -2400);
    // (0 + 2400) / 4800 * 199 is 99.5, which goes up to 100.
    EXPECT_EQ(InfoPanel::PitchToPosition(0, 199), 100u); // 99.5
    EXPECT_EQ(InfoPanel::PitchToPosition(-2400, 199), 0u);
    // With a maximum of 0 there is nothing to divide by, so any position gives the lowest pitch.
    EXPECT_EQ(InfoPanel::PositionToPitch(7, 0), -2400) << "no range";
    // Decay with R = 99: truncated towards the slider, exact back.
    EXPECT_EQ(InfoPanel::ValueToPosition(0.5f, 99, InfoPanel::kDecayMin, InfoPanel::kDecayMax), 49u); // 49.5
    EXPECT_EQ(InfoPanel::PositionToValue(99, 99, InfoPanel::kDecayMin, InfoPanel::kDecayMax), 1.0f);
    // Filters with R = 100.
    EXPECT_EQ(InfoPanel::PositionToValue(50, 100, InfoPanel::kHighpassMin, InfoPanel::kHighpassMax), 6510.0f);
    EXPECT_EQ(InfoPanel::PositionToValue(0, 100, InfoPanel::kLowpassMin, InfoPanel::kLowpassMax), 30.0f);
    // 10 lies under the minimum of 20, so the linear result is negative and could not be held in
    // an unsigned position.
    EXPECT_EQ(InfoPanel::ValueToPosition(10.0f, 100, InfoPanel::kHighpassMin, InfoPanel::kHighpassMax), 0u)
        << "below the range clamps at 0";
}

TEST_F(InfoPanelTest, AUserMoveOfASliderSetsTheMappedValue)
{
    MakePanel(1);
    UI::DrumSlider* pPitch = panel->GetPitchSlider();
    const uint32_t R = pPitch->GetMaximum();
    // The maximum comes from the slider itself. At 0 the mapping would give -2400 for any position
    // and the checks below would fail for the wrong reason.
    ASSERT_GT(R, 0u);
    pPitch->SetPosition(R); // set by the program: no edit
    EXPECT_EQ(Shown().m_iPitch, 0);
    // The slot stands in for the user's drag. It takes the position as its argument, so it works
    // apart from where the slider was put.
    panel->slotPitchPositionChanged(R);
    EXPECT_EQ(Shown().m_iPitch, 2400);
    EXPECT_EQ(pPitch->GetPosition(), R) << "shown again from the channel";
    panel->slotHighpassPositionChanged(panel->GetHighpassSlider()->GetMaximum());
    EXPECT_EQ(Shown().m_fHighpass, 13000.0f);
}

TEST_F(InfoPanelTest, DoubleClicksSendTheDefaultsAndResetSendsItsFiveSettersInOrder)
{
    MakePanel(0);
    ChannelState& channel = Shown();
    // Moves all five values off their defaults, so that each one restored is visible.
    const auto detune = [&] {
        State().SetChannelPitch(channel.m_ID, 700);
        State().SetChannelDecay(channel.m_ID, 0.25f);
        State().SetChannelHighpass(channel.m_ID, 500.0f);
        State().SetChannelLowpass(channel.m_ID, 4000.0f);
        State().SetChannelBitDepthIndex(channel.m_ID, 2);
    };
    detune();
    panel->slotPitchSliderDoubleClicked();
    panel->slotDecaySliderDoubleClicked();
    panel->slotHighpassSliderDoubleClicked();
    panel->slotLowpassSliderDoubleClicked();
    // Bit depth stays at 2 because it has no slider to double-click.
    EXPECT_EQ(ValuesOf(channel), (DSPValues{19000.0f, 20.0f, 1.0f, 0, 2}));

    // Done before the log is connected, otherwise these five setters would add rows of their own.
    detune();
    DSPLog log(&channel);
    // The signal's text begins with 2 and the slot's with 1, followed by the signature.
    Object::Connect(&State(), "2sigUIUpdateChannelDSP(DSP::Drum::ChannelID)", &log,
                    "1slotChanged(DSP::Drum::ChannelID)");
    Click(panel->GetResetButton());
    // Each row differs from the one before in a single value: lowpass, highpass, decay, pitch,
    // then bit depth. A setter left out, added or moved changes the list.
    const std::vector<DSPValues> expected = {
        {19000.0f, 500.0f, 0.25f, 700, 2}, {19000.0f, 20.0f, 0.25f, 700, 2}, {19000.0f, 20.0f, 1.0f, 700, 2},
        {19000.0f, 20.0f, 1.0f, 0, 2},     {19000.0f, 20.0f, 1.0f, 0, 0},
    };
    EXPECT_EQ(log.values, expected);
    const UI::ComboBox* pBits = panel->GetBitDepthComboBox();
    EXPECT_EQ(pBits->GetItemText(pBits->GetSelectedIndex().uValue), String("32"));
    EXPECT_EQ(panel->GetPitchSlider()->GetPosition(),
              InfoPanel::PitchToPosition(0, panel->GetPitchSlider()->GetMaximum()));
}

TEST_F(InfoPanelTest, AnUpdateForAnotherChannelChangesNothing)
{
    MakePanel(0);
    ChannelState& other = *State().GetChannelAt(1);
    const uint32_t uPosition = panel->GetPitchSlider()->GetPosition();
    other.m_iPitch = 0;
    // 2400 is the top of the pitch range, so a panel that took the value from the signalled
    // channel would move its slider to the end.
    State().SetChannelPitch(other.m_ID, 2400);
    EXPECT_EQ(panel->GetPitchSlider()->GetPosition(), uPosition);
    EXPECT_EQ(panel->GetChannel(), State().GetChannelAt(0));
}

TEST_F(InfoPanelTest, AutoMapLearnsANoteOnFromTheEntryPointAndShowsIt)
{
    MakePanel(1);
    // Once initialized, the start command waits for a processed block, unlike in the cancel test,
    // where it takes effect within the click.
    ASSERT_EQ(Call(kOpInitialize, kLockUI, nullptr), kResultDone);
    EXPECT_EQ(Caption(), String("Auto-Map"));
    Click(panel->GetAutoMapButton());
    EXPECT_TRUE(panel->IsAutoMapping());
    EXPECT_EQ(Caption(), String("Cancel"));
    EXPECT_TRUE(panel->GetMarqueeBar()->IsRunning());
    // The timer is driven by hand, so the picture shows the bar after five ticks whatever the
    // machine's speed.
    for (int i = 0; i < 5; ++i)
        panel->GetMarqueeBar()->OnTimer(1);
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "info-panel-learning.png", Paint()));
    ProcessBlocks(1);
    EXPECT_TRUE(Armed()) << "the start command reached the drum element";
    EXPECT_EQ(State().GetDrum()->GetAutoMapChannel(), int32_t(Shown().m_ID));

    // Status, note and velocity are packed from the top byte down with the lowest byte empty:
    // 0x90, 77 and 100 give 0x904D6400.
    const uint32_t uMessage = (0x90u << 24) | (77u << 16) | (100u << 8);
    const uint32_t uOffset = 3;
    // The record points at the two locals above, so they must live until the call returns.
    MidiEventsRecord midi{1, &uMessage, &uOffset};
    ASSERT_EQ(Call(kOpProcessMidi, kLockProcessing, &midi), kResultDone);
    ProcessBlocks(1);
    ProcessBlocks(1);
    EXPECT_EQ(Shown().m_iMIDINote, 77);
    EXPECT_EQ(panel->GetMIDINoteComboBox()->GetSelectedIndex(), checked_uint(77));
    EXPECT_EQ(Caption(), String("Auto-Map"));
    EXPECT_FALSE(panel->GetMarqueeBar()->IsRunning());
    // One learned note ends the learning, so a second note would not overwrite it.
    EXPECT_FALSE(Armed());
}

TEST_F(InfoPanelTest, CancelStopsTheLearningAndHidingCancelsIt)
{
    MakePanel(0);
    Click(panel->GetAutoMapButton());
    EXPECT_TRUE(Armed()); // the host is not processing: the command ran at once
    Click(panel->GetAutoMapButton());
    EXPECT_FALSE(Armed());
    EXPECT_EQ(Caption(), String("Auto-Map"));
    EXPECT_FALSE(panel->GetMarqueeBar()->IsRunning());

    Click(panel->GetAutoMapButton());
    // Called directly instead of hiding a window. It must leave the same state as the second click
    // above: element disarmed, caption restored.
    panel->CancelAutoMap();
    EXPECT_FALSE(Armed());
    EXPECT_FALSE(panel->IsAutoMapping());
    EXPECT_EQ(Caption(), String("Auto-Map"));
}

// A refresh keeps learning while the armed channel stays shown; once another channel or
// none is shown, the drum element stops too, so no later note lands unseen.
TEST_F(InfoPanelTest, LearningSurvivesRefreshesOfTheArmedChannelAndStopsWhenItIsNoLongerShown)
{
    MakePanel(0);
    Click(panel->GetAutoMapButton());
    ASSERT_TRUE(Armed());
    panel->slotDecayPositionChanged(3); // an edit refreshes the panel
    EXPECT_TRUE(panel->IsAutoMapping());
    EXPECT_TRUE(Armed());
    EXPECT_EQ(Caption(), String("Cancel"));
    EXPECT_TRUE(panel->GetMarqueeBar()->IsRunning());

    State().SetChannelSelected(Shown().m_ID, false);
    // Selecting in the state does not by itself bring the panel along in this fixture, so the
    // panel is told each time.
    panel->ShowSelectedChannel();
    EXPECT_EQ(panel->GetChannel(), nullptr);
    EXPECT_FALSE(Armed());
    EXPECT_FALSE(panel->IsAutoMapping());
    EXPECT_EQ(Caption(), String("Auto-Map"));
    EXPECT_FALSE(panel->GetMarqueeBar()->IsRunning());

    // The channel is taken from the state because the panel shows none here, and Shown() would
    // dereference null.
    State().SetChannelSelected(State().GetChannelAt(0)->m_ID, true);
    panel->ShowSelectedChannel();
    Click(panel->GetAutoMapButton());
    ASSERT_TRUE(Armed());
    // The panel is not told between these two calls, so it goes straight from the first channel to
    // the second. This covers a change of channel, where the case above covered an empty
    // selection.
    State().SetChannelSelected(State().GetChannelAt(0)->m_ID, false);
    State().SetChannelSelected(State().GetChannelAt(1)->m_ID, true);
    panel->ShowSelectedChannel();
    EXPECT_EQ(panel->GetChannelLabel()->GetText(), String("Channel 2"));
    EXPECT_FALSE(Armed());
    EXPECT_EQ(Caption(), String("Auto-Map"));
}
} // namespace
