// Under a real X server with MIT-SHM: a window's first copy reaches the screen through the
// socket, without a shared-memory segment; the copies after it go through one segment, which
// the process then holds. Judged by the pixels a second client reads back and by the
// segments the kernel lists for this process.
#include "X11Fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowBlit.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The shared-memory segments this process created that are still there (attached), as the
// kernel lists them: their sizes in bytes.
std::vector<uint64_t> OwnSegments()
{
    std::ifstream list("/proc/sysvipc/shm");
    std::string strLine;
    std::getline(list, strLine); // the column names
    std::vector<uint64_t> sizes;
    while (std::getline(list, strLine))
    {
        std::istringstream fields(strLine);
        long lKey = 0;
        long lId = 0;
        std::string strPerms;
        uint64_t uSize = 0;
        long lCreator = 0;
        if (fields >> lKey >> lId >> strPerms >> uSize >> lCreator && lCreator == long(getpid()))
            sizes.push_back(uSize);
    }
    return sizes;
}

// A frame of 0x00RRGGBB pixels, kWidth apart, of a pattern that differs from cell to cell and
// from generation to generation.
uint32_t PatternAt(int x, int y, int iGeneration)
{
    return uint32_t(((x / 8) * 6 + iGeneration * 40) & 0xFF) << 16 | uint32_t(((y / 8) * 8) & 0xFF) << 8 |
           uint32_t((x / 8 * 13 + y / 8 * 29 + iGeneration * 97) & 0xFF);
}

std::vector<uint32_t> Pattern(int iGeneration)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(PatternAt(x, y, iGeneration));
    return pixels;
}

using FirstCopyX11 = X11Testing::X11Test;
} // namespace

TEST_F(FirstCopyX11, AWindowsFirstCopyGoesThroughTheSocketAndTheNextOnesThroughOneSegment)
{
    // A shown window whose frame does not paint: the copies below are the only ones.
    HostWindow window(m_pContext.get(), "Main");
    window.Create(nullptr, "Main", Rect(Point(100, 80), Size(kWidth, kHeight)), false, true, nullptr, false);
    const unsigned long xid = X11WindowSystem::ToXWindow(window.GetNativeWindow());
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_pClient, xid, &attributes) && attributes.map_state == IsViewable;
    }));
    PumpFor(100);
    const UI::Native::WindowBlitFunction pBlit = UI::Native::GetWindowBlitFunction();
    ASSERT_NE(pBlit, nullptr);
    const size_t uSegmentsBefore = OwnSegments().size();
    const Rect whole(Point(0, 0), Size(kWidth, kHeight));

    const std::vector<uint32_t> first = Pattern(0);
    pBlit(window.GetNativeWindow(), first.data(), kWidth, whole);
    EXPECT_EQ(Grab(xid, kWidth, kHeight), first);
    EXPECT_EQ(OwnSegments().size(), uSegmentsBefore) << "no segment for the first copy";

    const std::vector<uint32_t> second = Pattern(1);
    pBlit(window.GetNativeWindow(), second.data(), kWidth, whole);
    EXPECT_EQ(Grab(xid, kWidth, kHeight), second);
    const std::vector<uint64_t> segments = OwnSegments();
    ASSERT_EQ(segments.size(), uSegmentsBefore + 1) << "one segment for the copies after it";
    EXPECT_GE(segments.back(), uint64_t(kWidth) * kHeight * 4);

    // A part of the window, through the same segment.
    const std::vector<uint32_t> third = Pattern(2);
    const Rect part(Point(40, 32), Size(160, 120));
    pBlit(window.GetNativeWindow(), third.data() + size_t(part.top) * kWidth + size_t(part.left), kWidth, part);
    std::vector<uint32_t> expected = second;
    for (int y = part.top; y <= part.bottom; ++y)
        for (int x = part.left; x <= part.right; ++x)
            expected[size_t(y) * kWidth + size_t(x)] = third[size_t(y) * kWidth + size_t(x)];
    const std::vector<uint32_t> screen = Grab(xid, kWidth, kHeight);
    EXPECT_EQ(screen, expected) << Screenshot("FirstCopyX11-part", screen, kWidth, kHeight);
    EXPECT_EQ(OwnSegments().size(), uSegmentsBefore + 1);
    EXPECT_EQ(m_pSystem->GetPresentCount(window.GetNativeWindow()).uCopies, 3u);
}
