#include "X11Fixture.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <array>
#include <vector>

#include "UI/Native/CocoaObjectHolder.h"
#include "Util/SharedPtr.h"
#include "platform/PlatformObjects.h"

namespace
{
using CursorHandle = SharedPtr<UI::Native::CocoaObjectHolder>;

std::vector<unsigned long> g_released;

// Watches what is given back and passes it on to the layer's own releasing function.
void WatchRelease(void* pObject)
{
    g_released.push_back(Platform::X11::CursorOf(pObject));
    Platform::X11::ReleaseCursor(pObject);
}

// Cursors given back are recorded from here on; the layer's own function comes back with it.
class CursorReleaseX11 : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        g_released.clear();
        Platform::SetObjectReleaser(&WatchRelease);
    }
    void TearDown() override
    {
        Platform::SetObjectReleaser(&Platform::X11::ReleaseCursor);
        X11Test::TearDown();
    }

    // Whether the server knows the cursor id: defining it on the root window fails with
    // BadCursor once it was freed.
    static bool ServerHasCursor(unsigned long cursor)
    {
        Display* pDisplay = Platform::X11::GetDisplay();
        Platform::X11::BeginErrorTrap();
        XDefineCursor(pDisplay, DefaultRootWindow(pDisplay), cursor);
        const bool bRefused = Platform::X11::EndErrorTrap();
        XUndefineCursor(pDisplay, DefaultRootWindow(pDisplay));
        XSync(pDisplay, False);
        return !bRefused;
    }

    static CursorHandle Hold(unsigned long cursor)
    {
        return CursorHandle(new UI::Native::CocoaObjectHolder(Platform::X11::AdoptCursor(cursor)));
    }

    static size_t TimesReleased(unsigned long cursor)
    {
        return size_t(std::count(g_released.begin(), g_released.end(), cursor));
    }
};
} // namespace

TEST_F(CursorReleaseX11, AHandleFreesItsCursorOnTheServerOnceWhenTheLastCopyGoes)
{
    const unsigned long cursor = XCreateFontCursor(Platform::X11::GetDisplay(), XC_crosshair);
    ASSERT_NE(cursor, 0u);
    {
        CursorHandle handle = Hold(cursor);
        CursorHandle copy = handle;
        handle.Reset();
        EXPECT_TRUE(g_released.empty()) << "a copy still holds the cursor";
        EXPECT_TRUE(ServerHasCursor(cursor));
    }
    EXPECT_EQ(TimesReleased(cursor), 1u);
    EXPECT_FALSE(ServerHasCursor(cursor)) << "the cursor was freed on its connection";
    // A second free would have been refused by the server (the fixture counts its errors).
}

// The window system's caches hold every cursor it built (theme, own shapes, named) and give
// each back exactly once when the system goes.
TEST_F(CursorReleaseX11, TheWindowSystemFreesEachOfItsCursorsOnceWhenItGoes)
{
    const unsigned long arrow = m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::Arrow));
    const unsigned long zoom = m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::ZoomIn));
    EXPECT_EQ(m_pSystem->GetXCursor(UI::Cursor(UI::Cursor::ZoomIn)), zoom) << "built once";
    std::array<uint8_t, 32> transparency{};
    std::array<uint8_t, 32> grey{};
    const UI::Cursor square("Square", Size(16, 16), Point(3, 4), transparency.data(), grey.data());
    const unsigned long named = m_pSystem->GetXCursor(square);
    ASSERT_NE(arrow, 0u);
    ASSERT_NE(zoom, 0u);
    ASSERT_NE(named, 0u);
    EXPECT_TRUE(ServerHasCursor(zoom));
    EXPECT_TRUE(g_released.empty());

    UI::Native::X11WindowSystem::Uninstall();
    m_pSystem = nullptr;
    EXPECT_EQ(TimesReleased(arrow), 1u);
    EXPECT_EQ(TimesReleased(zoom), 1u);
    EXPECT_EQ(TimesReleased(named), 1u);
    EXPECT_EQ(g_released.size(), 3u);
    EXPECT_EQ(Platform::X11::GetErrorCount(), 0u) << "no cursor was freed twice";
}

// A cursor id of a closed connection may name a cursor of the next one: a handle that
// outlives its connection only forgets its cursor.
TEST_F(CursorReleaseX11, AHandleOfAClosedConnectionFreesNothingOnTheNextOne)
{
    CursorHandle old = Hold(XCreateFontCursor(Platform::X11::GetDisplay(), XC_crosshair));
    const unsigned long oldCursor = Platform::X11::CursorOf(old->Get());
    ASSERT_NE(oldCursor, 0u);

    UI::Native::X11WindowSystem::Uninstall();
    m_pSystem = UI::Native::X11WindowSystem::Install();
    ASSERT_NE(m_pSystem, nullptr);
    Platform::SetObjectReleaser(&WatchRelease);
    g_released.clear();
    // The new connection's cursors, among them often one with the old id.
    std::vector<unsigned long> cursors;
    for (int i = 0; i < 8; ++i)
        cursors.push_back(XCreateFontCursor(Platform::X11::GetDisplay(), XC_crosshair));

    old.Reset();
    EXPECT_EQ(TimesReleased(oldCursor), 1u) << "given back, and its record freed";
    for (unsigned long cursor : cursors)
    {
        SCOPED_TRACE(cursor);
        EXPECT_TRUE(ServerHasCursor(cursor));
        XFreeCursor(Platform::X11::GetDisplay(), cursor);
    }
    XSync(Platform::X11::GetDisplay(), False);
    EXPECT_EQ(Platform::X11::GetErrorCount(), 0u) << "nothing was freed in the old cursor's name";
}
