#pragma once

#include "Util/SharedPtr.h"
#include "drum/state/DrumEdit.h"
#include "object/Object.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
class DrumState;

// The drum state's record of applied edits, oldest first, with the position between the
// edits applied and those undone. Nothing limits its length: it grows by one edit per
// recorded change for as long as the drum state lives. UI thread only.
class UndoHistory : public Object
{
    TAMBORO_OBJECT(DSP::Drum::UndoHistory, Object, SIGNALS((sigChanged)))

public:
    explicit UndoHistory(DrumState* pOwner);

    // Drops the edits after the position (those undone), appends the edit, moves the
    // position past it and emits sigChanged. The edit is expected to be applied already.
    void Add(const SharedPtr<DrumEdit>& pEdit);

    // Undoes the edits before the position, latest first, down to and including the
    // nearest one that starts a group. Nothing happens at position 0.
    void Undo();
    // Redoes the edits from the position on, up to the next one that starts a group.
    void Redo();

    bool CanUndo() const { return m_uPosition > 0; }
    bool CanRedo() const { return m_uPosition < m_Edits.size(); }

    uint32_t GetPosition() const { return m_uPosition; }
    uint32_t GetCount() const { return uint32_t(m_Edits.size()); }
    const SharedPtr<DrumEdit>& GetEdit(uint32_t uIndex) const { return m_Edits[uIndex]; }
    DrumState* GetOwner() const { return m_pOwner; }

private:
    DrumState* m_pOwner;
    std::vector<SharedPtr<DrumEdit>> m_Edits;
    uint32_t m_uPosition = 0;
};
} // namespace DSP::Drum
