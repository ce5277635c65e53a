/*
 * Drives Util::FileStream against real files in a temporary folder and judges it by bytes read
 * back with the standard library. A typical test writes through one stream, closes it so that the
 * bytes are on disk, compares them with an exact list, then opens a second stream to read them
 * again. Byte order and length prefixes are settings of the stream, so the reader must choose the
 * same ones as the writer. Failures are caught as message text, which wraps the description of the
 * underlying File failure, and the tests check both layers.
 */
#include "FileTestSupport.h"
#include "StreamCases.h"
#include "support/Paths.h"
#include "support/TestSupport.h"
#include "Util/File.h"
#include "Util/FileStream.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

using FileTestSupport::FailureMessage;
using FileTestSupport::ReadBytes;
using FileTestSupport::Str;
using FileTestSupport::WriteText;
using Util::File;
using Util::FileStream;

namespace
{
class FileStreamTest : public ::testing::Test
{
protected:
    // Names the same file as Disk, in the program's own path type: the stream gets Path, the
    // standard library gets Disk.
    FilePath Path(const std::string& strName = "f") const { return TestSupport::PathOf(Disk(strName)); }
    std::filesystem::path Disk(const std::string& strName = "f") const { return m_temp.Path() / strName; }

    // How the description of a file failure with this message begins.
    static std::string FileFailurePrefix(const std::string& strMessage)
    {
        // Stops at the parenthesis, so no test depends on what follows the source file's name.
        return "Base:\n\t" + strMessage + "\n\tUtil/File.cpp (";
    }

    // GoogleTest builds a new fixture for each test, so the default name "f" never meets a file
    // left by another.
    TestSupport::TempDir m_temp;
};

class FileStreamOrder : public FileStreamTest, public ::testing::WithParamInterface<Util::ByteOrder>
{
};
} // namespace

TEST_P(FileStreamOrder, EveryScalarHasItsExactBytesAndRoundTrips)
{
    auto scalars = StreamCases::AllScalars();
    // Declared outside the block because it outlives the writing stream: it is compared with the
    // disk and gives the size to expect.
    std::vector<uint8_t> expected;
    {
        FileStream out(Path(), File::kOpenWrite);
        out.SetByteOrder(GetParam());
        expected = StreamCases::WriteAll(out, scalars);
        out.Close();
    }
    EXPECT_EQ(ReadBytes(Disk()), expected);

    // Each pass opens its own stream and so starts again at the first byte.
    for (bool bReader : {false, true})
    {
        FileStream in(Path(), File::kOpenRead);
        in.SetByteOrder(GetParam());
        EXPECT_EQ(in.GetSize(), expected.size());
        StreamCases::ReadAllBack(in, scalars, bReader);
        // Nothing left over shows that the reads took exactly as many bytes as were written.
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, FileStreamOrder,
                         ::testing::Values(Util::ByteOrderNative, Util::ByteOrderLittleEndian,
                                           Util::ByteOrderBigEndian));

TEST_F(FileStreamTest, TextsAndByteVectorsHaveTheirExactBytes)
{
    {
        FileStream out(Path(), File::kOpenWrite);
        out.SetByteOrder(Util::ByteOrderBigEndian);
        // With the prefix on, a text is a 4-byte length and then its characters: "abc" gives 0 0 0
        // 3 a b c in big endian, and the empty text gives just four zeros.
        out << String("abc") << String("");
        out.SetLengthPrefix(false);
        out << String("de") << std::vector<uint8_t>{1, 2} << std::vector<uint8_t>{};
        // A raw Write takes the count first and adds no length.
        out.Write(1, "z");
        out.Close();
    }
    EXPECT_EQ(ReadBytes(Disk()), (std::vector<uint8_t>{0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 'd', 'e', 1, 2, 'z'}));

    FileStream in(Path(), File::kOpenRead);
    in.SetByteOrder(Util::ByteOrderBigEndian);
    String strText("previous");
    in >> strText;
    EXPECT_EQ(Str(strText), "abc");
    in >> strText;
    EXPECT_TRUE(strText.IsEmpty());
    // The vector's size says how many bytes to extract. Five takes 'd', 'e', 1, 2 and 'z', across
    // the borders of three separate writes, since nothing in the file marks them.
    std::vector<uint8_t> bytes(5);
    in >> bytes;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'d', 'e', 1, 2, 'z'}));
}

TEST_F(FileStreamTest, TextLengthsAreCheckedAtTheLimit)
{
    struct Case
    {
        uint32_t uLength;
        std::string text;
        // Null when the extraction must succeed.
        const char* pFailure;
        std::string expected; // the target afterwards
        // Counts the 4-byte prefix. The over-long text stops at 4, before any character is read;
        // the truncated one at 4 + 3 = 7, with its three bytes consumed; the one with an embedded
        // zero at 8, though only "a" is kept.
        uint32_t uPosition;
    };
    const Case cases[] = {
        {200000, std::string(200000, 'x'), nullptr, std::string(200000, 'x'), 200004},
        {200001, "", "Improbable string length 200001", "previous", 4},
        {4, std::string("a\0bc", 4), nullptr, "a", 8},
        {5, "abc", "Can't extract string: ", "previous", 7},
    };
    for (const Case& c : cases)
    {
        {
            FileStream out(Path(), File::kOpenWrite);
            // The length is written by hand, so that it can disagree with the characters that
            // follow.
            out << c.uLength;
            out.Write(static_cast<uint32_t>(c.text.size()), c.text.data());
            out.Close();
        }
        FileStream in(Path(), File::kOpenRead);
        // A recognisable old value shows that a failed extraction leaves its target alone.
        String strText("previous");
        std::optional<std::string> failure = FailureMessage([&] { in >> strText; });
        if (c.pFailure)
        {
            ASSERT_TRUE(failure) << c.uLength;
            EXPECT_TRUE(failure->starts_with(c.pFailure)) << *failure;
        }
        else
        {
            // GoogleTest evaluates the streamed part only when the check fails, and then the
            // optional does hold a message.
            EXPECT_FALSE(failure) << *failure;
        }
        EXPECT_EQ(Str(strText), c.expected) << c.uLength;
        EXPECT_EQ(in.Tell(), c.uPosition) << c.uLength;
    }
}

TEST_F(FileStreamTest, TheEndIsReachedOnlyByReadingPastIt)
{
    WriteText(Disk(), "ab");
    FileStream in(Path(), File::kOpenRead);
    in.ReadUInt8();
    in.ReadUInt8();
    // Both bytes are consumed, but the end counts as reached only once a read has asked for more.
    EXPECT_FALSE(in.IsAtEnd());
    // The message quotes what the target held before the failed read, hence "Can't extract 7",
    // printed as a number and not as a character.
    uint8_t uValue = 7;
    std::optional<std::string> failure = FailureMessage([&] { in >> uValue; });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("Can't extract 7: Base:\n\tAttempt to read 1 bytes, only read 0 bytes\n"))
        << *failure;
    EXPECT_TRUE(in.IsAtEnd());
    // Seeking clears the end state, so the stream can be read again.
    in.Seek(0);
    EXPECT_FALSE(in.IsAtEnd());
}

TEST_F(FileStreamTest, FailuresNameTheValueAndEmbedTheFileFailure)
{
    FileStream out(Path(), File::kOpenWrite);
    out.Close();
    // A second Close does nothing and must not throw. Every action below then runs on the closed
    // stream.
    out.Close();

    struct Case
    {
        // The lambdas hold the stream by reference and run only in the loop below.
        std::function<void()> action;
        const char* pMessage;
        const char* pFileMessage;
        const char* pKind;
    };
    // The value's type decides how it is named: a char prints as A, an int8_t of 65 as 65, true as
    // 1. String("x") fails on its prefix, so its message names the length 1 and 4 bytes. A vector
    // has no prefix, so three elements ask for 3 bytes. Skip(3) is reported as a seek to 3,
    // counted from position 0.
    const Case cases[] = {
        {[&] { out << 'A'; }, "Can't insert A: ", "Attempt to write 1 bytes when not open", "Write error"},
        {[&] { out << int8_t(65); }, "Can't insert 65: ", "Attempt to write 1 bytes when not open", "Write error"},
        {[&] { out << true; }, "Can't insert 1: ", "Attempt to write 1 bytes when not open", "Write error"},
        {[&] { out << int32_t(-1); }, "Can't insert -1: ", "Attempt to write 4 bytes when not open", "Write error"},
        {[&] { out << std::numeric_limits<uint32_t>::max(); },
         "Can't insert 4294967295: ", "Attempt to write 4 bytes when not open", "Write error"},
        {[&] { out << String("x"); }, "Can't insert 1: ", "Attempt to write 4 bytes when not open", "Write error"},
        {[&] { out << std::vector<uint8_t>(3); }, "Can't insert 3 bytes: ", "Attempt to write 3 bytes when not open",
         "Write error"},
        {[&] { out.Write(2, "ab"); }, "Can't write 2 bytes: ", "Attempt to write 2 bytes when not open", "Write error"},
        {[&] {
             char buffer[2];
             out.Read(2, buffer);
         },
         "Can't read 2 bytes: ", "Attempt to read 2 bytes when not open", "Read error"},
        {[&] {
             std::vector<uint8_t> data(2);
             out >> data;
         },
         "Can't extract 2 bytes: ", "Attempt to read 2 bytes when not open", "Read error"},
        {[&] { out.Seek(9); }, "Can't seek to 9: ", "Attempt to seek to 9 when not open", "Unexpected error"},
        {[&] { out.Skip(3); }, "Can't seek to 3: ", "Attempt to seek to 3 when not open", "Unexpected error"},
    };
    for (const Case& c : cases)
    {
        std::optional<std::string> failure = FailureMessage(c.action);
        ASSERT_TRUE(failure) << c.pMessage;
        // The message is checked in two pieces: first the stream's own words, then the embedded
        // file failure that must follow them directly.
        EXPECT_EQ(failure->substr(0, std::string(c.pMessage).size()), c.pMessage);
        EXPECT_TRUE(failure->substr(std::string(c.pMessage).size()).starts_with(FileFailurePrefix(c.pFileMessage)))
            << *failure;
        // The system error is 0 because using a closed file is refused without a failed system
        // call.
        EXPECT_TRUE(failure->ends_with(": Thrown, GetLastError(): 0\n\nFileIO:\n" + Disk().string() + ": " + c.pKind))
            << *failure;
    }

    // Nothing asked, nothing done, even when closed.
    out.Write(0, nullptr);
    out.Read(0, nullptr);
    std::vector<uint8_t> empty;
    out << empty;
    out >> empty;
    // Unlike a transfer, these queries answer on a closed stream instead of throwing.
    EXPECT_EQ(out.Tell(), 0u);
    EXPECT_FALSE(out.IsAtEnd());
}

TEST_F(FileStreamTest, AValueHoldingAPlaceholderCannotGarbleTheMessage)
{
    FileStream out(Path(), File::kOpenWrite);
    // With a prefix the write would already fail on the length, and the message would name 6
    // instead of the text.
    out.SetLengthPrefix(false);
    out.Close();
    std::optional<std::string> failure = FailureMessage([&] { out << String("x%1y%2"); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(
        failure->starts_with("Can't insert x%1y%2: " + FileFailurePrefix("Attempt to write 6 bytes when not open")))
        << *failure;
}

TEST_F(FileStreamTest, OpeningAMissingFileEmbedsTheOpenFailure)
{
    // The constructor opens the file, so it is the constructor that throws.
    std::optional<std::string> failure = FailureMessage([&] { FileStream in(Path("missing"), File::kOpenRead); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("Can't open file: Base:\n\tError opening file\n\tUtil/File.cpp (")) << *failure;
    EXPECT_TRUE(failure->ends_with("\nFileIO:\n" + Disk("missing").string() + ": Open error")) << *failure;
}

TEST_F(FileStreamTest, AFileOf4GiBOrMoreIsRefused)
{
    const std::filesystem::path big = Disk("big");
    WriteText(big, "");
    // Extending by truncate leaves a hole, so the test needs hardly any disk space. A file system
    // that can't do it skips the test.
    if (truncate(big.c_str(), 0x100000000ll) != 0)
        GTEST_SKIP() << "no sparse file of 4 GiB here";
    std::optional<std::string> failure = FailureMessage([&] { FileStream in(Path("big"), File::kOpenRead); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("Can't open file: Base:\n\tFile of 4294967296 bytes is too large for a stream"))
        << *failure;

    // One byte less is 4294967295, the largest size a uint32_t can hold, and is accepted.
    ASSERT_EQ(truncate(big.c_str(), 0xFFFFFFFFll), 0);
    FileStream in(Path("big"), File::kOpenRead);
    EXPECT_EQ(in.GetSize(), 0xFFFFFFFFu);
}

TEST_F(FileStreamTest, SeekingPastTheEndWhileWritingExtendsTheFile)
{
    FileStream out(Path(), File::kOpenWrite);
    // Seeking moves only the position. The byte written at offset 10 is what makes the file 11
    // bytes long.
    out.Seek(10);
    EXPECT_EQ(out.Tell(), 10u);
    out << uint8_t(1);
    EXPECT_EQ(out.GetSize(), 11u);
    // Skip is relative and may go backwards: 11 - 11 = 0.
    out.Skip(-11);
    EXPECT_EQ(out.Tell(), 0u);
    out.Close();
    EXPECT_EQ(out.Tell(), 0u);
    EXPECT_EQ(out.GetSize(), 11u); // the size on disk
    EXPECT_EQ(ReadBytes(Disk()).size(), 11u);
}
