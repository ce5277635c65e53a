#pragma once

#include "Util/String.h"

#include <cstdint>
#include <optional>
#include <vector>

// The system clipboard as the drum state uses it: private flavours of bytes and one text.
//
// The X11 CLIPBOARD selection (Platform::Clipboard): a private flavour is a target of its
// own, the text goes out as UTF-8. Without a display the clipboard stays inside the
// process. Reads from another program run a nested loop of the event loop. UI thread only.
namespace UI::Native
{
// Bytes under a private flavour (a four-character code).
struct ClipboardData
{
    uint32_t uFlavour = 0;
    std::vector<uint8_t> bytes;
};

// Makes a private flavour known; answers the flavour. The name is not used.
uint32_t RegisterClipboardFormat(const String& strName, uint32_t uFlavour);

// Clears the clipboard, then puts the bytes under their flavour when given and not empty,
// and the text when not empty.
void SetClipboard(const std::optional<ClipboardData>& data, const String& strText);

// Clears the clipboard and puts a PNG image on it, as "image/png" for any program to read.
void SetClipboardImage(const std::vector<uint8_t>& png);

// Copies the clipboard's bytes of that flavour into out when it holds 1 to uMaxSize of
// them; out is left as it is when there are none or more; when the transfer from another
// program breaks off, out is emptied. The bytes come from any program on the display:
// callers check them as they would a file.
void GetClipboardData(uint32_t uFlavour, std::vector<uint8_t>& out, uint32_t uMaxSize);

// True when the clipboard holds bytes of that flavour.
bool ClipboardHasFormat(uint32_t uFlavour);

// The text on the clipboard; empty when there is none.
String GetClipboardText();
} // namespace UI::Native
