#pragma once

#include "UI/Window.h"

namespace UI
{
// The main window of the drum main window's "Progress Indicator HostWindow": a window that
// draws nothing, neither itself nor its children, so what shows is the frame's background.
// It handles no mouse, key or timer event. (A bounce's progress is shown by the main
// window's progress sheet.) UI thread only.
class ProgressIndicator : public Window
{
    TAMBORO_OBJECT(UI::ProgressIndicator, UI::Window)

public:
    ProgressIndicator(Frame* pFrame, Window* pParent, const String& strName);

    void Paint(DrawContext* pDC) override;
};
} // namespace UI
