#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePoolUI.h"
#include "host/engine/DiskReader.h"

#include "Util/SpecialFolders.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    // The maker of the system's device pool (audio and MIDI devices) belongs here too; an
    // engine built without it plays nowhere.
    EngineEnvironment environment;
    environment.makeDiskReader = DiskReader::MakerFor(Util::GetTempFolder());
    return environment;
}
} // namespace Travik
