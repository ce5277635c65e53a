#include "host/editor/EditorToolBar.h"

#include "UI/DrawContext.h"
#include "Util/Preferences.h"
#include "host/display/Spectrogram.h"
#include "host/display/Waveform.h"
#include "host/editor/EditorPreferences.h"
#include "host/framework/CheckBox.h"
#include "host/framework/SimplePushButton.h"
#include "host/framework/SimpleSlider.h"
#include "object/SignalProxy.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
struct StepperTable
{
    const char* szKey;
    uint32_t uDefault;
    std::vector<const char*> captions;
};

const StepperTable& GetTable(EditorToolBar::Stepper stepper)
{
    static const StepperTable tables[EditorToolBar::kStepperCount] = {
        {"EditorView.Spectrogram.Type", 0, {"Regular STFT", "Multi-resolution", "Adaptively sparse"}},
        {"EditorView.Spectrogram.FFTSize",
         6,
         {"32", "64", "128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"}},
        {"EditorView.Spectrogram.FFTZeroPadding",
         0,
         {"None", "2x Padding", "4x Padding", "8x Padding", "16x Padding", "32x Padding", "64x Padding",
          "128x Padding"}},
        {"EditorView.Spectrogram.FFTOverlap", 2, {"None", "2x", "4x", "8x", "16x", "32x", "64x", "128x"}},
        {"EditorView.Spectrogram.FFTWindow",
         3,
         {"Gauss 80 dB", "Gauss 140 dB", "Gauss 200 dB", "Hann", "Hamming", "Blackman", "Kaiser-10", "Kaiser-15",
          "Kaiser-20", "Rectangular", "Bartlett"}},
    };
    return tables[stepper];
}

constexpr float kDefaultWaveformOpacity = 1.0f;
constexpr float kDefaultSpectrogramOpacity = 0.0f;
constexpr float kDefaultAmpRange = 120.0f;
constexpr float kMinAmpRange = 60.0f;
constexpr float kMaxAmpRange = 300.0f;
constexpr uint32_t kDefaultInterpolationOrder = 30;
constexpr uint32_t kMaxInterpolationOrder = 64;
constexpr bool kDefaultBilinear = true;
constexpr bool kDefaultReassignment = false;

// Built-in places of the controls, used when no layout moves them.
constexpr int32_t kSliderX = 130;
constexpr int32_t kSliderTop = 8;
constexpr int32_t kSliderPitch = 24;
constexpr int32_t kStepperX = 520;
constexpr int32_t kStepperWidth = 110;
constexpr int32_t kStepperHeight = 17;
constexpr int32_t kStepperTop = 5;
constexpr int32_t kStepperPitch = 20;
constexpr int32_t kCheckBoxX = 660;
constexpr int32_t kCheckBoxTop = 8;
constexpr int32_t kCheckBoxPitch = 22;

float ReadFloat(const Window* pWindow, const char* szKey, float fDefault, float fMin, float fMax)
{
    const Util::Preferences* pPreferences = GetEditorPreferences(pWindow);
    const float f = pPreferences ? pPreferences->GetFloat(szKey, fDefault) : fDefault;
    if (std::isnan(f))
        return fDefault;
    return std::clamp(f, fMin, fMax);
}

uint32_t ReadUInt(const Window* pWindow, const char* szKey, uint32_t uDefault)
{
    const Util::Preferences* pPreferences = GetEditorPreferences(pWindow);
    return pPreferences ? pPreferences->GetUInt(szKey, uDefault) : uDefault;
}

bool ReadBool(const Window* pWindow, const char* szKey, bool bDefault)
{
    const Util::Preferences* pPreferences = GetEditorPreferences(pWindow);
    return pPreferences ? pPreferences->GetBool(szKey, bDefault) : bDefault;
}

void WriteFloat(const Window* pWindow, const char* szKey, float f)
{
    if (Util::Preferences* pPreferences = GetEditorPreferences(pWindow))
        pPreferences->SetFloat(szKey, f);
}

void WriteUInt(const Window* pWindow, const char* szKey, uint32_t u)
{
    if (Util::Preferences* pPreferences = GetEditorPreferences(pWindow))
        pPreferences->SetUInt(szKey, u);
}

void WriteBool(const Window* pWindow, const char* szKey, bool b)
{
    if (Util::Preferences* pPreferences = GetEditorPreferences(pWindow))
        pPreferences->SetBool(szKey, b);
}

// Opacity 0 .. 1 to transparency 255 .. 0, rounded half away from zero; the low 8 bits.
uint8_t OpacityToTransparency(float fOpacity)
{
    return uint8_t(int32_t(std::lround(255.0 - 255.0 * double(fOpacity))) & 0xFF);
}

SimpleSlider* MakeSlider(Frame* pFrame, Window* pParent, int32_t iRow, const char* szName, const char* szLabel)
{
    auto* pSlider = new SimpleSlider(pFrame, pParent, false, szName, szLabel, true);
    pSlider->SetGeometry(kSliderX, kSliderTop + iRow * kSliderPitch, pSlider->GetWidth(), pSlider->GetHeight());
    return pSlider;
}

SimpleCheckBox* MakeCheckBox(Frame* pFrame, Window* pParent, int32_t iRow, const char* szName, const char* szLabel)
{
    auto* pBox = new SimpleCheckBox(pFrame, pParent, szName, szLabel);
    pBox->SetGeometry(kCheckBoxX, kCheckBoxTop + iRow * kCheckBoxPitch, pBox->GetWidth(), pBox->GetHeight());
    return pBox;
}
} // namespace

const char* EditorToolBar::GetStepperKey(Stepper stepper)
{
    return GetTable(stepper).szKey;
}

uint32_t EditorToolBar::GetStepperDefault(Stepper stepper)
{
    return GetTable(stepper).uDefault;
}

uint32_t EditorToolBar::GetStepperCount(Stepper stepper)
{
    return uint32_t(GetTable(stepper).captions.size());
}

const char* EditorToolBar::GetStepperCaption(Stepper stepper, uint32_t uIndex)
{
    const StepperTable& table = GetTable(stepper);
    return uIndex < table.captions.size() ? table.captions[uIndex] : "";
}

EditorToolBar::EditorToolBar(Frame* pFrame, Window* pParent, Waveform* pFirstWaveform, Waveform* pSecondWaveform,
                             Spectrogram* pSpectrogram)
    : Window(pFrame, pParent, "EditorToolBar")
    , m_pFirstWaveform(pFirstWaveform)
    , m_pSecondWaveform(pSecondWaveform)
    , m_pSpectrogram(pSpectrogram)
{
    m_pWaveformOpacity = MakeSlider(pFrame, this, 0, "Waveform Opacity Slider", "Waveform Opacity:");
    Object::Connect(m_pWaveformOpacity, "2sigUserValueChanged(float)", this, "1slotUpdateWaveformAlpha()");
    m_pWaveformOpacity->SetValue(ReadFloat(this, kWaveformOpacityKey, kDefaultWaveformOpacity, 0.0f, 1.0f));

    m_pSpectrogramOpacity = MakeSlider(pFrame, this, 1, "Spectrogram Opacity Slider", "Spectrogram Opacity:");
    Object::Connect(m_pSpectrogramOpacity, "2sigUserValueChanged(float)", this, "1slotUpdateSpectrogramAlpha()");
    m_pSpectrogramOpacity->SetValue(ReadFloat(this, kSpectrogramOpacityKey, kDefaultSpectrogramOpacity, 0.0f, 1.0f));

    m_pAmpRange = MakeSlider(pFrame, this, 2, "Amplitude Range Slider", "Amp. range:");
    Object::Connect(m_pAmpRange, "2sigUserValueChanged(float)", this, "1slotUpdateAmpRange()");
    m_pAmpRange->SetRange(kMinAmpRange, kMaxAmpRange);
    const float fAmpRange = ReadFloat(this, kAmpRangeKey, kDefaultAmpRange, kMinAmpRange, kMaxAmpRange);
    m_pAmpRange->SetValue(fAmpRange);

    m_pInterpolationOrder = MakeSlider(pFrame, this, 3, "Interpolation Order Slider", "Interp. order:");
    Object::Connect(m_pInterpolationOrder, "2sigUserValueChanged(float)", this, "1slotUpdateIntOrder()");
    m_pInterpolationOrder->SetRange(0.0f, float(kMaxInterpolationOrder));
    m_pInterpolationOrder->SetValue(float(ReadInterpolationOrder()));

    MakeStepper(kType, "Spectrogram Type PushButton", "Spectrogram type:", "1slotTypeClicked(bool)");

    m_pBilinear = MakeCheckBox(pFrame, this, 0, "Bi-linear CheckBox", "Bilinear interpolation");
    Object::Connect(m_pBilinear, "2sigClicked()", this, "1slotBilinearClicked()");
    m_pMelScale = MakeCheckBox(pFrame, this, 1, "Mel Scale CheckBox", "Mel scale");
    Object::Connect(m_pMelScale, "2sigClicked()", this, "1slotMelScaleClicked()");
    m_pReassignment = MakeCheckBox(pFrame, this, 2, "Reassignment CheckBox", "Reassignment");
    Object::Connect(m_pReassignment, "2sigClicked()", this, "1slotReassignmentClicked()");

    MakeStepper(kFFTSize, "FFT Size PushButton", "FFT Size:", "1slotFFTSizeClicked(bool)");
    MakeStepper(kZeroPadding, "FFT Zero Padding PushButton", "FFT Zero Padding:", "1slotFFTZeroPaddingClicked(bool)");
    MakeStepper(kOverlap, "FFT Overlap PushButton", "FFT Overlap:", "1slotFFTOverlapClicked(bool)");
    MakeStepper(kWindow, "Window PushButton", "Window:", "1slotFFTWindowClicked(bool)");

    UpdateFromPreferences();
    slotUpdateWaveformAlpha();
    slotUpdateSpectrogramAlpha();

    m_pSpectrogram->SetType(int32_t(ReadStepper(kType)));
    m_pSpectrogram->SetBilinearInterpolation(m_pBilinear->IsChecked());
    m_pSpectrogram->SetAmpRange(0.0f, fAmpRange);
    m_pSpectrogram->SetReassignment(m_pReassignment->IsChecked());
    m_pSpectrogram->SetFFTSize(int32_t(ReadStepper(kFFTSize)));
    m_pSpectrogram->SetFFTZeroPadding(int32_t(ReadStepper(kZeroPadding)));
    m_pSpectrogram->SetFFTOverlap(int32_t(ReadStepper(kOverlap)));
    m_pSpectrogram->SetFFTWindow(int32_t(ReadStepper(kWindow)));

    m_pFirstWaveform->SetInterpolationOrder(int32_t(ReadInterpolationOrder()));
    m_pSecondWaveform->SetInterpolationOrder(int32_t(ReadInterpolationOrder()));

    SetHeight(kHeight);
    SetLayoutName("EditorToolBar");
    LoadLayout();
}

SimplePushButton* EditorToolBar::MakeStepper(Stepper stepper, const char* szName, const char* szLabel,
                                             const char* szSlot)
{
    auto* pButton = new SimplePushButton(GetFrame(), this, szName, String(), szLabel);
    pButton->m_bRightClickEnabled = true;
    pButton->SetGeometry(kStepperX, kStepperTop + int32_t(stepper) * kStepperPitch, kStepperWidth, kStepperHeight);
    for (const bool bAdvance : {true, false})
    {
        auto* pProxy = new Util::SignalProxy("SignalProxy", 0, bAdvance, nullptr);
        pButton->TakeOwnership(pProxy);
        Object::Connect(pButton, bAdvance ? "2sigClicked()" : "2sigRightClicked()", pProxy, "1slotProxyBool()");
        Object::Connect(pProxy, "2sigProxy(bool)", this, szSlot);
    }
    m_pSteppers[stepper] = pButton;
    return pButton;
}

uint32_t EditorToolBar::ReadStepper(Stepper stepper) const
{
    const uint32_t uIndex = ReadUInt(this, GetStepperKey(stepper), GetStepperDefault(stepper));
    return uIndex < GetStepperCount(stepper) ? uIndex : GetStepperDefault(stepper);
}

uint32_t EditorToolBar::ReadInterpolationOrder() const
{
    return std::min(ReadUInt(this, kInterpolationOrderKey, kDefaultInterpolationOrder), kMaxInterpolationOrder);
}

void EditorToolBar::UpdateFromPreferences()
{
    m_pSteppers[kType]->SetCaption(GetStepperCaption(kType, ReadStepper(kType)));
    m_pBilinear->SetChecked(ReadBool(this, kBilinearKey, kDefaultBilinear));
    m_pMelScale->SetChecked(false);
    m_pReassignment->SetChecked(ReadBool(this, kReassignmentKey, kDefaultReassignment));
    for (const Stepper stepper : {kFFTSize, kZeroPadding, kOverlap, kWindow})
        m_pSteppers[stepper]->SetCaption(GetStepperCaption(stepper, ReadStepper(stepper)));
}

// ---- Sliders

void EditorToolBar::slotUpdateWaveformAlpha()
{
    const float fOpacity = m_pWaveformOpacity->GetValue();
    WriteFloat(this, kWaveformOpacityKey, fOpacity);
    const uint8_t uTransparency = OpacityToTransparency(fOpacity);
    m_pFirstWaveform->SetTransparency(uTransparency);
    m_pSecondWaveform->SetTransparency(uTransparency);
    sigAudioDisplayAlphaChanged();
}

void EditorToolBar::slotUpdateSpectrogramAlpha()
{
    const float fOpacity = m_pSpectrogramOpacity->GetValue();
    WriteFloat(this, kSpectrogramOpacityKey, fOpacity);
    m_pSpectrogram->SetTransparency(OpacityToTransparency(fOpacity));
    sigAudioDisplayAlphaChanged();
}

void EditorToolBar::slotUpdateAmpRange()
{
    const float fRange = m_pAmpRange->GetValue();
    WriteFloat(this, kAmpRangeKey, fRange);
    m_pSpectrogram->SetAmpRange(0.0f, fRange);
}

void EditorToolBar::slotUpdateIntOrder()
{
    const float fValue = m_pInterpolationOrder->GetValue();
    const uint32_t uOrder = fValue < 0.0f ? 0 : uint32_t(fValue + 0.5f);
    WriteUInt(this, kInterpolationOrderKey, uOrder);
    m_pFirstWaveform->SetInterpolationOrder(int32_t(uOrder));
    m_pSecondWaveform->SetInterpolationOrder(int32_t(uOrder));
}

// ---- Check boxes (each has toggled itself before these run)

void EditorToolBar::slotBilinearClicked()
{
    const bool bOn = m_pBilinear->IsChecked();
    m_pSpectrogram->SetBilinearInterpolation(bOn);
    WriteBool(this, kBilinearKey, bOn);
}

void EditorToolBar::slotMelScaleClicked()
{
    WriteBool(this, kMelScaleKey, m_pMelScale->IsChecked());
}

void EditorToolBar::slotReassignmentClicked()
{
    const bool bOn = m_pReassignment->IsChecked();
    m_pSpectrogram->SetReassignment(bOn);
    WriteBool(this, kReassignmentKey, bOn);
}

// ---- Stepping buttons

void EditorToolBar::Step(Stepper stepper, bool bAdvance)
{
    const SpectrogramSettings& settings = m_pSpectrogram->GetSettings();
    int32_t iCurrent = 0;
    switch (stepper)
    {
    case kType:
        iCurrent = settings.iType;
        break;
    case kFFTSize:
        iCurrent = settings.iFFTSize;
        break;
    case kZeroPadding:
        iCurrent = settings.iZeroPadding;
        break;
    case kOverlap:
        iCurrent = settings.iOverlap;
        break;
    case kWindow:
        iCurrent = settings.iWindow;
        break;
    default:
        return;
    }
    const auto n = int32_t(GetStepperCount(stepper));
    const int32_t iNew = ((iCurrent + (bAdvance ? 1 : n - 1)) % n + n) % n;
    switch (stepper)
    {
    case kType:
        m_pSpectrogram->SetType(iNew);
        break;
    case kFFTSize:
        m_pSpectrogram->SetFFTSize(iNew);
        break;
    case kZeroPadding:
        m_pSpectrogram->SetFFTZeroPadding(iNew);
        break;
    case kOverlap:
        m_pSpectrogram->SetFFTOverlap(iNew);
        break;
    case kWindow:
        m_pSpectrogram->SetFFTWindow(iNew);
        break;
    default:
        break;
    }
    WriteUInt(this, GetStepperKey(stepper), uint32_t(iNew));
    UpdateFromPreferences();
}

void EditorToolBar::slotFFTSizeClicked(bool bAdvance)
{
    Step(kFFTSize, bAdvance);
}

void EditorToolBar::slotTypeClicked(bool bAdvance)
{
    Step(kType, bAdvance);
}

void EditorToolBar::slotFFTZeroPaddingClicked(bool bAdvance)
{
    Step(kZeroPadding, bAdvance);
}

void EditorToolBar::slotFFTOverlapClicked(bool bAdvance)
{
    Step(kOverlap, bAdvance);
}

void EditorToolBar::slotFFTWindowClicked(bool bAdvance)
{
    Step(kWindow, bAdvance);
}

void EditorToolBar::Paint(DrawContext* pDC)
{
    pDC->DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), DrawContext::Fill, kBackground,
                  GetEffectiveTransparency());
    Window::Paint(pDC);
}
} // namespace UI
