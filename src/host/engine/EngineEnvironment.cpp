#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePoolUI.h"
#include "host/engine/EngineDiskReader.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    // The device pool over the system's audio and MIDI devices and the disk reader are
    // made here once they exist; until then the engine runs without them.
    return EngineEnvironment {};
}
} // namespace Travik
