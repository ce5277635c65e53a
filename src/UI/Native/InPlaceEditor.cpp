/*
 * Lets the user edit a short text, or press one key combination, in a small popup over a frame,
 * and returns when that has ended. InPlaceEditState holds the text, caret and selection and turns
 * each key or outside press into an outcome; editing goes on while that is Continue. EditorSession
 * draws the state and feeds it from a modal window, whereas PlayScripted feeds it from an active
 * ModalScript without a window. RunInPlaceEditor chooses between the two and copies the results
 * out for the text and key capture functions at the end.
 */
#include "UI/Native/InPlaceEditor.h"

#include <algorithm>
#include <memory>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/ModalWindow.h"
#include "UI/Native/Utf8Text.h"
#include "UI/Native/WindowSystem.h"

namespace UI::Native
{
using Utf8::BoundaryAtMost;
using Utf8::DecodeAt;
using Utf8::NextBoundary;
using Utf8::PreviousBoundary;

// ---------------------------------------------------------------- the editing

InPlaceEditState::InPlaceEditState(const String& strText, const std::vector<uint8_t>& rejected, bool bKeyCapture)
    : m_strText(strText.GetCString())
    , m_rejected(rejected)
    , m_bKeyCapture(bKeyCapture)
{
    // The caret is a byte offset into the UTF-8 text, not a character count, and has to stay on a
    // character boundary.
    m_uCaret = m_strText.size();
}

bool InPlaceEditState::AcceptsCharacter(uint32_t uCode) const
{
    if (uCode == 0)
        return false;
    // The rejected list holds single bytes. A higher code must not reach the lookup below, where
    // the cast would cut it down: 0x141 would become 0x41 and be refused wherever "A" is.
    if (uCode > 0xFF)
        return true;
    return std::find(m_rejected.begin(), m_rejected.end(), uint8_t(uCode)) == m_rejected.end();
}

// The selection is all or nothing, so deleting it empties the text. Without a selection nothing
// changes, which lets Type call this before each insertion.
void InPlaceEditState::DeleteSelection()
{
    if (!m_bAllSelected)
        return;
    m_strText.clear();
    m_uCaret = 0;
    m_bAllSelected = false;
}

// Inserts at the caret character by character. One that is refused or does not fit is skipped and
// the rest are still tried, so a shorter character later in the text may still go in.
void InPlaceEditState::Type(const String& strText)
{
    const std::string str(strText.GetCString());
    size_t uPos = 0;
    while (uPos < str.size())
    {
        size_t uLength = 1;
        const uint32_t uCode = DecodeAt(str, uPos, uLength);
        const std::string strChar = str.substr(uPos, uLength);
        uPos += uLength;
        // A stray byte is no character.
        if (uLength == 1 && uCode >= 0x80)
            continue;
        if (!AcceptsCharacter(uCode))
            continue;
        // The first accepted character replaces a selection, so the selected bytes do not count
        // toward the limit. DeleteSelection comes after all the checks, so that input made up of
        // refused characters leaves the selected text as it was.
        const size_t uKept = m_bAllSelected ? 0 : m_strText.size();
        if (uKept + strChar.size() > kMaxTextBytes)
            continue;
        DeleteSelection();
        m_strText.insert(m_uCaret, strChar);
        m_uCaret += strChar.size();
    }
}

InPlaceEditState::Outcome InPlaceEditState::OnKey(uint32_t uKeyCode, const String& strText, uint32_t uModifiers,
                                                  bool bModifierKey)
{
    // Key capture comes before the editing keys, so Return and Escape can be captured like other
    // keys instead of accepting or cancelling.
    if (m_bKeyCapture)
    {
        // A modifier pressed alone keeps the capture waiting for the key that goes with it.
        if (bModifierKey)
            return Outcome::Continue;
        bControl = (uModifiers & 0x08) != 0;
        bShift = (uModifiers & 0x10) != 0;
        bCommand = (uModifiers & 0x20) != 0;
        bOption = (uModifiers & kModalOptionBit) != 0;
        uKey = uKeyCode;
        return Outcome::Accepted;
    }
    switch (uKeyCode)
    {
    case kKeyReturn:
    case kKeyKeypadEnter:
        return Outcome::Accepted;
    case kKeyEscape:
        return Outcome::Cancelled;
    case kKeyBackspace:
        if (m_bAllSelected)
            DeleteSelection();
        else if (m_uCaret > 0)
        {
            // Removes a whole character, not a byte: with "é" (two bytes) in front of a caret at
            // 2, uStart is 0 and both bytes go.
            const size_t uStart = PreviousBoundary(m_strText, m_uCaret);
            m_strText.erase(uStart, m_uCaret - uStart);
            m_uCaret = uStart;
        }
        return Outcome::Continue;
    case kKeyDelete:
        if (m_bAllSelected)
            DeleteSelection();
        else if (m_uCaret < m_strText.size())
            m_strText.erase(m_uCaret, NextBoundary(m_strText, m_uCaret) - m_uCaret);
        return Outcome::Continue;
    case kKeyLeft:
        // With everything selected, Left goes to the start of the text and Right to its end,
        // wherever the caret was.
        m_uCaret = m_bAllSelected ? 0 : PreviousBoundary(m_strText, m_uCaret);
        m_bAllSelected = false;
        return Outcome::Continue;
    case kKeyRight:
        m_uCaret = m_bAllSelected ? m_strText.size() : NextBoundary(m_strText, m_uCaret);
        m_bAllSelected = false;
        return Outcome::Continue;
    case kKeyHome:
        m_uCaret = 0;
        m_bAllSelected = false;
        return Outcome::Continue;
    case kKeyEnd:
        m_uCaret = m_strText.size();
        m_bAllSelected = false;
        return Outcome::Continue;
    default:
        break;
    }
    // Keys with Control or Command held are commands, not text.
    if (!(uModifiers & (0x08 | 0x20)))
        Type(strText);
    return Outcome::Continue;
}

// A press outside keeps an edited value but gives up a key capture, which has no key to return
// yet.
InPlaceEditState::Outcome InPlaceEditState::OnPressOutside()
{
    if (m_bKeyCapture)
        return Outcome::Cancelled;
    return Outcome::Accepted;
}

// uBoundary counts characters and is turned into a byte offset by walking the text: in "aé",
// boundary 2 is offset 3. A count past the end stops at the end.
void InPlaceEditState::PlaceCaret(uint32_t uBoundary)
{
    size_t uPos = 0;
    for (uint32_t u = 0; u < uBoundary && uPos < m_strText.size(); ++u)
        uPos = NextBoundary(m_strText, uPos);
    m_uCaret = uPos;
    m_bAllSelected = false;
}

String InPlaceEditState::GetText() const
{
    // Type keeps to the limit, but the text given to the constructor may be longer. The cut is
    // made at a character boundary, so that no UTF-8 sequence is split.
    return String(m_strText.substr(0, BoundaryAtMost(m_strText, kMaxTextBytes)).c_str());
}

// The edges are inclusive, in the order left, right, top, bottom. Without a width the field is 100
// wide: centred on (200, 50) on the screen, it covers x 150 to 249 and y 41 to 58.
Rect InPlaceEditorRect(const Point& screenOrigin, const Point& centre, std::optional<int32_t> width)
{
    const int32_t iWidth = width.value_or(100);
    const int32_t iHalf = iWidth / 2;
    const Point at = screenOrigin + centre;
    return Rect(at.x - iHalf, at.x - iHalf + iWidth - 1, at.y - 9, at.y + 8);
}

// ---------------------------------------------------------------- the field on screen

namespace
{
constexpr Color kFieldBackground = 0xFFFFFF;
constexpr Color kFieldBorder = ModalWindow::kAccent;
constexpr Color kFieldText = 0x101010;
constexpr Color kFieldSelection = 0xB4CDE8;
// Painting and the hit test in OnModalPress both use this inset; if they differed, a press would
// put the caret beside the character pointed at.
constexpr int32_t kTextInset = 3;

// Connects the modal window to the edit state: the press and key handlers store their result in
// m_outcome, and the loop in Run ends once that is no longer Continue.
class EditorSession : public ModalWindow::Handler
{
public:
    explicit EditorSession(InPlaceEditState& state) : m_state(state) {}

    // Runs the editing in a window at rc; false when it could not be shown or the loop
    // was asked to quit.
    bool Run(const Rect& rc)
    {
        m_pWindow = std::make_unique<ModalWindow>(this, ModalWindow::Kind::Popup);
        if (!m_pWindow->Create(rc, "Edit Value"))
            return false;
        m_pWindow->Show();
        const bool bRan = ModalWindow::RunUntil([&] { return m_outcome != InPlaceEditState::Outcome::Continue; });
        m_pWindow->Hide();
        m_pWindow.reset();
        return bRan;
    }
    InPlaceEditState::Outcome GetOutcome() const noexcept { return m_outcome; }

    void PaintModal(ModalWindow& window, DrawContext& dc) override
    {
        Font* pFont = ModalWindow::GetFont();
        const Rect rcAll(Point(0, 0), window.GetScreenRect().GetSize());
        dc.DrawRect(rcAll, DrawContext::Fill, kFieldBackground, 0);
        dc.DrawRect(rcAll, DrawContext::Outline, kFieldBorder, 0);
        // A key capture has no text or caret to show, so its field stays an empty box.
        if (m_state.IsKeyCapture())
            return;
        const std::string& strText = m_state.GetRawText();
        const int32_t iCaretX = TextWidth(strText.substr(0, m_state.GetCaret()));
        // The text scrolls so that the caret stays in the field.
        const int32_t iInner = rcAll.Width() - 2 * kTextInset;
        // The lower bound brings in a caret beyond the right edge, the upper bound one beyond the
        // left. With iInner 94 and the caret at 120, the scroll is at least 27, which puts the
        // caret at 93, the last inner column. The bounds are in order as long as iInner is at
        // least 1.
        m_iScroll = std::clamp(m_iScroll, std::max(0, iCaretX - iInner + 1), iCaretX);
        const int32_t x = kTextInset - m_iScroll;
        const int32_t y = (rcAll.Height() - pFont->GetLineHeight()) / 2;
        if (m_state.IsAllSelected() && !strText.empty())
            dc.DrawRect(Rect(Point(x, y), Size(TextWidth(strText), pFont->GetLineHeight())), DrawContext::Fill,
                        kFieldSelection, 0);
        dc.DrawText(pFont, Point(x, y), String(strText.c_str()), kFieldText, 0);
        if (!m_state.IsAllSelected())
            dc.DrawRect(Rect(x + iCaretX, x + iCaretX, y, y + pFont->GetLineHeight() - 1), DrawContext::Fill,
                        kFieldText, 0);
    }

    void OnModalPress(ModalWindow& window, const Point& ptScreen, uint32_t) override
    {
        const Rect rc = window.GetScreenRect();
        if (!rc.Contains(ptScreen))
        {
            // This is either Accepted or Cancelled, so a press outside always ends the loop in
            // Run.
            m_outcome = m_state.OnPressOutside();
            return;
        }
        // Inside: the caret goes to the nearest character boundary.
        const int32_t x = ptScreen.x - rc.left - kTextInset + m_iScroll;
        const std::string& strText = m_state.GetRawText();
        // Compares x, measured from the start of the scrolled text, with the text width up to each
        // boundary. With boundaries at 0, 7 and 14 and x at 9, the distances are 9, 2 and 5, so
        // boundary 1 is taken. On a tie the earlier boundary stays.
        uint32_t uBoundary = 0;
        uint32_t uBest = 0;
        int32_t iBestDistance = std::abs(x);
        for (size_t uPos = 0; uPos < strText.size();)
        {
            const size_t uNext = NextBoundary(strText, uPos);
            ++uBoundary;
            const int32_t iDistance = std::abs(TextWidth(strText.substr(0, uNext)) - x);
            if (iDistance < iBestDistance)
            {
                iBestDistance = iDistance;
                uBest = uBoundary;
            }
            uPos = uNext;
        }
        if (!m_state.IsKeyCapture())
            m_state.PlaceCaret(uBest);
        window.Repaint();
    }

    void OnModalKey(ModalWindow& window, uint32_t uKey, const String& strText, uint32_t uModifiers,
                    bool bModifierKey) override
    {
        m_outcome = m_state.OnKey(uKey, strText, uModifiers, bModifierKey);
        // After any other outcome Run hides the window, so a repaint would be wasted.
        if (m_outcome == InPlaceEditState::Outcome::Continue)
            window.Repaint();
    }

private:
    // The advance of the text: its box without the 2 pixels the font adds.
    static int32_t TextWidth(const std::string& str)
    {
        if (str.empty())
            return 0;
        return std::max(0, ModalWindow::GetFont()->GetTextWidth(String(str.c_str())) - 2);
    }

    // Belongs to RunInPlaceEditor, which reads the text or key from it after the session has run.
    InPlaceEditState& m_state;
    std::unique_ptr<ModalWindow> m_pWindow;
    InPlaceEditState::Outcome m_outcome = InPlaceEditState::Outcome::Continue;
    // Kept from one paint to the next, so that the text moves only when the caret would leave the
    // field.
    int32_t m_iScroll = 0;
};

// Plays the script's answer on the editing; the outcome.
InPlaceEditState::Outcome PlayScripted(ModalScript& script, const ModalQuestion& question, InPlaceEditState& state)
{
    // An answer may leave the editing open, such as a cursor key; the script is then asked the
    // same question again.
    while (true)
    {
        const ModalAnswer answer = script.Answer(question);
        InPlaceEditState::Outcome outcome = InPlaceEditState::Outcome::Cancelled;
        switch (answer.eGesture)
        {
        case ModalAnswer::Gesture::Key:
        {
            const bool bModifierKey = answer.uKey == 16 || answer.uKey == 17 || answer.uKey == 18 || answer.uKey == 20;
            outcome = state.OnKey(answer.uKey, String(), answer.uModifiers, bModifierKey);
            break;
        }
        case ModalAnswer::Gesture::Type:
            // Scripted text passes the same rejected list and byte limit as typed text. The
            // answer's key then decides whether the editing ends.
            if (!state.IsKeyCapture())
                state.Type(answer.strText);
            outcome = state.OnKey(answer.uKey, String(), answer.uModifiers, false);
            break;
        case ModalAnswer::Gesture::ClickOutside:
            if (!state.IsKeyCapture())
                state.Type(answer.strText);
            outcome = state.OnPressOutside();
            break;
        // Choosing does nothing to a text field, so the outcome keeps its starting value and the
        // editing is cancelled.
        case ModalAnswer::Gesture::Choose:
            break;
        }
        if (outcome != InPlaceEditState::Outcome::Continue)
            return outcome;
    }
}
} // namespace

// Returns true only for an accepted edit or capture. In value editing strText is replaced then,
// and is left alone in every other case.
bool RunInPlaceEditor(Frame* pFrame, const Point& centre, String& strText, std::optional<int32_t> width,
                      const std::vector<uint8_t>& rejected, bool bKeyCapture, bool& bControl, bool& bShift,
                      bool& bOption, bool& bCommand, uint32_t& uKey)
{
    if (!pFrame)
        return false;
    InPlaceEditState state(strText, rejected, bKeyCapture);
    InPlaceEditState::Outcome outcome = InPlaceEditState::Outcome::Cancelled;
    // An active script answers instead of the user, so this path neither opens a window nor needs
    // one to be available.
    if (ModalScript* pScript = ModalScript::GetActive())
    {
        const ModalQuestion question{bKeyCapture ? ModalKind::KeyCapture : ModalKind::ValueEdit, strText, {}};
        outcome = PlayScripted(*pScript, question, state);
    }
    else
    {
        if (!ModalWindow::IsAvailable())
            return false;
        const Rect rc = InPlaceEditorRect(pFrame->GetScreenOrigin(), centre, width);
        // Declared before the session, so that the block is in place while the editor runs and is
        // lifted after the session is gone. A frame without a context gets no block.
        std::optional<ModalInputBlock> block;
        if (pFrame->GetContext())
            block.emplace(pFrame->GetContext(), nullptr);
        EditorSession session(state);
        if (!session.Run(rc))
            return false;
        outcome = session.GetOutcome();
    }
    // Copied before the outcome is checked, so a cancelled capture overwrites the caller's
    // variables too; they mean something only when the result is true.
    if (bKeyCapture)
    {
        bControl = state.bControl;
        bShift = state.bShift;
        bOption = state.bOption;
        bCommand = state.bCommand;
        uKey = state.uKey;
    }
    if (outcome != InPlaceEditState::Outcome::Accepted)
        return false;
    if (!bKeyCapture)
        strText = state.GetText();
    return true;
}

bool EditValueInPlace(Frame* pFrame, const Point& centre, String& strText, std::optional<int32_t> width,
                      const std::vector<uint8_t>& rejected, bool /*bUnused*/, int32_t /*iUnused*/)
{
    // The frame gives up its mouse capture first, so that it does not still hold it while the
    // modal loop runs.
    if (pFrame && pFrame->GetMouseCapture())
        pFrame->ReleaseMouseCapture();
    // Placeholders for the key results, which RunInPlaceEditor writes in key capture only.
    bool bControl = false;
    bool bShift = false;
    bool bOption = false;
    bool bCommand = false;
    uint32_t uKey = 0;
    return RunInPlaceEditor(pFrame, centre, strText, width, rejected, false, bControl, bShift, bOption, bCommand, uKey);
}

bool CaptureKeyInPlace(Frame* pFrame, const Point& centre, bool& bControl, bool& bShift, bool& bOption, bool& bCommand,
                       uint32_t& uKey, std::optional<int32_t> width, bool /*bUnused*/)
{
    // Needed for the call alone: a key capture neither shows this text nor writes to it.
    String strText;
    return RunInPlaceEditor(pFrame, centre, strText, width, {}, true, bControl, bShift, bOption, bCommand, uKey);
}
} // namespace UI::Native
