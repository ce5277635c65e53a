#pragma once

#include <vector>

#include "Util/String.h"

namespace UI
{
class Window;
} // namespace UI

// Messages that wait until their caller has answered someone else. While a HeldMessages
// lives on the UI thread, ShowMessage shows nothing and notes the message here instead;
// ShowHeld then shows the noted ones in their order. A drop uses it: the source of the drag
// (a file manager) waits for the drop's answer, and must not wait for the user to read a
// message about a file that could not be used.
//
// Only plain messages wait: a question needs its answer at once. Scopes nest; the innermost
// takes the messages. Messages still held when it ends are dropped (their reasons that
// matter are on standard error too), so an exception never runs a modal loop in a destructor.
// UI thread only.
namespace UI::Native
{
class HeldMessages
{
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Ends the holding and shows every noted message, each waiting for the user.
    void ShowHeld();

    // Notes the message when a scope is holding messages: true when it did.
    static bool Hold(Window* pParent, const String& strCaption, const String& strText);

private:
    struct Message
    {
        Window* pParent;
        String strCaption;
        String strText;
    };
    std::vector<Message> m_messages;
    HeldMessages* m_pOuter;
    bool m_bHolding = true;
};
} // namespace UI::Native
