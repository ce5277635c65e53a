#pragma once

#include <string>

#include "platform/PlatformExport.h"

namespace Platform
{
// Fontconfig's configuration is one per process. The UI library, of which the host and the
// core each carry a copy, loads it through here: once for the process, and released once, at
// the process's end (the platform layer is never unloaded before then), so that unloading a
// module never tears it down under another that still uses it. True when the configuration
// is loaded. Any thread.
TAMBORO_PLATFORM_API bool InitFontconfig();

// The folder of the fonts the product ships, ending in '/': "Resources/Fonts" beside the
// folder that holds this library, that is "Contents/Resources/Fonts/" of the bundle whose
// copy of the platform layer the process loaded (both bundles carry the same fonts). Empty
// when that folder does not exist. Any thread.
TAMBORO_PLATFORM_API std::string ShippedFontFolder();
} // namespace Platform
