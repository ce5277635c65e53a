#pragma once

#include "Util/String.h"
#include "drum/engine/DrumLimits.h"
#include "drum/state/ValueRange.h"

#include <cstdint>

// The value ranges of the drum's settings and the fixed texts of a kit bundle, shared by
// the engine, the drum state, the drum editor and the plug-in glue.
namespace DSP::Drum
{
// Beats per minute.
inline constexpr ValueRange<double> TempoRange{20.0, 240.0, 120.0};
// Channel pan, left to right.
inline constexpr ValueRange<float> PanRange{-1.0f, 1.0f, 0.0f};
// Channel volume (gain).
inline constexpr ValueRange<float> VolumeRange{0.0f, 1.0f, 0.0f};
// The document's current pattern.
inline constexpr ValueRange<uint32_t> PatternRange{0, Limits::kLastPattern};
// Index of the swing clock map.
inline constexpr ValueRange<int32_t> SwingRange{0, 26};
// Channel high-pass and low-pass cut-offs in Hz.
inline constexpr ValueRange<float> HighpassRange{20.0f, 13000.0f};
inline constexpr ValueRange<float> LowpassRange{30.0f, 19000.0f, 19000.0f};
// Channel decay; the maximum means no decay.
inline constexpr ValueRange<float> DecayRange{0.0f, 1.0f, 1.0f};
// Channel pitch in cents.
inline constexpr ValueRange<int32_t> PitchRange{-2400, 2400};

// The bundle folder that holds the document icon.
inline constexpr char FolderInfoName[] = ".folderinfo";
// The bundle's Contents/Info.plist text, CR LF line ends, no line end after the last line.
extern const String KitInfoPlist;
// The bundle's Contents/PkgInfo text: type code "Tmbr", creator code "Krvn".
extern const String KitPkgInfo;
// The bundle's Desktop.ini text, CR LF line ends; names the icon inside FolderInfoName.
extern const String KitDesktopIni;
} // namespace DSP::Drum
