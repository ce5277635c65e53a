#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "UI/Context.h"
#include "UI/Text.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
// The abstract linear slider: turns mouse and keyboard input on a horizontal or vertical
// track into an integer pixel position from 0 to the maximum, the length of the content
// rectangle. It knows nothing of values: owners map theirs to positions and back.
//
// It moves its position itself only for drags, jumps to a pressed point and right-click
// positioning; paging, stepping, key adjustment, precision drags and typed entry are only
// reported as signals, and the owner decides what they mean and calls SetPosition.
// Subclasses describe their geometry through the virtual rectangle operations and paint.
//
// Mouse states: 0 idle, 1 dragging, 2 paging before the first repeat, 3 paging repeating,
// 4 stepping before the first repeat, 5 stepping repeating. Paging and stepping repeat
// after 500 ms and then every 100 ms on frame timers, always toward the mouse.
//
// Rectangles are in the slider's own coordinates with inclusive edges; the empty rectangle
// is {0, -1, 0, -1}. UI thread only.
class Slider : public Window
{
    TAMBORO_OBJECT(UI::Slider, UI::Window,
                   SIGNALS((sigPositionChanged, (uint, uPosition)), (sigUserPositionChanged, (uint, uPosition)),
                           (sigPrecisionMouseMove, (uint, uBase), (int, iOffset)), (sigPostUndoEvent), (sigUserEdit),
                           (sigEdited, (const String&, strText)), (sigMouseGrabbed), (sigMouseReleased),
                           (sigUserStepped, (bool, bUp), (int, iMouse), (bool, bRepeat)),
                           (sigUserPaged, (bool, bUp), (int, iMouse), (bool, bRepeat)),
                           (sigKeyAdjust, (bool, bUp), (const checked_uint&, step), (bool, bRepeat)), (sigKeyRelease),
                           (sigSliderDoubleClicked), (sigAltClicked), (sigGrabFocus), (sigReceivedFocus),
                           (sigLostFocus)),
                   SLOTS((slotEditDialog)))

public:
    enum Orientation : uint32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum MouseState : int32_t
    {
        Idle = 0,
        Dragging = 1,
        Paging = 2,
        PagingRepeat = 3,
        Stepping = 4,
        SteppingRepeat = 5,
    };

    // The in-place editor of typed entry of the sliders of a context (Context::ValueEditor):
    // the UI core's value field is the default; with none installed (nullptr), typed entry is
    // treated as cancelled.
    using InPlaceEditor = Context::ValueEditor;
    static void SetInPlaceEditor(Context* pContext, InPlaceEditor editor);

    // The readout child is created here: "<name> Readout Text", empty, designer role 3.
    Slider(Frame* pFrame, Window* pParent, const String& strName, uint32_t uOrientation);

    // Clamps to the maximum and stores; a vertical slider places its readout; emits
    // sigPositionChanged when the position changed; always repaints.
    void SetPosition(uint32_t uPosition);
    uint32_t GetPosition() const noexcept { return m_uPosition; }
    uint32_t GetMaximum() const noexcept { return m_uMaximum; }
    int32_t GetMouseState() const noexcept { return m_iMouseState; }
    uint32_t GetOrientation() const noexcept { return m_uOrientation; }
    Text* GetReadout() const noexcept { return m_pReadout; }

    // The clamped point position, snapped when snap positions exist, through SetPosition;
    // sigUserPositionChanged when the requested position differs from the one before.
    void SetPositionFromPoint(const Point& pt);
    // Horizontal: x - content left; vertical: content bottom - y; clamped into 0..length.
    int32_t PointToPosition(const Point& pt, bool bClamp) const;
    // The unclamped point position - base - 1.
    int32_t GetPrecisionOffset(const Point& pt, uint32_t uBase) const;
    // Rescales the position to a new content length (no signal, no repaint).
    void RescalePosition();

    void SetReadoutText(const String& strText);
    void SetReadoutColor(Color colour);
    void SetReadoutMode(uint32_t uMode);
    uint32_t GetReadoutMode() const noexcept { return m_uReadoutMode; }
    // The custom readout area size when set, else 50 (horizontal) or 30 (vertical).
    int32_t GetReadoutSize() const noexcept;
    void SetReadoutSize(const std::optional<int32_t>& size);
    void ShowSnapLabel();
    bool IsInTrackOrEditRect(const Point& pt) const;
    // A paging or stepping press becomes a drag with grab offset 0.
    void SwitchToDrag();

    void SetSnapPositions(std::vector<uint32_t> positions, std::vector<String> labels = {});
    const std::vector<uint32_t>& GetSnapPositions() const noexcept { return m_snapPositions; }

    // Options every drum slider keeps at their defaults.
    bool m_bTakeFocusOnClick = true;
    bool m_bTypedEntryEnabled = true;
    bool m_bPageOnTrackClick = false;
    bool m_bDoubleClickHandled = true;
    bool m_bRightClickPositioning = false;

    void slotEditDialog();

    // ---- Geometry, described by subclasses
    virtual Rect GetContentRect() const;
    virtual Rect GetTrackRect() const { return GetContentRect(); }
    virtual void GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const
    {
        iBefore = 0;
        iAfter = 0;
    }
    virtual Rect GetStepDownRect() const { return Rect(); }
    virtual Rect GetStepUpRect() const { return Rect(); }
    virtual Rect GetHorizontalEditRect() const { return Rect(); }
    virtual Rect GetVerticalEditRect() const { return Rect(); }
    virtual void PlaceReadout();
    // After the readout's text changed; for subclasses that lay it out anew.
    virtual void OnReadoutChanged() {}
    virtual uint8_t GetDisabledDimming() const { return 120; }

    Rect GetFrameRect() const override;
    void OnEnabledChanged() override;
    void OnGeometryChanged() override;
    void OnTransparencyChanged() override;
    void OnFocusIn() override;
    void OnFocusOut() override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;
    bool OnKeyUp(uint32_t uKey, uint32_t uModifiers) override;

protected:
    bool IsCaptured() const noexcept;
    // The characters typed entry refuses: letters, punctuation, symbols and separators of
    // Latin-1 and 9..13, except ',' '-' '.'; 255 is not examined.
    static std::vector<uint8_t> RefusedEntryCharacters();

private:
    int32_t ContentLength() const;
    void TakeFocus();
    void CommonPressTail();
    void StopRepeatTimer();

    uint32_t m_uOrientation;
    uint32_t m_uReadoutMode = 1;
    Text* m_pReadout = nullptr;
    int32_t m_iReadoutAreaSize = 1;
    int32_t m_iReadoutMeasure = 1;
    std::optional<int32_t> m_customReadoutSize;
    int32_t m_iMouseState = Idle;
    std::optional<uint32_t> m_repeatTimer;
    std::optional<int32_t> m_grabOffset;
    uint32_t m_uPosition = 0;
    uint32_t m_uMaximum = 1;
    std::optional<uint32_t> m_precisionBase;
    std::vector<uint32_t> m_snapPositions;
    std::vector<String> m_snapLabels;
};
} // namespace UI
