#pragma once

#include "drum/engine/DrumLimits.h"
#include "object/Object.h"

#include <array>
#include <cstdint>

namespace DSP::Drum
{
// A chain of patterns: 1000 entries, each naming the pattern (0 to 99) to play for one
// pass through a bar, or -1 to go on with the pattern of the nearest earlier entry; a
// length (entries in use) and a position (the entry playing now).
//
// An Object named "Song", without signals or slots. Not locked: each song belongs to one
// thread (the controller's to the processing thread, the drum state's to the UI thread).
// No operation after construction allocates.
class Song : public Object
{
    TAMBORO_OBJECT(DSP::Drum::Song, Object)

public:
    static constexpr int32_t kEntries = 1000;
    static constexpr int32_t kLastPattern = Limits::kLastPattern;
    static constexpr int32_t kContinue = -1;

    // Entry 0 plays pattern 0, every other entry continues; position 0, length 8.
    Song();

    // The pattern played at entry iIndex. An entry outside 0 to 99 counts as -1, so the
    // result always lies in 0 to 99; an index outside the list gives 0.
    int32_t GetPatternAt(int32_t iIndex) const;
    int32_t GetCurrentPattern() const { return GetPatternAt(m_iPosition); }

    // The stored entry as it is (kit data may hold any value).
    int32_t GetEntry(uint32_t uIndex) const { return uIndex < kEntries ? m_Entries[uIndex] : kContinue; }
    // Stores the pattern unchanged; an index of 1000 or more is ignored.
    void SetEntry(uint32_t uIndex, int32_t iPattern);

    int32_t GetPosition() const { return m_iPosition; }
    void SetPosition(int32_t iPosition) { m_iPosition = iPosition; }

    uint32_t GetLength() const { return m_uLength; }
    // At most 1000; a position not below the new length returns to 0.
    void SetLength(uint32_t uLength);

    // Moves to the next entry: back to 0 after the last entry in use, and always after
    // entry 998 (so a song of length 1000 never reaches 999).
    void Advance();

    // Entry by entry, then position, then length, as the song is carried between owners.
    void CopyFrom(const Song& other);

private:
    std::array<int32_t, kEntries> m_Entries;
    int32_t m_iPosition = 0;
    uint32_t m_uLength = 8;
};
} // namespace DSP::Drum
