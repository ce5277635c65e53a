// What the file dialog's end-to-end tests add to the program driver: the dialog's layout for
// click positions, the wheel, and typing characters that the keyboard map has no key for.
#pragma once

#include "ProgramDriver.h"

namespace E2E
{
// The file dialog window's layout (src/UI/Native/FileDialogWindow.cpp), in window coordinates.
struct DialogLayout
{
    static constexpr int kListLeft = 144;
    static constexpr int kListTop = 96;
    static constexpr int kRow = 20;
    static constexpr int kRows = 14;
    // The middle of the list's row r (0 = the top row shown).
    static constexpr int RowY(int r) { return kListTop + r * kRow + kRow / 2; }
    // The top of the message line below the list.
    static constexpr int MessageY() { return kListTop + kRows * kRow + 3; }
    // The middle of option check box i's row.
    static constexpr int OptionY(int i) { return kListTop + kRows * kRow + kRow + 12 + i * kRow + kRow / 2; }
    // The middles of the buttons and fields the mouse reaches; the buttons at the bottom lie by
    // the dialog's height (which its options set).
    static constexpr int kWidth = 640;
    static constexpr int kUpX = 12 + 20, kUpY = 12 + 20 + 11;
    static constexpr int kNameX = 144 + 200, kNameY = 60 + 12;
    static constexpr int kTrackX = kWidth - 12 - 7;
    static constexpr int kPlaceX = 12 + 60;
    static constexpr int PlaceY(int i) { return kListTop + i * kRow + kRow / 2; }
    static constexpr int kOkX = kWidth - 12 - 45, kCancelX = kWidth - 24 - 180 + 45;
    static constexpr int ButtonY(int iDialogHeight) { return iDialogHeight - 12 - 14; }
};

// The middle of option box i's row, from the dialog's top-left corner.
inline EditorPoint FileDialogOption(int iOption)
{
    return {12 + 6, DialogLayout::OptionY(iOption)};
}

// The save dialog's file-type pop-up button, in the row below its option boxes: its rectangle
// from the dialog's top-left corner. Its menu (WAV, then AIFF: MenuItemCentre) opens right
// below it.
inline ScreenRect FileDialogTypeButton(int iOptions)
{
    return {12 + 56, DialogLayout::OptionY(iOptions) - DialogLayout::kRow / 2 - 1, 120, 22};
}

// One wheel notch towards the user (X button 5) where the pointer is.
inline void WheelDown(const Screen& screen)
{
    screen.Button(5, true);
    screen.Button(5, false);
    std::this_thread::sleep_for(3ms);
}

// Types UTF-8 text: each character goes through its keysym (Latin-1 as itself, others as
// 0x01000000 + code point); a keysym the keyboard map lacks is put on a spare key first, as an
// input method or a second layout would.
inline void TypeText(const Screen& screen, const std::string& strText)
{
    Display* pDisplay = screen.X();
    int iMin = 0, iMax = 0;
    XDisplayKeycodes(pDisplay, &iMin, &iMax);
    const KeyCode spare = KeyCode(iMax - 1);
    for (size_t i = 0; i < strText.size();)
    {
        const uint8_t c = uint8_t(strText[i]);
        uint32_t uCode = c;
        int iLength = 1;
        if (c >= 0xF0)
            uCode = c & 0x07, iLength = 4;
        else if (c >= 0xE0)
            uCode = c & 0x0F, iLength = 3;
        else if (c >= 0xC0)
            uCode = c & 0x1F, iLength = 2;
        for (int k = 1; k < iLength && i + size_t(k) < strText.size(); ++k)
            uCode = (uCode << 6) | (uint8_t(strText[i + size_t(k)]) & 0x3F);
        i += size_t(iLength);
        if (uCode < 0x80)
        {
            screen.Type(std::string(1, char(uCode)));
            continue;
        }
        const KeySym key = uCode <= 0xFF ? KeySym(uCode) : KeySym(0x01000000 + uCode);
        KeyCode code = XKeysymToKeycode(pDisplay, key);
        if (code == 0)
        {
            KeySym syms[2] = {key, key};
            XChangeKeyboardMapping(pDisplay, spare, 2, syms, 1);
            XSync(pDisplay, False);
            std::this_thread::sleep_for(200ms); // the program hears of the new map
            code = spare;
        }
        XTestFakeKeyEvent(pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(pDisplay, code, False, CurrentTime);
        XSync(pDisplay, False);
        std::this_thread::sleep_for(30ms);
    }
}
} // namespace E2E
