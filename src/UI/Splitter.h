#pragma once

#include "UI/Window.h"

namespace UI
{
// What a scroll view asks of a splitter pane: the class name "UI::Splitter" and the signal
// sigDragged(Splitter*,int), emitted with itself and the position along the layout axis, in
// the view's coordinates, to which the user dragged it. The look and the dragging are the
// subclass's.
class Splitter : public Window
{
    TAMBORO_OBJECT(UI::Splitter, UI::Window, SIGNALS((sigDragged, (Splitter*, pSplitter), (int, iPosition))))

public:
    using Window::Window;
};
} // namespace UI
