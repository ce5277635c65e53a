#pragma once

// Painting what the X server exposed while long work holds the UI thread (a bounce renders
// on it for seconds): a window mapped meanwhile (under a window manager, only once the manager
// framed it) and the areas a closed window uncovered would otherwise stay unpainted, black or
// holding what covered them, until the work ends.
namespace UI::Native
{
// Paints, in every window of the process (the host's and the core's alike), the areas that
// the X server reported exposed by now; with bSync after the server has handled every request
// made so far, so that a window just destroyed or mapped has had its areas reported. Nothing
// else is served: no input, timer, posted event or other X event, so nothing the work reads
// changes under it and no nested loop runs. UI thread only; without a display, nothing.
void PaintExposedAreas(bool bSync = false);
} // namespace UI::Native
