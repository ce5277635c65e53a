#pragma once

#include "Util/FolderPath.h"
#include "Util/String.h"

namespace DSP::Drum
{
// One kit bundle of a listed folder: the folder and the bundle's name with its extension.
struct KitListEntry
{
    FolderPath folder;
    String strName;
};
} // namespace DSP::Drum
