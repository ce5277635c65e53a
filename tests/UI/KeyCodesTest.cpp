/*
 * Checks how Mac hardware key codes and X11 keysyms turn into one shared set of program key codes,
 * how a program code turns back into a Mac code, and which UTF-8 text a keysym types. The first
 * three tests call plain conversion functions with tables or loops and share no state. A result of
 * 0 means that no program code exists, but on the way back 0 is also the Mac code of the A key, so
 * that direction needs care. The text test chains two conversions, from keysym to code point and
 * from code point to bytes.
 */
#include "UI/Native/KeyCodes.h"

#include <gtest/gtest.h>

namespace
{
using namespace UI::Native;

// One row of a conversion table. uFrom is a Mac key code in one test and an X11 keysym in another;
// uKey is the expected program code, with 0 for none.
struct KeyCase
{
    uint32_t uFrom;
    uint32_t uKey;
};

TEST(KeyCodes, MacHardwareCodesGiveProgramCodes)
{
    // Several hardware keys may share a program code: 29 and 82 both give 48, and 47 and 65 both
    // give 190. The two Return-like keys stay apart, 36 giving 13 and 76 giving 4096.
    const KeyCase cases[] = {
        {0, 65},
        {1, 83},
        {6, 90},
        {11, 66},
        {18, 49},
        {29, 48},
        {24, 187},
        {27, 189},
        {30, 221},
        {33, 219},
        {36, 13},
        {39, 222},
        {41, 186},
        {42, 220},
        {43, 188},
        {44, 191},
        {47, 190},
        {48, 9},
        {49, 32},
        {50, 192},
        {51, 8},
        {53, 27},
        {65, 190},
        {75, 191},
        {76, 4096},
        {78, 189},
        {82, 48},
        {87, 53},
        {89, 55},
        {91, 56},
        {92, 57},
        {122, 112},
        {120, 113},
        {99, 114},
        {118, 115},
        {96, 116},
        {111, 123},
        {114, 45},
        {115, 36},
        {116, 33},
        {117, 46},
        {119, 35},
        {121, 34},
        {123, 37},
        {124, 39},
        {125, 40},
        {126, 38},
        // Keys without a program code: ISO section, modifiers, keypad * + = Clear, F13, beyond.
        {10, 0},
        {52, 0},
        {54, 0},
        {56, 0},
        {59, 0},
        {64, 0},
        {67, 0},
        {69, 0},
        {71, 0},
        {81, 0},
        {105, 0},
        {127, 0},
        {1000, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(MacKeyCodeToKey(c.uFrom), c.uKey) << "Mac key code " << c.uFrom;
}

TEST(KeyCodes, TheInverseGivesTheMainKeyboardKey)
{
    // Mac codes 29 and 82 both map to 48, so the inverse has to choose; it returns 29, the main
    // keyboard's key.
    EXPECT_EQ(KeyToMacKeyCode(48), 29u);
    EXPECT_EQ(KeyToMacKeyCode(53), 23u);
    EXPECT_EQ(KeyToMacKeyCode(190), 47u);
    EXPECT_EQ(KeyToMacKeyCode(4096), 76u);
    EXPECT_EQ(KeyToMacKeyCode(65), 0u); // A is code 0
    // Here 0 means that no Mac key was found, the same value that the line above gets for A. A
    // caller can't tell the two apart from the result alone.
    EXPECT_EQ(KeyToMacKeyCode(124), 0u);
    // Code 0 is left out because its key, A, has the ambiguous inverse 0.
    for (uint32_t uCode = 1; uCode < 127; ++uCode)
    {
        // Codes without a program code have nothing to invert and are passed over.
        if (uint32_t uKey = MacKeyCodeToKey(uCode); uKey && uKey != 65)
        {
            // The round trip compares program codes, not Mac codes, since keypad keys come back as
            // their main keyboard twin: 82 gives 48, 48 gives 29, and 29 gives 48 again.
            EXPECT_EQ(MacKeyCodeToKey(KeyToMacKeyCode(uKey)), uKey);
        }
    }
}

TEST(KeyCodes, X11KeySymsGiveTheSameProgramCodes)
{
    // Letter case does not matter: 'a' gives 65 and 'Q' gives 81, the codes of the capitals. The
    // keypad keysyms without Num Lock do not follow digit order (0xFF9C is 1, 0xFF99 is 2), so all
    // ten are listed, while three samples stand for the run with Num Lock.
    const KeyCase cases[] = {
        {'a', 65},
        {'z', 90},
        {'Q', 81},
        {'0', 48},
        {'9', 57},
        {0xFF0D, 13},
        {0xFF8D, 4096},
        {0xFF09, 9},
        {0xFE20, 9},
        {0xFF1B, 27},
        {' ', 32},
        {0xFF08, 8},
        {0xFFFF, 46},
        {0xFF63, 45},
        {0xFF50, 36},
        {0xFF57, 35},
        {0xFF55, 33},
        {0xFF56, 34},
        {0xFF51, 37},
        {0xFF52, 38},
        {0xFF53, 39},
        {0xFF54, 40},
        {0xFFBE, 112},
        {0xFFC9, 123},
        {';', 186},
        {'=', 187},
        {',', 188},
        {'-', 189},
        {'.', 190},
        {'/', 191},
        {'`', 192},
        {'[', 219},
        {'\\', 220},
        {']', 221},
        {'\'', 222},
        // Keypad digits with Num Lock (KP_0..KP_9) and without (KP_Insert, KP_End, ... KP_Prior).
        {0xFFB0, 48},
        {0xFFB5, 53},
        {0xFFB9, 57},
        {0xFF9E, 48},
        {0xFF9C, 49},
        {0xFF99, 50},
        {0xFF9B, 51},
        {0xFF96, 52},
        {0xFF9D, 53},
        {0xFF98, 54},
        {0xFF95, 55},
        {0xFF97, 56},
        {0xFF9A, 57},
        {0xFFAD, 189},
        {0xFFAE, 190},
        {0xFFAF, 191},
        // No program code: Shift_L, Control_L, Caps_Lock, KP_Multiply, KP_Add, F13, a Cyrillic letter.
        {0xFFE1, 0},
        {0xFFE3, 0},
        {0xFFE5, 0},
        {0xFFAA, 0},
        {0xFFAB, 0},
        {0xFFCA, 0},
        {0x06C1, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(KeySymToKey(c.uFrom), c.uKey) << "keysym 0x" << std::hex << c.uFrom;
}
} // namespace

namespace
{
// The text a key types, as UTF-8, from the keysym its event gives.
TEST(KeyCodes, KeySymsTypeTheirCharactersAsUtf8)
{
    // Keysyms from 0x01000000 up carry a Unicode code point in their lower bits, so 0x01000416 is
    // U+0416 and becomes D0 96. A control character or a surrogate in that form gives empty text.
    const struct
    {
        uint32_t uKeySym;
        const char* szText;
    } cases[] = {
        {0x0061, "a"},
        {0x0028, "("},
        {0x007E, "~"},
        {0x00E9, "\xC3\xA9"}, // é
        {0x00DF, "\xC3\x9F"},
        {0x01000416, "\xD0\x96"},         // Ж
        {0x010020AC, "\xE2\x82\xAC"},     // €
        {0x0101F941, "\xF0\x9F\xA5\x81"}, // a drum, above the BMP
        {0xFFAF, "/"},
        {0xFFB7, "7"},
        {0xFF08, ""},
        {0xFF52, ""},
        {0x0100007F, ""},
        {0x0100D800, ""},
        {0xFE51, ""} /* a dead key */,
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uKeySym);
        // The filler shows whether the terminator is written: without one, even an empty result
        // would read as a run of x. The final 0 keeps the comparison inside the buffer.
        char sz[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 0};
        UI::Native::EncodeUtf8(UI::Native::KeySymToCodePoint(c.uKeySym), sz);
        EXPECT_STREQ(sz, c.szText);
    }
}
} // namespace
