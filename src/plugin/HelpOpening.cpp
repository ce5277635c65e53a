#include "plugin/HelpOpening.h"

#include "plugin/MessageAlert.h"

#include <utility>

void HelpOpening::Watch(Platform::LaunchOutcome outcome, const FilePath& helpFile, uint32_t uLaunchedMs)
{
    m_outcome = std::move(outcome);
    m_helpFile = helpFile;
    m_uLaunchedMs = uLaunchedMs;
}

bool HelpOpening::Check(UI::MainPluginWindow* pEditor, uint32_t uNowMs)
{
    if (!m_outcome)
        return true;
    // The grace is judged before the pipe is read: an end first seen past it may have come
    // after it, and the difference stays right across the clock's wrap.
    if (uNowMs - m_uLaunchedMs >= kOpenerGraceMs)
    {
        m_outcome.reset();
        return true;
    }
    using State = Platform::LaunchOutcome::State;
    const State eState = m_outcome->Poll();
    if (eState == State::Running)
        return true;
    const std::string strWhy = m_outcome->Describe();
    // Watched no more before the alert waits for its answer: a pulse meanwhile says nothing.
    m_outcome.reset();
    if (eState == State::Succeeded)
        return true;
    MessageAlert::Show(pEditor, "Help Not Opened",
                       String("The help file (%1) could not be opened: %2. Please open it in a web browser.")
                           .Args(m_helpFile.GetString(), String(strWhy.c_str())));
    return false;
}
