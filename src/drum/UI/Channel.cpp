#include "drum/UI/Channel.h"

#include <algorithm>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/WindowSystem.h"
#include "drum/UI/BangButton.h"
#include "drum/UI/ChannelDragImage.h"
#include "drum/UI/CommandMenu.h"
#include "drum/UI/DrumPixmapButton.h"
#include "drum/UI/PanKnob.h"
#include "drum/UI/Skin.h"
#include "drum/UI/VolumeSlider.h"
#include "drum/engine/StepWord.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/DrumState.h"
#include "object/SignalProxy.h"
#include "plugin/PluginFrame.h"

namespace UI
{
namespace
{
// Half away from zero, as every pixel and velocity of the strip is rounded.
int32_t Round(float f) noexcept
{
    return int32_t(f < 0.0f ? f - 0.5f : f + 0.5f);
}

// The drag picture's size relative to the strip.
constexpr float kDragScale = 0.8f;

constexpr float kPanMin = DSP::Drum::PanRange.min;
constexpr float kPanMax = DSP::Drum::PanRange.max;
constexpr float kVolumeMin = DSP::Drum::VolumeRange.min;
constexpr float kVolumeMax = DSP::Drum::VolumeRange.max;
} // namespace

Channel::Channel(DSP::Drum::DrumState& state, DSP::Drum::ChannelState* pChannel, PluginFrame* pFrame, Window* pParent,
                 const String& strName, Skin* pSkin, uint32_t uStepMode)
    : Window(pFrame, pParent, String("Channel %1").Arg(strName))
    , PluginWindow(pFrame)
    , m_State(state)
    , m_pChannel(pChannel)
    , m_uStepMode(std::min<uint32_t>(uStepMode, 6))
{
    m_backgroundUnselected = pSkin->GetImage("ChannelBackgroundUnselectedImage");
    m_backgroundSelected = pSkin->GetImage("ChannelBackgroundSelectedImage");
    m_sampleNameRect = pSkin->GetRect("ChannelSampleNameRect");
    m_sampleNameColour = pSkin->GetColor("ChannelSampleNameColor");
    m_invalidSampleNameColour = pSkin->GetColor("ChannelInvalidSampleNameColor");
    m_dragHandleRect = pSkin->GetRect("ChannelDragHandleRect");
    SetSize(m_backgroundUnselected->width, m_backgroundUnselected->height);

    m_pFileButton = MakeButton("File Button", "ChannelFileButton", pSkin);
    Object::Connect(m_pFileButton, "2sigClicked()", this, "1slotFileBrowse()");

    // The step buttons act when the mouse button goes up, wherever it is then.
    const auto makeStepButton = [&](const char* pszName, const char* pszKey, bool bUp) {
        PixmapButton* pButton = MakeButton(pszName, pszKey, pSkin);
        pButton->m_bPressSignals = true;
        auto* pProxy = new Util::SignalProxy("SignalProxy", 0, bUp, nullptr);
        pButton->TakeOwnership(pProxy);
        Object::Connect(pButton, "2sigMouseRelease()", pProxy, "1slotProxyBool()");
        Object::Connect(pProxy, "2sigProxy(bool)", this, "1slotFileStep(bool)");
        return pButton;
    };
    m_pFileStepUpButton = makeStepButton("File Step Up Button", "ChannelFileStepUpButton", true);
    m_pFileStepDownButton = makeStepButton("File Step Down Button", "ChannelFileStepDownButton", false);

    m_pBangButton = static_cast<BangButton*>(MakeButton("Bang Button", "ChannelBangButton", pSkin, true));
    m_pBangButton->m_iMode = Button::ClickOnPress;
    Object::Connect(m_pBangButton, "2sigClicked()", this, "1slotBang()");

    m_pMuteButton = MakeButton("Mute Button", "ChannelMuteButton", pSkin);
    m_pMuteButton->m_iMode = Button::Toggle;
    Object::Connect(m_pMuteButton, "2sigClicked()", this, "1slotMuteChanged()");
    m_pSoloButton = MakeButton("Solo Button", "ChannelSoloButton", pSkin);
    m_pSoloButton->m_iMode = Button::Toggle;
    Object::Connect(m_pSoloButton, "2sigClicked()", this, "1slotSoloChanged()");

    m_pPanKnob = new PanKnob(pFrame, this, "Pan Knob", pSkin);
    const Rect panRect = pSkin->GetRect("ChannelPanKnobRect");
    m_pPanKnob->SetGeometry(panRect.left, panRect.top, m_pPanKnob->GetWidth(), m_pPanKnob->GetHeight());
    Object::Connect(m_pPanKnob, "2sigUserPositionChanged(int)", this, "1slotPanChanged()");
    Object::Connect(m_pPanKnob, "2sigAltClicked()", this, "1slotResetPan()");

    m_pVolumeSlider = new VolumeSlider(pFrame, this, "Volume Slider", pSkin);
    const Rect volumeRect = pSkin->GetRect("ChannelVolumeSliderRect");
    m_pVolumeSlider->SetGeometry(volumeRect.left, volumeRect.top, m_pVolumeSlider->GetWidth(),
                                 m_pVolumeSlider->GetHeight());
    Object::Connect(m_pVolumeSlider, "2sigUserPositionChanged(uint)", this, "1slotVolumeChanged()");

    m_firstStepRect = pSkin->GetRect("ChannelFirstStepRect");
    m_stepOverlayRect = pSkin->GetRect("ChannelStepOverlayRect");
    m_iStepStride = pSkin->GetInt("ChannelStepStride");
    m_activeOverlay = pSkin->GetImage("ChannelStepActiveOverlayImage");
    m_inactiveOverlay = pSkin->GetImage("ChannelStepInactiveOverlayImage");

    UpdateControls();
    Invalidate();
}

Channel::~Channel()
{
    m_pDragImage.reset();
}

PixmapButton* Channel::MakeButton(const String& strName, const String& strKey, Skin* pSkin, bool bBang)
{
    const SkinButtonLook look = SkinButtonLook::Read(*pSkin, strKey);
    if (bBang)
        return new BangButton(GetFrame(), this, strName, look.normal, look.pressed, look.position);
    return new PixmapButton(GetFrame(), this, strName, look.normal, look.pressed, look.position);
}

DSP::Drum::ChannelID Channel::GetChannelID() const
{
    return m_pChannel->m_ID;
}

String Channel::GetSampleName() const
{
    return m_pChannel->m_SampleName;
}

FilePath Channel::GetSamplePath() const
{
    return m_pChannel->m_SamplePath;
}

bool Channel::IsSelected() const
{
    return m_pChannel->m_bSelected;
}

int32_t Channel::GetCurrentPattern() const
{
    return m_State.GetCurrentPattern();
}

void Channel::SetStepMode(uint32_t uMode)
{
    if (uMode == m_uStepMode || uMode > 6)
        return;
    m_uStepMode = uMode;
    Invalidate();
}

void Channel::SetActivityLevel(int8_t iLevel)
{
    if (iLevel == 0)
        m_pBangButton->SetFlashLevel(std::nullopt);
    else if (iLevel < 0)
        m_pBangButton->SetFlashLevel(uint8_t(0));
    else
        m_pBangButton->SetFlashLevel(uint8_t((127 - iLevel) * 2));
}

void Channel::Refresh()
{
    UpdateControls();
    Invalidate();
}

uint32_t Channel::ColumnToStep(uint32_t uColumn) const noexcept
{
    switch (m_uStepMode)
    {
    case 0:
        return 4 * uColumn;
    case 1:
        return 2 * uColumn;
    case 2:
        return 2 * uColumn + 32;
    default:
        return uColumn + 16 * (m_uStepMode - 3);
    }
}

uint32_t Channel::GetStepCellWidth() const noexcept
{
    return m_uStepMode == 0 ? 4 : m_uStepMode <= 2 ? 2 : 1;
}

int32_t Channel::VelocityToPixels(uint8_t uVelocity) const noexcept
{
    const int32_t H = m_stepOverlayRect.Height();
    return Round(float(uVelocity) / 127.0f * float(H));
}

uint8_t Channel::PixelsToVelocity(int32_t iPixels) const noexcept
{
    const int32_t H = m_stepOverlayRect.Height();
    if (H <= 0)
        return 0;
    return uint8_t(std::clamp(Round(float(iPixels) / float(H) * 127.0f), 0, 127));
}

Rect Channel::GetStepsRect() const noexcept
{
    return Rect(m_firstStepRect.left, m_firstStepRect.right + 15 * m_iStepStride, m_firstStepRect.top,
                m_firstStepRect.bottom);
}

uint32_t Channel::GetStepAt(const Point& pt) const noexcept
{
    const int32_t iColumn = m_iStepStride > 0 ? (pt.x - m_firstStepRect.left) / m_iStepStride : 0;
    return ColumnToStep(uint32_t(std::clamp(iColumn, 0, int32_t(kColumns) - 1)));
}

int32_t Channel::GetLevelAt(const Point& pt) const noexcept
{
    const int32_t top = m_firstStepRect.top + m_stepOverlayRect.top;
    const int32_t bottom = m_firstStepRect.top + m_stepOverlayRect.bottom;
    if (pt.y < top)
        return m_stepOverlayRect.Height() - 1;
    if (pt.y > bottom)
        return 0;
    return bottom - pt.y;
}

uint32_t Channel::StepWord(uint32_t uStep) const
{
    const int32_t iPattern = GetCurrentPattern();
    if (iPattern < 0 || size_t(iPattern) >= m_pChannel->m_Parts.size())
        return DSP::Drum::ChannelState::ClearedStepWord(uStep);
    const std::vector<uint32_t>& part = m_pChannel->m_Parts[size_t(iPattern)];
    return uStep < part.size() ? part[uStep] : DSP::Drum::ChannelState::ClearedStepWord(uStep);
}

void Channel::UpdateControls()
{
    m_pMuteButton->SetDown(m_pChannel->m_bMute);
    m_pSoloButton->SetDown(m_pChannel->m_bSolo);

    if (!m_pVolumeSlider->IsDragging())
    {
        const uint32_t m = m_pVolumeSlider->GetMaximum();
        const float f = (m_pChannel->m_fVolume - kVolumeMin) / (kVolumeMax - kVolumeMin) * float(m);
        m_pVolumeSlider->SetPosition(std::min(uint32_t(std::max(f, 0.0f)), m));
    }

    const float a0 = m_pPanKnob->GetMinAngle();
    const float a1 = m_pPanKnob->GetMaxAngle();
    const float fAngle = a0 + (m_pChannel->m_fPan - kPanMin) / (kPanMax - kPanMin) * (a1 - a0);
    m_pPanKnob->SetPosition(m_pPanKnob->AngleToPosition(fAngle));
}

void Channel::Paint(DrawContext* pDC)
{
    m_pVolumeSlider->SetSelected(m_pChannel->m_bSelected);
    const uint8_t t = GetEffectiveTransparency();
    const Image& background = m_pChannel->m_bSelected ? m_backgroundSelected : m_backgroundUnselected;
    if (!background.IsEmpty())
        pDC->DrawImage(*background, Rect(0, GetWidth() - 1, 0, GetHeight() - 1), Point(0, 0), t);

    if (!m_pChannel->m_SampleName.IsEmpty())
    {
        Font* pFont = GetFrame()->GetContext()->GetFont(FontRef());
        if (pFont)
        {
            const Rect oldClip = pDC->GetClipRect();
            const Rect nameRect = m_sampleNameRect.Offset(GetAbsolutePosition()).Offset(GetFrame()->GetDrawOffset());
            pDC->SetClipRect(Rect::Intersect(oldClip, nameRect));
            pDC->DrawText(pFont, Point(m_sampleNameRect.left, m_sampleNameRect.top), m_pChannel->m_SampleName,
                          m_pChannel->m_bHasSample ? m_sampleNameColour : m_invalidSampleNameColour, t);
            pDC->SetClipRect(oldClip);
        }
    }

    const Rect& F = m_firstStepRect;
    const Rect& O = m_stepOverlayRect;
    const int32_t s = m_iStepStride;
    for (uint32_t c = 0; c < kColumns; ++c)
    {
        const uint32_t uWord = StepWord(ColumnToStep(c));
        const int32_t h = VelocityToPixels(DSP::Drum::StepWord::Velocity(uWord));
        const Image& overlay = DSP::Drum::StepWord::IsOn(uWord) ? m_activeOverlay : m_inactiveOverlay;
        if (h <= 0 || overlay.IsEmpty())
            continue;
        const int32_t dx = int32_t(c) * s;
        pDC->DrawImage(*overlay, Rect(O.left + dx, O.right + dx, O.bottom - h + 1, O.bottom),
                       Point(F.left + O.left + dx, F.top + O.bottom - h + 1), t);
    }

    Window::Paint(pDC);
}

bool Channel::OnMouseDown(const Point& pt, uint32_t)
{
    m_lastMouse = pt;
    if (m_sampleNameRect.Contains(pt))
        sigShowChannelSampleMenu(GetChannelID());
    if (m_dragHandleRect.Contains(pt))
    {
        m_State.SelectChannelOnly(GetChannelID());
        StartMovingStrip(pt);
        return true;
    }
    if (GetStepsRect().Contains(pt))
    {
        m_iDragMode = kEditingSteps;
        m_stepPress = pt;
        m_pressedStep = GetStepAt(pt);
        m_bStepWasOn = DSP::Drum::StepWord::IsOn(StepWord(*m_pressedStep));
        GetFrame()->SetMouseCapture(this);
        if (!*m_bStepWasOn)
            m_State.SetStepActive(GetChannelID(), *m_pressedStep, true);
        return true;
    }
    m_State.SelectChannelOnly(GetChannelID());
    return true;
}

bool Channel::OnMouseMove(const Point& pt, uint32_t)
{
    if (GetFrame()->GetMouseCapture() != this)
        return false;
    if (m_lastMouse && *m_lastMouse == pt)
        return true;
    if (m_iDragMode == kMovingStrip)
        MoveDragImage();
    else if (m_iDragMode == kEditingSteps)
        PaintSteps(pt, IsOptionKeyDown());
    else
        return false;
    m_lastMouse = pt;
    return true;
}

void Channel::StartMovingStrip(const Point& pt)
{
    m_iDragMode = kMovingStrip;
    GetFrame()->SetMouseCapture(this);
    m_dragStart = pt;

    // The strip as it shows on screen, painted into memory at its own origin.
    const Point savedOffset = GetFrame()->GetDrawOffset();
    GetFrame()->SetDrawOffset(Point(-GetAbsolutePosition().x, -GetAbsolutePosition().y));
    MemoryDrawContext dc(SharedPtr<String>(new String("Channel Drag MemoryDrawContext")));
    dc.SetSize(GetSize());
    Paint(&dc);
    GetFrame()->SetDrawOffset(savedOffset);
    const Image rendered = dc.CopyToImage();

    Image scaled = Image::Create(Size(Round(kDragScale * float(GetWidth())), Round(kDragScale * float(GetHeight()))));
    Image::Blit(rendered, Rect(Point(0, 0), rendered.GetSize()), scaled, Rect(Point(0, 0), scaled.GetSize()));
    m_pDragImage.reset();
    m_pDragImage = std::make_unique<ChannelDragImage>(GetFrame(), GetParent(), scaled);
    MoveDragImage();
}

void Channel::MoveDragImage()
{
    if (!m_pDragImage || !m_dragStart)
        return;
    const int32_t gx = Round(kDragScale * float(m_dragStart->x));
    const int32_t gy = Round(kDragScale * float(m_dragStart->y));
    const Point mouse = GetFrame()->GetMousePosition();
    int32_t x = mouse.x - GetAbsolutePosition().x + GetRect().left - gx;
    int32_t y = mouse.y - GetAbsolutePosition().y + GetRect().top - gy;
    const Window* pParent = GetParent();
    const int32_t iMaxX = (pParent ? pParent->GetWidth() : 0) - m_pDragImage->GetWidth();
    const int32_t iMaxY = (pParent ? pParent->GetHeight() : 0) - m_pDragImage->GetHeight();
    x = x < 0 ? 0 : std::min(x, iMaxX);
    y = y < 0 ? 0 : std::min(y, iMaxY);
    m_pDragImage->SetGeometry(x, y, m_pDragImage->GetWidth(), m_pDragImage->GetHeight());
    sigChannelDrag(this);
}

void Channel::PaintSteps(const Point& pt, bool bErase)
{
    const Rect steps = GetStepsRect();
    if (pt.x < steps.left || pt.x > steps.right)
        return;
    const Point then = m_lastMouse.value_or(pt);
    const uint32_t uNow = GetStepAt(pt);
    const uint32_t uThen = GetStepAt(then);
    const uint8_t velNow = PixelsToVelocity(GetLevelAt(pt));
    const uint8_t velThen = PixelsToVelocity(GetLevelAt(then));
    const uint32_t uFirst = std::min(uNow, uThen);
    const uint32_t uLast = std::max(uNow, uThen);
    const float velFirst = uNow <= uThen ? velNow : velThen;
    const float velLast = uNow <= uThen ? velThen : velNow;
    const uint32_t w = GetStepCellWidth();
    for (uint32_t e = uFirst; e <= uLast; ++e)
    {
        if (e % w != 0)
            continue;
        if (bErase)
        {
            m_State.SetStepActive(GetChannelID(), e, false);
            continue;
        }
        const float v =
            uFirst == uLast ? velFirst : velFirst + float(e - uFirst) / float(uLast - uFirst) * (velLast - velFirst);
        m_State.SetStep(GetChannelID(), e, uint8_t(std::clamp(Round(v), 0, 127)));
    }
}

bool Channel::OnMouseUp(const Point& pt, uint32_t)
{
    m_lastMouse.reset();
    if (GetFrame()->GetMouseCapture() != this)
        return false;
    if (m_iDragMode == kEditingSteps)
    {
        if (m_stepPress && *m_stepPress == pt && m_bStepWasOn.value_or(false))
            m_State.SetStepActive(GetChannelID(), GetStepAt(pt), false);
        m_State.SelectChannelOnly(GetChannelID());
    }
    m_stepPress.reset();
    m_pressedStep.reset();
    m_bStepWasOn.reset();
    const bool bWasMoving = m_iDragMode == kMovingStrip;
    m_iDragMode = kIdle;
    GetFrame()->ReleaseMouseCapture();
    if (bWasMoving)
    {
        m_pDragImage.reset();
        m_dragStart.reset();
        sigChannelDrag(nullptr); // may move or delete this strip: nothing may follow
    }
    return true;
}

bool Channel::OnRightMouseDown(const Point&, uint32_t)
{
    m_State.SelectChannelOnly(GetChannelID());
    CommandMenu menu(GetPlugin(), &m_State, checked_uint(GetChannelID()), GetFrame(), "Command Menu");
    menu.HandleCommand(Native::GetWindowSystem()->GetGlobalMousePosition());
    return true;
}

void Channel::slotFileBrowse()
{
    m_State.SelectChannelOnly(GetChannelID());
    sigFileBrowse(GetChannelID());
}

void Channel::slotFileStep(bool bUp)
{
    sigFileStep(GetChannelID(), bUp);
}

void Channel::slotBang()
{
    m_State.BangChannel(GetChannelID());
}

void Channel::slotPanChanged()
{
    const float a0 = m_pPanKnob->GetMinAngle();
    const float a1 = m_pPanKnob->GetMaxAngle();
    const float fAngle = m_pPanKnob->PositionToAngle(m_pPanKnob->GetPosition());
    const float fPan = a0 == a1 ? kPanMin : kPanMin + (fAngle - a0) / (a1 - a0) * (kPanMax - kPanMin);
    m_State.SetChannelPan(GetChannelID(), fPan);
}

void Channel::slotResetPan()
{
    const float a0 = m_pPanKnob->GetMinAngle();
    const float a1 = m_pPanKnob->GetMaxAngle();
    m_pPanKnob->SetPosition(m_pPanKnob->AngleToPosition(a0 + (0.0f - kPanMin) / (kPanMax - kPanMin) * (a1 - a0)));
    slotPanChanged();
}

void Channel::slotVolumeChanged()
{
    const uint32_t m = m_pVolumeSlider->GetMaximum();
    const float fVolume =
        m == 0 ? kVolumeMin : kVolumeMin + float(m_pVolumeSlider->GetPosition()) / float(m) * (kVolumeMax - kVolumeMin);
    m_State.SetChannelVolume(GetChannelID(), fVolume);
}

void Channel::slotMuteChanged()
{
    m_State.SetChannelMute(GetChannelID(), m_pMuteButton->IsDown());
}

void Channel::slotSoloChanged()
{
    m_State.SetChannelSolo(GetChannelID(), m_pSoloButton->IsDown());
}
} // namespace UI
