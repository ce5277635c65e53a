#pragma once

#include <optional>

#include "UI/Point.h"
#include "Util/String.h"

namespace UI
{
class PixelBuffer;
}

namespace UI::Native
{
class HostWindow;

// Drags one file out of a host window to another program through XDND version 5, with a
// translucent picture under the mouse. Synchronous: the drag runs on a connection of its own
// (its pointer grab, its picture window, the owner of the XdndSelection) until the button is
// released (the file is dropped on the window under the mouse when that window accepted it)
// or Escape is pressed; the host window's own events wait meanwhile. A press that was
// released before the drag could take the pointer is a click, not a drag: nothing is dragged
// and the call returns false at once.
//
// The picture: the caller's buffer (a scratch copy) gets its top bytes inverted in place
// (transparency to alpha) and is shown at the mouse plus DragImageOffset (the hot spot, by
// default the centre, under the mouse). The dropped file goes as a "text/uri-list" of one
// file URI of this host. Returns false without a drag when the file does not exist or no X
// display can be used.
namespace X11FileDrag
{
bool StartDrag(HostWindow& host, const String& strPath, const std::optional<Point>& startPoint, PixelBuffer* pImage,
               const std::optional<Point>& hotSpot);

// The file URI of an absolute path: every byte but the unreserved ones and '/' as %XX.
std::string FileUri(const std::string& strPath, const std::string& strHostName);
} // namespace X11FileDrag
} // namespace UI::Native
