#pragma once

#include <cstdint>

// Program key codes: every key event is translated once, in the native layer, into these
// values, and everything above it (frame, widgets, menus, editors) sees only them. They
// follow the Windows virtual-key assignment: letters 65-90 (upper-case character codes),
// main-keyboard digits 48-57, Backspace 8, Tab 9, Return 13, Escape 27, Space 32, Page Up 33,
// Page Down 34, End 35, Home 36, Left 37, Up 38, Right 39, Down 40, Insert 45, Delete 46,
// F1-F12 112-123, punctuation 186-222; the keypad Enter key is 4096. 0 means no key.
namespace UI::Native
{
enum ProgramKey : uint32_t
{
    kKeyNone = 0,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyF1 = 112,
    kKeyF12 = 123,
    kKeyKeypadEnter = 4096,
};

// The program key of a Mac hardware key code (0-126); 0 for codes the table does not list
// (modifier keys, keypad * + = and Clear, the ISO section key, F13 and above, volume keys,
// every code above 126). Keypad digits, minus, point and slash give the main keys' codes.
uint32_t MacKeyCodeToKey(uint32_t uPlatformKeyCode) noexcept;

// The inverse: the Mac key code of a program key, the main-keyboard key where a keypad key
// shares the code; 0 for codes not in the table, and for 65 (A), whose key code is 0.
uint32_t KeyToMacKeyCode(uint32_t uProgramKey) noexcept;

// The program key of an X11 keysym as the keyboard's unshifted level gives it (level 0 of
// the key: "a" for the A key, "1" for the digit key, "KP_Home" for keypad 7 without Num
// Lock). Letters of either case give their capital's code; keypad digits give 48-57 with
// or without Num Lock; KP_Enter gives 4096. The same keys as on the Mac table give codes;
// all others (modifiers, keypad * + =, F13 and above, dead keys, non-Latin symbols) give 0.
uint32_t KeySymToKey(uint32_t uKeySym) noexcept;
} // namespace UI::Native

namespace UI::Native
{
// The Unicode character a keysym types, or 0 for keysyms that type none (control keys,
// function keys, dead keys). Latin-1 keysyms are their characters, Unicode keysyms
// (0x01000000 + code point) their code point, keypad digits and operators their characters.
uint32_t KeySymToCodePoint(uint32_t uKeySym) noexcept;

// Writes the character as UTF-8 followed by NUL into sz (at least 5 bytes); 0 (or a code point
// that is no character: a surrogate, above U+10FFFF) writes the empty text.
void EncodeUtf8(uint32_t uCodePoint, char* sz) noexcept;
} // namespace UI::Native
