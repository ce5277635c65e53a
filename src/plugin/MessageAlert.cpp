/*
 * Keeps one process-wide handler in an atomic pointer and chooses the alert's destination afresh
 * at every call.
 */
#include "plugin/MessageAlert.h"

#include "UI/Native/Alert.h"
#include "plugin/MainPluginWindow.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<MessageAlert::Handler> s_handler{nullptr};
}

void MessageAlert::SetHandler(Handler pfnHandler)
{
    s_handler.store(pfnHandler);
}

void MessageAlert::Show(UI::MainPluginWindow* pEditor, const String& strCaption, const String& strText)
{
    // One load serves both the test and the call, so a handler cleared in between cannot lead to a
    // null call.
    if (Handler pfnHandler = s_handler.load())
        pfnHandler(strCaption, strText);
    else if (pEditor)
        UI::Native::ShowMessage(pEditor->GetAlertParent(), strCaption, strText);
    else
        std::fprintf(stderr, "%s\n", strText.GetCString());
}
