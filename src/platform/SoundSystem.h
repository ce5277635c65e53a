#pragma once

#include <cstdint>

#include "platform/PlatformExport.h"

namespace Platform
{
// PortMidi and ALSA are one per process; every module that uses them (the host, and the
// core it loads) goes through these, so that the process initialises PortMidi once and shuts
// it down once, whoever asks. Any thread except the audio thread.

// One more user of PortMidi: the first initialises it. Returns PortMidi's result of that
// initialisation (0 when it succeeded or was done already).
TAMBORO_PLATFORM_API int32_t AcquirePortMidi();
// One user fewer: the last shuts PortMidi down. Without a matching Acquire, nothing happens.
TAMBORO_PLATFORM_API void ReleasePortMidi();
// How many users PortMidi has now.
TAMBORO_PLATFORM_API uint32_t PortMidiUsers();

// Keeps ALSA's own diagnostics off stderr (once per process); the callers report failures
// themselves.
TAMBORO_PLATFORM_API void QuietAlsaMessages();
} // namespace Platform
