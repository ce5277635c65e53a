#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace UI
{
class Frame;
}

// The small field that edits a value in place: it pops up over a widget (a slider's typed
// value, a combo box's name), takes over the event loop until the typing ends and hands
// back the text and whether the user accepted it. It is a popup window of our own
// (ModalWindow) with a one-line field drawn with our fonts; characters come from the input
// method, so text beyond ASCII arrives whole.
//
// Value entry: the field starts with the caller's text, all of it selected (typing replaces
// it). Return or keypad Enter accept; a press anywhere outside the field accepts too (a
// press on its edge is inside); Escape cancels. Backspace, Delete, Left, Right, Home and End
// edit as usual. A character of the rejected list (compared as a code point 0..255) is not
// typed. The text handed back is at most kMaxTextBytes bytes of UTF-8, cut at a character
// boundary; the field takes no character that would make it longer.
//
// Key capture: waits for one key press other than Shift, Control, Alt and Caps Lock and
// reports it with the modifiers held; a press outside ends it without a key.
//
// Under a ModalScript the script edits (ModalKind::ValueEdit with the first text, or
// ModalKind::KeyCapture). Without a display nothing is shown and the result is false.
//
// UI thread only; runs a nested event loop, typically inside a widget's mouse handler.
namespace UI::Native
{
// The editing that one run of the editor does: the field's text, caret and selection, and
// how keys end it. The window and the scripted path both drive it.
class InPlaceEditState
{
public:
    static constexpr uint32_t kMaxTextBytes = 1023;

    enum class Outcome
    {
        Continue,
        Accepted,
        Cancelled,
    };

    InPlaceEditState(const String& strText, const std::vector<uint8_t>& rejected, bool bKeyCapture);

    // Whether the field takes the character (a code point): not 0, not in the rejected list.
    bool AcceptsCharacter(uint32_t uCode) const;
    // Types each character of the UTF-8 text that the filter and the length limit let pass,
    // replacing the selection.
    void Type(const String& strText);
    // A key press: uKey the program key code, strText the characters it makes, uModifiers
    // the modifier word plus 0x40 for Option, bModifierKey for Shift, Control, Alt, Caps Lock.
    Outcome OnKey(uint32_t uKey, const String& strText, uint32_t uModifiers, bool bModifierKey);
    // A press outside the field ends the editing: accepted in value entry.
    Outcome OnPressOutside();
    // Places the caret at the character nearest to x (pixels from the text's start), as a
    // click inside does; iCharX gives the x of each character boundary.
    void PlaceCaret(uint32_t uBoundary);

    // The text as it is handed back: at most kMaxTextBytes bytes, whole characters.
    String GetText() const;
    const std::string& GetRawText() const noexcept { return m_strText; }
    size_t GetCaret() const noexcept { return m_uCaret; }
    bool IsAllSelected() const noexcept { return m_bAllSelected; }
    bool IsKeyCapture() const noexcept { return m_bKeyCapture; }

    // Key capture's result.
    bool bControl = false;
    bool bShift = false;
    bool bOption = false;
    bool bCommand = false;
    uint32_t uKey = 0;

private:
    void DeleteSelection();

    std::string m_strText;
    size_t m_uCaret = 0;
    bool m_bAllSelected = true;
    std::vector<uint8_t> m_rejected;
    bool m_bKeyCapture;
};

// The editor's screen rectangle: width W (100 when not given), 18 rows, centred
// horizontally on the screen point origin + centre with that point in its tenth row.
Rect InPlaceEditorRect(const Point& screenOrigin, const Point& centre, std::optional<int32_t> width);

// Value entry over the frame's point centre; true with the edited text in strText when the
// user accepted; strText is unchanged otherwise. A window of the frame that holds the mouse
// capture loses it first; the frame's context takes no other input meanwhile.
bool EditValueInPlace(Frame* pFrame, const Point& centre, String& strText, std::optional<int32_t> width,
                      const std::vector<uint8_t>& rejected, bool bUnused = false, int32_t iUnused = 0);

// Key capture; the outputs are written when the editing ended (all false and 0 after a
// press outside). True when a key was captured.
bool CaptureKeyInPlace(Frame* pFrame, const Point& centre, bool& bControl, bool& bShift, bool& bOption, bool& bCommand,
                       uint32_t& uKey, std::optional<int32_t> width, bool bUnused = false);

// The common body: true when accepted (value entry) or a key was captured.
bool RunInPlaceEditor(Frame* pFrame, const Point& centre, String& strText, std::optional<int32_t> width,
                      const std::vector<uint8_t>& rejected, bool bKeyCapture, bool& bControl, bool& bShift,
                      bool& bOption, bool& bCommand, uint32_t& uKey);
} // namespace UI::Native
