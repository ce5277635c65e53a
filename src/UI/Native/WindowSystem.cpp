/*
 * Routes questions about time, mouse and keys to one current backend held in a static pointer.
 * Null there selects the built-in fallback object, so GetWindowSystem never returns null and its
 * callers need no check. The free functions look the backend up at each call, so a switch takes
 * effect at once.
 */
#include "UI/Native/WindowSystem.h"

#include "Util/GetTimeMs.h"

namespace UI::Native
{
namespace
{
// Answers while no window system is set: real time, and no windows, input or queue.
class NoWindowSystem final : public WindowSystem
{
public:
    uint32_t GetTimeMs() override { return Util::GetTimeMs(); }
    PlatformWindow* GetUserFocusWindow() override { return nullptr; }
    // No window to focus and no cursor to show without a window system.
    void SetUserFocusWindow(PlatformWindow*) override {}
    bool GetContentOrigin(PlatformWindow*, Point&) override { return false; }
    Point GetGlobalMousePosition() override { return Point(); }
    uint32_t GetMouseButtons() override { return 0; }
    uint32_t GetKeyModifiers() override { return 0; }
    bool PostEvent(const PostedEvent&) override { return false; }
    // No cursor to show.
    void ApplyCursor(const Cursor&) override {}
    bool RegisterNamedCursor(const String&, const Size&, const Point&, const uint8_t*, const uint8_t*) override
    {
        return false;
    }
};

NoWindowSystem s_noWindowSystem;
WindowSystem* s_pWindowSystem = nullptr;
} // namespace

WindowSystem* GetWindowSystem() noexcept
{
    return s_pWindowSystem ? s_pWindowSystem : &s_noWindowSystem;
}

void SetWindowSystem(WindowSystem* pSystem) noexcept
{
    // Storing the fallback's address as null keeps IsWindowSystemSet false when a caller saves
    // GetWindowSystem() and later restores it.
    s_pWindowSystem = pSystem == &s_noWindowSystem ? nullptr : pSystem;
}

bool IsWindowSystemSet() noexcept
{
    return s_pWindowSystem != nullptr;
}

uint32_t GetTimeMs()
{
    return GetWindowSystem()->GetTimeMs();
}

Point GetGlobalMousePosition()
{
    return GetWindowSystem()->GetGlobalMousePosition();
}

uint32_t GetModifierWord()
{
    WindowSystem* pSystem = GetWindowSystem();
    // Button bits have the same values in both layouts and pass straight through; the mask keeps
    // stray bits out of the key positions. Left button with Shift held gives 0x01 | 0x10 = 0x11.
    uint32_t uWord = pSystem->GetMouseButtons() & (kLeftButtonBit | kMiddleButtonBit | kRightButtonBit);
    const uint32_t uKeys = pSystem->GetKeyModifiers();
    if (uKeys & kControlKeyBit)
        uWord |= kModControl;
    if (uKeys & kShiftKeyBit)
        uWord |= kModShift;
    if (uKeys & kCommandKeyBit)
        uWord |= kModCommand;
    return uWord;
}
} // namespace UI::Native

namespace UI
{
namespace
{
bool KeyHeld(uint32_t uBit)
{
    // Tests the backend's own key bits, since the modifier word has none for Option or Caps Lock.
    return (Native::GetWindowSystem()->GetKeyModifiers() & uBit) != 0;
}
} // namespace

bool IsControlKeyDown()
{
    return KeyHeld(Native::kControlKeyBit);
}

bool IsShiftKeyDown()
{
    return KeyHeld(Native::kShiftKeyBit);
}

bool IsOptionKeyDown()
{
    return KeyHeld(Native::kOptionKeyBit);
}

bool IsCommandKeyDown()
{
    return KeyHeld(Native::kCommandKeyBit);
}

bool IsCapsLockDown()
{
    return KeyHeld(Native::kCapsLockBit);
}
} // namespace UI
