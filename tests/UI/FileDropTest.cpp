// What file drag and drop does beside the protocol: the paths of a dropped URI list (outside
// input, decoded strictly) and the picture of a dragged file.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Native/FileDrop.h"
#include "UI/PixelBuffer.h"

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
