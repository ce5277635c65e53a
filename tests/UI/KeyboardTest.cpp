/*
 * Checks the menu character and the display name that belong to a program key code, and the
 * queries for held modifier keys. The key tests compare pure lookups with a table of single codes
 * and then walk the letter, digit and function key ranges. The modifier test sets the state on a
 * headless window system and reads it back through free functions, so that object has to exist
 * before they are called.
 */
#include <gtest/gtest.h>

#include "UI/Keyboard.h"
#include "UI/Native/HeadlessWindowSystem.h"

namespace
{
// One key code with both of its expected lookups. They are independent: 16 has the name "Shift"
// but no menu character, so its uMenuChar is 0.
struct KeyCase
{
    uint32_t uKey;
    uint16_t uMenuChar;
    // An empty string, not null, stands for a key without a name; EXPECT_STREQ treats the two as
    // different.
    const char* pszName;
};

// Every named key, the ranges' ends, and codes on either side of them.
constexpr KeyCase kKeys[] = {
    {0, 0, ""},
    {7, 0, ""},
    {8, 127, "Bkspce"},
    {9, 9, "Tab"},
    {10, 0, ""},
    {13, 13, "Return"},
    {16, 0, "Shift"},
    {17, 0, "Ctrl"},
    {18, 0, "Alt"},
    {19, 0, ""},
    {20, 0, "CapsLock"},
    {27, 27, "Esc"},
    {32, 32, "Space"},
    {33, 0xF72C, "PageUp"},
    {34, 0xF72D, "PageDown"},
    {35, 0xF72B, "End"},
    {36, 0xF729, "Home"},
    {37, 0xF702, "Left Arrow"},
    {38, 0xF700, "Up Arrow"},
    {39, 0xF703, "Right Arrow"},
    {40, 0xF701, "Down Arrow"},
    {41, 0, ""},
    {45, 0xF746, "Ins"},
    {46, 0xF728, "Del"},
    {47, 0, ""},
    {48, '0', "0"},
    {57, '9', "9"},
    {58, 0, ""},
    {64, 0, ""},
    {65, 'A', "A"},
    {77, 'M', "M"},
    {90, 'Z', "Z"},
    {91, 0, ""},
    {97, 0, ""},
    {111, 0, ""},
    {112, 0xF704, "F1"},
    {123, 0xF70F, "F12"},
    {124, 0xF710, "F13"},
    {135, 0xF71B, "F24"},
    {136, 0, ""},
    {185, 0, ""},
    {186, ';', ";"},
    {187, '=', "="},
    {188, ',', ","},
    {189, '-', "-"},
    {190, '.', "."},
    {191, '/', "/"},
    {192, '`', "`"},
    {193, 0, ""},
    {218, 0, ""},
    {219, '[', "["},
    {220, '\\', "\\"},
    {221, ']', "]"},
    {222, '\'', "'"},
    {223, 0, ""},
    {4095, 0, ""},
    {4096, 13, "Enter"},
    {4097, 0, ""},
    {0xFFFFFFFF, 0, ""},
};

// Codes 13 and 4096 share menu character 13 but keep the separate names "Return" and "Enter", so a
// name can't be derived from the character.
TEST(Keyboard, EveryKeyCodeHasItsMenuCharacterAndName)
{
    for (const KeyCase& key : kKeys)
    {
        EXPECT_EQ(UI::VirtualKeyToMenuKeyChar(key.uKey), key.uMenuChar) << key.uKey;
        EXPECT_STREQ(UI::GetKeyName(key.uKey).GetCString(), key.pszName) << key.uKey;
    }
}

TEST(Keyboard, LettersDigitsAndFunctionKeysAreNamedThroughTheirWholeRanges)
{
    for (uint32_t uKey = 'A'; uKey <= 'Z'; ++uKey)
        EXPECT_EQ(UI::GetKeyName(uKey), String(std::string(1, char(uKey)).c_str()));
    // For digits, as for letters, the program code equals the ASCII character, so the code itself
    // is the expected value.
    for (uint32_t uKey = '0'; uKey <= '9'; ++uKey)
        EXPECT_EQ(UI::VirtualKeyToMenuKeyChar(uKey), uKey);
    for (uint32_t uKey = 112; uKey <= 135; ++uKey)
    {
        // Appended rather than "F" + string: g++ 12 at -O3 warns falsely about an overlap there.
        std::string name = "F";
        // The function keys start at 112, so subtracting 111 gives the number in the name: 112 is
        // F1 and 135 is F24.
        name += std::to_string(uKey - 111);
        EXPECT_EQ(UI::GetKeyName(uKey), String(name.c_str()));
        // The menu characters run in step with the key codes: 135 is 23 past 112, and 0xF704 + 23
        // is 0xF71B, the value in the table.
        EXPECT_EQ(UI::VirtualKeyToMenuKeyChar(uKey), 0xF704 + (uKey - 112));
    }
}

// The tests read the window system's keyboard state of the moment, one bit each.
TEST(Keyboard, EachModifierTestReadsExactlyItsOwnKeyAsHeldNow)
{
    UI::Native::HeadlessWindowSystem system;
    using namespace UI::Native;
    // Caps Lock has no query of its own below; it is in the list to show that holding it alone
    // leaves the other four false.
    const uint32_t kBits[] = {kControlKeyBit, kShiftKeyBit, kOptionKeyBit, kCommandKeyBit, kCapsLockBit};
    for (uint32_t uHeld : kBits)
    {
        // Each call replaces the whole state, so the bit of the previous round is no longer held
        // when the next one is tested.
        system.SetKeyModifiers(uHeld);
        EXPECT_EQ(UI::IsControlKeyDown(), uHeld == kControlKeyBit);
        EXPECT_EQ(UI::IsShiftKeyDown(), uHeld == kShiftKeyBit);
        EXPECT_EQ(UI::IsOptionKeyDown(), uHeld == kOptionKeyBit);
        EXPECT_EQ(UI::IsCommandKeyDown(), uHeld == kCommandKeyBit);
    }
    // With four bits set together, a query that compared the whole state with its own bit, instead
    // of masking, would fail.
    system.SetKeyModifiers(kControlKeyBit | kShiftKeyBit | kOptionKeyBit | kCommandKeyBit);
    EXPECT_TRUE(UI::IsControlKeyDown() && UI::IsShiftKeyDown() && UI::IsOptionKeyDown() && UI::IsCommandKeyDown());
    // Option has no bit in the modifier word that events carry.
    EXPECT_EQ(UI::Native::GetModifierWord(), uint32_t(UI::kModControl | UI::kModShift | UI::kModCommand));
}
} // namespace
