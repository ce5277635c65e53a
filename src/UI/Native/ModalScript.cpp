#include "UI/Native/ModalScript.h"

#include "platform/ModalState.h"

namespace UI::Native
{
namespace
{
ModalScript* g_pActiveScript = nullptr;
}

ModalScript::ModalScript(std::initializer_list<ModalAnswer> answers) : m_answers(answers), m_pEnclosing(g_pActiveScript)
{
    g_pActiveScript = this;
}

ModalScript::~ModalScript()
{
    if (g_pActiveScript == this)
        g_pActiveScript = m_pEnclosing;
}

ModalScript* ModalScript::GetActive() noexcept
{
    return g_pActiveScript;
}

ModalAnswer ModalScript::Answer(const ModalQuestion& question)
{
    m_questions.push_back(question);
    // A scripted question stands where a person's would: it must not be asked where a
    // nested loop may not run (the check ends the test build; elsewhere it is not answered).
    if (!Platform::Modal::MayRunModalLoop())
    {
        ++m_uUnanswered;
        return ModalAnswer::Press(kKeyEscape);
    }
    if (m_uNext < m_answers.size())
        return m_answers[m_uNext++];
    ++m_uUnanswered;
    return ModalAnswer::Press(kKeyEscape);
}
} // namespace UI::Native
