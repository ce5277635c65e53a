#pragma once

#include <cstdint>

#include "UI/Image.h"
#include "UI/Rect.h"
#include "UI/Window.h"
#include "plugin/PluginWindow.h"

namespace DSP::Drum
{
class DrumState;
} // namespace DSP::Drum

namespace UI
{
class DrumPixmapButton;
class LCD;
class Skin;
class Stepper;

// The strip of global controls along the bottom of the drum editor: play, stop, record and
// slave-to-host, the tempo, swing and pattern displays, song mode with the song bar and
// length, the add, delete and info buttons, and the MIDI drag area that drags the current
// pattern (in song mode the song) out of the editor as a Standard MIDI File.
//
// The view keeps no copy of the drum state's values: it reaches the drum state through its
// plug-in frame on every use, edits it by direct calls and shows it again when the state
// signals a change. The transport changes without a signal while the drum machine follows
// the host, so the main window's pulse calls PollShuttleState. UI thread only.
class MasterView : public Window, public PluginWindow
{
    TAMBORO_OBJECT(UI::MasterView, UI::Window,
                   SIGNALS((sigRemoveSelectedChannels), (sigShowInfoPanel), (sigAddChannel),
                           (sigDeleteSelectedChannels), (sigMIDIDragStarted), (sigMIDIDragEnded)),
                   SLOTS((slotRecordClicked), (slotPlayClicked), (slotStopClicked), (slotAddChannel),
                         (slotDeleteSelectedChannels), (slotInfoClicked),
                         (slotPatternStep, (bool, bUp), (uint, uCount)), (slotSwingStep, (bool, bUp), (uint, uCount)),
                         (slotSwingChanged), (slotTempoChanged), (slotTempoLCDChanged), (slotSongBarLCDChanged),
                         (slotSongLengthLCDChanged), (slotCurrentPatternChanged), (slotRecordChanged),
                         (slotShuttleStateChanged), (slotSongModeClicked), (slotSongModeChanged),
                         (slotSongPropertiesChanged), (slotSlaveToHostClicked), (slotSlaveToHostChanged)))

public:
    static constexpr int32_t kLeft = 0;
    static constexpr int32_t kTop = 412;
    static constexpr int32_t kWidth = 650;
    static constexpr int32_t kHeight = 68;

    // pFrame is the editor's plug-in frame; the skin is read only here. A missing skin key
    // throws InvalidSkin out of the constructor (only "MasterMidiDragImage" may be absent).
    MasterView(PluginFrame* pFrame, Skin* pSkin);
    ~MasterView() override;

    // The drum state of the frame's plug-in; null when the plug-in has no drum element.
    DSP::Drum::DrumState* GetDrumState() const;

    // Shows every setting of the drum state again.
    void UpdateAll();
    // The pending pattern, flashing, or else the pattern the engine plays.
    void UpdatePatternDisplay();
    // UpdateAll when the engine's transport changed since the last poll.
    void PollShuttleState();
    void UpdateTempoDisplay();
    void UpdateSwingDisplay();
    void UpdateSongDisplays();
    void UpdateTransportButtons();
    void UpdateSlaveToHostButton();

    const Rect& GetMIDIDragRect() const noexcept { return m_midiDragRect; }
    const Image& GetMIDIDragImage() const noexcept { return m_midiDragImage; }

    DrumPixmapButton* GetAddButton() const noexcept { return m_pAddButton; }
    DrumPixmapButton* GetDeleteButton() const noexcept { return m_pDeleteButton; }
    DrumPixmapButton* GetInfoButton() const noexcept { return m_pInfoButton; }
    DrumPixmapButton* GetSongModeButton() const noexcept { return m_pSongModeButton; }
    DrumPixmapButton* GetRecordButton() const noexcept { return m_pRecordButton; }
    DrumPixmapButton* GetPlayButton() const noexcept { return m_pPlayButton; }
    DrumPixmapButton* GetStopButton() const noexcept { return m_pStopButton; }
    DrumPixmapButton* GetSlaveToHostButton() const noexcept { return m_pSlaveToHostButton; }
    LCD* GetPatternLCD() const noexcept { return m_pPatternLCD; }
    LCD* GetSwingLCD() const noexcept { return m_pSwingLCD; }
    LCD* GetSongBarLCD() const noexcept { return m_pSongBarLCD; }
    LCD* GetSongLengthLCD() const noexcept { return m_pSongLengthLCD; }
    LCD* GetTempoLCD() const noexcept { return m_pTempoLCD; }
    Stepper* GetPatternStepper() const noexcept { return m_pPatternStepper; }
    Stepper* GetSwingStepper() const noexcept { return m_pSwingStepper; }

    void slotRecordClicked();
    void slotPlayClicked();
    void slotStopClicked();
    void slotAddChannel();
    void slotDeleteSelectedChannels();
    void slotInfoClicked();
    void slotPatternStep(bool bUp, uint32_t uCount);
    void slotSwingStep(bool bUp, uint32_t uCount);
    void slotSwingChanged();
    void slotTempoChanged();
    void slotTempoLCDChanged();
    void slotSongBarLCDChanged();
    void slotSongLengthLCDChanged();
    void slotCurrentPatternChanged();
    void slotRecordChanged();
    void slotShuttleStateChanged();
    void slotSongModeClicked();
    void slotSongModeChanged();
    void slotSongPropertiesChanged();
    void slotSlaveToHostClicked();
    void slotSlaveToHostChanged();

    void Paint(DrawContext* pDC) override;
    // A press in the MIDI drag area writes the MIDI file and drags it out; every press is
    // consumed.
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;

private:
    DrumPixmapButton* MakeButton(const char* pszName, const char* pszKey, Skin* pSkin, const char* pszSlot);
    // A display from the skin keys "Master<key>Display..." with the digit rectangles named by
    // the suffixes, most significant first.
    LCD* MakeDisplay(const char* pszName, const char* pszKey, std::initializer_list<const char*> digits, Skin* pSkin,
                     uint32_t uIntegerDigits);
    Stepper* MakeStepper(const char* pszName, const char* pszKey, Skin* pSkin, const char* pszSlot);
    // Writes the drag file and runs the native drag; returns when the drag has ended.
    void DragMIDIFile(const Point& pt);

    DrumPixmapButton* m_pAddButton = nullptr;
    DrumPixmapButton* m_pDeleteButton = nullptr;
    DrumPixmapButton* m_pInfoButton = nullptr;
    DrumPixmapButton* m_pSongModeButton = nullptr;
    DrumPixmapButton* m_pRecordButton = nullptr;
    DrumPixmapButton* m_pPlayButton = nullptr;
    DrumPixmapButton* m_pStopButton = nullptr;
    DrumPixmapButton* m_pSlaveToHostButton = nullptr;
    LCD* m_pPatternLCD = nullptr;
    LCD* m_pSwingLCD = nullptr;
    LCD* m_pSongBarLCD = nullptr;
    LCD* m_pSongLengthLCD = nullptr;
    LCD* m_pTempoLCD = nullptr;
    Stepper* m_pPatternStepper = nullptr;
    Stepper* m_pSwingStepper = nullptr;
    Image m_midiDragImage;
    Rect m_midiDragRect{0, -1, 0, -1};
    int32_t m_iLastShuttleState = 0;
};
} // namespace UI
