#pragma once

#include <cstdint>

namespace DSP::Drum
{
class ChannelState;
class Drum;

// Every setting of a channel that the engine plays, sent to one engine slot: its steps, mute,
// solo, pan and volume, MIDI note, choke group, output bus, pitch, decay, high- and low-pass,
// and bit depth -- all of them, each as the channel holds it (a setting that an older kit
// lacks at the channel's default). The sample travels on its own.
//
// This is the one list of them: the drum state sends an opened kit's channels to the element
// it plays with, and a bounce the document's channels to its private element, through it.
// A setting the engine learns to play is added here and reaches both.
//
// Each setting goes as a command posted to the element: queued for its next block while the
// host processes, run at once otherwise (a private element's always). User-interface thread.
void PostChannelSettings(Drum& drum, uint32_t uSlot, const ChannelState& channel);
} // namespace DSP::Drum
