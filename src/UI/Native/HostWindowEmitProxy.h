#pragma once

#include "object/Object.h"

namespace UI::Native
{
class HostWindow;

// Tells exactly one receiver that the user closed a host window: the first receiver of the
// window's sigUserClosed(), or, when that signal has none, the first of
// sigUserClosed(Native::HostWindow*). The receiver is called from the proxy's connection
// list, not the window's, so it may delete the window. Lives on the close handler's stack.
class HostWindowEmitProxy : public Object
{
    TAMBORO_OBJECT(UI::Native::HostWindowEmitProxy, Object,
                   SIGNALS((sigUserClosed), (sigUserClosed, (Native::HostWindow*, pInstance))))

public:
    // Connects to the receiver and emits at once.
    explicit HostWindowEmitProxy(HostWindow* pWindow);
};
} // namespace UI::Native
