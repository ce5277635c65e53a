/*
 * Gives the typed Read functions one path: each fills a zero-initialised local through the
 * stream's virtual operator>> and returns it, so byte order, position and failures are those of
 * the concrete stream.
 */
#include "Util/DataStream.h"

namespace Util
{
DataStream::~DataStream() = default;

namespace
{
template <class T>
T ReadValue(DataStream& stream)
{
    T value{};
    stream >> value;
    return value;
}
} // namespace

bool DataStream::ReadBool()
{
    return ReadValue<bool>(*this);
}
char DataStream::ReadChar()
{
    return ReadValue<char>(*this);
}
int8_t DataStream::ReadInt8()
{
    return static_cast<int8_t>(ReadValue<char>(*this));
}
uint8_t DataStream::ReadUInt8()
{
    return ReadValue<uint8_t>(*this);
}
int16_t DataStream::ReadInt16()
{
    return ReadValue<int16_t>(*this);
}
uint16_t DataStream::ReadUInt16()
{
    return ReadValue<uint16_t>(*this);
}
int32_t DataStream::ReadInt32()
{
    return ReadValue<int32_t>(*this);
}
uint32_t DataStream::ReadUInt32()
{
    return ReadValue<uint32_t>(*this);
}
int32_t DataStream::ReadLong()
{
    return ReadValue<int32_t>(*this);
}
uint32_t DataStream::ReadULong()
{
    return ReadValue<uint32_t>(*this);
}
float DataStream::ReadFloat()
{
    return ReadValue<float>(*this);
}
double DataStream::ReadDouble()
{
    return ReadValue<double>(*this);
}

void DataStream::Skip(int32_t iCount)
{
    // A count of -4 converts to 4294967292, and added to position 10 it wraps to 6. At position 2
    // it gives 4294967294, which Seek receives as it stands.
    Seek(Tell() + static_cast<uint32_t>(iCount));
}
} // namespace Util
