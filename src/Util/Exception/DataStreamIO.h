#pragma once

#include "Util/Exception/Base.h"

namespace Util::Exception
{
// Failure of a data stream (a byte stream or a file stream).
class DataStreamIO : public ::Exception::Base
{
public:
    explicit DataStreamIO(const String& strMessage);
    DataStreamIO(const DataStreamIO&) = default;
    DataStreamIO& operator=(const DataStreamIO&) = default;
    ~DataStreamIO() override;

    // The base description followed by "\nDataStreamIO\n".
    String GetDescription() const override;
};
} // namespace Util::Exception
