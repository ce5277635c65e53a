#pragma once

#include <cstdint>

#include "Util/FilePath.h"

class StandaloneCore;

// Offline processing of an audio file through the core: the source is decoded block by
// block (never whole), every block of at most kBlockFrames frames goes through the core in
// place, and the result is written as a 16-bit stereo WAV file at the source's rate. A
// mono source feeds both of the core's channels; a source with more channels gives its
// first two. The output takes its path only when it was written whole. UI thread, with the
// engine stopped (the core is not processing elsewhere).
namespace Standalone
{
constexpr uint32_t kProcessBlockFrames = 4096;

enum class ProcessResult
{
    kDone,
    kUnreadable,  // no decoder accepts the source, or it is damaged
    kEmpty,       // the source has no samples; nothing is written
    kWriteFailed, // the output could not be written; nothing is left at its path
};

ProcessResult ProcessFile(const FilePath& source, const FilePath& output, StandaloneCore& core);
} // namespace Standalone
