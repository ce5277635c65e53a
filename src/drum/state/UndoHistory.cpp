/*
 * Steps through recorded edits in groups by moving one position along the list; edits before it
 * are applied, those from it on are undone.
 */
#include "drum/state/UndoHistory.h"

namespace DSP::Drum
{
UndoHistory::UndoHistory(DrumState* pOwner) : Object("Undo History"), m_pOwner(pOwner) {}

void UndoHistory::Add(const SharedPtr<DrumEdit>& pEdit)
{
    m_Edits.resize(m_uPosition);
    m_Edits.push_back(pEdit);
    ++m_uPosition;
    sigChanged();
}

void UndoHistory::Undo()
{
    while (m_uPosition > 0)
    {
        // Held across the call: an edit's Undo may reach back into the history.
        const SharedPtr<DrumEdit> pEdit = m_Edits[m_uPosition - 1];
        pEdit->Undo();
        --m_uPosition;
        if (pEdit->IsGroupStart())
            break;
    }
}

void UndoHistory::Redo()
{
    while (m_uPosition < m_Edits.size())
    {
        const SharedPtr<DrumEdit> pEdit = m_Edits[m_uPosition];
        pEdit->Redo();
        ++m_uPosition;
        // The group ends where the next one starts: with starts at edits 0 and 3, a redo from
        // position 0 applies 0, 1 and 2 and stops at 3.
        if (m_uPosition < m_Edits.size() && m_Edits[m_uPosition]->IsGroupStart())
            break;
    }
}
} // namespace DSP::Drum
