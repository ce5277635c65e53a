#pragma once

#include "Util/String.h"
#include "plugin/PluginCoreRecords.h"

// The core's note alert (its text and an OK button; the window and caption are not shown).
// The user-interface core installs the handler that draws it; until one is installed the
// text goes to the standard error stream. User-interface thread; returns when dismissed.
class MessageAlert
{
public:
    using Handler = void (*)(WindowRef hWindow, const String& strCaption, const String& strText);

    static void SetHandler(Handler pfnHandler);
    static void Show(WindowRef hWindow, const String& strCaption, const String& strText);
};
