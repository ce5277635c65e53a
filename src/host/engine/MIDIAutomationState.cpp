/*
 * Holds the learn flag, the learned values and an ordered mapping table that is addressed by
 * position. EditMapping checks the index and the capacity before it touches the table, so inserts
 * stay within the room reserved by the constructor and entries after an insertion or erasure shift
 * by one.
 */
#include "host/engine/MIDIAutomationState.h"

namespace Travik
{
MIDIAutomationState::MIDIAutomationState()
{
    m_mappings.reserve(kMaxMappings);
}

void MIDIAutomationState::SetLearning(bool bLearning)
{
    if (bLearning == m_bLearning)
        return;
    // Values 1 and 2 keep their contents.
    if (bLearning)
        m_learned3 = OptionalInt{};
    m_bLearning = bLearning;
}

void MIDIAutomationState::EditMapping(int32_t iOperation, int32_t iIndex, const MIDIAutomationMapping& mapping)
{
    const int32_t iCount = int32_t(m_mappings.size());
    switch (iOperation)
    {
    case kInsert:
        // With 3 entries, index 3 is valid here and appends, while replace and erase accept only 0
        // to 2.
        if (iCount < int32_t(kMaxMappings) && iIndex >= 0 && iIndex <= iCount)
            m_mappings.insert(m_mappings.begin() + iIndex, mapping);
        break;
    case kReplace:
        if (iIndex >= 0 && iIndex < iCount)
            m_mappings[size_t(iIndex)] = mapping;
        break;
    case kErase:
        if (iIndex >= 0 && iIndex < iCount)
            m_mappings.erase(m_mappings.begin() + iIndex);
        break;
    default:
        break;
    }
}

void MIDIAutomationState::GetLearnedValues(OptionalInt& value1, OptionalInt& value2, OptionalInt& value3) const
{
    value1 = m_learned1;
    value2 = m_learned2;
    value3 = m_learned3;
}

OptionalInt MIDIAutomationState::GetTarget(uint32_t uIndex) const
{
    return uIndex < m_mappings.size() ? m_mappings[uIndex].target : OptionalInt{};
}
} // namespace Travik
