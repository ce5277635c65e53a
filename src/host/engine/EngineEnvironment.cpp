#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePool.h"
#include "host/engine/DiskReader.h"

#include "Util/SpecialFolders.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    return Standard(Util::GetUsableTempFolder());
}

EngineEnvironment EngineEnvironment::Standard(const FolderPath& tempBase)
{
    EngineEnvironment environment;
    environment.makeDiskReader = DiskReader::MakerFor(tempBase);
    // The engine's pool manages audio only (ALSA, or the null device with no sound card);
    // the plug-in's MIDI comes through a pool of its own.
    environment.makeDevicePool = [](EngineUI& owner) -> std::unique_ptr<DevicePoolUI> {
        return std::make_unique<DevicePool>(&owner, true, false);
    };
    return environment;
}
} // namespace Travik
