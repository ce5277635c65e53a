/*
 * Translates platform key numbers into the program's key codes, and X11 keysyms into characters
 * and UTF-8. Mac hardware codes index a table built at compile time, and the inverse searches that
 * same table, so both directions stay in step. Keysyms pass through range tests first and then a
 * short list. Key and character are separate answers: keypad plus types '+' but has no program
 * key, while KP_Home gives the key '7' but types nothing. The functions read only constant data
 * and their arguments, so they can be called in any order.
 */
#include "UI/Native/KeyCodes.h"

#include <array>

namespace UI::Native
{
namespace
{
// Mac hardware key code -> program key; 0 where no key is listed.
constexpr std::array<uint16_t, 127> kMacKeys = [] {
    // Value-initialised, so codes that get no assignment below, such as 10 and 52, read as 0, "no
    // key".
    std::array<uint16_t, 127> t{};
    const char* const szLetters = "ASDFHGZXC"; // codes 0-8
    for (int i = 0; szLetters[i]; ++i)
        t[i] = uint16_t(szLetters[i]);
    t[9] = 'V';
    t[11] = 'B';
    t[12] = 'Q';
    t[13] = 'W';
    t[14] = 'E';
    t[15] = 'R';
    t[16] = 'Y';
    t[17] = 'T';
    t[18] = '1';
    t[19] = '2';
    t[20] = '3';
    t[21] = '4';
    // The hardware numbers 6 before 5 here, and 9 before 7 further down; the digits are not in
    // sequence, so a loop would not do.
    t[22] = '6';
    t[23] = '5';
    t[24] = 187; // =
    t[25] = '9';
    t[26] = '7';
    t[27] = 189; // -
    t[28] = '8';
    t[29] = '0';
    t[30] = 221; // ]
    t[31] = 'O';
    t[32] = 'U';
    t[33] = 219; // [
    t[34] = 'I';
    t[35] = 'P';
    t[36] = kKeyReturn;
    t[37] = 'L';
    t[38] = 'J';
    t[39] = 222; // '
    t[40] = 'K';
    t[41] = 186; // ;
    t[42] = 220; // backslash
    t[43] = 188; // ,
    t[44] = 191; // /
    t[45] = 'N';
    t[46] = 'M';
    t[47] = 190; // .
    t[48] = kKeyTab;
    t[49] = kKeySpace;
    t[50] = 192; // `
    t[51] = kKeyBackspace;
    t[53] = kKeyEscape;
    // Keypad keys repeat the program key of their main-keyboard twin: 47 and 65 both give 190. A
    // code added here belongs in IsKeypadCode too, which keeps it out of the inverse's first pass.
    t[65] = 190; // keypad .
    t[75] = 191; // keypad /
    t[76] = kKeyKeypadEnter;
    t[78] = 189; // keypad -
    for (int i = 0; i < 8; ++i)
        t[82 + i] = uint16_t('0' + i); // keypad 0-7
    // Keypad 8 and 9 stand apart from the loop because code 90 lies between 7 (89) and 8 (91) and
    // stays 0.
    t[91] = '8';
    t[92] = '9';
    t[96] = 116;         // F5
    t[97] = 117;         // F6
    t[98] = 118;         // F7
    t[99] = 114;         // F3
    t[100] = 119;        // F8
    t[101] = 120;        // F9
    t[103] = 122;        // F11
    t[109] = 121;        // F10
    t[111] = 123;        // F12
    t[114] = kKeyInsert; // Help
    t[115] = kKeyHome;
    t[116] = kKeyPageUp;
    t[117] = kKeyDelete;
    t[118] = 115; // F4
    t[119] = kKeyEnd;
    t[120] = 113; // F2
    t[121] = kKeyPageDown;
    t[122] = 112; // F1
    t[123] = kKeyLeft;
    t[124] = kKeyRight;
    t[125] = kKeyDown;
    t[126] = kKeyUp;
    return t;
}();

// Main-keyboard keys listed before keypad keys, so that the inverse finds them first.
bool IsKeypadCode(uint32_t uCode) noexcept
{
    // The range takes in the unlisted code 90, which does no harm: its entry is 0, and the inverse
    // returns before searching for 0.
    return uCode == 65 || uCode == 75 || uCode == 76 || uCode == 78 || (uCode >= 82 && uCode <= 92);
}

// One keysym and the program key it gives. Several keysyms may share a key, but each keysym is
// listed once, so the order of the list does not matter.
struct KeySymEntry
{
    uint32_t uKeySym;
    uint16_t uKey;
};

// X11 keysyms of the keys that are not letters or digits (values as keysymdef.h defines them).
constexpr KeySymEntry kKeySyms[] = {
    {0x0020, kKeySpace},
    {0x0027, 222} /* apostrophe */,
    {0x002C, 188} /* comma */,
    {0x002D, 189} /* minus */,
    {0x002E, 190} /* period */,
    {0x002F, 191} /* slash */,
    {0x003B, 186} /* semicolon */,
    {0x003D, 187} /* equal */,
    {0x005B, 219} /* bracketleft */,
    {0x005C, 220} /* backslash */,
    {0x005D, 221} /* bracketright */,
    {0x0060, 192} /* grave */,
    {0xFF08, kKeyBackspace},
    {0xFF09, kKeyTab},
    {0xFE20, kKeyTab} /* ISO_Left_Tab */,
    {0xFF0D, kKeyReturn},
    {0xFF1B, kKeyEscape},
    {0xFF50, kKeyHome},
    {0xFF51, kKeyLeft},
    {0xFF52, kKeyUp},
    {0xFF53, kKeyRight},
    {0xFF54, kKeyDown},
    {0xFF55, kKeyPageUp},
    {0xFF56, kKeyPageDown},
    {0xFF57, kKeyEnd},
    {0xFF63, kKeyInsert},
    {0xFF6A, kKeyInsert} /* Help */,
    {0xFFFF, kKeyDelete},
    // Keypad: Enter, operators that have a main-keyboard twin, digits with and without Num Lock.
    {0xFF8D, kKeyKeypadEnter},
    {0xFFAD, 189} /* KP_Subtract */,
    {0xFFAE, 190} /* KP_Decimal */,
    {0xFFAF, 191} /* KP_Divide */,
    {0xFF9F, 190} /* KP_Delete */,
    {0xFF9E, '0'} /* KP_Insert */,
    {0xFF9C, '1'} /* KP_End */,
    {0xFF99, '2'} /* KP_Down */,
    {0xFF9B, '3'} /* KP_Next */,
    {0xFF96, '4'} /* KP_Left */,
    {0xFF9D, '5'} /* KP_Begin */,
    {0xFF98, '6'} /* KP_Right */,
    {0xFF95, '7'} /* KP_Home */,
    {0xFF97, '8'} /* KP_Up */,
    {0xFF9A, '9'} /* KP_Prior */,
};
} // namespace

uint32_t MacKeyCodeToKey(uint32_t uPlatformKeyCode) noexcept
{
    return uPlatformKeyCode < kMacKeys.size() ? kMacKeys[uPlatformKeyCode] : 0;
}

uint32_t KeyToMacKeyCode(uint32_t uProgramKey) noexcept
{
    // Without this test the search would stop at the first unlisted code, 10, and report it as a
    // real key.
    if (uProgramKey == 0)
        return 0;
    // First pass, main keyboard only: '1' gives 18, not the keypad's 83.
    for (uint32_t uCode = 0; uCode < kMacKeys.size(); ++uCode)
        if (kMacKeys[uCode] == uProgramKey && !IsKeypadCode(uCode))
            return uCode;
    // Second pass for keys that exist only on the keypad: kKeyKeypadEnter is skipped above and
    // found here as 76.
    for (uint32_t uCode = 0; uCode < kMacKeys.size(); ++uCode)
        if (kMacKeys[uCode] == uProgramKey)
            return uCode;
    return 0;
}

uint32_t KeySymToKey(uint32_t uKeySym) noexcept
{
    if (uKeySym >= 'a' && uKeySym <= 'z')
        return uKeySym - 'a' + 'A';
    if ((uKeySym >= 'A' && uKeySym <= 'Z') || (uKeySym >= '0' && uKeySym <= '9'))
        return uKeySym;
    if (uKeySym >= 0xFFB0 && uKeySym <= 0xFFB9) // KP_0 .. KP_9
        return uKeySym - 0xFFB0 + '0';
    // F1 to F12 are consecutive in both numberings, so an offset is enough: F5 is 0xFFC2, 4 past
    // F1, giving 112 + 4 = 116, the same as Mac code 96.
    if (uKeySym >= 0xFFBE && uKeySym <= 0xFFC9) // F1 .. F12
        return uKeySym - 0xFFBE + kKeyF1;
    for (const KeySymEntry& e : kKeySyms)
        if (e.uKeySym == uKeySym)
            return e.uKey;
    return 0;
}
} // namespace UI::Native

namespace UI::Native
{
uint32_t KeySymToCodePoint(uint32_t uKeySym) noexcept
{
    // The gap from 0x7F to 0x9F leaves out Delete and the C1 control codes, which are not text.
    if ((uKeySym >= 0x20 && uKeySym <= 0x7E) || (uKeySym >= 0xA0 && uKeySym <= 0xFF))
        return uKeySym;
    if ((uKeySym & 0xFF000000u) == 0x01000000u)
    {
        // The low 24 bits are the code point: 0x010020AC gives 0x20AC, the euro sign. Control
        // codes are refused as in the Latin-1 case; surrogates and values above 0x10FFFF pass here
        // and become empty text in EncodeUtf8.
        const uint32_t uCode = uKeySym & 0x00FFFFFFu;
        return uCode >= 0x20 && !(uCode >= 0x7F && uCode < 0xA0) ? uCode : 0;
    }
    if (uKeySym >= 0xFFB0 && uKeySym <= 0xFFB9) // KP_0 .. KP_9
        return uKeySym - 0xFFB0 + '0';
    switch (uKeySym)
    {
    case 0xFF80:
        return ' '; // KP_Space
    case 0xFFAA:
        return '*'; // KP_Multiply
    case 0xFFAB:
        return '+'; // KP_Add
    case 0xFFAC:
        return ','; // KP_Separator
    case 0xFFAD:
        return '-'; // KP_Subtract
    case 0xFFAE:
        return '.'; // KP_Decimal
    case 0xFFAF:
        return '/'; // KP_Divide
    case 0xFFBD:
        return '='; // KP_Equal
    default:
        return 0;
    }
}

void EncodeUtf8(uint32_t uCodePoint, char* sz) noexcept
{
    unsigned char* p = reinterpret_cast<unsigned char*>(sz);
    // Surrogates have to be caught before the length branches, since the three-byte one would
    // encode them. Nothing is advanced here, so the final NUL lands on the first byte. Otherwise
    // the lead byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9, and
    // the longest form takes four bytes plus the NUL.
    if (uCodePoint == 0 || uCodePoint > 0x10FFFF || (uCodePoint >= 0xD800 && uCodePoint <= 0xDFFF))
        *p = 0;
    else if (uCodePoint < 0x80)
        *p++ = uint8_t(uCodePoint);
    else if (uCodePoint < 0x800)
    {
        *p++ = uint8_t(0xC0 | (uCodePoint >> 6));
        *p++ = uint8_t(0x80 | (uCodePoint & 0x3F));
    }
    else if (uCodePoint < 0x10000)
    {
        *p++ = uint8_t(0xE0 | (uCodePoint >> 12));
        *p++ = uint8_t(0x80 | ((uCodePoint >> 6) & 0x3F));
        *p++ = uint8_t(0x80 | (uCodePoint & 0x3F));
    }
    else
    {
        *p++ = uint8_t(0xF0 | (uCodePoint >> 18));
        *p++ = uint8_t(0x80 | ((uCodePoint >> 12) & 0x3F));
        *p++ = uint8_t(0x80 | ((uCodePoint >> 6) & 0x3F));
        *p++ = uint8_t(0x80 | (uCodePoint & 0x3F));
    }
    *p = 0;
}
} // namespace UI::Native
