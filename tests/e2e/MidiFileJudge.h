#pragma once

// A MIDI file the program wrote (Save Pattern As MIDI..., the pattern or the song dragged out),
// as mido reads it (tests/e2e/judges/midi_notes.py): every note with its key, velocity and
// where it starts and ends, the tempo, and where the file ends; and the notes it must hold,
// written here from the export's rule rather than taken from the program:
//
// - a bar is 1920 ticks at 480 to the quarter note, and the song's bars follow each other;
// - the 64 steps of a bar stand at the swing map's ticks, made from the ticks of its sixteen
//   sixteenths (its anchors a0 ... a15, a16 = 1920): step 4k + j at ak + j * floor((ak+1 - ak) / 4);
// - every step that is on becomes a note of its channel's key, at the step's velocity, from
//   the step's tick until the next step's (the bar's end for the last step);
// - the note track ends with the last note's end.

#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace E2E
{
struct MidiNote
{
    int iNote = 0;
    int iStart = 0; // ticks at 480 to the quarter note
    int iEnd = 0;
    int iVelocity = 0;
    auto operator<=>(const MidiNote&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const MidiNote& note)
{
    return out << "{note " << note.iNote << " " << note.iStart << ".." << note.iEnd << " velocity " << note.iVelocity
               << "}";
}

inline constexpr int kTicksPerBar = 1920;

// What mido read of a file.
struct MidiFileRead
{
    bool bRead = false;            // mido read it whole
    int iDivision = 0;             // the file's ticks per quarter note
    std::vector<long> tempos;      // microseconds per quarter note
    std::multiset<MidiNote> notes; // at 480 ticks to the quarter note
    int iEnd = -1;                 // the latest end of a track, in the same ticks
    std::vector<std::string> faults;
    std::string strText; // the reading as the judge printed it
};

// mido's reading of the file, read again until it reads it whole (a file may still be on its
// way); bRead false when it never did within the limit.
inline MidiFileRead ReadMidiFile(const fs::path& file, std::chrono::milliseconds limit = 10000ms)
{
    MidiFileRead read;
    const std::string strPython = MidoPython();
    if (strPython.empty())
    {
        ADD_FAILURE() << "python3-mido is not installed (scripts/install-deps.sh installs it)";
        return read;
    }
    std::string strText;
    const bool bWhole = WaitFor(
        [&] {
            strText = TestSupport::CommandOutput(
                strPython + " '" TAMBORO_SOURCE_DIR "/tests/e2e/judges/midi_notes.py' '" + file.string() + "' 2>&1");
            return strText.size() >= 5 && strText.compare(strText.size() - 5, 5, "done\n") == 0;
        },
        limit);
    read.strText = strText;
    if (!bWhole)
        return read;
    read.bRead = true;
    std::istringstream lines(strText);
    for (std::string strLine; std::getline(lines, strLine);)
    {
        std::istringstream words(strLine);
        std::string strWhat;
        words >> strWhat;
        if (strWhat == "ticks")
            words >> read.iDivision;
        else if (strWhat == "tempo")
        {
            long lTempo = 0;
            words >> lTempo;
            read.tempos.push_back(lTempo);
        }
        else if (strWhat == "note")
        {
            MidiNote note;
            words >> note.iNote >> note.iStart >> note.iEnd >> note.iVelocity;
            read.notes.insert(note);
        }
        else if (strWhat == "end")
            words >> read.iEnd;
        else if (strWhat == "fault")
            read.faults.push_back(strLine.substr(6));
    }
    return read;
}

// A swing map by the ticks of its sixteenths within the bar.
using SwingAnchors = std::array<int, 16>;
inline constexpr SwingAnchors kStraightAnchors = {0,   120,  240,  360,  480,  600,  720,  840,
                                                  960, 1080, 1200, 1320, 1440, 1560, 1680, 1800};
inline constexpr SwingAnchors kSwing13Anchors = {0,   146,  237,  387,  477,  625,  717,  867,
                                                 958, 1106, 1198, 1346, 1436, 1588, 1678, 1827};
// The anchors of the swing settings the tests use: 0 (straight) and 13.
inline SwingAnchors AnchorsOfSwing(int iSwing)
{
    if (iSwing == 13)
        return kSwing13Anchors;
    if (iSwing != 0)
        ADD_FAILURE() << "no anchors written for swing " << iSwing;
    return kStraightAnchors;
}

// The ticks of a bar's 64 steps under the swing map, and the bar's end after them.
inline std::array<int, 65> StepTicks(const SwingAnchors& anchors)
{
    std::array<int, 65> ticks{};
    for (int k = 0; k < 16; ++k)
    {
        const int iNext = k + 1 < 16 ? anchors[size_t(k + 1)] : kTicksPerBar;
        for (int j = 0; j < 4; ++j)
            ticks[size_t(4 * k + j)] = anchors[size_t(k)] + j * ((iNext - anchors[size_t(k)]) / 4);
    }
    ticks[64] = kTicksPerBar;
    return ticks;
}

// Adds the notes of the kit's pattern as the file's bar iBar (0 the first) holds them.
inline void AddExportedBar(std::multiset<MidiNote>& notes, const KitRead& kit, int iPattern,
                           const SwingAnchors& anchors, int iBar)
{
    const std::array<int, 65> ticks = StepTicks(anchors);
    for (const KitChannelRead& channel : kit.channels)
    {
        const auto pattern = channel.patterns.find(iPattern);
        if (pattern == channel.patterns.end())
            continue;
        for (const auto& [iStep, iVelocity] : pattern->second)
            notes.insert({channel.iNote, iBar * kTicksPerBar + ticks[size_t(iStep)],
                          iBar * kTicksPerBar + ticks[size_t(iStep + 1)], iVelocity});
    }
}

// The file holds exactly the notes, each from its start to its end, and no note is struck while
// it sounds; its note track ends with the last note's end, in the last of its bars.
inline void ExpectExportedNotes(const MidiFileRead& read, const std::multiset<MidiNote>& expected, int iBars)
{
    ASSERT_TRUE(read.bRead) << "mido cannot read the file:\n" << read.strText;
    ASSERT_FALSE(expected.empty()) << "the test expects no note";
    EXPECT_EQ(read.notes, expected) << "mido read:\n" << read.strText;
    EXPECT_TRUE(read.faults.empty()) << "mido read:\n" << read.strText;
    int iLastEnd = 0;
    for (const MidiNote& note : expected)
        iLastEnd = std::max(iLastEnd, note.iEnd);
    EXPECT_EQ(read.iEnd, iLastEnd) << "the file does not end with its last note";
    EXPECT_EQ((read.iEnd + kTicksPerBar - 1) / kTicksPerBar, iBars)
        << "the file is " << read.iEnd << " ticks long, not " << iBars << " bars of " << kTicksPerBar;
}
} // namespace E2E
