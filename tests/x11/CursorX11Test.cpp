/*
 * Applies cursors through the program's own cursor class and checks the image, hot spot and pixels
 * the X server then shows. Each test gets a fresh visible window with the pointer resting inside
 * it, because the server shows a window's cursor only while the pointer is there. The tests then
 * apply a cursor and take a snapshot of the displayed one, or compare the ids the window system
 * hands out to see what it keeps.
 */
#include "X11Fixture.h"

#include <X11/extensions/Xfixes.h>

#include <array>

#include "UI/Native/HostWindow.h"

using UI::Native::HostWindow;

namespace
{
// A shown window with the pointer in it, so that the cursor applied is the one the server
// shows; XFixes reads that image back.
class CursorX11 : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before the context is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Cursors");
        m_pWindow->Create(nullptr, "Cursors", Rect(Point(100, 100), Size(200, 200)), false, true, nullptr, false);
        // Mapping is asynchronous, so the pointer moves only once the window is viewable. The
        // window spans 100 to 300 on both axes, which puts (150, 150) inside it.
        ASSERT_TRUE(PumpUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(m_pClient, UI::Native::X11WindowSystem::ToXWindow(m_pWindow->GetNativeWindow()),
                                        &attributes) &&
                   attributes.map_state == IsViewable;
        }));
        MoveTo(150, 150);
        ASSERT_TRUE(PumpUntil([&] { return m_pSystem->GetGlobalMousePosition() == Point(150, 150); }));
        PumpFor(50); // the pointer's entry reaches the window system
    }
    void TearDown() override
    {
        m_pWindow.reset();
        X11Test::TearDown();
    }
    struct Shown
    {
        int iWidth = 0;
        int iHeight = 0;
        Point hotSpot;
        std::vector<unsigned long> argb;
        // Pixels lie row by row: in a 16 wide image (12, 2) is index 2 * 16 + 12 = 44. There is no
        // bounds check, so callers assert the width first. The mask drops what an unsigned long
        // may hold above the 32 ARGB bits.
        unsigned long At(int x, int y) const { return argb[size_t(y) * size_t(iWidth) + size_t(x)] & 0xFFFFFFFF; }
    };
    Shown ShownCursor()
    {
        SyncWithServer();
        Shown shown;
        XFixesCursorImage* pImage = XFixesGetCursorImage(m_pClient);
        if (!pImage)
            return shown;
        shown.iWidth = pImage->width;
        shown.iHeight = pImage->height;
        shown.hotSpot = Point(pImage->xhot, pImage->yhot);
        // The pixels belong to the image's allocation, so they are copied out before XFree.
        shown.argb.assign(pImage->pixels, pImage->pixels + size_t(pImage->width) * pImage->height);
        XFree(pImage);
        return shown;
    }

    std::unique_ptr<HostWindow> m_pWindow;
};

constexpr unsigned long kOpaqueWhite = 0xFFFFFFFF;
constexpr unsigned long kOpaqueBlack = 0xFF000000;
} // namespace

TEST_F(CursorX11, TheProgramsOwnShapesShowAsDrawnWithTheirHotSpots)
{
    UI::Cursor(UI::Cursor::ZoomIn).Apply();
    const Shown zoom = ShownCursor();
    ASSERT_EQ(zoom.iWidth, 32);
    EXPECT_EQ(zoom.hotSpot, Point(5, 5));
    EXPECT_EQ(zoom.At(8, 8), kOpaqueWhite) << "inside the lens (the bits of each byte are read leftmost first)";
    EXPECT_EQ(zoom.At(15, 8), 0u) << "outside the lens: transparent";
    EXPECT_EQ(zoom.At(5, 5), kOpaqueBlack) << "the plus sign";
    EXPECT_EQ(zoom.At(5, 0), kOpaqueBlack) << "the lens outline";

    UI::Cursor(UI::Cursor::Blank).Apply();
    const Shown blank = ShownCursor();
    // Starting from "not empty" makes an image that could not be read fail instead of passing with
    // no pixels examined.
    bool bAllTransparent = !blank.argb.empty();
    for (unsigned long u : blank.argb)
        bAllTransparent = bAllTransparent && (u >> 24) == 0;
    EXPECT_TRUE(bAllTransparent);

    UI::Cursor(UI::Cursor::Span).Apply();
    EXPECT_EQ(ShownCursor().hotSpot, Point(7, 3));
}

TEST_F(CursorX11, ACursorIsBuiltOnceAndNamedCursorsAreKeptByName)
{
    const unsigned long arrow = m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::Arrow));
    EXPECT_NE(arrow, 0u);
    EXPECT_EQ(m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::ZoomIn)),
              m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::ZoomIn)));
    EXPECT_EQ(m_pSystem->GetXCursor(UI::Cursor(100)), arrow) << "a type without a shape is the arrow";

    // A 16 x 16 square: opaque black in the left half, opaque white in the right half.
    std::array<uint8_t, 32> transparency{};
    std::array<uint8_t, 32> grey{};
    // A row of 16 pixels takes two bytes, so row * 2 + 1 is its right half: row 3 sets byte 7.
    for (size_t row = 0; row < 16; ++row)
        grey[row * 2 + 1] = 0xFF;
    const UI::Cursor square("Square", Size(16, 16), Point(3, 4), transparency.data(), grey.data());
    EXPECT_EQ(square.GetType(), uint32_t(UI::Cursor::Named));
    // The same name again keeps the first shape.
    std::array<uint8_t, 32> allTransparent;
    allTransparent.fill(0xFF);
    const UI::Cursor again("Square", Size(16, 16), Point(0, 0), allTransparent.data(), grey.data());
    EXPECT_TRUE(again == square);
    EXPECT_EQ(m_pSystem->GetXCursor(again), m_pSystem->GetXCursor(square));

    // Applying the second cursor must still show the first one's hot spot and opaque pixels; its
    // own data would give (0, 0) and full transparency.
    again.Apply();
    const Shown shown = ShownCursor();
    ASSERT_EQ(shown.iWidth, 16);
    EXPECT_EQ(shown.hotSpot, Point(3, 4));
    EXPECT_EQ(shown.At(2, 2), kOpaqueBlack);
    EXPECT_EQ(shown.At(12, 2), kOpaqueWhite);

    // A zero width yields the arrow type instead of a named cursor.
    EXPECT_EQ(UI::Cursor("Broken", Size(0, 16), Point(), transparency.data(), grey.data()).GetType(),
              uint32_t(UI::Cursor::Arrow));
}
