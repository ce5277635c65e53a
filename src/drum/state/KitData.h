#pragma once

#include "drum/engine/DrumLimits.h"
#include "drum/state/KitChannelData.h"
#include "drum/state/KitValue.h"

#include <array>
#include <cstdint>

namespace DSP::Drum
{
// A whole parsed kit byte stream: the header values, then room for the 128 channels a drum
// state can hold (about 3.3 MB, so it lives inside a heap-allocated owner). The reader
// overwrites it field by field and never allocates for the fixed fields.
//
// The channels' values lie together and their step words apart, last: making a record
// touches a few pages for the 128 channels' values, and the steps of channels that no
// stream held are never touched.
struct KitData
{
    static constexpr uint32_t kMaxChannels = Limits::kChannels;
    static constexpr uint32_t kSongEntries = 1000;

    KitData();
    // The channels point into the record's own steps.
    KitData(const KitData&) = delete;
    KitData& operator=(const KitData&) = delete;

    KitValue<float> m_fVersion;
    KitValue<float> m_fTempo;
    KitValue<uint32_t> m_uChannelCount;
    KitValue<uint32_t> m_uSwing;
    KitValue<int16_t> m_iCurrentPattern;
    KitValue<int16_t> m_iSlaveToHost;
    std::array<int16_t, kSongEntries> m_SongEntries;
    KitValue<int16_t> m_iSongLength;
    KitValue<int16_t> m_iSongMode;
    std::array<KitChannelData, kMaxChannels> m_Channels;
    std::array<std::array<uint32_t, KitChannelData::kWords>, kMaxChannels> m_ChannelSteps;

    // Empties every text and zeroes every other value and present byte; the song entries
    // and the step words stay as they are.
    void Clear();
};
} // namespace DSP::Drum
