// The layout designer on a real X server: Caps Lock, pressed through XTest, wakes it and puts
// its readout window just below the designed frame; pressing it again puts it to sleep.
#include "X11Fixture.h"

#include <X11/keysym.h>

#include "UI/Native/HostWindow.h"
#include "UI/Native/X11WindowSystem.h"
#include "UI/Text.h"
#include "UI/design/Design.h"
#include "Util/Preferences.h"

namespace
{
using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

class DesignX11 : public X11Testing::X11Test
{
protected:
    bool IsMapped(HostWindow& window)
    {
        XWindowAttributes attributes;
        return window.GetNativeWindow() &&
               XGetWindowAttributes(m_pClient, X11WindowSystem::ToXWindow(window.GetNativeWindow()), &attributes) &&
               attributes.map_state == IsViewable;
    }
    void TapCapsLock()
    {
        Key(XK_Caps_Lock, true);
        Key(XK_Caps_Lock, false);
    }
};

TEST_F(DesignX11, CapsLockShowsTheReadoutWindowBelowTheFrameAndTakesItAway)
{
    {
        Util::Preferences preferences(UI::Design::kPreferencesDomain);
        preferences.SetBool("RuntimeDesignEnable", true);
        preferences.Synchronize();
    }
    HostWindow main(m_pContext.get(), "Main");
    main.Create(nullptr, "Main", Rect(Point(100, 80), Size(320, 240)), false, true, nullptr, false);
    main.GetFrame()->SetPaintingEnabled(true);
    main.StartTimer(20);
    UI::Design* pDesign = main.GetFrame()->GetDesign();
    ASSERT_TRUE(PumpUntil([&] { return IsMapped(main); }));
    EXPECT_FALSE(pDesign->IsActive());

    // Keys go to the window under the pointer (no window manager gives the focus).
    const Point origin = main.GetFrame()->GetScreenOrigin();
    MoveTo(origin.x + 100, origin.y + 100);
    TapCapsLock();
    ASSERT_TRUE(PumpUntil([&] { return pDesign->GetHostWindow() && IsMapped(*pDesign->GetHostWindow()); }));
    HostWindow* pReadout = pDesign->GetHostWindow();
    EXPECT_EQ(pReadout->GetTitle(), String("Dynamic Layout"));
    const Point frameOrigin = main.GetFrame()->GetScreenOrigin();
    const Point readoutOrigin = pReadout->GetFrame()->GetScreenOrigin();
    EXPECT_EQ(readoutOrigin.x, frameOrigin.x);
    EXPECT_EQ(readoutOrigin.y, frameOrigin.y + 240) << "just below the frame";
    EXPECT_EQ(std::string(pDesign->GetReadoutText()->GetText().GetCString()), "no objects selected");

    TapCapsLock();
    EXPECT_TRUE(PumpUntil([&] { return !pDesign->IsActive(); }));
    EXPECT_EQ(pDesign->GetHostWindow(), nullptr);
}
} // namespace
