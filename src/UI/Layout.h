#pragma once

#include <cstddef>
#include <cstdint>

#include "UI/XmlLimits.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

namespace UI
{
class Frame;
class Window;

// Layout files: the geometry and numbered metrics of the named windows of one window tree,
// written at run time by the layout designer and applied again later. The file is an XML
// document (TinyXML) whose root element is "KvCanvasLayout-1"; below it one "Child" element
// per written window, nested as the windows are, each beginning with a text node that holds
// the window's object name. A full element carries "X", "Y", "Width", "Height", the
// "Metric<n>" attributes from 0 up and "Type" (the class name); a bare one only leads to
// written descendants. Top-level entries, the standard controls and windows of design role
// 1 or 2 are written in full; dialogs and their subtrees are never written.
//
// A loaded file is outside input: it is read whole up to kMaxFileSize, and every value is
// parsed, never trusted (absent or malformed geometry reads as 0; metrics stop at the first
// gap). UI thread only.
namespace Layout
{
constexpr size_t kMaxFileSize = 16u << 20;
// Documents beyond these are refused before they are parsed (UI::CheckXmlLimits): the
// parser recurses once per level, and compares every attribute with the element's earlier
// ones. Window trees are far shallower and smaller; a window carries its geometry, its type
// and a few metrics.
constexpr size_t kMaxDepth = 256;
constexpr XmlLimits kXmlLimits{kMaxDepth, 100000, 64, 400000};
// Places and sizes read from a file are clamped to +-kMaxCoordinate (sizes to 0 and up), so
// that a window's rectangle arithmetic cannot overflow.
constexpr int32_t kMaxCoordinate = 1 << 24;

// "KvCanvasLayout-1".
String RootElementName();

// Writes the layout of pRoot's children (without pRoot: of pFrame's top-level windows) to
// folder + name (a relative path is taken from the current folder; the folder is not
// created); bRootGeometry puts pRoot's own geometry and metrics on the root element. True
// when the file was written.
bool Save(const FolderPath& folder, const String& strName, Frame* pFrame, Window* pRoot, bool bRootGeometry);

// Reads a layout and applies it to pRoot's descendants (without pRoot: to pFrame's top-level
// windows and theirs). With an empty folder the text comes from the resource archive entry
// strName; with a folder, from the file folder + name when it exists (an empty or unreadable
// file fails without trying the archive), else from the archive. True when a document with
// the right root element was read, whether or not any window matched; nothing changes
// otherwise.
bool Load(const FolderPath& folder, const String& strName, Frame* pFrame, Window* pRoot);

// Applies a layout given as text (what Load does once it has the text).
bool Apply(const char* pText, size_t uSize, Frame* pFrame, Window* pRoot);

// True when the window inherits one of the standard controls (check box, combo box, edit,
// list box, pixmap button, push button).
bool IsStandardControl(const Window* pWindow);
} // namespace Layout
} // namespace UI
