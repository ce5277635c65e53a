#pragma once

namespace DSP::Drum
{
// What became of a save the user asked for. Only kSaved means that the kit is in its bundle
// and no longer changed; after any other outcome the kit is open, changed and where it was.
// A command that offered to save first (Open, New, a kit chosen or handed over, the window's
// close) goes on only after kSaved: the user said "save", and a save that did not happen must
// not be followed by what throws the changes away.
enum class SaveOutcome
{
    kSaved,
    kCancelled, // the Save As dialog was cancelled, or ended by the window's close
    kDeclined,  // the user would not replace the bundle of that name
    kFailed,    // the bundle could not be written (reported), or the kit has no place to go
};
} // namespace DSP::Drum
