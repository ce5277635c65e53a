#include "UI/Native/HeldMessages.h"

#include "UI/Native/Alert.h"

namespace UI::Native
{
namespace
{
// The innermost scope that holds messages, on the UI thread.
thread_local HeldMessages* t_pHolding = nullptr;
} // namespace

HeldMessages::HeldMessages() : m_pOuter(t_pHolding)
{
    t_pHolding = this;
}

HeldMessages::~HeldMessages()
{
    if (m_bHolding)
        t_pHolding = m_pOuter;
}

void HeldMessages::ShowHeld()
{
    if (m_bHolding)
    {
        t_pHolding = m_pOuter;
        m_bHolding = false;
    }
    // Taken first: a message shown runs a nested loop, which may hold messages of its own.
    const std::vector<Message> messages = std::move(m_messages);
    m_messages.clear();
    for (const Message& message : messages)
        ShowMessage(message.pParent, message.strCaption, message.strText);
}

bool HeldMessages::Hold(Window* pParent, const String& strCaption, const String& strText)
{
    if (!t_pHolding)
        return false;
    t_pHolding->m_messages.push_back({pParent, strCaption, strText});
    return true;
}
} // namespace UI::Native
