#pragma once

// The factory kit's drum sounds, synthesised: sine sweeps, tuned noise and metallic square
// clusters through simple filters and exponential envelopes. Deterministic (the noise is a
// seeded generator of our own), mono, peak-normalised to -1 dBFS.

#include <string>
#include <vector>

namespace FactoryKit
{
inline constexpr double kSampleRate = 44100.0;

struct Sound
{
    std::string strName; // the sample's file name without ".wav"
    std::vector<float> samples;
};

// Kick, snare, clap, closed and open hat, low and high tom, rim, cowbell and crash.
std::vector<Sound> SynthesiseKit();
} // namespace FactoryKit
