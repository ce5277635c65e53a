#include "UI/Design.h"

#include "UI/Window.h"

namespace UI
{
Design::Design(Frame* pFrame)
    : m_pFrame(pFrame), m_pMouseProxy(new Window(pFrame, nullptr, "Runtime Design Mouse Proxy Window"))
{
    m_pMouseProxy->Hide();
    UpdateActivation();
}

// The proxy window is a top-level window: the frame deletes it with the others.
Design::~Design() = default;

void Design::UpdateActivation()
{
    m_bActive = false;
}

bool Design::OnKey(int, uint32_t, char, uint32_t, bool)
{
    return false;
}

bool Design::OnMouse(int, const Point&, uint32_t, int32_t)
{
    return false;
}

void Design::PaintOverlay(DrawContext*) {}
} // namespace UI
