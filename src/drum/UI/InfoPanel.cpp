/*
 * Builds the panel's labels and controls from skin keys, then keeps them in step with the first
 * selected channel. A control's signal reaches a slot, which looks up the shown channel and passes
 * the new value to the drum state under the channel's ID; the slot leaves the control alone.
 * ShowSelectedChannel carries values the other way, from the channel record to the controls, using
 * the same position mappings as the slots. The learning flag and the armed channel's ID tie the
 * Auto-Map button, the marquee and the drum element's commands together, and UpdateAutoMapControls
 * has to run after a change of the flag.
 */
#include "drum/UI/InfoPanel.h"

#include "UI/DrawContext.h"
#include "UI/ImageCache.h"
#include "UI/Text.h"
#include "Util/TextTable.h"
#include "drum/UI/DrumComboBox.h"
#include "drum/UI/DrumPushButton.h"
#include "drum/UI/DrumSlider.h"
#include "drum/UI/MarqueeBar.h"
#include "drum/UI/Skin.h"
#include "drum/engine/commands/StartAutoMapCommand.h"
#include "drum/engine/commands/StopAutoMapCommand.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginDefinition.h"

namespace UI
{
namespace
{
constexpr const char* kResourceFolder = "mac_resources";
// Also handed to the combo boxes, buttons and sliders as their prefix, from which a slider forms
// its image names and skin keys. A change here therefore needs matching skin entries and images.
constexpr const char* kPrefix = "InfoPanel";
constexpr const char* kAutoMapCaption = "Auto-Map";
constexpr const char* kCancelCaption = "Cancel";

// Half away from zero.
int32_t Round(float f) noexcept
{
    // The cast cuts towards zero, so the half is added away from zero first: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return int32_t(f < 0.0f ? f - 0.5f : f + 0.5f);
}
} // namespace

String InfoPanel::BackgroundImageName()
{
    return String("%1/%1BackgroundImage.png").Arg(kResourceFolder).Arg(kPrefix);
}

InfoPanel::InfoPanel(DSP::Drum::DrumState& state, Frame* pFrame, Plugin* pPlugin, Window* pParent, Skin* pSkin)
    : Window(pFrame, pParent, "Info Panel")
    , m_State(state)
    , m_pPlugin(pPlugin)
    , m_background(LoadImage(BackgroundImageName()))
{
    // The only label whose pointer is kept, because ShowSelectedChannel rewrites its text; the
    // others stay as built.
    m_pChannelLabel =
        MakeLabel("Channel Label", "Channel", "InfoPanelChannelLabelPos", "InfoPanelLabelColor", 2, pSkin);
    MakeLabel("Output Label", "Output:", "InfoPanelOutputLabelPos", "InfoPanelLabelColor", 0, pSkin);
    m_pOutputComboBox = MakeComboBox("Output ComboBox", "InfoPanelOutputComboBoxRect", pSkin);
    MakeLabel("Choke Group Label", "Choke Group:", "InfoPanelChokeGroupLabelPos", "InfoPanelLabelColor", 0, pSkin);
    m_pChokeGroupComboBox = MakeComboBox("Choke Group ComboBox", "InfoPanelChokeGroupComboBoxRect", pSkin);
    MakeLabel("Mapping Label", "Mapping", "InfoPanelMappingLabelPos", "InfoPanelLabelColor", 0, pSkin);
    MakeLabel("MIDI Note Label", "MIDI Note", "InfoPanelMIDINoteLabelPos", "InfoPanelLabelColor", 1, pSkin);
    m_pMIDINoteComboBox = MakeComboBox("MIDI Note ComboBox", "InfoPanelMIDINoteComboBoxRect", pSkin);
    m_pAutoMapButton = MakeButton("Auto-Map Button", kAutoMapCaption, "InfoPanelAutoMapButtonRect", pSkin);
    m_pMarqueeBar = new MarqueeBar(pFrame, this, "Marquee Bar", pSkin);
    Place(m_pMarqueeBar, "InfoPanelMarqueeBackgroundRect", pSkin);
    MakeLabel("Sample Label", "Sample", "InfoPanelSampleLabelPos", "InfoPanelLabelColor", 0, pSkin);
    m_pPitchSlider = MakeSlider("Pitch Slider", "InfoPanelPitchSliderRect", 24, pSkin);
    MakeLabel("Pitch Slider Label", "Pitch", "InfoPanelPitchSliderLabelPos", "InfoPanelSliderLabelColor", 1, pSkin);
    m_pDecaySlider = MakeSlider("Decay Slider", "InfoPanelDecaySliderRect", 12, pSkin);
    MakeLabel("Decay Slider Label", "Decay", "InfoPanelDecaySliderLabelPos", "InfoPanelSliderLabelColor", 1, pSkin);
    m_pHighpassSlider = MakeSlider("Highpass Slider", "InfoPanelHighpassSliderRect", 12, pSkin);
    MakeLabel("Highpass Slider Label", "Highpass", "InfoPanelHighpassSliderLabelPos", "InfoPanelSliderLabelColor", 1,
              pSkin);
    m_pLowpassSlider = MakeSlider("Lowpass Slider", "InfoPanelLowpassSliderRect", 12, pSkin);
    MakeLabel("Lowpass Slider Label", "Lowpass", "InfoPanelLowpassSliderLabelPos", "InfoPanelSliderLabelColor", 1,
              pSkin);
    m_pResetButton = MakeButton("Reset Button", "Reset", "InfoPanelResetButtonRect", pSkin);
    m_pFitButton = MakeButton("Fit Button", "Fit", "InfoPanelFitButtonRect", pSkin);
    MakeLabel("Bit Depth Label", "Bits", "InfoPanelBitDepthLabelPos", "InfoPanelLabelColor", 1, pSkin);
    m_pBitDepthComboBox = MakeComboBox("Bit Depth ComboBox", "InfoPanelBitDepthComboBoxRect", pSkin);

    // The item's index is itself the bus number: "Main" is 0 and "Aux 3" is 3. slotOutputChanged
    // and ShowSelectedChannel pass it on unconverted, so the order of the items must not change.
    m_pOutputComboBox->AddItem("Main");
    for (uint32_t uBus = 1; uBus <= 7; ++uBus)
        m_pOutputComboBox->AddItem(String("Aux %1").Arg(uBus, 10));
    // "None" takes index 0, so group 4 sits at index 4 and the index serves directly as the choke
    // group.
    m_pChokeGroupComboBox->AddItem("None");
    for (uint32_t uGroup = 1; uGroup <= 10; ++uGroup)
        m_pChokeGroupComboBox->AddItem(String("%1").Arg(uGroup, 10));
    // Starting from 0 makes the index equal to the MIDI note number, over the full range of 0 to
    // 127.
    for (uint32_t uNote = 0; uNote <= 127; ++uNote)
        m_pMIDINoteComboBox->AddItem(String("%1").Arg(uNote, 10));
    // Here the index is not the number shown: choosing "8" stores bit depth index 2. Reordering
    // the list would change what stored indexes select.
    for (const char* pszBits : {"32", "12", "8", "4"})
        m_pBitDepthComboBox->AddItem(pszBits);

    // Signals and slots are named by strings, which the compiler does not check against the
    // declarations. Renaming a slot or changing its parameters means changing the text here too.
    Object::Connect(m_pOutputComboBox, "2sigUserItemSelected(uint)", this, "1slotOutputChanged(uint)");
    Object::Connect(m_pChokeGroupComboBox, "2sigUserItemSelected(uint)", this, "1slotChokeGroupChanged(uint)");
    Object::Connect(m_pMIDINoteComboBox, "2sigUserItemSelected(uint)", this, "1slotMIDINoteChanged(uint)");
    Object::Connect(m_pAutoMapButton, "2sigClicked()", this, "1slotAutoMapClicked()");
    Object::Connect(m_pPitchSlider, "2sigUserPositionChanged(uint)", this, "1slotPitchPositionChanged(uint)");
    Object::Connect(m_pDecaySlider, "2sigUserPositionChanged(uint)", this, "1slotDecayPositionChanged(uint)");
    Object::Connect(m_pHighpassSlider, "2sigUserPositionChanged(uint)", this, "1slotHighpassPositionChanged(uint)");
    Object::Connect(m_pLowpassSlider, "2sigUserPositionChanged(uint)", this, "1slotLowpassPositionChanged(uint)");
    Object::Connect(m_pResetButton, "2sigClicked()", this, "1slotResetClicked()");
    Object::Connect(m_pFitButton, "2sigClicked()", this, "1slotFitClicked()");
    Object::Connect(m_pBitDepthComboBox, "2sigUserItemSelected(uint)", this, "1slotBitDepthChanged(uint)");
    Object::Connect(&m_State, "2sigDoneAutoMapping()", this, "1slotDoneAutoMapping()");
    Object::Connect(&m_State, "2sigUIUpdateChannelDSP(DSP::Drum::ChannelID)", this,
                    "1slotUpdateChannelDSP(DSP::Drum::ChannelID)");
    Object::Connect(m_pPitchSlider, "2sigSliderDoubleClicked()", this, "1slotPitchSliderDoubleClicked()");
    Object::Connect(m_pDecaySlider, "2sigSliderDoubleClicked()", this, "1slotDecaySliderDoubleClicked()");
    Object::Connect(m_pHighpassSlider, "2sigSliderDoubleClicked()", this, "1slotHighpassSliderDoubleClicked()");
    Object::Connect(m_pLowpassSlider, "2sigSliderDoubleClicked()", this, "1slotLowpassSliderDoubleClicked()");

    // An empty background has no size to read, so the panel then keeps the size it already had.
    if (!m_background.IsEmpty())
        SetSize(m_background->width, m_background->height);
    // Must come last: the refresh dereferences the label, the controls and the marquee bar, and
    // reads slider maximums that depend on the widths set by Place.
    ShowSelectedChannel();
}

InfoPanel::~InfoPanel() = default;

Text* InfoPanel::MakeLabel(const char* pszName, const char* pszText, const char* pszPosKey, const char* pszColourKey,
                           uint32_t uFont, Skin* pSkin)
{
    // Position and colour are read before the label is created, so a missing key throws before
    // there is a new object to lose.
    const Point position = pSkin->GetPoint(pszPosKey);
    const Color colour = pSkin->GetColor(pszColourKey);
    return new Text(GetFrame(), this, pszName, pszText, FontRef(uFont), 1, position, colour);
}

DrumComboBox* InfoPanel::MakeComboBox(const char* pszName, const char* pszRectKey, Skin* pSkin)
{
    auto* pComboBox = new DrumComboBox(GetFrame(), this, pszName, kPrefix, pSkin);
    Place(pComboBox, pszRectKey, pSkin);
    return pComboBox;
}

DrumPushButton* InfoPanel::MakeButton(const char* pszName, const char* pszCaption, const char* pszRectKey, Skin* pSkin)
{
    auto* pButton = new DrumPushButton(GetFrame(), this, pszName, kPrefix, pSkin, pszCaption);
    Place(pButton, pszRectKey, pSkin);
    return pButton;
}

DrumSlider* InfoPanel::MakeSlider(const char* pszName, const char* pszRectKey, uint32_t uTicks, Skin* pSkin)
{
    auto* pSlider = new DrumSlider(GetFrame(), this, pszName, kPrefix, pSkin);
    // The tick count only affects the drawing. The mappings use the slider's maximum, so 24 ticks
    // do not limit the pitch to 24 steps.
    pSlider->SetTickCount(uTicks);
    Place(pSlider, pszRectKey, pSkin);
    return pSlider;
}

void InfoPanel::Place(Window* pChild, const char* pszRectKey, Skin* pSkin)
{
    // The skin stores edges while SetGeometry takes a corner and a size. For a slider the width
    // set here also decides how many positions it has.
    const Rect rect = pSkin->GetRect(pszRectKey);
    pChild->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

String InfoPanel::Translate(const char* pszText) const
{
    // Both the plugin and its text table are optional; without either, the built-in text is used
    // as it stands.
    if (m_pPlugin && m_pPlugin->GetDefinition().GetTextTable())
        return m_pPlugin->GetDefinition().GetTextTable()->Translate(pszText, String());
    return String(pszText);
}

// ---- Mappings

float InfoPanel::PositionToValue(uint32_t uPosition, uint32_t uRange, float fMin, float fMax) noexcept
{
    // A slider with no room to move has range 0; answering the minimum avoids dividing by zero.
    if (uRange == 0)
        return fMin;
    // Linear between the two ends: position 50 of 200 over 0 to 1 gives 0.25.
    return fMin + (float(uPosition) / float(uRange)) * (fMax - fMin);
}

// Pitch is stored in whole cents, hence the rounding. If the limits were -1200 and 1200, position
// 1 of 7 would give about -857.14 and so -857.
int32_t InfoPanel::PositionToPitch(uint32_t uPosition, uint32_t uRange) noexcept
{
    return Round(PositionToValue(uPosition, uRange, kPitchMin, kPitchMax));
}

uint32_t InfoPanel::PitchToPosition(int32_t iCents, uint32_t uRange) noexcept
{
    // The inverse of PositionToPitch. With limits of -1200 and 1200 and a range of 200, -588 cents
    // is 612 above the minimum, and 612 / 2400 * 200 gives position 51.
    const float x = (float(iCents) - kPitchMin) / (kPitchMax - kPitchMin) * float(uRange);
    const int32_t iPosition = Round(x);
    // A pitch below the minimum yields a negative position, which would turn into a huge number as
    // unsigned, so it is held at 0. The upper end is not limited here.
    return iPosition < 0 ? 0 : uint32_t(iPosition);
}

uint32_t InfoPanel::ValueToPosition(float fValue, uint32_t uRange, float fMin, float fMax) noexcept
{
    // An empty parameter range would divide by zero below.
    if (fMax == fMin)
        return 0;
    const float x = (fValue - fMin) / (fMax - fMin) * float(uRange);
    // Drops the fraction, whereas PitchToPosition rounds: 0.128 over 0 to 1 with range 200 is 25.6
    // and gives 25. Testing for x > 0 keeps negative results and NaN away from the unsigned cast.
    return x > 0.0f ? uint32_t(x) : 0;
}

// ---- Refresh

DSP::Drum::ChannelState* InfoPanel::GetChannel() const
{
    // The index means nothing while the flag is false. The record is looked up afresh on each
    // call, so callers hold the pointer only briefly and must test it for null.
    if (!m_bChannelValid)
        return nullptr;
    return m_State.GetChannelAt(m_uChannelIndex);
}

void InfoPanel::SetChannel(uint32_t uIndex, bool bValid)
{
    // Both fields are replaced during the refresh by the drum state's own selection, so the
    // arguments do not decide which channel ends up shown.
    m_uChannelIndex = uIndex;
    m_bChannelValid = bValid;
    ShowSelectedChannel();
}

void InfoPanel::ShowSelectedChannel()
{
    // The selection is taken first because GetChannel, used below and by the slots, depends on
    // these two fields.
    const checked_uint selected = m_State.GetFirstSelectedChannelIndex();
    m_uChannelIndex = selected.uValue;
    m_bChannelValid = selected.bValid;

    // Indexes start at 0 but the user counts from 1, so index 0 reads as channel 1.
    m_pChannelLabel->SetText(m_bChannelValid ? Translate("Channel %1").Arg(m_uChannelIndex + 1, 10)
                                             : Translate("No Channel Selected."));
    for (Window* pControl : std::initializer_list<Window*>{
             m_pChokeGroupComboBox, m_pMIDINoteComboBox, m_pOutputComboBox, m_pAutoMapButton, m_pBitDepthComboBox,
             m_pResetButton, m_pFitButton, m_pPitchSlider, m_pDecaySlider, m_pHighpassSlider, m_pLowpassSlider})
        pControl->SetEnabled(m_bChannelValid);

    const DSP::Drum::ChannelState* pChannel = GetChannel();
    // Learning goes on while the armed channel stays shown; otherwise the drum element must
    // stop too, or its next note would silently replace that channel's note.
    if (m_bAutoMapping && (!pChannel || pChannel->m_ID != m_idArmedChannel))
        PostStopAutoMap();
    // With no record the selectors and sliders keep their last values, merely disabled. The
    // Auto-Map controls still need updating, since PostStopAutoMap may just have cleared the flag
    // without touching them.
    if (!pChannel)
    {
        UpdateAutoMapControls();
        return;
    }

    // These three stored values are used directly as item indexes, which relies on the order in
    // which the constructor added the items.
    m_pOutputComboBox->SetSelectedIndex(pChannel->m_uOutputBus);
    m_pChokeGroupComboBox->SetSelectedIndex(uint32_t(pChannel->m_iChokeGroup));
    m_pBitDepthComboBox->SetSelectedIndex(uint32_t(pChannel->m_iBitDepthIndex));

    // The maximum is read at each refresh because it belongs to the slider's present width; the
    // slots divide by the same maximum, so both directions agree.
    const uint32_t uHighpass =
        ValueToPosition(pChannel->m_fHighpass, m_pHighpassSlider->GetMaximum(), kHighpassMin, kHighpassMax);
    if (uHighpass != m_pHighpassSlider->GetPosition())
        m_pHighpassSlider->SetPosition(uHighpass);
    const uint32_t uLowpass =
        ValueToPosition(pChannel->m_fLowpass, m_pLowpassSlider->GetMaximum(), kLowpassMin, kLowpassMax);
    if (uLowpass != m_pLowpassSlider->GetPosition())
        m_pLowpassSlider->SetPosition(uLowpass);
    m_pPitchSlider->SetPosition(PitchToPosition(pChannel->m_iPitch, m_pPitchSlider->GetMaximum()));
    m_pDecaySlider->SetPosition(
        ValueToPosition(pChannel->m_fDecay, m_pDecaySlider->GetMaximum(), kDecayMin, kDecayMax));

    // Runs after the possible stop above so that the caption and marquee show the final flag; it
    // also fills in the MIDI note.
    UpdateAutoMapControls();
}

void InfoPanel::UpdateAutoMapControls()
{
    // Runs on each refresh, so Start can reach a marquee that is already running and Stop one that
    // is already idle.
    if (m_bAutoMapping)
        m_pMarqueeBar->Start();
    else
        m_pMarqueeBar->Stop();
    m_pAutoMapButton->SetCaption(m_bAutoMapping ? kCancelCaption : kAutoMapCaption);
    // The note is set here and not in ShowSelectedChannel, so that the end of learning shows the
    // learned note without a full refresh.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_pMIDINoteComboBox->SetSelectedIndex(uint32_t(pChannel->m_iMIDINote));
}

// ---- Automatic mapping

void InfoPanel::PostStopAutoMap()
{
    // Without a drum element there is no target for the command, but the flag is cleared all the
    // same. The controls are left as they are: the caller must follow with UpdateAutoMapControls.
    if (m_State.GetDrum())
        m_State.PostCommand(new DSP::Drum::StopAutoMapCommand(m_State.GetDrum()));
    m_bAutoMapping = false;
}

void InfoPanel::CancelAutoMap()
{
    PostStopAutoMap();
    UpdateAutoMapControls();
}

void InfoPanel::slotAutoMapClicked()
{
    // The button is a toggle: while learning it carries the "Cancel" caption, and a click ends the
    // learning.
    if (m_bAutoMapping)
    {
        CancelAutoMap();
        return;
    }
    // Leaving before the flag is set keeps the panel idle when there is no channel to learn for or
    // no drum element to do it.
    const DSP::Drum::ChannelState* pChannel = GetChannel();
    if (!pChannel || !m_State.GetDrum())
        return;
    m_bAutoMapping = true;
    // Remembered so that ShowSelectedChannel can tell when the selection has moved to another
    // channel and learning must stop.
    m_idArmedChannel = pChannel->m_ID;
    m_State.PostCommand(new DSP::Drum::StartAutoMapCommand(m_State.GetDrum(), pChannel->m_ID));
    UpdateAutoMapControls();
}

void InfoPanel::slotDoneAutoMapping()
{
    // Learning has already ended on the other side, so unlike CancelAutoMap this posts no stop
    // command.
    m_bAutoMapping = false;
    UpdateAutoMapControls();
}

// ---- Edits

void InfoPanel::slotUpdateChannelDSP(DSP::Drum::ChannelID idChannel)
{
    // Changes to channels other than the shown one are ignored, as nothing on the panel displays
    // them.
    const DSP::Drum::ChannelState* pChannel = GetChannel();
    if (pChannel && pChannel->m_ID == idChannel)
        ShowSelectedChannel();
}

void InfoPanel::slotOutputChanged(uint32_t uIndex)
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelOutputBus(pChannel->m_ID, uIndex);
}

void InfoPanel::slotChokeGroupChanged(uint32_t uIndex)
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelChokeGroup(pChannel->m_ID, int32_t(uIndex));
}

void InfoPanel::slotMIDINoteChanged(uint32_t uIndex)
{
    // The list ends at 127, so an index from it passes the mask unchanged.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelMIDINote(pChannel->m_ID, uint8_t(uIndex & 0xFF), true);
}

void InfoPanel::slotBitDepthChanged(uint32_t uIndex)
{
    // Passes the place in the list, not the number of bits: "12" is sent as 1.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelBitDepthIndex(pChannel->m_ID, int32_t(uIndex));
}

void InfoPanel::slotPitchPositionChanged(uint32_t uPosition)
{
    // The position only has meaning against the slider's current maximum, so both go into the
    // conversion.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelPitch(pChannel->m_ID, PositionToPitch(uPosition, m_pPitchSlider->GetMaximum()));
}

void InfoPanel::slotDecayPositionChanged(uint32_t uPosition)
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelDecay(pChannel->m_ID,
                                PositionToValue(uPosition, m_pDecaySlider->GetMaximum(), kDecayMin, kDecayMax));
}

void InfoPanel::slotHighpassPositionChanged(uint32_t uPosition)
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelHighpass(
            pChannel->m_ID, PositionToValue(uPosition, m_pHighpassSlider->GetMaximum(), kHighpassMin, kHighpassMax));
}

void InfoPanel::slotLowpassPositionChanged(uint32_t uPosition)
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelLowpass(pChannel->m_ID,
                                  PositionToValue(uPosition, m_pLowpassSlider->GetMaximum(), kLowpassMin, kLowpassMax));
}

void InfoPanel::slotPitchSliderDoubleClicked()
{
    // Zero cents is the unshifted pitch. The slider itself moves only when the drum state reports
    // the change and the panel refreshes.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelPitch(pChannel->m_ID, 0);
}

void InfoPanel::slotDecaySliderDoubleClicked()
{
    // A double click sets the parameter value directly, with no position involved, so it is exact
    // whatever the slider's width.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelDecay(pChannel->m_ID, kDecayMax);
}

void InfoPanel::slotHighpassSliderDoubleClicked()
{
    // The lowest cutoff is where a high-pass filter removes least, so this opens the filter.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelHighpass(pChannel->m_ID, kHighpassMin);
}

void InfoPanel::slotLowpassSliderDoubleClicked()
{
    // The mirror image of the high-pass case: a low-pass filter removes least at its highest
    // cutoff.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.SetChannelLowpass(pChannel->m_ID, kLowpassMax);
}

void InfoPanel::slotResetClicked()
{
    // Which settings are reset is left to the drum state; the panel supplies only the channel.
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.ResetChannelDSP(pChannel->m_ID);
}

void InfoPanel::slotFitClicked()
{
    if (const DSP::Drum::ChannelState* pChannel = GetChannel())
        m_State.FitChannelPitch(pChannel->m_ID);
}

// ---- Window

void InfoPanel::Paint(DrawContext* pDC)
{
    // The picture goes first, so that whatever the base class paints lies on top of it; both
    // belong to the same pass.
    m_background.DrawTo(*pDC, Point(0, 0), GetEffectiveTransparency());
    Window::Paint(pDC);
}

// Hiding changes nothing of the panel: the main window stops Auto-Map when it hides it.
void InfoPanel::OnHide() {}
} // namespace UI
