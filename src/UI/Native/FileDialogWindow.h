#pragma once

#include "UI/Native/FileDialog.h"

namespace UI
{
class Context;
}

namespace UI::Native
{
// The program's own file dialog window: a modal host window that draws a FileDialogModel
// (title, folder, name field, the listed entries, the option check boxes, the WAV/AIFF
// pop-up of the save dialog and its buttons) and routes keys and clicks to it: typed
// characters and Backspace edit the name, Return answers, Escape cancels (or, while the
// replace question shows, goes back to the name), a click on an entry chooses it. Runs in
// the event loop's modal run until the user answers.
FileDialogAnswer RunFileDialogWindow(Context* pContext, const FileDialogRequest& request);
} // namespace UI::Native
