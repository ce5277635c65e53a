// What file drag and drop does beside the protocol: the paths of a dropped URI list (outside
// input, decoded strictly) and the picture of a dragged file.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Native/FileDrop.h"
#include "UI/PixelBuffer.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"

namespace
{
using UI::Native::PathsFromUriList;

std::vector<std::string> Paths(const std::string& strList)
{
    std::vector<std::string> out;
    for (const String& str : PathsFromUriList(strList, "studio"))
        out.emplace_back(str.GetCString());
    return out;
}

TEST(FileDrop, AUriListGivesTheLocalPathsInOrder)
{
    EXPECT_EQ(Paths("file:///home/me/Kick%201.wav\r\nfile:///tmp/snare.aif\r\nfile://localhost/tmp/hat.wav\r\n"),
              (std::vector<std::string>{"/home/me/Kick 1.wav", "/tmp/snare.aif", "/tmp/hat.wav"}));
    EXPECT_EQ(Paths("# a comment\nFILE:///a\n\nfile://STUDIO/b%c3%a9\nfile:/c"),
              (std::vector<std::string>{"/a", "/b\xC3\xA9", "/c"}));
}

TEST(FileDrop, UriThatAreNotLocalFilesOrAreMalformedAreSkipped)
{
    const char* cases[] = {
        "http://example.org/a.wav", // another scheme
        "file://elsewhere/a.wav",   // another host
        "file:///a%2",              // incomplete escape
        "file:///a%zz.wav",         // not hex
        "file:///a%00b",            // a decoded NUL
        "file:relative/a.wav",      // not absolute
        "file://",                  // no path
        "file:///a.wav?x=1",        // a query
        "file:///a.wav#part",       // a fragment
        "",                         // nothing
        "just text that was dragged",
    };
    for (const char* sz : cases)
        EXPECT_TRUE(Paths(sz).empty()) << sz;
    static const char kWithNul[] = "file:///a\0b\nfile:///c";
    EXPECT_EQ(Paths(std::string(kWithNul, sizeof(kWithNul) - 1)), (std::vector<std::string>{"/c"}));
}

// Names a receiver could be tricked with: a step out of the folder, and control characters
// that would split a list or a log line or steer a terminal.
TEST(FileDrop, ParentStepsAndControlCharactersDropTheUri)
{
    const char* cases[] = {
        "file:///home/me/../../etc/passwd",
        "file:///tmp/..",
        "file:///..%2Fetc/x.wav",
        "file:///tmp/a%0Ab.wav",
        "file:///tmp/a%0Db.wav",
        "file:///tmp/a%09b.wav",
        "file:///tmp/a%1B[2Jb.wav",
        "file:///tmp/a%7Fb.wav",
        "file:///tmp/a\tb.wav",
    };
    for (const char* sz : cases)
        EXPECT_TRUE(Paths(sz).empty()) << sz;
    // Dots that are no step stay.
    EXPECT_EQ(Paths("file:///tmp/..a/b..wav\nfile:///tmp/.hidden.wav"),
              (std::vector<std::string>{"/tmp/..a/b..wav", "/tmp/.hidden.wav"}));
}

// Only a regular file (links followed) is taken from a drop; everything else that names a
// local path is refused, and what names no usable path is not even that. The shell's
// "test -f", which follows links as well, is the outside judge of the taken ones.
TEST(FileDrop, OnlyRegularFilesAreTakenFromADrop)
{
    namespace fs = std::filesystem;
    const TestSupport::TempDir folder;
    const fs::path root = folder.Path();
    std::ofstream(root / "kick.wav") << "RIFF";
    std::ofstream(root / "a\nb.wav") << "RIFF";
    fs::create_symlink(root / "kick.wav", root / "link.wav");
    fs::create_symlink(root / "gone.wav", root / "dangling.wav");
    fs::create_directory(root / "Kit.tamboro");
    fs::create_directory_symlink(root / "Kit.tamboro", root / "folderlink.wav");
    ASSERT_EQ(mkfifo((root / "x.wav").c_str(), 0600), 0);
    const TestSupport::BoundSocket socket(root / "s.wav");
    ASSERT_TRUE(socket.IsBound());

    enum Outcome
    {
        Taken,
        Refused,
        Skipped,
    };
    const std::string strHost = UI::Native::LocalHostName();
    ASSERT_FALSE(strHost.empty());
    const std::string strRoot = root.string();
    const struct
    {
        std::string strUri;
        std::string strPath;
        Outcome outcome;
    } cases[] = {
        {"file://" + strRoot + "/kick.wav", strRoot + "/kick.wav", Taken},
        {"file://localhost" + strRoot + "/kick.wav", strRoot + "/kick.wav", Taken},
        {"file://" + strHost + strRoot + "/kick.wav", strRoot + "/kick.wav", Taken},
        {"file://" + strRoot + "/link.wav", strRoot + "/link.wav", Taken},
        {"file://" + strRoot + "/dangling.wav", strRoot + "/dangling.wav", Refused},
        {"file://" + strRoot + "/missing.wav", strRoot + "/missing.wav", Refused},
        {"file://" + strRoot + "/Kit.tamboro", strRoot + "/Kit.tamboro", Refused},
        {"file://" + strRoot + "/folderlink.wav", strRoot + "/folderlink.wav", Refused},
        {"file://" + strRoot + "/x.wav", strRoot + "/x.wav", Refused},
        {"file://" + strRoot + "/s.wav", strRoot + "/s.wav", Refused},
        {"file:///dev/zero", "/dev/zero", Refused},
        {"file:///dev/null", "/dev/null", Refused},
        {"file://" + strRoot + "/a%0Ab.wav", "", Skipped},
        {"file://" + strRoot + "/../" + root.filename().string() + "/kick.wav", "", Skipped},
        {"file://elsewhere.example" + strRoot + "/kick.wav", "", Skipped},
    };
    for (const auto& c : cases)
    {
        const UI::Native::DroppedItems items = UI::Native::SortDroppedItems(c.strUri + "\r\n", strHost);
        const std::vector<String> expected = {String(c.strPath.c_str())};
        EXPECT_EQ(items.files, c.outcome == Taken ? expected : std::vector<String>{}) << c.strUri;
        EXPECT_EQ(items.refused, c.outcome == Refused ? expected : std::vector<String>{}) << c.strUri;
        if (c.outcome != Skipped)
        {
            EXPECT_EQ(TestSupport::RunCommand("test -f '" + c.strPath + "'") == 0, c.outcome == Taken) << c.strUri;
        }
    }

    // One list keeps the order within each kind.
    const UI::Native::DroppedItems items =
        UI::Native::SortDroppedItems("file://" + strRoot + "/x.wav\nfile://" + strRoot + "/kick.wav\nfile://" +
                                         strRoot + "/Kit.tamboro\nfile://" + strRoot + "/link.wav\n",
                                     strHost);
    EXPECT_EQ(items.files,
              (std::vector<String>{String((strRoot + "/kick.wav").c_str()), String((strRoot + "/link.wav").c_str())}));
    EXPECT_EQ(items.refused,
              (std::vector<String>{String((strRoot + "/x.wav").c_str()), String((strRoot + "/Kit.tamboro").c_str())}));
}

TEST(FileDrop, TheDragImageTurnsTransparencyIntoAlphaAndCentresOnTheMouse)
{
    UI::PixelBuffer image(Size(40, 20));
    image.GetData()[0] = 0x00FF0000u;                           // opaque red
    image.GetData()[1] = 0xFF123456u;                           // invisible
    image.GetData()[19 * image.GetStride() + 39] = 0x80010203u; // half, last pixel
    UI::Native::InvertTransparency(image);
    EXPECT_EQ(image.GetData()[0], 0xFFFF0000u);
    EXPECT_EQ(image.GetData()[1], 0x00123456u);
    EXPECT_EQ(image.GetData()[19 * image.GetStride() + 39], 0x7F010203u);

    EXPECT_EQ(UI::Native::DragImageOffset(Size(40, 20), std::nullopt), Point(-20, -10));
    EXPECT_EQ(UI::Native::DragImageOffset(Size(41, 21), std::nullopt), Point(-20, -10));
    EXPECT_EQ(UI::Native::DragImageOffset(Size(40, 20), Point(5, 5)), Point(-5, -5));
    EXPECT_EQ(UI::Native::DragImageOffset(Size(0, 0), std::nullopt), Point(0, 0));
}
} // namespace
