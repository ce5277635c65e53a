#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePool.h"
#include "host/engine/EngineDiskReader.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    // The maker of the disk reader belongs here too; an engine built without one loads no
    // clips.
    EngineEnvironment environment;
    // The engine's pool manages audio only (ALSA, or the null device with no sound card);
    // the plug-in's MIDI comes through a pool of its own.
    environment.makeDevicePool = [](EngineUI& owner) -> std::unique_ptr<DevicePoolUI> {
        return std::make_unique<DevicePool>(&owner, true, false);
    };
    return environment;
}
} // namespace Travik
