#pragma once

#include <cstdint>

#include "UI/Native/WindowSystem.h"
#include "Util/String.h"

// What the widgets, the native menus and the layout designer share about keys, besides the
// modifier tests that live with the window system (UI::IsControlKeyDown, IsShiftKeyDown,
// IsOptionKeyDown, IsCommandKeyDown, Native/WindowSystem.h). Those read the keyboard as it is
// at the call, not as it was when the event being handled was made: the modifier word of
// mouse and key events carries no Option bit, so an Option-click is recognised only there.
//
// Key codes are the program key codes of Native/KeyCodes.h; these functions also accept the
// codes the frame never delivers (16 Shift, 17 Control, 18 Option, 20 Caps Lock and F13 to
// F24, 124 to 135).
namespace UI
{
// The character a native menu item shows as its command key: letters and digits themselves,
// Backspace 127, Tab 9, Return and keypad Enter 13, Escape 27, Space 32, the punctuation
// keys their unshifted character, and the navigation and function keys the function-key
// characters of the menu system (Up 0xF700, Down 0xF701, Left 0xF702, Right 0xF703, F1 to
// F24 0xF704 to 0xF71B, Delete 0xF728, Home 0xF729, End 0xF72B, Page Up 0xF72C, Page Down
// 0xF72D, Insert the Help key's 0xF746). 0 for every other code (the menu then uses the
// code itself).
uint16_t VirtualKeyToMenuKeyChar(uint32_t uKey) noexcept;

// The key's display name ("Bkspce", "PageUp", "Left Arrow", "A", "F12", ";", "Enter" for the
// keypad Enter key and "Return" for Return); empty for a code without a name.
String GetKeyName(uint32_t uKey);
} // namespace UI
