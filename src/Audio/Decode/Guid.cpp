/*
 * Builds a GUID's text from one template, a value per Arg call.
 */
#include "Audio/Decode/Guid.h"

namespace Audio::Decode
{
String GuidToString(const Guid& guid)
{
    String str = String("%1/%2/%3/%4%4%4%4%4%4%4%4")
                     .Arg(unsigned(guid.uData1), 16)
                     .Arg(unsigned(guid.uData2), 16)
                     .Arg(unsigned(guid.uData3), 16);
    // Bytes 80 00 00 AA add 8000AA, zeros unpadded.
    for (uint8_t b : guid.data4)
        str = str.Arg(unsigned(b), 16);
    return str;
}
} // namespace Audio::Decode
