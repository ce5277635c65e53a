#include "plugin/HelpOpening.h"

#include "plugin/MessageAlert.h"

#include <utility>

void HelpOpening::Watch(Platform::LaunchOutcome outcome, const FilePath& helpFile)
{
    m_outcome = std::move(outcome);
    m_helpFile = helpFile;
}

bool HelpOpening::Check(UI::MainPluginWindow* pEditor)
{
    if (!m_outcome)
        return true;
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
