#pragma once

#include "Util/String.h"

namespace UI
{
class MainPluginWindow;
}

// The core's note alert: its text and an OK button over the editor's window, the caption as
// the window's title (UI::Native::ShowMessage). A handler installed in its place (by a test)
// takes the alert instead. Without an editor the text goes to the standard error stream.
// User-interface thread; returns when dismissed.
class MessageAlert
{
public:
    using Handler = void (*)(const String& strCaption, const String& strText);

    static void SetHandler(Handler pfnHandler);
    static void Show(UI::MainPluginWindow* pEditor, const String& strCaption, const String& strText);
};
