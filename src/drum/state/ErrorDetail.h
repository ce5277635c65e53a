#pragma once

#include "Util/String.h"

namespace DSP::Drum
{
// The text that comes with an error report (sigError's second argument, ErrorCode.h says
// which codes have one): what the error is about (a kit's or a file's name, a count of
// channels) and the reason or the list that goes with it (why a save failed, which channels).
//
// Its one encoding: the subject, a line feed, the reason. The reason never holds a line feed
// (Join shows any it had as a blank), so that the text is split at its last line feed and a
// subject may hold line feeds of its own, as a file's name may. A text without a line feed
// is a subject alone.
struct ErrorDetail
{
    String strSubject;
    String strReason;

    String Join() const;
    static ErrorDetail Split(const String& strText);
};
} // namespace DSP::Drum
