#pragma once

#include <cstdint>

#include "UI/Image.h"
#include "UI/Window.h"
#include "drum/state/ChannelID.h"
#include "drum/state/DrumConstants.h"

class Plugin;

namespace DSP::Drum
{
class ChannelState;
class DrumState;
} // namespace DSP::Drum

namespace UI
{
class DrumComboBox;
class DrumPushButton;
class DrumSlider;
class MarqueeBar;
class Skin;
class Text;

// The floating panel of one channel's sound settings: output bus, choke group, MIDI note
// with Auto-Map (learning the note from the next note-on at the MIDI input), pitch, decay,
// high-pass and low-pass sliders, bit depth, and the Reset and Fit buttons. It always shows
// the first selected channel of the kit; with none, its eleven controls are disabled.
//
// Edits go to the drum state by direct calls; the panel updates its controls only when the
// drum state answers (sigUIUpdateChannelDSP here, the other channel signals through the main
// window, which calls ShowSelectedChannel). Learning runs in the drum element, started and
// stopped by element commands. UI thread only.
class InfoPanel : public Window
{
    TAMBORO_OBJECT(UI::InfoPanel, UI::Window,
                   SLOTS((slotUpdateChannelDSP, (DSP::Drum::ChannelID, idChannel)), (slotOutputChanged, (uint, uIndex)),
                         (slotChokeGroupChanged, (uint, uIndex)), (slotMIDINoteChanged, (uint, uIndex)),
                         (slotBitDepthChanged, (uint, uIndex)), (slotPitchPositionChanged, (uint, uPosition)),
                         (slotDecayPositionChanged, (uint, uPosition)),
                         (slotHighpassPositionChanged, (uint, uPosition)),
                         (slotLowpassPositionChanged, (uint, uPosition)), (slotPitchSliderDoubleClicked),
                         (slotDecaySliderDoubleClicked), (slotHighpassSliderDoubleClicked),
                         (slotLowpassSliderDoubleClicked), (slotResetClicked), (slotFitClicked), (slotAutoMapClicked),
                         (slotDoneAutoMapping)))

public:
    // The resource picture behind the panel.
    static String BackgroundImageName();
    // The parameter ranges the sliders span: the drum's setting ranges.
    static constexpr float kPitchMin = float(DSP::Drum::PitchRange.min);
    static constexpr float kPitchMax = float(DSP::Drum::PitchRange.max);
    static constexpr float kDecayMin = DSP::Drum::DecayRange.min;
    static constexpr float kDecayMax = DSP::Drum::DecayRange.max;
    static constexpr float kHighpassMin = DSP::Drum::HighpassRange.min;
    static constexpr float kHighpassMax = DSP::Drum::HighpassRange.max;
    static constexpr float kLowpassMin = DSP::Drum::LowpassRange.min;
    static constexpr float kLowpassMax = DSP::Drum::LowpassRange.max;

    // pParent null makes the panel a top-level window of its frame. The skin is read only
    // here; a missing key throws InvalidSkin out of the constructor. Ends with a refresh. The
    // drum state must outlive the panel.
    InfoPanel(DSP::Drum::DrumState& state, Frame* pFrame, Plugin* pPlugin, Window* pParent, Skin* pSkin);
    ~InfoPanel() override;

    // Takes the first selected channel of the drum state and shows it.
    void ShowSelectedChannel();
    // Stores the channel index and refreshes (which reads the selection again).
    void SetChannel(uint32_t uIndex, bool bValid);
    // The shown channel's record, or null when none is shown.
    DSP::Drum::ChannelState* GetChannel() const;
    // Stops learning (posting the stop command even when idle) and shows idle.
    void CancelAutoMap();
    // Caption, marquee and the shown channel's MIDI note, after the learning flag.
    void UpdateAutoMapControls();

    bool IsAutoMapping() const noexcept { return m_bAutoMapping; }

    // Slider position p of range R to the parameter, and back.
    static float PositionToValue(uint32_t uPosition, uint32_t uRange, float fMin, float fMax) noexcept;
    static int32_t PositionToPitch(uint32_t uPosition, uint32_t uRange) noexcept;
    static uint32_t PitchToPosition(int32_t iCents, uint32_t uRange) noexcept;
    static uint32_t ValueToPosition(float fValue, uint32_t uRange, float fMin, float fMax) noexcept;

    Text* GetChannelLabel() const noexcept { return m_pChannelLabel; }
    DrumComboBox* GetOutputComboBox() const noexcept { return m_pOutputComboBox; }
    DrumComboBox* GetChokeGroupComboBox() const noexcept { return m_pChokeGroupComboBox; }
    DrumComboBox* GetMIDINoteComboBox() const noexcept { return m_pMIDINoteComboBox; }
    DrumComboBox* GetBitDepthComboBox() const noexcept { return m_pBitDepthComboBox; }
    DrumPushButton* GetAutoMapButton() const noexcept { return m_pAutoMapButton; }
    DrumPushButton* GetResetButton() const noexcept { return m_pResetButton; }
    DrumPushButton* GetFitButton() const noexcept { return m_pFitButton; }
    DrumSlider* GetPitchSlider() const noexcept { return m_pPitchSlider; }
    DrumSlider* GetDecaySlider() const noexcept { return m_pDecaySlider; }
    DrumSlider* GetHighpassSlider() const noexcept { return m_pHighpassSlider; }
    DrumSlider* GetLowpassSlider() const noexcept { return m_pLowpassSlider; }
    MarqueeBar* GetMarqueeBar() const noexcept { return m_pMarqueeBar; }

    void slotUpdateChannelDSP(DSP::Drum::ChannelID idChannel);
    void slotOutputChanged(uint32_t uIndex);
    void slotChokeGroupChanged(uint32_t uIndex);
    void slotMIDINoteChanged(uint32_t uIndex);
    void slotBitDepthChanged(uint32_t uIndex);
    void slotPitchPositionChanged(uint32_t uPosition);
    void slotDecayPositionChanged(uint32_t uPosition);
    void slotHighpassPositionChanged(uint32_t uPosition);
    void slotLowpassPositionChanged(uint32_t uPosition);
    void slotPitchSliderDoubleClicked();
    void slotDecaySliderDoubleClicked();
    void slotHighpassSliderDoubleClicked();
    void slotLowpassSliderDoubleClicked();
    void slotResetClicked();
    void slotFitClicked();
    void slotAutoMapClicked();
    void slotDoneAutoMapping();

    void Paint(DrawContext* pDC) override;
    // Hiding leaves the panel's state alone; the main window cancels learning itself.
    void OnHide() override;

private:
    Text* MakeLabel(const char* pszName, const char* pszText, const char* pszPosKey, const char* pszColourKey,
                    uint32_t uFont, Skin* pSkin);
    DrumComboBox* MakeComboBox(const char* pszName, const char* pszRectKey, Skin* pSkin);
    DrumPushButton* MakeButton(const char* pszName, const char* pszCaption, const char* pszRectKey, Skin* pSkin);
    DrumSlider* MakeSlider(const char* pszName, const char* pszRectKey, uint32_t uTicks, Skin* pSkin);
    void Place(Window* pChild, const char* pszRectKey, Skin* pSkin);
    String Translate(const char* pszText) const;
    // Stops the drum element's learning and clears the flag.
    void PostStopAutoMap();

    DSP::Drum::DrumState& m_State;
    Plugin* m_pPlugin;
    Image m_background;
    Text* m_pChannelLabel = nullptr;
    DrumComboBox* m_pOutputComboBox = nullptr;
    DrumComboBox* m_pChokeGroupComboBox = nullptr;
    DrumComboBox* m_pMIDINoteComboBox = nullptr;
    DrumComboBox* m_pBitDepthComboBox = nullptr;
    DrumPushButton* m_pAutoMapButton = nullptr;
    DrumPushButton* m_pResetButton = nullptr;
    DrumPushButton* m_pFitButton = nullptr;
    DrumSlider* m_pPitchSlider = nullptr;
    DrumSlider* m_pDecaySlider = nullptr;
    DrumSlider* m_pHighpassSlider = nullptr;
    DrumSlider* m_pLowpassSlider = nullptr;
    MarqueeBar* m_pMarqueeBar = nullptr;
    bool m_bAutoMapping = false;
    // The channel the drum element was armed for while learning.
    DSP::Drum::ChannelID m_idArmedChannel = 0;
    uint32_t m_uChannelIndex = 0;
    bool m_bChannelValid = false;
};
} // namespace UI
