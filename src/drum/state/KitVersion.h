#pragma once

// The versions of the kit format, each named for the field it brought. A kit stores its
// version as a float; "first with" versions are compared with >=, "last without" versions
// with > (a version that is not a number passes neither).
namespace DSP::Drum::KitVersion
{
// The version written into every kit.
inline constexpr float kCurrent = 1.625f;

// The header's tempo, the channels' pitch and decay, high-pass, low-pass and bit depth.
inline constexpr float kLastWithoutTempo = 0.8f;
inline constexpr float kFirstWithPitchAndDecay = 0.91f;
inline constexpr float kFirstWithHighpass = 0.92f;
inline constexpr float kFirstWithLowpass = 0.93f;
inline constexpr float kFirstWithBitDepth = 0.94f;
// Up to this version a pattern holds 16 sixteenth notes, stored in its first 16 words and
// played on every fourth step.
inline constexpr float kLastWithSixteenths = 0.94f;
// The header's slave-to-host flag, then the song.
inline constexpr float kLastWithoutSlaveToHost = 0.95f;
inline constexpr float kLastWithoutSong = 0.96f;
// 100 patterns a channel (16 before).
inline constexpr float kFirstWithAllPatterns = 0.98f;
inline constexpr float kFirstWithOutputBus = 1.0f;
// The one version that stored channel volumes in decibels; it and the versions before the
// next may hold a damaged volume below -1.
inline constexpr float kDecibelVolume = 1.6f;
inline constexpr float kFirstWithSoundVolume = 1.625f;
} // namespace DSP::Drum::KitVersion
