#pragma once

#include "UI/Window.h"

#include <cstdint>

namespace UI
{
class SimpleCheckBox;
class SimplePushButton;
class SimpleSlider;
class Spectrogram;
class Waveform;

// A strip of controls for the display settings of the audio editor: the opacity of the
// waveform and spectrogram displays, the waveforms' interpolation order and the
// spectrogram's amplitude range and analysis settings. Every setting is stored under a key
// beginning "EditorView." in the running application's preferences at once and handed to
// the displays again by the next tool bar, so the settings outlive the program's run.
// Stored values are brought back inside the controls' ranges: a slider's value is clamped to
// its range and an index outside its table counts as the default.
//
// Buttons that step through a list go forward on a left click and backward on a right one,
// both wrapping, starting from the spectrogram's current setting.
//
// UI thread only. The displays belong to others and must outlive the tool bar.
class EditorToolBar : public Window
{
    TAMBORO_OBJECT(UI::EditorToolBar, UI::Window, SIGNALS((sigAudioDisplayAlphaChanged)),
                   SLOTS((slotUpdateWaveformAlpha), (slotUpdateSpectrogramAlpha), (slotUpdateAmpRange),
                         (slotUpdateIntOrder), (slotBilinearClicked), (slotMelScaleClicked), (slotReassignmentClicked),
                         (slotFFTSizeClicked, (bool, bAdvance)), (slotTypeClicked, (bool, bAdvance)),
                         (slotFFTZeroPaddingClicked, (bool, bAdvance)), (slotFFTOverlapClicked, (bool, bAdvance)),
                         (slotFFTWindowClicked, (bool, bAdvance))))

public:
    static constexpr int32_t kHeight = 105;
    static constexpr Color kBackground = 0x626C7Bu;

    // The settings a tool bar keeps, with their keys and defaults.
    enum Stepper : uint32_t
    {
        kType = 0,
        kFFTSize,
        kZeroPadding,
        kOverlap,
        kWindow,
        kStepperCount,
    };
    static const char* GetStepperKey(Stepper stepper);
    static uint32_t GetStepperDefault(Stepper stepper);
    static uint32_t GetStepperCount(Stepper stepper);
    // The caption of an entry of a stepper's table; empty beyond it.
    static const char* GetStepperCaption(Stepper stepper, uint32_t uIndex);

    static constexpr const char* kWaveformOpacityKey = "EditorView.WaveformOpacity";
    static constexpr const char* kSpectrogramOpacityKey = "EditorView.SpectrogramOpacity";
    static constexpr const char* kAmpRangeKey = "EditorView.Spectrogram.AmpRange";
    static constexpr const char* kInterpolationOrderKey = "EditorView.Waveform.InterpolationOrder";
    static constexpr const char* kBilinearKey = "EditorView.Spectrogram.BilinearInterpolation";
    static constexpr const char* kMelScaleKey = "EditorView.Spectrogram.MelScale";
    static constexpr const char* kReassignmentKey = "EditorView.Spectrogram.Reassignment";

    // Builds the controls, hands the stored settings to the displays and loads the layout
    // "EditorToolBar" (the controls keep their built-in places without one).
    EditorToolBar(Frame* pFrame, Window* pParent, Waveform* pFirstWaveform, Waveform* pSecondWaveform,
                  Spectrogram* pSpectrogram);

    SimpleSlider* GetWaveformOpacitySlider() const noexcept { return m_pWaveformOpacity; }
    SimpleSlider* GetSpectrogramOpacitySlider() const noexcept { return m_pSpectrogramOpacity; }
    SimpleSlider* GetAmpRangeSlider() const noexcept { return m_pAmpRange; }
    SimpleSlider* GetInterpolationOrderSlider() const noexcept { return m_pInterpolationOrder; }
    SimpleCheckBox* GetBilinearCheckBox() const noexcept { return m_pBilinear; }
    SimpleCheckBox* GetMelScaleCheckBox() const noexcept { return m_pMelScale; }
    SimpleCheckBox* GetReassignmentCheckBox() const noexcept { return m_pReassignment; }
    SimplePushButton* GetStepperButton(Stepper stepper) const noexcept { return m_pSteppers[stepper]; }

    // Captions of the stepping buttons and the check boxes from the preferences; writes
    // nothing and changes no display.
    void UpdateFromPreferences();

    void slotUpdateWaveformAlpha();
    void slotUpdateSpectrogramAlpha();
    void slotUpdateAmpRange();
    void slotUpdateIntOrder();
    void slotBilinearClicked();
    void slotMelScaleClicked();
    void slotReassignmentClicked();
    void slotFFTSizeClicked(bool bAdvance);
    void slotTypeClicked(bool bAdvance);
    void slotFFTZeroPaddingClicked(bool bAdvance);
    void slotFFTOverlapClicked(bool bAdvance);
    void slotFFTWindowClicked(bool bAdvance);

    void Paint(DrawContext* pDC) override;

private:
    SimplePushButton* MakeStepper(Stepper stepper, const char* szName, const char* szLabel, const char* szSlot);
    // The stored index of a stepper, its default when outside its table.
    uint32_t ReadStepper(Stepper stepper) const;
    // Steps from the spectrogram's current index, stores and shows the new one.
    void Step(Stepper stepper, bool bAdvance);
    // The stored interpolation order within 0 .. 64.
    uint32_t ReadInterpolationOrder() const;

    Waveform* m_pFirstWaveform;
    Waveform* m_pSecondWaveform;
    Spectrogram* m_pSpectrogram;
    SimpleSlider* m_pWaveformOpacity = nullptr;
    SimpleSlider* m_pSpectrogramOpacity = nullptr;
    SimpleSlider* m_pAmpRange = nullptr;
    SimpleSlider* m_pInterpolationOrder = nullptr;
    SimpleCheckBox* m_pBilinear = nullptr;
    SimpleCheckBox* m_pMelScale = nullptr;
    SimpleCheckBox* m_pReassignment = nullptr;
    SimplePushButton* m_pSteppers[kStepperCount] = {};
};
} // namespace UI
