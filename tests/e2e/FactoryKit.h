#pragma once

// The kit the suite starts from, as tools/factorykit makes it: where the build leaves its
// bundle, its channels in the kit's order (the strips from the top), the MIDI note each answers
// to and the steps of its demo pattern; and where a kit bundle, this one or any other, keeps its
// kit file and its samples. Tests name a channel by its place (FactoryKit::kSnare) and take
// the rest from here, so that the kit is described once.

#include <filesystem>
#include <vector>

#include "BuildPaths.h"

namespace E2E
{
// Where a kit bundle keeps its kit file and its samples.
inline std::filesystem::path KitFileOf(const std::filesystem::path& bundle)
{
    return bundle / "Contents/Resources/Tamboro.kit";
}
inline std::filesystem::path SamplesOf(const std::filesystem::path& bundle)
{
    return bundle / "Contents/Resources/Samples";
}

// The factory kit's bundle as the build makes it.
inline std::filesystem::path FactoryKitBundle()
{
    return std::filesystem::path(TAMBORO_BINARY_DIR) / "generated/factory/Kits/default.tamboro";
}

namespace FactoryKit
{
// The channels by their place in the kit.
enum Channel : int
{
    kKick,
    kSnare,
    kClap,
    kClosedHat,
    kOpenHat,
    kLowTom,
    kHighTom,
    kRim,
    kCowbell,
    kCrash,
    kChannels
};

// The General MIDI note each channel answers to.
inline constexpr int kNotes[kChannels] = {36, 38, 39, 42, 46, 45, 50, 37, 56, 49};
constexpr int NoteOf(Channel channel)
{
    return kNotes[channel];
}
} // namespace FactoryKit

// Each channel's name (its sample's file name without ".wav"), its MIDI note and the
// sixteenth-note slots of its demo pattern, in the kit's order.
struct FactoryVoice
{
    const char* pszName;
    int iNote;
    std::vector<int> slots;
};
inline const std::vector<FactoryVoice>& FactoryVoices()
{
    using namespace FactoryKit;
    static const std::vector<FactoryVoice> kVoices = {
        {"Kick", NoteOf(kKick), {0, 6, 10}},  {"Snare", NoteOf(kSnare), {4, 12}},
        {"Clap", NoteOf(kClap), {12}},        {"Closed Hat", NoteOf(kClosedHat), {0, 2, 4, 6, 8, 10, 12}},
        {"Open Hat", NoteOf(kOpenHat), {14}}, {"Low Tom", NoteOf(kLowTom), {11}},
        {"High Tom", NoteOf(kHighTom), {15}}, {"Rim", NoteOf(kRim), {3, 9}},
        {"Cowbell", NoteOf(kCowbell), {7}},   {"Crash", NoteOf(kCrash), {0}},
    };
    return kVoices;
}
// The steps of pattern 0 of channel uVoice, in the pattern's 64ths (a slot is four of them).
inline std::vector<int> FactorySteps(size_t uVoice)
{
    std::vector<int> steps;
    for (int iSlot : FactoryVoices()[uVoice].slots)
        steps.push_back(iSlot * 4);
    return steps;
}
} // namespace E2E
