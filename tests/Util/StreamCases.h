#pragma once

#include "Util/DataStream.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

// One value of each stream type with its bytes, most significant first, as an independent
// statement of the encoding that both stream implementations must follow.
namespace StreamCases
{
template <class T>
struct Scalar
{
    T value;
    std::vector<uint8_t> bigEndian;
};

inline auto AllScalars()
{
    return std::make_tuple(
        Scalar<bool>{true, {0x01}}, Scalar<char>{'A', {0x41}}, Scalar<int8_t>{-2, {0xFE}}, Scalar<uint8_t>{200, {0xC8}},
        Scalar<int16_t>{-2, {0xFF, 0xFE}}, Scalar<uint16_t>{258, {0x01, 0x02}},
        Scalar<int32_t>{-2, {0xFF, 0xFF, 0xFF, 0xFE}}, Scalar<uint32_t>{258, {0x00, 0x00, 0x01, 0x02}},
        Scalar<uint32_t>{0x01020304, {0x01, 0x02, 0x03, 0x04}}, Scalar<float>{1.625f, {0x3F, 0xD0, 0x00, 0x00}},
        Scalar<double>{1.0, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}});
}

// The bytes of a value on a stream of the given order, on this little-endian host.
template <class T>
std::vector<uint8_t> Expected(const Scalar<T>& scalar, Util::ByteOrder eOrder)
{
    if (eOrder == Util::ByteOrderBigEndian)
        return scalar.bigEndian;
    return std::vector<uint8_t>(scalar.bigEndian.rbegin(), scalar.bigEndian.rend());
}

// Writes every scalar, returning the bytes they should make.
template <class Stream, class Tuple>
std::vector<uint8_t> WriteAll(Stream& stream, const Tuple& scalars)
{
    std::vector<uint8_t> expected;
    std::apply(
        [&](const auto&... scalar) {
            ((stream << scalar.value,
              [&] {
                  auto bytes = Expected(scalar, stream.GetByteOrder());
                  expected.insert(expected.end(), bytes.begin(), bytes.end());
              }()),
             ...);
        },
        scalars);
    return expected;
}

// Reads every scalar back, both through the operator and through its value reader.
template <class Tuple>
void ReadAllBack(Util::DataStream& stream, const Tuple& scalars, bool bReader)
{
    std::apply(
        [&](const auto&... scalar) {
            (
                [&] {
                    using T = std::decay_t<decltype(scalar.value)>;
                    T value{};
                    if (!bReader)
                        stream >> value;
                    else if constexpr (std::is_same_v<T, bool>)
                        value = stream.ReadBool();
                    else if constexpr (std::is_same_v<T, char>)
                        value = stream.ReadChar();
                    else if constexpr (std::is_same_v<T, int8_t>)
                        value = stream.ReadInt8();
                    else if constexpr (std::is_same_v<T, uint8_t>)
                        value = stream.ReadUInt8();
                    else if constexpr (std::is_same_v<T, int16_t>)
                        value = stream.ReadInt16();
                    else if constexpr (std::is_same_v<T, uint16_t>)
                        value = stream.ReadUInt16();
                    else if constexpr (std::is_same_v<T, int32_t>)
                        value = stream.ReadLong();
                    else if constexpr (std::is_same_v<T, uint32_t>)
                        value = stream.ReadULong();
                    else if constexpr (std::is_same_v<T, float>)
                        value = stream.ReadFloat();
                    else
                        value = stream.ReadDouble();
                    EXPECT_EQ(value, scalar.value);
                }(),
                ...);
        },
        scalars);
}
} // namespace StreamCases
