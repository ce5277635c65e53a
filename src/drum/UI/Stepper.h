#pragma once

#include <cstdint>
#include <optional>

#include "UI/Image.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
// The up/down control beside the pattern and swing displays. A press on the upper half
// (an odd middle row included) steps up, on the lower half down: one step at the press,
// one after 500 ms and then one every 150 ms while held, in the direction chosen at the
// press. The wheel steps by whole notches (120 units). It holds no value: the owner applies
// each sigStep(up, count). UI thread only.
class Stepper : public Window
{
    TAMBORO_OBJECT(UI::Stepper, UI::Window, SIGNALS((sigStep, (bool, bUp), (uint, uCount))))

public:
    static constexpr uint32_t kFirstDelayMs = 500;
    static constexpr uint32_t kRepeatMs = 150;

    // Sized to the image, moved to position when given.
    Stepper(Frame* pFrame, Window* pParent, const String& strName, const Image& background,
            const std::optional<Point>& position = std::nullopt);

    Rect GetUpperHalfRect() const;
    Rect GetLowerHalfRect() const;

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

private:
    Image m_background;
    bool m_bUp = false;
    bool m_bPressed = false;
    bool m_bRepeating = false;
    checked_uint m_uRepeatTimer;
};
} // namespace UI
