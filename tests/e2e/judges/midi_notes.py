#!/usr/bin/env python3
"""Reads a Standard MIDI File with mido and prints what it holds, in ticks of 480 to the
quarter note whatever the file's own division:

  ticks N                 the file's division (ticks per quarter note)
  tempo N                 each set-tempo event, in microseconds per quarter note
  note K START END VEL    each note: its key, where it starts and ends, its velocity
  end N                   the file's length: the latest end of a track (its end-of-track event)
  fault TEXT              what no player reads as the notes meant: a note struck again while
                          it still sounds, a note never ended, an end without a note, a time
                          that falls between two ticks of 480 to the quarter
  done                    the file was read whole

A note ends with a note-off or a note-on of velocity 0 of its key on its MIDI channel. Prints
"unreadable: REASON" (and no "done") when mido cannot read the file, as while it is being
written.

Usage: midi_notes.py FILE
"""
import sys
from fractions import Fraction

import mido


def main():
    try:
        midi = mido.MidiFile(sys.argv[1])
    except Exception as error:  # mido raises several kinds for a file cut short
        print("unreadable:", error)
        return
    division = midi.ticks_per_beat
    print("ticks", division)
    faults = []

    def ticks(now):
        value = Fraction(now * 480, division)
        if value.denominator != 1:
            faults.append("time %d of %d to the quarter is no whole tick of 480" % (now, division))
        return round(value)

    notes, end = [], 0
    for number, track in enumerate(midi.tracks):
        now, sounding = 0, {}
        for message in track:
            now += message.time
            if message.type == "set_tempo":
                print("tempo", message.tempo)
            elif message.type in ("note_on", "note_off"):
                key = (message.channel, message.note)
                if message.type == "note_on" and message.velocity > 0:
                    if key in sounding:
                        faults.append("note %d struck again at %d while it sounds" % (message.note, ticks(now)))
                    sounding[key] = (ticks(now), message.velocity)
                elif key in sounding:
                    start, velocity = sounding.pop(key)
                    notes.append((message.note, start, ticks(now), velocity))
                else:
                    faults.append("note %d ends at %d without having started" % (message.note, ticks(now)))
        for (_, note), (start, _) in sorted(sounding.items()):
            faults.append("note %d from %d never ends in track %d" % (note, start, number))
        end = max(end, ticks(now))
    for note in sorted(notes, key=lambda n: (n[1], n[0])):
        print("note %d %d %d %d" % note)
    print("end", end)
    for fault in faults:
        print("fault", fault)
    print("done")


if __name__ == "__main__":
    main()
