#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "UI/Image.h"
#include "UI/Window.h"
#include "Util/FilePath.h"
#include "Util/String.h"
#include "drum/state/ChannelID.h"
#include "plugin/PluginWindow.h"

namespace DSP::Drum
{
class ChannelState;
class DrumState;
} // namespace DSP::Drum

namespace UI
{
class BangButton;
class ChannelDragImage;
class PanKnob;
class PixmapButton;
class Skin;
class VolumeSlider;

// One row of the channel view: the sample name, sixteen step cells with velocity bars, and
// the channel's file, step, bang, mute, solo, pan and volume controls, all drawn from the
// skin. The strip reads its channel's record on every paint and makes every edit through the
// drum state, which announces the change; the owner then calls Refresh.
//
// The step mode chooses which steps the cells show: mode 0 every fourth step of the
// pattern, modes 1 and 2 every second step of either half, modes 3 to 6 one quarter each.
// A press in the cells switches the step on; a drag paints velocities from the height of
// the mouse in the bar area (erases with Option held); a release at the press point on a
// step that was on switches it off. A press on the drag handle picks the strip up: a scaled,
// half-transparent picture of it follows the mouse inside the strip's parent, and
// sigChannelDrag reports each move (with the strip) and the release (with null). UI thread
// only.
class Channel : public Window, public PluginWindow
{
    TAMBORO_OBJECT(UI::Channel, UI::Window,
                   SIGNALS((sigChannelDrag, (UI::Channel*, pChannel)),
                           (sigFileBrowse, (DSP::Drum::ChannelID, idChannel)),
                           (sigFileStep, (DSP::Drum::ChannelID, idChannel), (bool, bUp)),
                           (sigShowChannelSampleMenu, (DSP::Drum::ChannelID, idChannel))),
                   SLOTS((slotFileBrowse), (slotFileStep, (bool, bUp)), (slotBang), (slotPanChanged), (slotResetPan),
                         (slotVolumeChanged), (slotMuteChanged), (slotSoloChanged)))

public:
    static constexpr uint32_t kColumns = 16;

    // A missing skin entry throws InvalidSkin out of the constructor. The drum state (the
    // document the strip edits) and its channel record must outlive the strip.
    Channel(DSP::Drum::DrumState& state, DSP::Drum::ChannelState* pChannel, PluginFrame* pFrame, Window* pParent,
            const String& strName, Skin* pSkin, uint32_t uStepMode);
    ~Channel() override;

    DSP::Drum::ChannelState* GetChannel() const noexcept { return m_pChannel; }
    DSP::Drum::ChannelID GetChannelID() const;
    String GetSampleName() const;
    FilePath GetSamplePath() const;
    bool IsSelected() const;
    DSP::Drum::DrumState& GetDrumState() const noexcept { return m_State; }
    int32_t GetCurrentPattern() const;

    uint32_t GetStepMode() const noexcept { return m_uStepMode; }
    // Repaints the whole strip when the mode changes.
    void SetStepMode(uint32_t uMode);
    // The channel's playing activity: 0 unlit, 1 to 127 lit in proportion, a negative value
    // (128 to 255 as a byte) fully lit.
    void SetActivityLevel(int8_t iLevel);
    // Controls from the record, then a repaint.
    void Refresh();

    // The step column c shows, and how many steps one cell covers, in the current mode.
    uint32_t ColumnToStep(uint32_t uColumn) const noexcept;
    uint32_t GetStepCellWidth() const noexcept;
    int32_t VelocityToPixels(uint8_t uVelocity) const noexcept;
    uint8_t PixelsToVelocity(int32_t iPixels) const noexcept;
    Rect GetStepsRect() const noexcept;
    uint32_t GetStepAt(const Point& pt) const noexcept;
    int32_t GetLevelAt(const Point& pt) const noexcept;

    BangButton* GetBangButton() const noexcept { return m_pBangButton; }
    PixmapButton* GetMuteButton() const noexcept { return m_pMuteButton; }
    PixmapButton* GetSoloButton() const noexcept { return m_pSoloButton; }
    PanKnob* GetPanKnob() const noexcept { return m_pPanKnob; }
    // The picture that follows the mouse while the strip is dragged; null otherwise.
    ChannelDragImage* GetDragImage() const noexcept { return m_pDragImage.get(); }
    VolumeSlider* GetVolumeSlider() const noexcept { return m_pVolumeSlider; }

    void slotFileBrowse();
    void slotFileStep(bool bUp);
    void slotBang();
    void slotPanChanged();
    void slotResetPan();
    void slotVolumeChanged();
    void slotMuteChanged();
    void slotSoloChanged();

    void Paint(DrawContext* pDC) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;

private:
    enum DragMode : int32_t
    {
        kIdle = 0,
        kMovingStrip = 1,
        kEditingSteps = 2,
    };

    void UpdateControls();
    void StartMovingStrip(const Point& pt);
    void MoveDragImage();
    void PaintSteps(const Point& pt, bool bErase);
    uint32_t StepWord(uint32_t uStep) const;
    PixmapButton* MakeButton(const String& strName, const String& strKey, Skin* pSkin, bool bBang = false);

    DSP::Drum::DrumState& m_State;
    DSP::Drum::ChannelState* m_pChannel;
    uint32_t m_uStepMode;
    Image m_backgroundUnselected;
    Image m_backgroundSelected;
    PixmapButton* m_pFileButton = nullptr;
    PixmapButton* m_pFileStepUpButton = nullptr;
    PixmapButton* m_pFileStepDownButton = nullptr;
    PixmapButton* m_pMuteButton = nullptr;
    PixmapButton* m_pSoloButton = nullptr;
    BangButton* m_pBangButton = nullptr;
    PanKnob* m_pPanKnob = nullptr;
    VolumeSlider* m_pVolumeSlider = nullptr;
    Rect m_sampleNameRect;
    Color m_sampleNameColour = 0;
    Color m_invalidSampleNameColour = 0;
    int32_t m_iDragMode = kIdle;
    Rect m_dragHandleRect;
    std::optional<Point> m_dragStart;
    std::unique_ptr<ChannelDragImage> m_pDragImage;
    std::optional<Point> m_stepPress;
    std::optional<uint32_t> m_pressedStep;
    std::optional<bool> m_bStepWasOn;
    Rect m_firstStepRect;
    Rect m_stepOverlayRect;
    int32_t m_iStepStride = 0;
    Image m_activeOverlay;
    Image m_inactiveOverlay;
    std::optional<Point> m_lastMouse;
};
} // namespace UI
