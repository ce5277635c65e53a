#pragma once

#include <optional>
#include <string>
#include <vector>

#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/String.h"

namespace UI
{
class PixelBuffer;
}

namespace UI::Native
{
// What file drag and drop needs beside the protocol: the paths of a dropped "text/uri-list"
// and the picture of a file dragged out.

// The local paths of a "text/uri-list" (RFC 2483: one URI per line, CR LF or LF, '#' lines
// are comments), in order. The text is outside input: only "file:" URIs of this host are
// taken ("file:///p", "file://localhost/p", "file://<strHostName>/p"), percent escapes must
// be complete ("%" and two hex digits), a decoded NUL byte or a path that is not absolute
// drops the URI, and so do a decoded control character (a line break written "%0A", a tab,
// an escape) and a ".." step; empty results are skipped.
std::vector<String> PathsFromUriList(const std::string& strText, const std::string& strHostName);

// The local paths of a dropped list sorted into what a receiver may open and what it may
// not. Only a regular file (symbolic links followed) is taken; a folder, a device, a FIFO,
// a socket or a name that leads nowhere is refused, so that no receiver opens what could
// hang it (a FIFO waits for a writer) or never ends (/dev/zero). Both in the list's order.
struct DroppedItems
{
    std::vector<String> files;
    std::vector<String> refused;
};
DroppedItems SortDroppedItems(const std::string& strText, const std::string& strHostName);

// True for a regular file, symbolic links followed. Looks at the type only: opens nothing.
bool IsRegularFile(const String& strPath);

// The name of this host, as file URIs of other programs name it.
std::string LocalHostName();

// The picture of a dragged file: the buffer's pixels keep a transparency in the top byte (0
// opaque); the drag image wants an alpha. Every pixel's top byte is inverted in place; the
// colour bytes stay.
void InvertTransparency(PixelBuffer& image);

// Where the drag image sits relative to the mouse: minus the hot spot, or minus half the
// image's size (halves truncated toward zero) when there is none, so that the hot spot, by
// default the centre, stays under the mouse.
Point DragImageOffset(const Size& image, const std::optional<Point>& hotSpot);
} // namespace UI::Native
