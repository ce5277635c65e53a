/*
 * Builds a one-line error report out of a name, a stack of steps and the first failure. The failed
 * flag gates the other calls: once SetError has set it, PushStep and PopStep leave the stack alone
 * while callers unwind, so GetText can still be called at the end.
 */
#include "host/engine/ErrorContext.h"

namespace Travik
{
ErrorContext::ErrorContext(const String& strName) : m_strName(strName) {}

void ErrorContext::PushStep(const String& strStep)
{
    if (!m_bFailed)
        m_steps.push_back(strStep);
}

void ErrorContext::PopStep(const String& strStep)
{
    if (!m_bFailed && !m_steps.empty() && m_steps.back() == strStep)
        m_steps.pop_back();
}

void ErrorContext::SetError(const String& strMessage, int iCode)
{
    if (m_bFailed)
        return;
    m_strMessage = strMessage;
    m_iCode = iCode;
    m_bFailed = true;
    m_bHasCode = true;
}

String ErrorContext::GetText() const
{
    String strText = m_strName;
    for (size_t i = 0; i < m_steps.size(); ++i)
    {
        if (i > 0 || !m_strName.IsEmpty())
            strText += ":";
        strText += m_steps[i];
    }
    if (m_bFailed)
    {
        // Appended piece by piece: a "%1" inside a message must not take the code.
        if (!m_strName.IsEmpty() || !m_steps.empty())
            strText += ":";
        strText += m_strMessage;
        // Code 26 after name "Load", step "Open" and message "bad" gives "Load:Open:bad:0x1A".
        strText += String(":0x%1").Arg(m_iCode, 16);
    }
    return strText;
}
} // namespace Travik
