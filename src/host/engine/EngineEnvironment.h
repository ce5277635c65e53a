#pragma once

#include "Util/FolderPath.h"
#include "host/engine/CommandPipe.h"

#include <functional>
#include <memory>

namespace Travik
{
class DevicePoolUI;
class Engine;
class EngineDiskReader;
class EngineUI;

// What the engine takes from its surroundings when it is built: the maker of its device
// pool (audio only, the engine as owner), the maker of its disk reader, and the millisecond
// clock of its command pipes. Tests put fakes here.
struct EngineEnvironment
{
    using DevicePoolMaker = std::function<std::unique_ptr<DevicePoolUI>(EngineUI& owner)>;
    // Receives the engine, the sending side of the pipe "Travik::Engine-DiskReader", and
    // sets the sending side of the disk reader's own pipe "Travik::DiskReader-UI". Null
    // when the disk reader cannot come up: the engine is then not usable.
    using DiskReaderMaker = std::function<std::unique_ptr<EngineDiskReader>(
        Engine& engine, Atomic::CommandPipeLow& toEngine, Atomic::CommandPipeLow*& pDiskReaderPipeOut)>;

    // Empty: the engine has no device pool, plays nowhere and opens no MIDI port.
    DevicePoolMaker makeDevicePool;
    // Empty: the engine runs without a disk reader and cannot load clips.
    DiskReaderMaker makeDiskReader;
    Atomic::TimeSource clock = Util::GetTimeMs;

    // The standalone host's own devices and disk reader, whose files go to the temporary
    // folder the rest of the program uses (Util::GetUsableTempFolder: TMPDIR's when it can
    // be used, else the system's).
    static EngineEnvironment Standard();
    // The same with the disk reader's files in a folder of the caller's choice.
    static EngineEnvironment Standard(const FolderPath& tempBase);
};
} // namespace Travik
