#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"

#include <cstdint>

namespace Travik
{
class Clip;
class Engine;
class ErrorContext;
class ProgressReporter;

// The disk reader as the engine drives it: the thread that keeps the clip slots' source
// rings filled ahead of the play position, and the loader that turns files into clips.
// The engine owns it, starts it with itself and stops it with itself.
//
// UI thread: every operation here.
class EngineDiskReader
{
public:
    EngineDiskReader() = default;
    EngineDiskReader(const EngineDiskReader&) = delete;
    EngineDiskReader& operator=(const EngineDiskReader&) = delete;

    // Starts the filling thread; false when it cannot run (the engine's Start then fails).
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // A hint that rings need filling (after a seek, a loop change, a starved read).
    // Any thread, the audio thread included: never blocks or allocates.
    virtual void Wake() = 0;
    // While the filling thread is not running, processes the returning commands of the
    // engine's disk-reader pipe on the caller's thread.
    virtual void Poll() = 0;
    // Loads a file (with an optional second file of a split stereo pair) into a clip and
    // puts it into a clip slot of the engine directly; the engine is stopped. Failures are
    // reported through error.
    virtual void LoadClip(ErrorContext& error, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                          const FilePath& secondPath, FilePath& temporaryPathOut, Engine& engine,
                          ProgressReporter* pProgress) = 0;
    // The loaded clip of that id, or null.
    virtual Clip* GetClip(uint32_t uClipId) = 0;
    // The folder where clips create their temporary files.
    virtual FolderPath GetTempFolder() = 0;
    virtual void SetTempFolder(const FolderPath& folder) = 0;
    virtual ~EngineDiskReader() = default;
};
} // namespace Travik
