#pragma once

#include <cstdint>

#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/String.h"

namespace UI
{
// The mouse pointer shape a window asks for: a small value naming one shape of a fixed set
// (0 arrow, 1 busy, 2 pointing hand, 3 open hand, 4-6 closed hand, 7 resize left-right,
// 8 blank, 9 I-beam, 10 blank, 11 cross, 12 zoom in, 13 zoom out, 14 text bar, 15 span,
// 16 hand with fingers up, 17 a named custom cursor). Making it current goes through the
// window system (WindowSystem::ApplyCursor), which builds and caches the native shapes.
// UI thread only.
class Cursor
{
public:
    enum Type : uint32_t
    {
        Arrow = 0,
        Busy = 1,
        PointingHand = 2,
        OpenHand = 3,
        ClosedHand = 4,
        ResizeLeftRight = 7,
        Blank = 8,
        IBeam = 9,
        BlankBracket = 10,
        Cross = 11,
        ZoomIn = 12,
        ZoomOut = 13,
        TextBar = 14,
        Span = 15,
        HandUp = 16,
        Named = 17,
        TypeCount = 18,
    };

    // The arrow.
    Cursor() noexcept = default;
    // A shape by number; a number without a shape of its own (17 without a name, 18 and
    // above) gives the arrow.
    explicit Cursor(uint32_t uType) noexcept;
    // A named custom cursor (type 17) from two 1-bit planes (rows top to bottom, the most
    // significant bit leftmost, (width + 7) / 8 bytes per row; transparency 1 = transparent,
    // grey 1 = white), built by the window system and kept under its name (a name already
    // known keeps its first shape); the arrow when it cannot be built.
    Cursor(const String& strName, const Size& size, const Point& hotSpot, const uint8_t* pTransparencyBits,
           const uint8_t* pGreyBits);

    uint32_t GetType() const noexcept { return m_uType; }
    // The name of a named cursor, else empty.
    const String& GetName() const noexcept { return m_strName; }

    // Equal when the types are equal and, for named cursors, the names too.
    bool operator==(const Cursor& other) const;
    bool operator!=(const Cursor& other) const { return !(*this == other); }

    // Makes the cursor current.
    void Apply() const;

protected:
    uint32_t m_uType = Arrow;
    String m_strName;
};
} // namespace UI

namespace UI::Native
{
// Makes the arrow current.
void SetArrowCursor();
} // namespace UI::Native
