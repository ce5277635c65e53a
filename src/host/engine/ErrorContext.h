#pragma once

#include "Util/String.h"

#include <vector>

namespace Travik
{
// The outcome of an operation that runs through several objects (loading a clip): a
// breadcrumb of the steps entered and the first failure with its message and code. Later
// failures are ignored, and a failed context keeps the breadcrumb as it stood at the
// failure, so the report names where things first went wrong.
//
// Lives on the caller's stack for one operation; one thread.
class ErrorContext
{
public:
    explicit ErrorContext(const String& strName);

    // Appends a step, unless the context has failed.
    void PushStep(const String& strStep);
    // Removes the last step when it equals strStep and the context has not failed;
    // otherwise nothing.
    void PopStep(const String& strStep);
    // Records the failure; only the first call counts.
    void SetError(const String& strMessage, int iCode);

    // "name:step:step:message:0xCODE", without a leading ":" when the name is empty; the
    // code in upper-case hexadecimal (a negative code in its unsigned 32-bit form).
    String GetText() const;

    bool IsFailed() const { return m_bFailed; }
    int GetCode() const { return m_iCode; }
    bool HasCode() const { return m_bHasCode; }
    const String& GetMessage() const { return m_strMessage; }
    const std::vector<String>& GetSteps() const { return m_steps; }

private:
    String m_strName;
    bool m_bFailed = false;
    String m_strMessage;
    int m_iCode = 0;
    bool m_bHasCode = false;
    std::vector<String> m_steps;
};
} // namespace Travik
