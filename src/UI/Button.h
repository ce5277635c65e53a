#pragma once

#include <cstdint>

#include "UI/Window.h"

namespace UI
{
// The abstract base of every clickable button: turns left presses, drags and releases,
// right clicks and the keypad Enter key into its five signals and keeps the down state that
// the subclasses paint as their pressed look. It draws nothing itself (Paint stays with the
// subclass) and dims itself and its children by GetDisabledDimming while disabled.
//
// How a left press becomes a click depends on the mode, which the owner may change at any
// time:
// - Momentary: the press captures the mouse and sets the button down; while captured the
//   down state follows the pointer in and out; the release clears it and clicks when inside.
// - Latch: like Momentary, but the release leaves the button down until the owner calls
//   SetDown(false); a press on a button that is down does nothing.
// - ClickOnPress: sigClicked at the press; no capture, no down state.
// - Toggle: every press flips the down state, then sigClicked; no capture.
// Whatever the mode, a left press with Option held (read from the keyboard at that moment,
// not from the event) only emits sigAltClicked. A right press is handled only with
// m_bRightClickEnabled; it captures, and the right release clears the down state and emits
// sigRightClicked when inside. The keypad Enter key (not Return) clicks: in Momentary and
// ClickOnPress with Shift it is a right click; in Latch and Toggle it sets or flips the down
// state like a press. Auto-repeated Enter keys click again.
//
// A mode outside 0..3 leaves left presses, moves, releases and Enter to the parent, but a
// press inside still takes the focus and an Option-press still emits sigAltClicked.
//
// Signals are emitted from inside the handlers, after the down state changed, so receivers
// see the new state. UI thread only.
class Button : public Window
{
    TAMBORO_OBJECT(UI::Button, UI::Window,
                   SIGNALS((sigClicked), (sigRightClicked), (sigAltClicked), (sigMousePress), (sigMouseRelease)))

public:
    enum Mode : int32_t
    {
        Momentary = 0,
        Latch = 1,
        ClickOnPress = 2,
        Toggle = 3,
    };

    Button(Frame* pFrame, Window* pParent, const String& strName, int32_t iMode);

    // Stores the down state and repaints the whole button when it changes; no signal, no
    // change of mode or capture. Owners latch and release buttons with it.
    void SetDown(bool bDown);
    bool IsDown() const noexcept { return m_bDown; }

    // The level added to the transparency of the button and its children while disabled.
    virtual uint8_t GetDisabledDimming() const { return 120; }

    void OnEnabledChanged() override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;

    // Public: owners and subclasses set them directly; a change takes effect at the next event.
    int32_t m_iMode;
    bool m_bRightClickEnabled = false;
    // A left or right press focuses the button (DrumPushButton and DrumPixmapButton clear it).
    bool m_bTakeFocusOnClick = true;
    bool m_bDown = false;
    // In Momentary mode also emit sigMousePress at the press and sigMouseRelease at the
    // release, inside or outside.
    bool m_bPressSignals = false;

protected:
    // Within 0 <= x < width and 0 <= y < height of the button.
    bool IsInside(const Point& pt) const noexcept;
    bool IsCaptured() const noexcept;

private:
    void Capture();
    void ReleaseCapture();
    // A Toggle press or Enter: the receivers see the flipped state.
    void FlipAndClick();
};
} // namespace UI
