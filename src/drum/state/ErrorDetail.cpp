// The one encoding of the text that comes with an error report: joined by the drum state,
// split by the view.
#include "drum/state/ErrorDetail.h"

namespace DSP::Drum
{
String ErrorDetail::Join() const
{
    return strSubject + "\n" + strReason.ReplaceChar('\n', ' ');
}

ErrorDetail ErrorDetail::Split(const String& strText)
{
    const checked_uint uBreak = strText.FindCharReverse('\n');
    if (!uBreak.bValid)
        return {strText, String()};
    return {strText.Left(uBreak.uValue), strText.Mid(uBreak.uValue + 1)};
}
} // namespace DSP::Drum
