/*
 * Checks an in-memory byte stream: the exact bytes each value becomes, how they read back, and
 * where the position stands after a success or a failure. Reads and writes share one position, so
 * a test that reads what it wrote seeks back to 0 or builds a second stream from the bytes.
 * WithLength makes texts whose length field may disagree with the bytes behind it, and
 * FailureMessage turns a failing call into text to compare. One suite runs once per byte order;
 * the other tests keep the default order or set their own.
 */
#include "FileTestSupport.h"
#include "StreamCases.h"
#include "Util/ByteStream.h"
#include "Util/Exception/DataStreamIO.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using FileTestSupport::FailureMessage;
using FileTestSupport::Str;
using Util::ByteStream;
using Util::Exception::DataStreamIO;

namespace
{
// A stream holding a length field followed by the given text bytes, read from the start.
ByteStream WithLength(uint32_t uLength, const std::string& text)
{
    ByteStream stream;
    stream << uLength;
    // Write adds no length of its own, so the field above may promise more bytes than follow.
    stream.Write(static_cast<uint32_t>(text.size()), text.data());
    // The stream just written stands behind its last byte; a new one over the same bytes starts at
    // 0 and has the same default byte order.
    return ByteStream(stream.GetData());
}

class ByteStreamOrder : public ::testing::TestWithParam<Util::ByteOrder>
{
};
} // namespace

TEST(ByteStream, StartsEmptyNativeAndWithLengthPrefix)
{
    // The 64 is not content: size and remaining bytes are still 0.
    ByteStream stream(64);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_EQ(stream.GetByteOrder(), Util::ByteOrderNative);
    EXPECT_TRUE(stream.GetLengthPrefix());
    EXPECT_EQ(ByteStream(0, nullptr).GetSize(), 0u);
}

TEST_P(ByteStreamOrder, EveryScalarHasItsExactBytesAndRoundTrips)
{
    auto scalars = StreamCases::AllScalars();
    ByteStream stream;
    stream.SetByteOrder(GetParam());
    std::vector<uint8_t> expected = StreamCases::WriteAll(stream, scalars);
    // -2 in two's complement, high byte first; the loop below walks it backwards for the other
    // orders, giving FE FF FF and so on.
    const uint8_t int64BigEndian[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    stream << int64_t(-2) << uint64_t(0x0102030405060708ull);
    for (int i = 0; i < 8; ++i)
        expected.push_back(GetParam() == Util::ByteOrderBigEndian ? int64BigEndian[i] : int64BigEndian[7 - i]);
    // Byte i of 0x0102030405060708 is i + 1 with the high byte first and 8 - i with the low byte
    // first, so the first byte is 1 or 8.
    for (int i = 0; i < 8; ++i)
        expected.push_back(uint8_t(GetParam() == Util::ByteOrderBigEndian ? i + 1 : 8 - i));
    EXPECT_EQ(stream.GetData(), expected);

    for (bool bReader : {false, true})
    {
        // Both passes read the same bytes, so each must go back to the start.
        stream.Seek(0);
        StreamCases::ReadAllBack(stream, scalars, bReader);
        EXPECT_EQ(stream.ReadInt64(), -2);
        EXPECT_EQ(stream.ReadUInt64(), 0x0102030405060708ull);
        // Being at the end shows that the reads took exactly as many bytes as the writes produced.
        EXPECT_TRUE(stream.IsAtEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ByteStreamOrder,
                         ::testing::Values(Util::ByteOrderNative, Util::ByteOrderLittleEndian,
                                           Util::ByteOrderBigEndian));

TEST(ByteStream, TextsCarryALengthOnlyWhileThePrefixIsOn)
{
    struct Case
    {
        const char* pText;
        bool bPrefix;
        std::vector<uint8_t> bytes;
    };
    // With the high byte first, length 3 is 0, 0, 0, 3. An empty text still writes its four length
    // bytes when the prefix is on, and nothing at all when it is off.
    const Case cases[] = {
        {"abc", true, {0, 0, 0, 3, 'a', 'b', 'c'}},
        {"abc", false, {'a', 'b', 'c'}},
        {"", true, {0, 0, 0, 0}},
        {"", false, {}},
    };
    for (const Case& c : cases)
    {
        ByteStream stream;
        stream.SetByteOrder(Util::ByteOrderBigEndian);
        stream.SetLengthPrefix(c.bPrefix);
        stream << String(c.pText);
        EXPECT_EQ(stream.GetData(), c.bytes) << c.pText << c.bPrefix;
    }

    ByteStream literal;
    literal << "abc"; // a text, not the bool its pointer would convert to
    // Four length bytes and three characters.
    EXPECT_EQ(literal.GetSize(), 7u);
}

TEST(ByteStream, TextLengthsAreCheckedAtTheLimit)
{
    // 200000 is the longest text accepted; one more is refused below.
    ByteStream longest = WithLength(200000, std::string(200000, 'x'));
    String strText;
    longest >> strText;
    EXPECT_EQ(strText.GetLength(), 200000u);

    // No text bytes follow, yet the message is about the length: the limit is checked before the
    // bytes are looked for.
    ByteStream tooLong = WithLength(200001, "");
    strText = String("previous");
    EXPECT_EQ(FailureMessage([&] { tooLong >> strText; }), "Improbable string length 200001");
    // A failed text read empties its target, unlike a failed number read, and leaves the position
    // at 4, behind the length field that was already taken.
    EXPECT_TRUE(strText.IsEmpty());
    EXPECT_EQ(tooLong.Tell(), 4u);

    // This length is within the limit, but only three of the five bytes exist.
    ByteStream shortText = WithLength(5, "abc");
    strText = String("previous");
    EXPECT_EQ(FailureMessage([&] { shortText >> strText; }), "Can't read string of length 5");
    EXPECT_TRUE(strText.IsEmpty());
    EXPECT_EQ(shortText.Tell(), 4u);
}

TEST(ByteStream, ATextWithAZeroByteReadsUpToItAndMovesPastAllItsBytes)
{
    // The explicit count 3 keeps the zero byte and the b, which a plain literal would lose. The
    // length covers a, zero and b, so z is the next byte to read.
    ByteStream stream = WithLength(3, std::string("a\0b", 3) + "z");
    String strText;
    stream >> strText;
    EXPECT_EQ(Str(strText), "a");
    EXPECT_EQ(stream.ReadChar(), 'z');
}

TEST(ByteStream, FailedReadsLeavePositionAndTargetAlone)
{
    ByteStream stream(std::vector<uint8_t>(12, 0xAB));
    // Two of the 12 bytes remain, fewer than any of the reads of 4, 5 and 3 bytes below asks for.
    stream.Seek(10);
    uint32_t uValue = 7;
    EXPECT_EQ(FailureMessage([&] { stream >> uValue; }), "Can't extract 4 bytes at position 10, total size 12");
    EXPECT_EQ(uValue, 7u);
    EXPECT_EQ(stream.Tell(), 10u);

    uint8_t buffer[5] = {};
    EXPECT_EQ(FailureMessage([&] { stream.Read(5, buffer); }), "Can't read 5 bytes");
    // The vector's size is the number of bytes asked for, which is why the empty one further down
    // reads nothing.
    std::vector<uint8_t> vector(3);
    EXPECT_EQ(FailureMessage([&] { stream >> vector; }), "Can't read 3 bytes");
    EXPECT_EQ(stream.Tell(), 10u);

    // Nothing asked, nothing read, wherever the position is.
    stream.Seek(1000);
    // A count of zero succeeds even with a null buffer and a position far behind the end.
    stream.Read(0, nullptr);
    std::vector<uint8_t> empty;
    stream >> empty;
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_TRUE(stream.IsAtEnd());
}

TEST(ByteStream, WritesOverwriteInPlaceAndExtendWithZeros)
{
    ByteStream stream(std::vector<uint8_t>(10, 0xAB));
    // Only bytes 2 and 3 are overwritten: the size stays 10, and the neighbours 1 and 4 keep 0xAB.
    stream.Seek(2);
    stream << uint16_t(0);
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_EQ(stream.Tell(), 4u);
    EXPECT_EQ(stream.GetData()[1], 0xAB);
    EXPECT_EQ(stream.GetData()[4], 0xAB);

    // Writing at 20 in a stream of 10 bytes fills 10 to 19 with zeros and puts the value at 20, so
    // the size becomes 21.
    stream.Seek(20);
    stream << uint8_t(1);
    EXPECT_EQ(stream.GetSize(), 21u);
    EXPECT_EQ(stream.Tell(), 21u);
    EXPECT_EQ(std::vector<uint8_t>(stream.GetData().begin() + 10, stream.GetData().begin() + 20),
              std::vector<uint8_t>(10, 0));
}

TEST(ByteStream, PositionsNearTheTopNeverWrapIntoTheData)
{
    ByteStream stream(std::vector<uint8_t>(8, 0));
    // In 32 bits this position plus 4 wraps round to 2, which would look like a place inside the 8
    // bytes.
    stream.Seek(0xFFFFFFFE);
    uint32_t uValue = 0;
    EXPECT_TRUE(FailureMessage([&] { stream >> uValue; }));
    uint8_t buffer[4];
    EXPECT_TRUE(FailureMessage([&] { stream.Read(4, buffer); }));
    EXPECT_EQ(FailureMessage([&] { stream << uint32_t(1); }), "Can't write 4 bytes at position 4294967294");
    // The refused write has not enlarged the stream either.
    EXPECT_EQ(stream.GetSize(), 8u);
    EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST(ByteStream, SkipMovesBothWaysAndAnyNonZeroByteIsTrue)
{
    // ReadBool takes one byte, here 2. Stepping back by 1 lets the same byte start a four-byte
    // number, which is 2 when the low byte comes first.
    ByteStream stream(std::vector<uint8_t>{2, 0, 0, 0, 9});
    EXPECT_TRUE(stream.ReadBool());
    stream.Skip(-1);
    EXPECT_EQ(stream.ReadUInt32(), 2u);
    stream.Skip(-4);
    EXPECT_EQ(stream.Tell(), 0u);
    stream.Skip(4);
    EXPECT_EQ(stream.ReadUInt8(), 9u);

    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.Tell(), 0u);
}

TEST(ByteStream, FailuresCarryTheirPlace)
{
    ByteStream stream;
    // Caught by hand because the whole description is compared here, not just the message.
    try
    {
        stream.ReadInt16();
        FAIL() << "nothing was thrown";
    }
    catch (const DataStreamIO& failure)
    {
        std::string strDescription = Str(failure.GetDescription());
        // The place is the stream's own source file, where the exception is thrown, not this test.
        // Its line number is left out of the comparison, so edits there do not break the test.
        EXPECT_TRUE(strDescription.find("\tUtil/ByteStream.cpp (") != std::string::npos) << strDescription;
        EXPECT_TRUE(strDescription.ends_with("): Thrown, GetLastError(): 0\n\nDataStreamIO\n")) << strDescription;
    }
}
