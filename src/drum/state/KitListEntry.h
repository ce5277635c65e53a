#pragma once

#include "Util/FolderPath.h"
#include "Util/String.h"

namespace DSP::Drum
{
// One kit bundle found in a folder: the folder (normal form, one trailing '/') and the
// bundle's name as listed, extension included. The kit's path is the folder's text
// followed by the name.
struct KitListEntry
{
    FolderPath m_Folder;
    String m_strName;
};
} // namespace DSP::Drum
