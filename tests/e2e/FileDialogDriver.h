// What the file dialog's end-to-end tests add to the program driver: the dialog's layout for
// click positions, its option boxes (read from their pixels) and file-type pop-up, the wheel,
// and typing characters that the keyboard map has no key for.
#pragma once

#include "MenuDriver.h"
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

// Whether option box i of the open dialog shows its tick: a dark square in the middle of the
// white box.
inline bool FileDialogOptionTicked(const Screen& screen, ::Window dialog, int iOption)
{
    const ScreenRect rect = screen.Rect(dialog);
    const EditorPoint pt = FileDialogOption(iOption);
    const Shot box = screen.Grab(ScreenRect{rect.x + pt.x - 1, rect.y + pt.y - 1, 3, 3});
    return !box.IsEmpty() && box.CountUnlike(0, 0, 3, 3, 0x202020) == 0;
}
// Clicks option box i of the open dialog.
inline void ClickFileDialogOption(const Screen& screen, ::Window dialog, int iOption)
{
    const ScreenRect rect = screen.Rect(dialog);
    const EditorPoint pt = FileDialogOption(iOption);
    screen.Click(rect.x + pt.x, rect.y + pt.y);
}
// Clicks option box i and waits until it shows the other state, ticked or not; false when it
// stays as it was.
inline bool ToggleFileDialogOption(const Screen& screen, ::Window dialog, int iOption)
{
    const bool bWas = FileDialogOptionTicked(screen, dialog, iOption);
    ClickFileDialogOption(screen, dialog, iOption);
    return WaitFor([&] { return FileDialogOptionTicked(screen, dialog, iOption) != bWas; });
}

// The save dialog's file-type pop-up button, in the row below its option boxes: its rectangle
// from the dialog's top-left corner. Its menu (WAV, then AIFF: MenuItemCentre) opens right
// below it.
inline ScreenRect FileDialogTypeButton(int iOptions)
{
    return {12 + 56, DialogLayout::OptionY(iOptions) - DialogLayout::kRow / 2 - 1, 120, 22};
}

// Chooses item iItem (0 WAV, 1 AIFF) of the save dialog's file-type pop-up (below iOptions
// option boxes) with the mouse: a click on its button, then on the item of the menu that opens.
// False when no menu came or it stayed.
inline bool ChooseFileDialogType(const Screen& screen, ::Window dialog, int iOptions, int iItem)
{
    const ScreenRect rect = screen.Rect(dialog);
    const ScreenRect button = FileDialogTypeButton(iOptions);
    const MenuDriver menus(screen);
    const ::Window menu = menus.OpenAt(rect.x + button.x + button.width / 2, rect.y + button.y + button.height / 2);
    if (!menu)
        return false;
    menus.ClickRow(menu, MenuItemCentre(iItem));
    return screen.WaitUntilGone(menu);
}

// One wheel notch towards the user (X button 5) where the pointer is, at a finger's pace.
inline void WheelDown(const Screen& screen)
{
    screen.TurnWheel(5, 1, 3ms);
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
            // Once the server has the new map, the program hears of it (MappingNotify) before
            // the key that follows.
            WaitFor([&] {
                int iPerCode = 0;
                KeySym* pSyms = XGetKeyboardMapping(pDisplay, spare, 1, &iPerCode);
                const bool bMapped = pSyms && iPerCode > 0 && pSyms[0] == key;
                if (pSyms)
                    XFree(pSyms);
                return bMapped;
            });
            code = spare;
        }
        XTestFakeKeyEvent(pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(pDisplay, code, False, CurrentTime);
        XSync(pDisplay, False);
        std::this_thread::sleep_for(30ms); // a typist's pace
    }
}
} // namespace E2E
