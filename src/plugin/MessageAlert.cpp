#include "plugin/MessageAlert.h"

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

void MessageAlert::Show(WindowRef hWindow, const String& strCaption, const String& strText)
{
    if (Handler pfnHandler = s_handler.load())
        pfnHandler(hWindow, strCaption, strText);
    else
        std::fprintf(stderr, "%s\n", strText.GetCString());
}
