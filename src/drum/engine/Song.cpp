/*
 * Entries are stored as given and judged only when GetPatternAt looks for the pattern to play; the
 * position wraps to 0.
 */
#include "drum/engine/Song.h"

namespace DSP::Drum
{
namespace
{
bool NamesPattern(int32_t iEntry)
{
    return iEntry >= 0 && iEntry <= Song::kLastPattern;
}
} // namespace

Song::Song() : Object("Song")
{
    m_Entries.fill(kContinue);
    m_Entries[0] = 0;
}

int32_t Song::GetPatternAt(int32_t iIndex) const
{
    if (iIndex < 0 || iIndex >= kEntries)
        return 0;
    // With entries 5, -1, -1, index 2 walks back to 5; out-of-range values are skipped alike.
    for (int32_t i = iIndex; i >= 0; --i)
    {
        if (NamesPattern(m_Entries[i]))
            return m_Entries[i];
    }
    return 0;
}

void Song::SetEntry(uint32_t uIndex, int32_t iPattern)
{
    if (uIndex < kEntries)
        m_Entries[uIndex] = iPattern;
}

void Song::SetLength(uint32_t uLength)
{
    m_uLength = uLength < static_cast<uint32_t>(kEntries) ? uLength : static_cast<uint32_t>(kEntries);
    // The cast makes a negative position huge, so it returns to 0 as well.
    if (static_cast<uint32_t>(m_iPosition) >= m_uLength)
        m_iPosition = 0;
}

void Song::Advance()
{
    // A position outside the list (set unchecked) also starts over rather than running on.
    if (static_cast<uint32_t>(m_iPosition) + 1 == m_uLength || m_iPosition >= kEntries - 2 || m_iPosition < 0)
        m_iPosition = 0;
    else
        ++m_iPosition;
}

void Song::CopyFrom(const Song& other)
{
    for (uint32_t i = 0; i < static_cast<uint32_t>(kEntries); ++i)
        SetEntry(i, other.m_Entries[i]);
    // Set before the length, so that SetLength checks the copied position.
    SetPosition(other.m_iPosition);
    SetLength(other.m_uLength);
}
} // namespace DSP::Drum
