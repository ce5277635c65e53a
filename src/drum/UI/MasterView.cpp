/*
 * Builds the strip's controls from skin pictures and rectangles and links them with the drum state
 * in both directions. A click, step or typed value runs a slot that edits the state; the state's
 * signals run other slots, which read it again through the Update methods. The controls and
 * connections are made once, in the constructor, so the drum state must exist by then for its
 * signals to arrive. A press in the drag area takes a separate path: it exports a MIDI file and
 * hands it to the host window's native drag.
 */
#include "drum/UI/MasterView.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "UI/Bitmap.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/ImageCache.h"
#include "UI/Native/HostWindow.h"
#include "UI/PixelBuffer.h"
#include "drum/UI/DrumPixmapButton.h"
#include "drum/UI/LCD.h"
#include "drum/UI/Skin.h"
#include "drum/UI/Stepper.h"
#include "drum/engine/Drum.h"
#include "drum/plugin/DSPSet.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginFrame.h"

namespace UI
{
namespace
{
// The built-in picture of the MIDI drag area, for the default skin and any skin without one.
constexpr const char* kMIDIDragResource = "%1/MasterMidiDragImage.png";
constexpr const char* kResourceFolder = "mac_resources";
constexpr uint32_t kPatternParameter = 0; // the drum element's enumerated parameter "Pattern"
constexpr uint32_t kEnumeratedKind = 2;   // the parameters of the uint kind

// A display value as the song length: negative counts as 0, the rest truncated and held
// inside 32 bits.
uint32_t ToLength(float f) noexcept
{
    // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer is
    // undefined.
    if (!(f > 0.0f))
        return 0;
    // The limit is 2 to the power 32, which a float holds exactly, unlike the largest 32-bit
    // value. Below it the cast is defined: 12.9 becomes 12.
    if (f >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(f);
}
} // namespace

MasterView::MasterView(PluginFrame* pFrame, Skin* pSkin) : Window(pFrame, nullptr, "MasterView"), PluginWindow(pFrame)
{
    const String strBuiltInImage = String(kMIDIDragResource).Arg(kResourceFolder);
    // The picture is optional, so its existence is asked first: GetImage would throw for a missing
    // key.
    if (!pSkin->IsFromResources() && pSkin->ImageExists("MasterMidiDragImage"))
        m_midiDragImage = pSkin->GetImage("MasterMidiDragImage");
    else
        m_midiDragImage = LoadImage(strBuiltInImage);

    SetGeometry(kLeft, kTop, kWidth, kHeight);

    auto* pBackground = new Bitmap(pFrame, this, "Background", pSkin->GetImage("MasterBackgroundImage"), Point(0, 0));
    pBackground->SetEnabled(false);

    m_midiDragRect = pSkin->GetRect("MasterMidiDragRect");

    // In the connection strings a leading 1 marks a slot and a leading 2 a signal. The name and
    // argument types must match the lists in the class's TAMBORO_OBJECT, since the text is not
    // checked by the compiler.
    m_pAddButton = MakeButton("Add Button", "MasterAddButton", pSkin, "1slotAddChannel()");
    m_pDeleteButton = MakeButton("Delete Button", "MasterDeleteButton", pSkin, "1slotDeleteSelectedChannels()");
    m_pInfoButton = MakeButton("Info Button", "MasterInfoButton", pSkin, "1slotInfoClicked()");
    m_pSongModeButton = MakeButton("Song Mode Button", "MasterSongModeButton", pSkin, "1slotSongModeClicked()");
    m_pRecordButton = MakeButton("Record Button", "MasterRecordButton", pSkin, "1slotRecordClicked()");
    m_pPlayButton = MakeButton("Play Button", "MasterPlayButton", pSkin, "1slotPlayClicked()");
    m_pStopButton = MakeButton("Stop Button", "MasterStopButton", pSkin, "1slotStopClicked()");
    m_pSlaveToHostButton =
        MakeButton("Slave To Host Button", "MasterSlaveToHostButton", pSkin, "1slotSlaveToHostClicked()");

    // The standalone host has no transport to follow.
    Plugin* pPlugin = GetPlugin();
    if (pPlugin && pPlugin->GetHostKind() == PluginCore::kStandaloneHost)
    {
        // Play and stop ignore clicks while the state follows a host, so a standalone editor left
        // in that mode could not be started from here. The state's signals are not connected yet;
        // UpdateAll at the end shows the result.
        if (DSP::Drum::DrumState* pState = GetDrumState())
            pState->SetSlaveToHost(false);
        m_pSlaveToHostButton->SetEnabled(false);
    }

    // The pattern and swing displays are read-only and change through their steppers. The 0 passed
    // last means that no count of integer digits is given.
    m_pPatternLCD = MakeDisplay("Pattern LCD", "Pattern", {"Tens", "Ones"}, pSkin, 0);
    m_pPatternLCD->SetEditable(false);
    m_pPatternStepper = MakeStepper("Pattern Stepper", "Pattern", pSkin, "1slotPatternStep(bool,uint)");
    m_pSwingLCD = MakeDisplay("Swing LCD", "Swing", {"Tens", "Ones"}, pSkin, 0);
    m_pSwingLCD->SetEditable(false);
    m_pSwingStepper = MakeStepper("Swing Stepper", "Swing", pSkin, "1slotSwingStep(bool,uint)");
    m_pSongBarLCD = MakeDisplay("Song Bar LCD", "SongBar", {"Hundreds", "Tens", "Ones"}, pSkin, 0);
    Object::Connect(m_pSongBarLCD, "2sigValueChanged()", this, "1slotSongBarLCDChanged()");
    m_pSongLengthLCD = MakeDisplay("Song Length LCD", "SongLength", {"Hundreds", "Tens", "Ones"}, pSkin, 0);
    Object::Connect(m_pSongLengthLCD, "2sigValueChanged()", this, "1slotSongLengthLCDChanged()");
    // Three of the five digits stand before the decimal point, so a tempo of 120.5 has the digits
    // 1, 2, 0, 5, 0.
    m_pTempoLCD = MakeDisplay("Tempo LCD", "Tempo", {"Hundreds", "Tens", "Ones", "Tenths", "Hundredths"}, pSkin, 3);
    Object::Connect(m_pTempoLCD, "2sigValueChanged()", this, "1slotTempoLCDChanged()");

    if (DSP::Drum::DrumState* pState = GetDrumState())
    {
        Object::Connect(pState, "2sigCurrentPatternChanged()", this, "1slotCurrentPatternChanged()");
        Object::Connect(pState, "2sigRecordChanged()", this, "1slotRecordChanged()");
        Object::Connect(pState, "2sigShuttleStateChanged()", this, "1slotShuttleStateChanged()");
        Object::Connect(pState, "2sigUIUpdateSongMode()", this, "1slotSongModeChanged()");
        Object::Connect(pState, "2sigUIUpdateSongProperties()", this, "1slotSongPropertiesChanged()");
        Object::Connect(pState, "2sigUIUpdateSlaveToHost()", this, "1slotSlaveToHostChanged()");
        Object::Connect(pState, "2sigUIUpdateSwing()", this, "1slotSwingChanged()");
        Object::Connect(pState, "2sigUIUpdateTempo()", this, "1slotTempoChanged()");
    }

    // Comes last because the Update methods use the buttons and displays without testing their
    // pointers.
    UpdateAll();
}

MasterView::~MasterView() = default;

DrumPixmapButton* MasterView::MakeButton(const char* pszName, const char* pszKey, Skin* pSkin, const char* pszSlot)
{
    // The key is the common stem of the button's skin entries, from which Read takes both pictures
    // and the position.
    const SkinButtonLook look = SkinButtonLook::Read(*pSkin, pszKey);
    auto* pButton = new DrumPixmapButton(GetFrame(), this, pszName, look.normal, look.pressed, look.position);
    Object::Connect(pButton, "2sigClicked()", this, pszSlot);
    return pButton;
}

LCD* MasterView::MakeDisplay(const char* pszName, const char* pszKey, std::initializer_list<const char*> digits,
                             Skin* pSkin, uint32_t uIntegerDigits)
{
    // With the key "Tempo" the prefix is "MasterTempoDisplay", and the digit suffix "Tens" leads
    // to the rectangle "MasterTempoDisplayDigitRectTens". Renaming a key or suffix here therefore
    // breaks skins that define it.
    const String strPrefix = String("Master%1Display").Arg(pszKey);
    const Image background = pSkin->GetImage(strPrefix + String("BackgroundImage"));
    const Image strip = pSkin->GetImage(strPrefix + String("Digits"));
    std::vector<Rect> digitRects;
    for (const char* pszDigit : digits)
        digitRects.push_back(pSkin->GetRect(strPrefix + String("DigitRect") + String(pszDigit)));
    const Rect rect = pSkin->GetRect(strPrefix + String("Rect"));
    // The second argument says whether the number is valid, so 0 is passed on as "not given" and
    // not as a count of zero.
    const checked_uint integerDigits(uIntegerDigits, uIntegerDigits != 0);
    // Only the left and top of the skin's rectangle are used, to place the display.
    return new LCD(GetFrame(), this, pszName, background, strip, digitRects, integerDigits, Point(rect.left, rect.top));
}

Stepper* MasterView::MakeStepper(const char* pszName, const char* pszKey, Skin* pSkin, const char* pszSlot)
{
    const String strPrefix = String("Master%1DisplayStepper").Arg(pszKey);
    const Image background = pSkin->GetImage(strPrefix + String("BackgroundImage"));
    const Rect rect = pSkin->GetRect(strPrefix + String("Rect"));
    auto* pStepper = new Stepper(GetFrame(), this, pszName, background, Point(rect.left, rect.top));
    Object::Connect(pStepper, "2sigStep(bool,uint)", this, pszSlot);
    return pStepper;
}

DSP::Drum::DrumState* MasterView::GetDrumState() const
{
    return DSP::DSPSet::DrumStateOf(GetDSPSet());
}

// ---- Refresh

void MasterView::UpdateAll()
{
    UpdatePatternDisplay();
    UpdateTempoDisplay();
    UpdateTransportButtons();
    UpdateSongDisplays();
    UpdateSlaveToHostButton();
    UpdateSwingDisplay();
}

void MasterView::UpdatePatternDisplay()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    // A pending pattern takes precedence over the playing one, so the display shows the user's
    // choice at once and flashes until it is no longer pending.
    const checked_uint pending = pState->GetPendingPattern();
    if (pending.IsValid())
    {
        m_pPatternLCD->SetValue(float(pending.uValue));
        m_pPatternLCD->SetFlashing(true);
        return;
    }
    const DSP::Drum::Drum* pDrum = pState->GetDrum();
    // Without an engine element the state's own pattern number is shown. Flashing is switched off
    // below because an earlier call may have left it on.
    m_pPatternLCD->SetValue(float(pDrum ? pDrum->GetCurrentPattern() : uint32_t(pState->GetCurrentPattern())));
    m_pPatternLCD->SetFlashing(false);
}

void MasterView::PollShuttleState()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    const int32_t iState = pState->GetShuttleState();
    // Makes the frequent poll cheap: the controls are refreshed only when the transport differs
    // from the last one seen here. slotShuttleStateChanged does not store the state, so a
    // signalled change is still picked up once by the next poll.
    if (iState == m_iLastShuttleState)
        return;
    UpdateAll();
    m_iLastShuttleState = iState;
}

void MasterView::UpdateTempoDisplay()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    m_pTempoLCD->SetValue(float(pState->GetTempo()));
    // While the host sets the tempo, typing one is locked. Code that changes slave-to-host must
    // therefore refresh this display as well as the button.
    m_pTempoLCD->SetEditable(!pState->IsSlaveToHost());
}

void MasterView::UpdateSwingDisplay()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    m_pSwingLCD->SetValue(float(uint32_t(pState->GetSwing())));
}

void MasterView::UpdateSongDisplays()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    // The song bar can be set only while the transport is stopped (state 0).
    m_pSongBarLCD->SetEnabled(pState->GetShuttleState() == 0);
    m_pSongModeButton->SetDown(pState->IsSongMode());
    if (pState->IsSongMode())
    {
        // Positions count from 0, the display from 1.
        m_pSongBarLCD->SetValue(float(uint32_t(pState->GetSongPosition())) + 1.0f);
        m_pSongLengthLCD->SetValue(float(pState->GetSong().GetLength()));
    }
    else
    {
        // Outside song mode both displays hold no value, and their change slots test for that, so
        // an empty display never edits the song.
        m_pSongBarLCD->SetValue(std::nullopt);
        m_pSongLengthLCD->SetValue(std::nullopt);
    }
}

void MasterView::UpdateTransportButtons()
{
    const DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    const int32_t iState = pState->GetShuttleState();
    // Play and stop replace one another: the visible one is the action that is possible now. A
    // state other than 0 or 1 leaves both as they are.
    if (iState == 0)
    {
        m_pPlayButton->Show();
        m_pStopButton->Hide();
    }
    else if (iState == 1)
    {
        m_pPlayButton->Hide();
        m_pStopButton->Show();
    }
    m_pRecordButton->SetDown(pState->IsRecording());
}

void MasterView::UpdateSlaveToHostButton()
{
    if (const DSP::Drum::DrumState* pState = GetDrumState())
        m_pSlaveToHostButton->SetDown(pState->IsSlaveToHost());
}

// ---- Slots

void MasterView::slotRecordClicked()
{
    // The button is not changed here. It follows through sigRecordChanged, so it shows what the
    // state accepted.
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->SetRecording(!pState->IsRecording());
}

void MasterView::slotPlayClicked()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // While the drum machine follows the host, the host alone runs the transport and the click is
    // dropped.
    if (pState && !pState->IsSlaveToHost())
        pState->SetShuttleState(1);
}

void MasterView::slotStopClicked()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState && !pState->IsSlaveToHost())
        pState->SetShuttleState(0);
}

void MasterView::slotAddChannel()
{
    sigAddChannel();
}

void MasterView::slotDeleteSelectedChannels()
{
    sigDeleteSelectedChannels();
}

void MasterView::slotInfoClicked()
{
    sigShowInfoPanel();
}

void MasterView::slotPatternStep(bool bUp, uint32_t /*uCount*/)
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (!pState)
        return;
    // One signal moves one pattern, whatever count the stepper sends. The returned number goes to
    // the host as it is, even if that pattern is still pending in the engine.
    const uint32_t uPattern = pState->StepPattern(bUp ? 1 : -1);
    // The host sees the pattern as the drum element's enumerated parameter 0.
    if (Plugin* pPlugin = GetPlugin(); pPlugin && pState->GetDrum())
        pPlugin->NotifyParameterEdit(kEnumeratedKind, kParameterEditValue, pState->GetDrum(), kPatternParameter,
                                     float(uPattern));
}

void MasterView::slotSwingStep(bool bUp, uint32_t /*uCount*/)
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->StepSwing(bUp ? 1 : -1);
}

void MasterView::slotSwingChanged()
{
    UpdateSwingDisplay();
}

void MasterView::slotTempoChanged()
{
    UpdateTempoDisplay();
}

void MasterView::slotTempoLCDChanged()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // An empty display has no value to read. The edit is passed as the user's own and marks the
    // project as changed.
    if (pState && m_pTempoLCD->GetValue())
        pState->SetTempo(double(*m_pTempoLCD->GetValue()), DSP::Drum::DrumState::TempoSource::User,
                         DSP::Drum::DrumState::Dirtying::Mark);
}

void MasterView::slotSongBarLCDChanged()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    // Undoes the offset added in UpdateSongDisplays: bar 5 on the display is position 4 in the
    // state.
    if (pState && m_pSongBarLCD->GetValue())
        pState->SetSongPosition(*m_pSongBarLCD->GetValue() - 1.0f);
}

void MasterView::slotSongLengthLCDChanged()
{
    DSP::Drum::DrumState* pState = GetDrumState();
    if (pState && m_pSongLengthLCD->GetValue())
        pState->SetSongLength(ToLength(*m_pSongLengthLCD->GetValue()));
}

void MasterView::slotCurrentPatternChanged()
{
    UpdatePatternDisplay();
    // The song bar is read again too, so that it does not keep an older position when the pattern
    // changes.
    UpdateSongDisplays();
}

void MasterView::slotRecordChanged()
{
    UpdateTransportButtons();
}

void MasterView::slotShuttleStateChanged()
{
    // The song bar's enabled state depends on the transport, so the song displays are refreshed
    // along with the buttons.
    UpdateSongDisplays();
    UpdateTransportButtons();
}

void MasterView::slotSongModeClicked()
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->SetSongMode(!pState->IsSongMode());
}

void MasterView::slotSongModeChanged()
{
    UpdateSongDisplays();
}

void MasterView::slotSongPropertiesChanged()
{
    UpdateSongDisplays();
}

void MasterView::slotSlaveToHostClicked()
{
    if (DSP::Drum::DrumState* pState = GetDrumState())
        pState->SetSlaveToHost(!pState->IsSlaveToHost());
    // The slot for sigUIUpdateSlaveToHost refreshes only the button, so the tempo display, locked
    // or unlocked by this click, is refreshed here.
    UpdateTempoDisplay();
}

void MasterView::slotSlaveToHostChanged()
{
    UpdateSlaveToHostButton();
}

// ---- Painting and the MIDI drag

void MasterView::Paint(DrawContext* pDC)
{
    Window::Paint(pDC);
    // The drag picture lies over the children.
    m_midiDragImage.DrawTo(*pDC, Point(m_midiDragRect.left, m_midiDragRect.top), GetEffectiveTransparency());
}

bool MasterView::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    // The right and bottom edges belong to the area: left 10 and right 19 cover ten columns. The
    // call returns only after the drag has ended.
    if (pt.x >= m_midiDragRect.left && pt.x <= m_midiDragRect.right && pt.y >= m_midiDragRect.top &&
        pt.y <= m_midiDragRect.bottom)
        DragMIDIFile(pt);
    return true;
}

void MasterView::DragMIDIFile(const Point& pt)
{
    // The started and ended signals must stay paired on every path, since listeners may hold a
    // state between them. An early return added here needs its own sigMIDIDragEnded.
    sigMIDIDragStarted();
    DSP::Drum::DrumState* pState = GetDrumState();
    // A failed export must not drag out a file an earlier drag left at the same path: the
    // drum state has reported the error, and the drag ends before it starts.
    if (!pState || !pState->ExportPatternMIDIForDrag())
    {
        sigMIDIDragEnded();
        return;
    }

    // Without a picture the file is dragged all the same, under the plain pointer.
    std::unique_ptr<PixelBuffer> pBuffer;
    if (!m_midiDragImage.IsEmpty())
    {
        const int32_t iWidth = m_midiDragImage->width;
        const int32_t iHeight = m_midiDragImage->height;
        pBuffer = std::make_unique<PixelBuffer>(Size(iWidth, iHeight));
        // Copied row by row because the buffer's stride may be larger than the picture's width:
        // with a stride of 48, row 2 starts at element 96. The 64-bit product keeps the offset
        // from overflowing.
        for (int32_t y = 0; y < iHeight; ++y)
        {
            const uint32_t* pSource = m_midiDragImage->Row(y);
            std::copy(pSource, pSource + iWidth, pBuffer->GetData() + int64_t(y) * pBuffer->GetStride());
        }
    }

    const Point origin = GetFrame()->GetScreenOrigin();
    // Converts from view to screen by adding the view's place in the frame and the frame's place
    // on the screen. A press at (30, 10) in a view at (0, 412), with the frame at (100, 200),
    // gives (130, 622).
    const Point screen(pt.x + GetAbsolutePosition().x + origin.x, pt.y + GetAbsolutePosition().y + origin.y);
    // The pressed point inside the picture, so that the picture hangs from the pointer where it
    // was grabbed. With the area's corner at (20, 4), a press at (30, 10) gives (10, 6).
    const Point grab(pt.x - m_midiDragRect.left, pt.y - m_midiDragRect.top);
    // The pixel buffer stays owned by this method and lives until the drag is over. Without a host
    // window there is no drag, but the end is still signalled below.
    if (Native::HostWindow* pHost = GetFrame()->GetHostWindow())
        pHost->BeginDrag(pState->GetMIDIDragPath().GetString(), screen, pBuffer.get(),
                         pBuffer ? std::optional<Point>(grab) : std::nullopt);
    sigMIDIDragEnded();
}
} // namespace UI
