#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePoolUI.h"
#include "host/engine/EngineDiskReader.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    // The makers of the system's device pool (audio and MIDI devices) and of the disk
    // reader belong here; an engine built without them plays nowhere and loads no clips.
    return EngineEnvironment {};
}
} // namespace Travik
