#pragma once

#include "Util/DataStream.h"
#include "Util/String.h"
#include "drum/state/KitData.h"
#include "drum/state/KitVersion.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
class ChannelState;
class Song;

// The kit byte stream: one big-endian format for a whole kit, used by the kit file of a
// bundle, by the drum element's share of a host's saved state and by the bounce.
//
// Header: version (float), tempo (float, after 0.8), channel count (uint32), swing (uint32),
// current pattern (int16), slave to host (uint16, after 0.95), then after 0.96 the 1000 song
// entries (int16), song length (int16) and song mode (int16). Each channel: sample path and
// relative sample path (text fields), volume, pan (float), mute, solo, MIDI note (uint8),
// choke group (uint32), 100 x 64 step words (16 patterns before 0.98), then pitch (int32)
// and decay (float) from 0.91, high-pass from 0.92, low-pass from 0.93, bit-depth index
// (int32) from 0.94 and output bus (uint8) from 1.0. A text field is a uint32 count of
// UTF-16 units followed by the units (see WriteText for names that are not UTF-8).
//
// The streams handed in stay in their native byte order; every 16- and 32-bit value is
// swapped here. UI thread (or any one thread at a time).
class KitStream
{
public:
    static constexpr float kVersion = KitVersion::kCurrent;
    static constexpr uint32_t kHeaderSize = 2024;
    // The largest channel entry: 25,636 bytes of values and steps, and two text fields of at
    // most 1024 units each.
    static constexpr uint32_t kMaxChannelSize = 29740;
    // Texts longer than this (in UTF-8 bytes) are cut before they are written.
    static constexpr uint32_t kMaxTextBytes = 1023;
    static constexpr uint32_t kMaxChannels = KitData::kMaxChannels;

    // The capacity that the stream of a kit of that many channels can need.
    static uint32_t GetSizeBound(uint32_t uChannels) { return kHeaderSize + kMaxChannelSize * uChannels; }
    // The largest stream of any kit: 3,808,744 bytes. A kit file above it is none.
    static constexpr uint32_t kMaxStreamSize = kHeaderSize + kMaxChannelSize * kMaxChannels;

    // ---- Big-endian values on a stream of native order
    static void WriteUInt8(Util::DataStream& stream, uint8_t uValue);
    static void WriteUInt16(Util::DataStream& stream, uint16_t uValue);
    static void WriteInt16(Util::DataStream& stream, int16_t iValue);
    static void WriteUInt32(Util::DataStream& stream, uint32_t uValue);
    static void WriteInt32(Util::DataStream& stream, int32_t iValue);
    static void WriteFloat(Util::DataStream& stream, float fValue);
    static uint8_t ReadUInt8(Util::DataStream& stream);
    static uint16_t ReadUInt16(Util::DataStream& stream);
    static int16_t ReadInt16(Util::DataStream& stream);
    static uint32_t ReadUInt32(Util::DataStream& stream);
    static int32_t ReadInt32(Util::DataStream& stream);
    static float ReadFloat(Util::DataStream& stream);

    // A text field. The text is cut to its first 1023 bytes (backing off to the start of a
    // character so that a multi-byte character is never split). Every byte is kept: one that
    // begins no well-formed UTF-8 character (a file name in another encoding) is written as
    // the unpaired surrogate U+DC00 plus the byte, as Python's "surrogateescape" does.
    static void WriteText(Util::DataStream& stream, const String& strText);
    // A text field read back, escaped bytes as the bytes they stand for; a field holding any
    // other unpaired surrogate reads as the empty text. A count that runs past the end of the
    // data throws Util::Exception::DataStreamIO before anything is allocated for it.
    static String ReadText(Util::DataStream& stream);
    // Whether WriteText keeps the text whole (it is not longer than kMaxTextBytes).
    static bool FitsTextField(const String& strText) { return strText.GetLength() <= kMaxTextBytes; }

    // The header of the current version from the given values; the song entries are written
    // as their low 16 bits.
    static void WriteHeader(Util::DataStream& stream, double dTempo, uint32_t uChannels, uint32_t uSwing,
                            int32_t iPattern, bool bSlaveToHost, const Song& song, bool bSongMode);

    // One channel entry of the current version: the sample path's text, the given relative
    // path, the mix and sound settings and the 100 x 64 step words.
    static void WriteChannel(Util::DataStream& stream, const ChannelState& channel, const String& strRelativePath);

    // One pattern block of 64 words into pattern uPattern of the channel record. Above
    // version 0.94 (or for a version that is not a number) the words are the 64 steps;
    // otherwise only the first 16 words are used: word k becomes step 4k with its index
    // byte set to 4k, and the other steps of the pattern are left as they were. Words read
    // before a short stream ends stay stored; the stream's exception passes on.
    static void ReadPatternBlock(Util::DataStream& stream, uint32_t uPattern, float fVersion, KitChannelData& channel);

    // Reads a whole stream into the record. Every channel's steps start as those of a new
    // channel, so patterns and steps that an old version lacks read as empty steps.
    // Throws Util::Exception::DataStreamIO for data that ends early and for a channel count
    // above 128; the record then holds what was read so far.
    static void Read(Util::DataStream& stream, KitData& kit);
    // Read over a copy of the bytes; false for no data and for every failure of Read.
    static bool Parse(uint32_t uSize, const void* pData, KitData& kit);
    // The same over the bytes themselves, taken over (a kit read from its file is not copied
    // again); false for none.
    static bool Parse(std::vector<uint8_t>&& bytes, KitData& kit);
};
} // namespace DSP::Drum
