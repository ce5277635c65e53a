#pragma once

#include "UI/Native/FileDialog.h"

namespace UI
{
class Context;
class Frame;
class Window;
} // namespace UI

namespace UI::Native
{
// The program's own file dialog window: a modal host window that draws a FileDialogModel
// (title, the parent-folder button and the folder, the name field, the places, the list with
// its scroll bar, a message line, the option check boxes, the WAV/AIFF pop-up of the save
// dialog and its buttons) and routes keys and clicks to it. The name field takes any typed
// text; Backspace edits it and, on an empty name, goes to the parent folder (as Alt+Up does);
// Up/Down, Page Up/Down, Home and End move through the list, Tab (Shift+Tab back) moves from
// the name to the list to the WAV/AIFF pop-up, letters typed in the list select by prefix,
// Ctrl+H shows hidden entries, F5 lists again; the pop-up opens its menu on a click, Space, Up
// or Down, and W or A typed on it choose the type (the proposed name's extension follows);
// the wheel and the scroll bar scroll; a click selects, a double click enters a folder or
// answers a file; Return answers (a selected folder is entered), Escape cancels (or, while
// the replace question shows, answers No). The folder is watched while shown. Runs in the
// event loop's modal run until the user answers.
FileDialogAnswer RunFileDialogWindow(Context* pContext, const FileDialogRequest& request);

// The dialog's view alone, made in the frame at its size; the caller makes it the frame's
// main window. Painting it headless is how the benchmark measures the dialog.
Window* CreateFileDialogView(Frame* pFrame, const FileDialogRequest& request);
} // namespace UI::Native
