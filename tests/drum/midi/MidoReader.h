#pragma once

#include <string>

namespace TestSupport
{
// The python interpreter that can import mido, or "" when none can.
std::string MidoPython();

// What mido reads from a MIDI file: a first line "type=<format> ticks=<division>
// tracks=<count>", then per track "track <n>" followed by one line per message in mido's
// own notation with its delta time ("note_on channel=0 note=36 velocity=100 time=0"), and
// "error: ..." when mido refuses the file.
std::string MidoDump(const std::string& strFile);
} // namespace TestSupport
