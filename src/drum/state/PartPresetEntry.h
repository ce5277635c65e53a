#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

namespace DSP::Drum
{
// One part file of the part presets folder: the name shown (the file name without
// ".cpart") and the file.
struct PartPresetEntry
{
    bool bFlag = false;
    String strDisplayName;
    FilePath path;
};
} // namespace DSP::Drum
