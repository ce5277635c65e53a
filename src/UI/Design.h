#pragma once

#include <cstdint>

#include "UI/Point.h"

namespace UI
{
class DrawContext;
class Frame;
class Window;

// STAND-IN until the runtime layout designer exists: a designer that is never active. It
// keeps the frame's hooks in place (the suppression flag, activation, first look at keys
// and mouse events, the overlay) so that the real one drops in without touching the frame.
class Design
{
public:
    // Makes the designer's hidden top-level window "Runtime Design Mouse Proxy Window".
    explicit Design(Frame* pFrame);
    ~Design();
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    bool IsSuppressed() const noexcept { return m_bSuppressed; }
    void SetSuppressed(bool bSuppressed) noexcept { m_bSuppressed = bSuppressed; }
    bool IsActive() const noexcept { return m_bActive; }

    // Recomputes whether the designer is active; the stand-in never is.
    void UpdateActivation();
    // True when the designer took the event; never while inactive.
    bool OnKey(int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat);
    bool OnMouse(int iType, const Point& ptFrame, uint32_t uModifiers, int32_t iWheel);
    // Draws selection frames over everything; nothing while inactive.
    void PaintOverlay(DrawContext* pDC);

private:
    Frame* m_pFrame;
    Window* m_pMouseProxy;
    bool m_bSuppressed = false;
    bool m_bActive = false;
};
} // namespace UI
