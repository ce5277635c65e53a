#include "UI/Native/ModalScript.h"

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
    if (m_uNext < m_answers.size())
        return m_answers[m_uNext++];
    ++m_uUnanswered;
    return ModalAnswer::Press(kKeyEscape);
}
} // namespace UI::Native
