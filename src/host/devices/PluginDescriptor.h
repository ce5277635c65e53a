#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

#include <cstdint>

namespace Travik
{
// One plug-in the manager found: an element class of an element library (kind 0) or a
// VST library (kind 1). A plain value.
struct PluginDescriptor
{
    enum Kind : int32_t
    {
        kElement = 0,
        kVST = 1,
    };

    int32_t iKind = kElement;
    bool bEnabled = false;
    String strLibraryName; // element libraries: the file name without its extension
    String strName;
    FilePath path;
    String strExtra;
    bool bCanProcess = false;
    bool bCanRunOffline = false;
    int32_t iClassIndex = 0; // the index to pass to the library's class factory
};
} // namespace Travik
