/*
 * Marks a failure as a stream's by appending its own section to the text the base renders.
 */
#include "Util/Exception/DataStreamIO.h"

namespace Util::Exception
{
DataStreamIO::DataStreamIO(const String& strMessage) : ::Exception::Base(strMessage) {}

DataStreamIO::~DataStreamIO() = default;

String DataStreamIO::GetDescription() const
{
    return ::Exception::Base::GetDescription() + "\nDataStreamIO\n";
}
} // namespace Util::Exception
