#include "host/engine/EngineEnvironment.h"

#include "host/devices/DevicePoolUI.h"
#include "host/engine/DiskReader.h"
#include "host/engine/Engine.h"

#include "Util/SpecialFolders.h"

namespace Travik
{
EngineEnvironment EngineEnvironment::Standard()
{
    // The maker of the system's device pool (audio and MIDI devices) belongs here too; an
    // engine built without it plays nowhere.
    EngineEnvironment environment;
    environment.makeDiskReader = [](Engine& engine, Atomic::CommandPipeLow& toEngine,
                                    Atomic::CommandPipeLow*& pDiskReaderPipeOut) -> std::unique_ptr<EngineDiskReader> {
        return std::make_unique<DiskReader>(toEngine, engine.GetPlayPositionSource(), engine.GetLoopRegionSource(),
                                            pDiskReaderPipeOut, Util::GetTempFolder());
    };
    return environment;
}
} // namespace Travik
