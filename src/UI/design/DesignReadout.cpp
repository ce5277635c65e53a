// The designer's readout line: trim mode, a pending question, a prompt, or the selection.
#include "UI/Frame.h"
#include "UI/Window.h"
#include "UI/design/Design.h"

namespace UI
{
namespace
{
// The nearest window that holds every selected window, or null when they share none.
Window* CommonAncestor(const std::vector<Window*>& selection)
{
    // The selection must not be empty. Candidates climb from the first window's parent, so the
    // first one found to hold every selected window is also the nearest.
    Window* pCandidate = selection.front()->GetParent();
    while (pCandidate)
    {
        bool bAllUnder = true;
        for (const Window* pWindow : selection)
        {
            bool bUnder = false;
            // The walk starts at the parent, so a window does not count as holding itself: for a
            // panel and a button inside it, the answer lies above the panel.
            for (const Window* p = pWindow->GetParent(); p && !bUnder; p = p->GetParent())
                bUnder = p == pCandidate;
            if (!bUnder)
            {
                bAllUnder = false;
                break;
            }
        }
        if (bAllUnder)
            return pCandidate;
        pCandidate = pCandidate->GetParent();
    }
    return nullptr;
}
} // namespace

void Design::UpdateReadout()
{
    const String strLine = ComposeReadout();
    // An empty line means there is nothing to say, as for an unknown command letter, and the
    // status shown before stays.
    if (!strLine.IsEmpty())
        ShowStatus(strLine);
}

// The order of the tests is the order of priority: trim mode hides a pending command, a command
// hides a prompt, and a prompt hides the selection.
String Design::ComposeReadout() const
{
    if (m_bTrimMode)
    {
        if (m_bTrimWholeFrame)
            return "ScreenShot trim mode: [entire frame]";
        return String("ScreenShot trim mode: [%1,%2 %3x%4]")
            .Arg(m_rcTrim.left)
            .Arg(m_rcTrim.top)
            .Arg(m_rcTrim.Width())
            .Arg(m_rcTrim.Height());
    }
    if (m_bCommandPending)
    {
        if (m_cCommand == 'A' || m_cCommand == 'a')
            return "Align (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight?";
        if (m_cCommand == 'S' || m_cCommand == 's')
            return "Space (H)orizontally, (V)ertically?";
        return String();
    }
    if (m_bPromptPending || m_bButtonPromptPending)
    {
        // Both kinds of prompt share the name and text fields; m_bPromptPending wins when both are
        // set. m_bPromptSecond tells whether the name or the text is being entered.
        const char cKind = m_bPromptPending ? m_cPrompt : m_cButtonPrompt;
        if (cKind == 'B')
            return m_bPromptSecond ? String("Enter Button caption: ") + m_strPromptText
                                   : String("Enter Button name: ") + m_strPromptName;
        if (cKind == 'S')
            return m_bPromptSecond ? String("Enter Slider Group label: ") + m_strPromptText
                                   : String("Enter Slider Group name: ") + m_strPromptName;
        return String();
    }
    if (m_selection.empty())
        return "no objects selected";

    const Window* pFirst = m_selection.front();
    String strMetric;
    // The metric is that of the first selected window, even when several are selected.
    if (m_bMetricMode)
        strMetric =
            String(" [%1 %2]").Arg(pFirst->GetMetricName(m_uMetricIndex)).Arg(pFirst->GetMetric(m_uMetricIndex));
    if (m_selection.size() == 1)
    {
        const Rect& rc = pFirst->GetRect();
        return String("Class: %1 Name: %2: [%3,%4 %5x%6]%7")
            .Arg(pFirst->GetClassName())
            .Arg(pFirst->GetName())
            .Arg(rc.left)
            .Arg(rc.top)
            .Arg(rc.Width())
            .Arg(rc.Height())
            .Arg(strMetric);
    }
    // Starts from a real window's rectangle, so no empty rectangle at the origin can stretch the
    // union.
    Rect united = pFirst->GetAbsoluteRect();
    for (const Window* pWindow : m_selection)
        united = Rect::Union(united, pWindow->GetAbsoluteRect());
    // Positions are given relative to the shared ancestor: a union starting at 150 under an
    // ancestor at 100 reads 50. Without one they stay absolute.
    if (const Window* pAncestor = CommonAncestor(m_selection))
        united = united.Offset(Point(-pAncestor->GetAbsolutePosition().x, -pAncestor->GetAbsolutePosition().y));
    return String("%1 objects [%2,%3 %4x%5]%6")
        .Arg(static_cast<unsigned long>(m_selection.size()))
        .Arg(united.left)
        .Arg(united.top)
        .Arg(united.Width())
        .Arg(united.Height())
        .Arg(strMetric);
}
} // namespace UI
