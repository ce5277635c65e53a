#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

namespace DSP::Drum
{
// One skin the user can choose: the built-in skin "Default" with an empty path, or a skin
// archive with the name shown in the menu and stored in the preferences.
struct SkinEntry
{
    String strName;
    FilePath path;
};
} // namespace DSP::Drum
