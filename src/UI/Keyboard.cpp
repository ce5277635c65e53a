/*
 * Translates virtual key codes into menu key characters and display names. Both lookups try
 * letters and digits, then function keys, then the kNamedKeys table, and a code found in none
 * gives 0 or an empty string.
 */
#include "UI/Keyboard.h"

#include "UI/Native/KeyCodes.h"

namespace UI
{
namespace
{
// The keys F1 to F24; the frame delivers F1 to F12 only.
constexpr uint32_t kFirstFunctionKey = Native::kKeyF1;
constexpr uint32_t kLastFunctionKey = Native::kKeyF1 + 23;

// Character and name of every key that is neither a letter, a digit nor a function key.
struct NamedKey
{
    uint32_t uKey;
    uint16_t uMenuChar;
    const char* pszName;
};

// Searched from the front, so the first entry of a code counts. The modifier keys and CapsLock
// have a name but character 0, which VirtualKeyToMenuKeyChar also returns for an unknown key.
constexpr NamedKey kNamedKeys[] = {
    {Native::kKeyBackspace, 127, "Bkspce"},
    {Native::kKeyTab, 9, "Tab"},
    {Native::kKeyReturn, 13, "Return"},
    {16, 0, "Shift"},
    {17, 0, "Ctrl"},
    {18, 0, "Alt"},
    {20, 0, "CapsLock"},
    {Native::kKeyEscape, 27, "Esc"},
    {Native::kKeySpace, 32, "Space"},
    {Native::kKeyPageUp, 0xF72C, "PageUp"},
    {Native::kKeyPageDown, 0xF72D, "PageDown"},
    {Native::kKeyEnd, 0xF72B, "End"},
    {Native::kKeyHome, 0xF729, "Home"},
    {Native::kKeyLeft, 0xF702, "Left Arrow"},
    {Native::kKeyUp, 0xF700, "Up Arrow"},
    {Native::kKeyRight, 0xF703, "Right Arrow"},
    {Native::kKeyDown, 0xF701, "Down Arrow"},
    {Native::kKeyInsert, 0xF746, "Ins"},
    {Native::kKeyDelete, 0xF728, "Del"},
    {186, ';', ";"},
    {187, '=', "="},
    {188, ',', ","},
    {189, '-', "-"},
    {190, '.', "."},
    {191, '/', "/"},
    {192, '`', "`"},
    {219, '[', "["},
    {220, '\\', "\\"},
    {221, ']', "]"},
    {222, '\'', "'"},
    {Native::kKeyKeypadEnter, 13, "Enter"},
};

const NamedKey* FindNamedKey(uint32_t uKey) noexcept
{
    for (const NamedKey& key : kNamedKeys)
        if (key.uKey == uKey)
            return &key;
    return nullptr;
}

bool IsLetterOrDigit(uint32_t uKey) noexcept
{
    // These codes equal their ASCII characters, capitals only, which lets both callers use the
    // code as the character.
    return (uKey >= '0' && uKey <= '9') || (uKey >= 'A' && uKey <= 'Z');
}

bool IsFunctionKey(uint32_t uKey) noexcept
{
    return uKey >= kFirstFunctionKey && uKey <= kLastFunctionKey;
}
} // namespace

uint16_t VirtualKeyToMenuKeyChar(uint32_t uKey) noexcept
{
    if (IsLetterOrDigit(uKey))
        return uint16_t(uKey);
    // F1 to F24 map to 0xF704 to 0xF71B without a gap; F5 gives 0xF708.
    if (IsFunctionKey(uKey))
        return uint16_t(0xF704 + (uKey - kFirstFunctionKey));
    const NamedKey* pKey = FindNamedKey(uKey);
    return pKey ? pKey->uMenuChar : 0;
}

String GetKeyName(uint32_t uKey)
{
    if (IsLetterOrDigit(uKey))
        return String("%1").Arg(char(uKey));
    // Counted from 1: F5 lies 4 after the first, so the name gets 4 + 1.
    if (IsFunctionKey(uKey))
        return String("F%1").Arg(uKey - kFirstFunctionKey + 1);
    const NamedKey* pKey = FindNamedKey(uKey);
    return pKey ? String(pKey->pszName) : String();
}
} // namespace UI
