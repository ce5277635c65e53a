#pragma once

#include <cstdint>

namespace DSP::Drum
{
// What went wrong, as the drum state reports it to the editor through sigError. The codes
// that come with a text carry an ErrorDetail (its subject, then its reason) unless said.
enum ErrorCode : uint32_t
{
    kErrorNone = 0,               // nothing to show
    kErrorSampleTooLong = 1,      // longer than the longest sample accepted (60 seconds)
    kErrorSampleFileTooLarge = 2, // more than 10,000,000 bytes
    kErrorSampleEmpty = 3,
    kErrorSampleChannels = 4, // neither one nor two channels
    kErrorSampleNotAudio = 5, // not a decodable audio file
    kErrorCopySample = 6,     // samples not copied into a kit; comes with the kit's name and the channels
    kErrorOpenKit = 7,        // opening a kit failed; comes with the kit's name alone
    // A bounce failed; comes with the file's name and the reason (no text when a channel's
    // sample could not be had).
    kErrorBounce = 8,
    kErrorLoadPart = 9,     // loading a part preset failed
    kErrorExportMIDI = 10,  // writing a MIDI file failed; comes with the file's path and the reason
    kErrorInvalidSkin = 11, // the chosen skin could not be loaded; comes with the reason alone
    kErrorSaveKit = 12,     // saving a kit failed; comes with the kit's name and the reason
    // Not enough memory to decode or convert a sample. For a kit's channels it comes once, with
    // their count and their numbers (1 the top channel), as "3, 9-128".
    kErrorSampleMemory = 13,
    // Not enough memory to open a kit: the document is as it was. Comes with a reason only
    // when the document could not be brought back whole.
    kErrorKitMemory = 14,
    // Not enough memory to open the start-up kit: the program goes on with an empty kit. Comes
    // with an empty text.
    kErrorStartupKitMemory = 15,
};
} // namespace DSP::Drum
