#pragma once

#include "Util/String.h"

namespace DSP::Drum
{
// One part file of the support folder's "Parts" folder, offered as a part preset.
struct PartPreset
{
    bool m_bFlag = false;  // always false
    String m_strName;      // the file name without ".cpart": the menu text
    String m_strPath;      // the file's path text
};
} // namespace DSP::Drum
