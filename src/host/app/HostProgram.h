#pragma once

// The program tamborohost: binds the core, builds the engine, the window and the core's
// editor, runs the event loop, and tears everything down in reverse. Returns the exit
// status: 0 after a normal quit, 1 when the core cannot be bound or the audio engine cannot
// be created (each after its alert).
//
// At its first idle moment the program prints the milliseconds from its entry to each step of
// the start-up on standard output ("tamborohost: start-up: bind=... editor=... first-poll=...").
// It says which audio device plays ("playing through ALSA", or "no sound card: playing through
// the null device"), and later when a sound card that did not answer in time takes over ("the
// sound card answered: playing through ALSA") or when the sound card fails and the null device
// takes over, the kit playing on ("the sound card failed: playing through the null device", on
// standard error).
//
// Diagnostics for scripts and tests, from the environment:
// - TAMBORO_HOST_RENDER_LOG=<file>: about once a second, a line with the blocks the audio
//   device has rendered, the blocks the core has processed and the peak of its output, after a first line with the
//   milliseconds from the entry to each step of the start-up.
// - TAMBORO_HOST_SCREENSHOT=<file.png>: a PNG of the window's content, taken once the window
//   has been shown for about two seconds.
namespace Standalone
{
int RunHostProgram(int argc, char** argv);
} // namespace Standalone
