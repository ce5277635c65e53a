#pragma once

#include "host/engine/MIDIAutomationMapping.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Travik
{
// The engine's MIDI learn mode and its table of at most 128 mappings from MIDI input to
// automation targets. Commands change it under the engine's major lock; the room for the
// table is reserved at construction, so no change allocates.
class MIDIAutomationState
{
public:
    static constexpr uint32_t kMaxMappings = 128;

    enum Operation : int32_t
    {
        kInsert = 0,
        kReplace = 1,
        kErase = 2,
    };

    MIDIAutomationState();

    // Switching learning on clears learned value 3; the same value again changes nothing.
    void SetLearning(bool bLearning);
    // Inserts before iIndex (at most the count), replaces or erases the entry at iIndex
    // (below the count). An index out of range, a full table or another operation changes
    // nothing.
    void EditMapping(int32_t iOperation, int32_t iIndex, const MIDIAutomationMapping& mapping);

    bool IsLearning() const { return m_bLearning; }
    void GetLearnedValues(OptionalInt& value1, OptionalInt& value2, OptionalInt& value3) const;
    // The target of entry uIndex; invalid beyond the table.
    OptionalInt GetTarget(uint32_t uIndex) const;
    uint32_t GetMappingCount() const { return uint32_t(m_mappings.size()); }
    const MIDIAutomationMapping& GetMapping(uint32_t uIndex) const { return m_mappings[uIndex]; }

private:
    bool m_bLearning = false;
    OptionalInt m_learned1;
    OptionalInt m_learned2;
    OptionalInt m_learned3;
    std::vector<MIDIAutomationMapping> m_mappings;
};
} // namespace Travik
