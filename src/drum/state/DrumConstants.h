#pragma once

#include "Util/String.h"
#include "drum/engine/SettingRanges.h"

// The value ranges of the drum's settings (from the engine, drum/engine/SettingRanges.h) and
// the fixed texts of a kit bundle, shared by the drum state, the drum editor and the plug-in
// glue.
namespace DSP::Drum
{
// The bundle folder that holds the document icon.
inline constexpr char FolderInfoName[] = ".folderinfo";
// The bundle's Contents/Info.plist text, CR LF line ends, no line end after the last line.
extern const String KitInfoPlist;
// The bundle's Contents/PkgInfo text: type code "Tmbr", creator code "Krvn".
extern const String KitPkgInfo;
// The bundle's Desktop.ini text, CR LF line ends; names the icon inside FolderInfoName.
extern const String KitDesktopIni;
} // namespace DSP::Drum
