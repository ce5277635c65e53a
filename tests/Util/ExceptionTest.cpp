/*
 * Pins down the exact description text of exceptions and the fields behind it. The base type
 * writes its name, the message, the source place and the last error; file and stream failures
 * append a section of their own after a blank line. The place is unset until TAMBORO_THROW or
 * SetThrowLocation fills it, so exceptions that were only constructed show an empty path and line
 * -1.
 */
#include "FileTestSupport.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using FileTestSupport::Str;
using Util::Exception::DataStreamIO;
using Util::Exception::FileIO;

TEST(Exception, AnUnthrownExceptionDescribesAnEmptyPlaceAndLineMinusOne)
{
    Exception::Base exception(String("Something failed"));
    EXPECT_EQ(Str(exception.GetDescription()), "Base:\n\tSomething failed\n\t (-1): Thrown, GetLastError(): 0\n");
    // The getter returns -1 before a throw and 0 after it, while the description shows 0 both
    // times.
    EXPECT_EQ(exception.GetLastError(), -1);
}

TEST(Exception, AThrownExceptionRecordsItsPlaceAndAZeroLastError)
{
    int iLine = 0;
    try
    {
        // The throw must stay on the very next line, or the expected line number is wrong.
        iLine = __LINE__ + 1;
        TAMBORO_THROW(Exception::Base(String("Rate %1 of %2")));
    }
    catch (const Exception::Base& exception)
    {
        EXPECT_EQ(exception.GetLastError(), 0);
        EXPECT_EQ(exception.GetLine(), iLine);
        // The message is shown as it is: its placeholders are never filled.
        std::string strDescription = Str(exception.GetDescription());
        EXPECT_TRUE(strDescription.starts_with("Base:\n\tRate %1 of %2\n\t")) << strDescription;
        EXPECT_TRUE(
            strDescription.ends_with("/ExceptionTest.cpp (" + std::to_string(iLine) + "): Thrown, GetLastError(): 0\n"))
            << strDescription;
        // One line break each after the type name, the message and the place, with no further
        // section.
        EXPECT_EQ(std::count(strDescription.begin(), strDescription.end(), '\n'), 3);
        return;
    }
    FAIL() << "nothing was thrown";
}

TEST(Exception, TheSourcePathIsKeptFromTheSourceRootOn)
{
    Exception::Base exception(String("m"));
    // The path holds src/ twice; everything up to and including the last one is cut.
    exception.SetThrowLocation("/build/x/src/y/src/Util/File.cpp", 12);
    EXPECT_EQ(Str(exception.GetDescription()), "Base:\n\tm\n\tUtil/File.cpp (12): Thrown, GetLastError(): 0\n");
}

TEST(Exception, AFileFailureAppendsItsPathAndKind)
{
    // The index is the kind's number. The last text really starts with a blank.
    const char* kinds[] = {"File not found", "Open error",   "Read error",       "Write error",   "Close error",
                           "Remove error",   "Rename error", "Unexpected error", " Unknown error"};
    const std::string strBase = "Base:\n\tm\n\t (-1): Thrown, GetLastError(): 0\n";
    for (uint32_t eKind = 0; eKind <= 8; ++eKind)
    {
        // The error number 2 does not appear in the description.
        FileIO failure(String("m"), FilePath("/a/b.wav"), eKind, 2);
        EXPECT_EQ(Str(failure.GetDescription()), strBase + "\nFileIO:\n/a/b.wav: " + kinds[eKind]);
    }
    // A kind beyond the table reads like kind 8, and an empty path leaves nothing before the
    // colon, hence the two blanks after it.
    EXPECT_EQ(Str(FileIO(String("m"), FilePath(), 1000, 0).GetDescription()), strBase + "\nFileIO:\n:  Unknown error");
    // A folder is shown with a slash at its end, even if it was given without one.
    EXPECT_EQ(Str(FileIO(String("m"), FolderPath("/d"), 3, 0).GetDescription()),
              strBase + "\nFileIO:\n/d/: Write error");
}

TEST(Exception, ACopyKeepsEveryField)
{
    try
    {
        TAMBORO_THROW(FileIO(String("m"), FilePath("/f"), FileIO::ReadError, 5));
    }
    catch (const Exception::Base& exception)
    {
        // Caught through the base type, the object must still be a FileIO: the throw has not cut
        // it down to its base.
        const FileIO* pFailure = dynamic_cast<const FileIO*>(&exception);
        ASSERT_NE(pFailure, nullptr);
        FileIO copy(*pFailure);
        EXPECT_EQ(Str(copy.GetDescription()), Str(pFailure->GetDescription()));
        EXPECT_EQ(copy.GetErrno(), 5);
        EXPECT_EQ(copy.GetKind(), FileIO::ReadError);
        EXPECT_EQ(Str(copy.GetFile().GetRawString()), "/f");
        // A failure made from a file path leaves the folder empty.
        EXPECT_TRUE(copy.GetFolder().IsEmpty());
    }
}

TEST(Exception, AStreamFailureAppendsItsSection)
{
    // This section is only a name: unlike a file failure, it adds no path or kind.
    EXPECT_EQ(Str(DataStreamIO(String("m")).GetDescription()),
              "Base:\n\tm\n\t (-1): Thrown, GetLastError(): 0\n\nDataStreamIO\n");
}
