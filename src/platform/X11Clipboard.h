#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/PlatformExport.h"

// The process's clipboard: the X11 CLIPBOARD selection, owned by a hidden window of the
// platform layer (one per process, so the host and the core it loads share it). Putting
// data makes the process the selection's owner; the event loop then answers other
// clients' requests, also while a nested modal loop runs. Each private flavour (a 32-bit
// code) is a target of its own, "application/x-tamboro-flavour-XXXXXXXX" (eight hex
// digits); text goes out as UTF8_STRING (and "text/plain;charset=utf-8"). Reading from
// another client converts the selection into a property of the hidden window and waits
// for the answer in a nested loop, at most kReadTimeoutMs per step and 10 s for the whole
// transfer; incremental (INCR) transfers are read too. An answer beyond the caller's limit is
// refused by its size before it is fetched (each INCR chunk likewise). A paste that starts while
// another waits (a menu opened meanwhile) uses a property of its own, so neither disturbs the other,
// and the time it takes is not counted against the one it interrupted.
//
// Without a display the clipboard stays inside the process: what it puts is what it reads.
//
// Any thread but the audio thread; reads run the event loop (RunModal) on the calling
// thread, so they are made on the UI thread.
namespace Platform::Clipboard
{
constexpr int kReadTimeoutMs = 2000;

// The target name of a private flavour.
TAMBORO_PLATFORM_API std::string FlavourTarget(uint32_t uFlavour);

// Replaces the clipboard's contents (empty byte vectors and an empty text are left out)
// and takes the selection; with nothing to put, the clipboard is emptied all the same.
TAMBORO_PLATFORM_API void Put(const std::map<uint32_t, std::vector<uint8_t>>& flavours, const std::string& strText);
// The same with data under targets named by their type ("image/png"), which other programs read.
TAMBORO_PLATFORM_API void PutAll(const std::map<uint32_t, std::vector<uint8_t>>& flavours,
                                 const std::map<std::string, std::vector<uint8_t>>& named, const std::string& strText);
// Replaces the clipboard's contents with these bytes under the one named target.
TAMBORO_PLATFORM_API void PutNamed(const std::string& strTarget, const std::vector<uint8_t>& bytes);

enum class ReadResult
{
    Read,     // out holds the bytes
    Missing,  // no such data (or no clipboard owner, or an empty one)
    TooLarge, // more than the limit
    Failed,   // the transfer broke off (owner gone, time-out, malformed answer)
};
// Reads the flavour's bytes (at most uMaxBytes) into out; out is only written on Read.
TAMBORO_PLATFORM_API ReadResult ReadFlavour(uint32_t uFlavour, std::vector<uint8_t>& out, size_t uMaxBytes);
// The clipboard's text as UTF-8 (at most uMaxBytes); empty when there is none.
TAMBORO_PLATFORM_API std::string ReadText(size_t uMaxBytes);
// True when the clipboard offers the flavour.
TAMBORO_PLATFORM_API bool HasFlavour(uint32_t uFlavour);

// True while this process owns the selection (for tests).
TAMBORO_PLATFORM_API bool OwnsSelection();
// Forgets the window and the contents when the connection closes (called by the
// connection; tests open a server per case).
void OnDisplayClosing();
} // namespace Platform::Clipboard
