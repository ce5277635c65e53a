#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/Song.h"
#include "drum/engine/commands/DrumCommand.h"

namespace DSP::Drum
{
// Replaces the engine song with a copy made on the user-interface thread: the 1000 entries,
// the position as it is, then the length (at most 1000; a position not below it returns
// to 0). The engine song keeps its own storage, so nothing is allocated.
class SetSongCommand : public DrumCommand
{
public:
    SetSongCommand(Drum* pDrum, const Song& song) : DrumCommand(pDrum) { m_Song.CopyFrom(song); }

    bool Execute() override
    {
        m_pDrum->SetSong(m_Song);
        return false;
    }

    const Song& GetSong() const { return m_Song; }

private:
    Song m_Song;
};
} // namespace DSP::Drum
