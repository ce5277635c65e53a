// Cursors of the X11 window system: theme cursors by name (Xcursor) or from the cursor
// font, the program's own shapes as 1-bit pixmap cursors, and named cursors, each built
// once and held by a cursor handle of the window system's caches, which frees it on the
// connection when the window system goes.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <array>
#include <cmath>
#include <vector>

#include "UI/Native/X11WindowSystem.h"
#include "platform/X11Connection.h"

namespace UI::Native
{
namespace
{
constexpr int kSide = 32; // the built-in shapes are 32 x 32, 4 bytes per row

// Two planes as the program keeps them: rows top to bottom, most significant bit leftmost;
// grey 1 = white, transparency 1 = transparent.
struct CursorPlanes
{
    std::array<uint8_t, kSide * kSide / 8> grey{};
    std::array<uint8_t, kSide * kSide / 8> transparency;
    Point hotSpot;

    CursorPlanes() { transparency.fill(0xFF); }

    void Set(int x, int y, bool bWhite)
    {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return;
        const size_t uByte = size_t(y) * (kSide / 8) + size_t(x / 8);
        const uint8_t uBit = uint8_t(0x80u >> (x % 8));
        transparency[uByte] &= uint8_t(~uBit);
        if (bWhite)
            grey[uByte] |= uBit;
        else
            grey[uByte] &= uint8_t(~uBit);
    }
    // Fills a shape white with a black outline (its pixels with a neighbour outside).
    template <class Inside>
    void Outlined(Inside&& inside)
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (inside(x, y))
                {
                    const bool bEdge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                    Set(x, y, !bEdge);
                }
    }
    void Line(int x0, int y0, int x1, int y1, bool bWhite)
    {
        const int iSteps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= iSteps; ++i)
        {
            const int x = x0 + (iSteps ? (x1 - x0) * i / iSteps : 0);
            const int y = y0 + (iSteps ? (y1 - y0) * i / iSteps : 0);
            Set(x, y, bWhite);
        }
    }
};

void Magnifier(CursorPlanes& planes, bool bPlus)
{
    // A lens 12 pixels wide around (5, 5), its handle running down-right to (14, 15).
    const auto lens = [](int x, int y) {
        const double dx = x - 5.0;
        const double dy = y - 5.0;
        return dx * dx + dy * dy <= 5.6 * 5.6;
    };
    planes.Outlined(lens);
    planes.Line(5 - 2, 5, 5 + 2, 5, false);
    if (bPlus)
        planes.Line(5, 5 - 2, 5, 5 + 2, false);
    planes.Line(9, 9, 14, 15, false);
    planes.Line(10, 9, 14, 14, false);
    planes.Line(9, 10, 13, 15, false);
    planes.hotSpot = Point(5, 5);
}

// The program's own shapes; false for a type without one.
bool BuiltinPlanes(uint32_t uType, CursorPlanes& planes)
{
    switch (uType)
    {
    case Cursor::Blank:
        planes.hotSpot = Point(0, 0);
        return true;
    case Cursor::BlankBracket:
    {
        // A bracket in the grey plane only: the transparency plane stays full, so nothing shows.
        for (int y = 3; y <= 12; ++y)
            planes.grey[size_t(y) * 4 + 1] |= 0x80;
        planes.grey[3 * 4 + 1] |= 0xF0;
        planes.grey[12 * 4 + 1] |= 0xF0;
        planes.hotSpot = Point(8, 3);
        return true;
    }
    case Cursor::ZoomIn:
        Magnifier(planes, true);
        return true;
    case Cursor::ZoomOut:
        Magnifier(planes, false);
        return true;
    case Cursor::TextBar:
    {
        // An I-beam 8 wide and 15 high with serifs and a cross bar at row 7, black on a white halo.
        const auto beam = [](int x, int y) {
            if (y == 0 || y == 14)
                return (x >= 1 && x <= 3) || (x >= 5 && x <= 7);
            if (y == 7)
                return x >= 2 && x <= 6;
            return x == 4 && y > 0 && y < 14;
        };
        for (int y = -1; y <= 15; ++y)
            for (int x = -1; x <= 8; ++x)
                if (beam(x, y - 1) || beam(x, y + 1) || beam(x - 1, y) || beam(x + 1, y))
                    planes.Set(x + 1, y + 1, true);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 8; ++x)
                if (beam(x, y))
                    planes.Set(x + 1, y + 1, false);
        planes.hotSpot = Point(5, 8);
        return true;
    }
    case Cursor::Span:
        planes.Line(0, 0, 0, 7, false);
        planes.Line(14, 0, 14, 7, false);
        planes.Line(0, 3, 14, 3, false);
        planes.Line(0, 4, 14, 4, false);
        planes.Line(7, 1, 7, 6, false);
        planes.hotSpot = Point(7, 3);
        return true;
    case Cursor::HandUp:
    {
        const auto hand = [](int x, int y) {
            if (x >= 3 && x <= 12 && y >= 7 && y <= 15)
                return true; // palm
            if (x >= 4 && x <= 5 && y >= 2 && y <= 7)
                return true;
            if (x >= 6 && x <= 7 && y >= 0 && y <= 7)
                return true;
            if (x >= 8 && x <= 9 && y >= 1 && y <= 7)
                return true;
            if (x >= 10 && x <= 11 && y >= 3 && y <= 7)
                return true;
            return x >= 1 && x <= 3 && y >= 8 && y <= 11; // thumb
        };
        planes.Outlined(hand);
        planes.hotSpot = Point(8, 3);
        return true;
    }
    default:
        return false;
    }
}

// X bitmaps read the least significant bit as the leftmost pixel: reverse each byte.
uint8_t ReverseBits(uint8_t u)
{
    u = uint8_t((u & 0xF0) >> 4 | (u & 0x0F) << 4);
    u = uint8_t((u & 0xCC) >> 2 | (u & 0x33) << 2);
    return uint8_t((u & 0xAA) >> 1 | (u & 0x55) << 1);
}

unsigned long BuildPixmapCursor(Display* pDisplay, const Size& size, const Point& hotSpot,
                                const uint8_t* pTransparencyBits, const uint8_t* pGreyBits)
{
    if (size.width <= 0 || size.height <= 0 || size.width > 256 || size.height > 256 || !pTransparencyBits ||
        !pGreyBits)
        return 0;
    const size_t uRowBytes = (size_t(size.width) + 7) / 8;
    const size_t uBytes = uRowBytes * size_t(size.height);
    std::vector<char> source(uBytes);
    std::vector<char> mask(uBytes);
    for (size_t i = 0; i < uBytes; ++i)
    {
        source[i] = char(ReverseBits(pGreyBits[i]));
        mask[i] = char(ReverseBits(uint8_t(~pTransparencyBits[i]))); // a set transparency bit hides its pixel
    }
    const Window root = DefaultRootWindow(pDisplay);
    Pixmap sourcePixmap =
        XCreateBitmapFromData(pDisplay, root, source.data(), unsigned(size.width), unsigned(size.height));
    Pixmap maskPixmap = XCreateBitmapFromData(pDisplay, root, mask.data(), unsigned(size.width), unsigned(size.height));
    XColor white = {};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = DoRed | DoGreen | DoBlue;
    XColor black = {};
    black.flags = DoRed | DoGreen | DoBlue;
    const unsigned int uHotX = unsigned(std::clamp(hotSpot.x, 0, size.width - 1));
    const unsigned int uHotY = unsigned(std::clamp(hotSpot.y, 0, size.height - 1));
    const ::Cursor cursor = XCreatePixmapCursor(pDisplay, sourcePixmap, maskPixmap, &white, &black, uHotX, uHotY);
    XFreePixmap(pDisplay, sourcePixmap);
    XFreePixmap(pDisplay, maskPixmap);
    return cursor;
}

struct ThemeCursor
{
    const char* pszName; // the theme's name (Xcursor)
    unsigned int uShape; // the cursor font's shape
};

bool ThemeCursorOf(uint32_t uType, ThemeCursor& theme)
{
    switch (uType)
    {
    case Cursor::Arrow:
        theme = {"left_ptr", XC_left_ptr};
        return true;
    case Cursor::Busy:
        theme = {"watch", XC_watch};
        return true;
    case Cursor::PointingHand:
        theme = {"hand2", XC_hand2};
        return true;
    case Cursor::OpenHand:
        theme = {"openhand", XC_hand1};
        return true;
    case Cursor::ClosedHand:
    case 5:
    case 6:
        theme = {"closedhand", XC_fleur};
        return true;
    case Cursor::ResizeLeftRight:
        theme = {"sb_h_double_arrow", XC_sb_h_double_arrow};
        return true;
    case Cursor::IBeam:
        theme = {"xterm", XC_xterm};
        return true;
    case Cursor::Cross:
        theme = {"crosshair", XC_crosshair};
        return true;
    default:
        return false;
    }
}
} // namespace

X11WindowSystem::CursorHandle X11WindowSystem::HoldCursor(unsigned long xcursor)
{
    return CursorHandle(new CocoaObjectHolder(Platform::X11::AdoptCursor(xcursor)));
}

unsigned long X11WindowSystem::BuildCursor(const ::UI::Cursor& cursor)
{
    ThemeCursor theme;
    if (ThemeCursorOf(cursor.GetType(), theme))
    {
        if (const unsigned long themed = XcursorLibraryLoadCursor(m_pDisplay, theme.pszName))
            return themed;
        return XCreateFontCursor(m_pDisplay, theme.uShape);
    }
    CursorPlanes planes;
    if (BuiltinPlanes(cursor.GetType(), planes))
        return BuildPixmapCursor(m_pDisplay, Size(kSide, kSide), planes.hotSpot, planes.transparency.data(),
                                 planes.grey.data());
    return 0;
}

unsigned long X11WindowSystem::GetXCursor(const ::UI::Cursor& cursor)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (cursor.GetType() == ::UI::Cursor::Named)
    {
        auto it = m_namedCursors.find(cursor.GetName());
        return it != m_namedCursors.end() ? Platform::X11::CursorOf(it->second->Get()) : GetXCursor(::UI::Cursor());
    }
    auto it = m_builtinCursors.find(cursor.GetType());
    if (it == m_builtinCursors.end())
        it = m_builtinCursors.emplace(cursor.GetType(), HoldCursor(BuildCursor(cursor))).first;
    return Platform::X11::CursorOf(it->second->Get());
}

bool X11WindowSystem::RegisterNamedCursor(const String& strName, const Size& size, const Point& hotSpot,
                                          const uint8_t* pTransparencyBits, const uint8_t* pGreyBits)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_namedCursors.count(strName))
        return true;
    const unsigned long built = BuildPixmapCursor(m_pDisplay, size, hotSpot, pTransparencyBits, pGreyBits);
    if (!built)
        return false;
    m_namedCursors.emplace(strName, HoldCursor(built));
    return true;
}

void X11WindowSystem::ApplyCursor(const ::UI::Cursor& cursor)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // X gives every window its own cursor: the one the pointer is in takes it.
    const unsigned long xid = m_pointerWindow;
    const unsigned long xcursor = GetXCursor(cursor);
    if (!xid || (xid == m_appliedCursorWindow && xcursor == m_appliedCursor))
        return;
    XDefineCursor(m_pDisplay, xid, xcursor);
    m_appliedCursorWindow = xid;
    m_appliedCursor = xcursor;
    Platform::X11::Flush();
}
} // namespace UI::Native
