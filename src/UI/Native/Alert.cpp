/*
 * Asks the user a question in a modal box and turns the button that answered into a bool or a
 * Reply. The flags of a call become an AlertButtons, and AskForButton then gets a button number,
 * from an active ModalScript or from an AlertSession that wraps the text, paints the window and
 * waits in a nested loop. Either way the result is an AlertEnd. RunAlert reads a close as Escape,
 * while AskYesNoReply keeps it apart as no answer. Numbers 1, 2 and 3 stand for the default,
 * cancel and third button throughout, 0 for none.
 */
#include "UI/Native/Alert.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/HeldMessages.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/ModalWindow.h"
#include "UI/Native/Utf8Text.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Native/X11WindowSystem.h"
#include "UI/Window.h"

namespace UI::Native
{
// ---------------------------------------------------------------- buttons and answers

AlertButtons AlertButtons::For(bool bCancelButton, bool bYesNo, bool bRetry, bool bWithThird)
{
    AlertButtons buttons;
    buttons.strDefault = "OK";
    if (bCancelButton || bYesNo || bRetry)
        buttons.strCancel = "Cancel";
    // Yes/No takes precedence over Retry. With a third button "Cancel" keeps slot 2 and "No" goes
    // to slot 3; without one "No" replaces "Cancel" in slot 2, so Escape answers "No".
    if (bYesNo)
    {
        buttons.strDefault = "Yes";
        if (bWithThird)
            buttons.strThird = "No";
        else
            buttons.strCancel = "No";
    }
    else if (bRetry)
        buttons.strDefault = "Retry";
    return buttons;
}

// For sets a third label only beside a cancel label, so for its results the label at index i
// belongs to button i + 1.
std::vector<String> AlertButtons::Labels() const
{
    std::vector<String> labels{strDefault};
    if (!strCancel.IsEmpty())
        labels.push_back(strCancel);
    if (!strThird.IsEmpty())
        labels.push_back(strThird);
    return labels;
}

uint32_t AlertButtons::ButtonForKey(uint32_t uKey) const
{
    if (uKey == kKeyReturn || uKey == kKeyKeypadEnter)
        return 1;
    if (uKey == kKeyEscape)
        return strCancel.IsEmpty() ? 1 : 2;
    return 0;
}

// Empty cancel and third labels are passed over, so an empty strLabel cannot pick a button the
// alert does not have.
uint32_t AlertButtons::ButtonForLabel(const String& strLabel) const
{
    if (strLabel == strDefault)
        return 1;
    if (!strCancel.IsEmpty() && strLabel == strCancel)
        return 2;
    if (!strThird.IsEmpty() && strLabel == strThird)
        return 3;
    return 0;
}

// With pbCancelled, button 3 ("No") gives false and not cancelled, button 2 gives false and
// cancelled. Button 0 would count as cancelled too, which is why RunAlert returns before calling
// this without an answer.
bool AlertResult(uint32_t uButton, bool* pbCancelled)
{
    if (!pbCancelled)
        return uButton == 1;
    *pbCancelled = uButton != 1 && uButton != 3;
    return uButton == 1;
}

// ---------------------------------------------------------------- wrapping

namespace
{
// Fills lines greedily, word by word. If seven characters fit, "aa bbb cccc" first collects "aa
// bbb"; adding "cccc" is too wide, so "aa bbb" goes out and "cccc" starts the next line. Blanks at
// the start of a paragraph vanish, as an empty word joined to an empty line stays empty.
void WrapParagraph(Font* pFont, const std::string& strParagraph, int32_t iWidth, std::vector<String>& lines)
{
    std::string strLine;
    size_t uPos = 0;
    auto widthOf = [&](const std::string& str) { return pFont->GetTextWidth(String(str.c_str())); };
    while (uPos < strParagraph.size())
    {
        // Without a further blank, find gives npos; min makes that the end of the text, and uPos
        // then steps past it and ends the loop.
        const size_t uEnd = std::min(strParagraph.find(' ', uPos), strParagraph.size());
        std::string strWord = strParagraph.substr(uPos, uEnd - uPos);
        uPos = uEnd + 1;
        const std::string strJoined = strLine.empty() ? strWord : strLine + " " + strWord;
        if (widthOf(strJoined) <= iWidth)
        {
            strLine = strJoined;
            continue;
        }
        // A first word that is too wide finds strLine empty, and no blank line may go out ahead of
        // its pieces.
        if (!strLine.empty())
            lines.emplace_back(strLine.c_str());
        strLine.clear();
        // A word wider than the line goes in pieces, whole characters each.
        while (widthOf(strWord) > iWidth)
        {
            size_t uCut = 0;
            while (uCut < strWord.size())
            {
                const size_t uNext = Utf8::NextBoundary(strWord, uCut);
                // The uCut > 0 test lets the first character through even when it alone is wider
                // than iWidth. Otherwise the piece would be empty, the erase would remove nothing
                // and the outer loop would never end.
                if (uCut > 0 && widthOf(strWord.substr(0, uNext)) > iWidth)
                    break;
                uCut = uNext;
            }
            lines.emplace_back(strWord.substr(0, uCut).c_str());
            strWord.erase(0, uCut);
        }
        // The rest of a broken word opens the next line, so the words after it can still join it.
        strLine = strWord;
    }
    // Goes out even when empty: an empty paragraph becomes one empty line, which keeps blank lines
    // in the text.
    lines.emplace_back(strLine.c_str());
}
} // namespace

// Normalises the line breaks first, then wraps each paragraph by itself. The result has at least
// one line, even for an empty text.
std::vector<String> WrapText(Font* pFont, const String& strText, int32_t iWidth)
{
    std::vector<String> lines;
    // Line breaks come as "\n", "\r\n" (the translated texts) or a lone "\r": each is one
    // break, and a carriage return is never drawn.
    std::string str;
    // "a\r\nb\rc" becomes "a\nb\nc". Looking ahead at p[1] stays within the string, since after
    // the last character it reads the terminating zero.
    for (const char* p = strText.GetCString(); *p; ++p)
    {
        if (*p == '\r')
        {
            str += '\n';
            if (p[1] == '\n')
                ++p;
        }
        else
            str += *p;
    }
    // A break at the very end still starts a last, empty paragraph: "a\n" gives the lines "a" and
    // "".
    size_t uStart = 0;
    while (true)
    {
        const size_t uBreak = str.find('\n', uStart);
        WrapParagraph(pFont, str.substr(uStart, uBreak == std::string::npos ? std::string::npos : uBreak - uStart),
                      iWidth, lines);
        if (uBreak == std::string::npos)
            break;
        uStart = uBreak + 1;
    }
    return lines;
}

// ---------------------------------------------------------------- the alert on screen

namespace
{
constexpr int32_t kAlertWidth = 380;
constexpr int32_t kMargin = 20;
constexpr int32_t kButtonHeight = 26;
constexpr int32_t kButtonMinWidth = 84;
constexpr int32_t kButtonGap = 10;
constexpr Color kAlertBackground = 0xF0F0F0;
constexpr Color kAlertText = ModalWindow::kText;
constexpr Color kButtonFace = 0xFCFCFC;
constexpr Color kButtonBorder = 0x8A8A8A;
constexpr Color kDefaultFace = ModalWindow::kAccent;
constexpr Color kDefaultText = ModalWindow::kAccentText;
constexpr Color kPressedFace = 0xC8D4E2;

// The screen area of the parent's frame, or the screen's when there is none on a screen.
Rect AreaOf(Window* pParent)
{
    Frame* pFrame = pParent ? pParent->GetFrame() : nullptr;
    Point origin;
    // The tests run in order, each relying on the ones before it. A frame without a positive size
    // also falls back to the screen.
    if (!pFrame || !pFrame->GetNativeWindow() || !GetWindowSystem() ||
        !GetWindowSystem()->GetContentOrigin(pFrame->GetNativeWindow(), origin) || pFrame->GetSize().width <= 0 ||
        pFrame->GetSize().height <= 0)
        return ModalWindow::GetScreenBounds();
    return Rect(origin, pFrame->GetSize());
}

// How an alert ended: the button that answered it, or its own window's close (its close box,
// the window manager's close), which each kind of question takes in its own way; neither when
// its loop was ended first or no window could be shown.
struct AlertEnd
{
    uint32_t uButton = 0;
    bool bClosed = false;
};

// One alert from wrapped text to answer, for a single Run: LayOutButtons appends to m_buttonRects
// and nothing resets m_uHit or m_bClosed. The handler methods only record input in the fields; the
// condition Run hands to RunUntil reads them.
class AlertSession : public ModalWindow::Handler
{
public:
    AlertSession(const String& strText, const AlertButtons& buttons) : m_buttons(buttons)
    {
        // PaintModal draws each line at x = kMargin, so the text may be 380 - 2 * 20 = 340 wide.
        // Both places must use the same margin.
        m_lines = WrapText(ModalWindow::GetFont(), strText, kAlertWidth - 2 * kMargin);
    }

    // The button hit or the alert's own close; neither when it could not be shown or the loop
    // quit.
    AlertEnd Run(const String& strCaption, Window* pParent)
    {
        Font* pFont = ModalWindow::GetFont();
        const int32_t iTextHeight = int32_t(m_lines.size()) * pFont->GetLineHeight();
        // Three lines of height 16 give 20 + 48 + 20 + 26 + 20 = 134.
        const Size size(kAlertWidth, kMargin + iTextHeight + kMargin + kButtonHeight + kMargin);
        // Centred over the window it belongs to (the screen without one), in its upper third
        // as alerts usually stand, and whole on a display.
        const Rect rcOver = AreaOf(pParent);
        // For a height of 134 over a 1000 x 700 frame at (100, 100), the left is 100 + 620 / 2 =
        // 410 and the top 100 + 566 / 3 = 288. The max keeps the top from rising above the area
        // when the alert is taller than it.
        const Point at(rcOver.left + (rcOver.Width() - size.width) / 2,
                       rcOver.top + std::max(0, (rcOver.Height() - size.height) / 3));
        const Rect rcAlert = ConstrainRectToDisplay(Rect(at, size));
        // The button rectangles have to exist before the window can paint or take a press.
        LayOutButtons(size);
        m_pWindow = std::make_unique<ModalWindow>(this, ModalWindow::Kind::Dialog);
        if (!m_pWindow->Create(rcAlert, strCaption))
            return {};
        PlatformWindow* pOver = pParent && pParent->GetFrame() ? pParent->GetFrame()->GetNativeWindow() : nullptr;
        if (pOver)
            m_pWindow->SetTransientFor(X11WindowSystem::ToXWindow(pOver));
        m_pWindow->Show();
        AlertEnd end;
        // If RunUntil answers false, end stays empty, which callers take as no answer. A button
        // hit wins over a close when both were recorded.
        if (ModalWindow::RunUntil([&] { return m_uHit != 0 || m_bClosed; }, pOver))
            end = {m_uHit, m_uHit == 0 && m_bClosed};
        m_pWindow.reset();
        return end;
    }

    // Draws in window coordinates with the origin at the alert's top left, the same ones
    // m_buttonRects and m_ptPointer use.
    void PaintModal(ModalWindow& window, DrawContext& dc) override
    {
        Font* pFont = ModalWindow::GetFont();
        const Rect rcAll(Point(0, 0), window.GetScreenRect().GetSize());
        dc.DrawRect(rcAll, DrawContext::Fill, kAlertBackground, 0);
        int32_t y = kMargin;
        for (const String& strLine : m_lines)
        {
            dc.DrawText(pFont, Point(kMargin, y), strLine, kAlertText, 0);
            y += pFont->GetLineHeight();
        }
        for (const Button& button : m_buttonRects)
        {
            const bool bDefault = button.uNumber == 1;
            // The pressed look needs the pointer over the button that took the press, so dragging
            // off it shows that letting go there will not answer.
            const bool bPressed = button.uNumber == m_uPressed && button.rc.Contains(m_ptPointer);
            const Color face = bPressed ? kPressedFace : bDefault ? kDefaultFace : kButtonFace;
            dc.DrawRect(button.rc, DrawContext::Fill, face, 0);
            dc.DrawRect(button.rc, DrawContext::Outline, kButtonBorder, 0);
            const int32_t iTextWidth = pFont->GetTextWidth(button.strLabel);
            const Point textAt(button.rc.left + (button.rc.Width() - iTextWidth) / 2,
                               button.rc.top + (button.rc.Height() - pFont->GetLineHeight()) / 2);
            dc.DrawText(pFont, textAt, button.strLabel, bDefault && !bPressed ? kDefaultText : kAlertText, 0);
        }
    }

    // Only mouse button 1 arms a button; a press of another one disarms it. With the window at
    // (410, 288), a press at (700, 390) is (290, 102) inside it.
    void OnModalPress(ModalWindow& window, const Point& ptScreen, uint32_t uButton) override
    {
        m_ptPointer = ptScreen - window.GetScreenRect().TopLeft();
        m_uPressed = uButton == 1 ? ButtonAt(m_ptPointer) : 0;
        window.Repaint();
    }

    // Without a held press the pointer position may go stale: painting uses it only for the button
    // numbered m_uPressed, and no button has number 0.
    void OnModalMotion(ModalWindow& window, const Point& ptScreen) override
    {
        if (!m_uPressed)
            return;
        m_ptPointer = ptScreen - window.GetScreenRect().TopLeft();
        window.Repaint();
    }

    void OnModalRelease(ModalWindow& window, const Point& ptScreen, uint32_t) override
    {
        m_ptPointer = ptScreen - window.GetScreenRect().TopLeft();
        // Answers only when press and release meet on the same button, so a press can be taken
        // back by sliding off.
        if (m_uPressed && ButtonAt(m_ptPointer) == m_uPressed)
            m_uHit = m_uPressed;
        m_uPressed = 0;
        window.Repaint();
    }

    void OnModalKey(ModalWindow&, uint32_t uKey, const String&, uint32_t, bool) override
    {
        // Keys that mean nothing to the alert give 0 and must not overwrite an answer already
        // recorded.
        if (const uint32_t uButton = m_buttons.ButtonForKey(uKey))
            m_uHit = uButton;
    }

    void OnModalClose(ModalWindow&) override { m_bClosed = true; }

private:
    struct Button
    {
        uint32_t uNumber = 0;
        String strLabel;
        Rect rc;
    };

    // Works from the right edge leftwards. With both labels at the minimum width of 84, the
    // default button starts at 360 - 84 = 276 and the cancel button at 266 - 84 = 182. The third
    // stands apart at the left margin.
    void LayOutButtons(const Size& size)
    {
        Font* pFont = ModalWindow::GetFont();
        const int32_t y = size.height - kMargin - kButtonHeight;
        auto widthOf = [&](const String& strLabel) {
            // PaintModal centres the label, so the extra 24 leave 12 on each side of a wide one.
            return std::max(kButtonMinWidth, pFont->GetTextWidth(strLabel) + 24);
        };
        int32_t xRight = size.width - kMargin;
        for (uint32_t uNumber : {1u, 2u})
        {
            const String& strLabel = uNumber == 1 ? m_buttons.strDefault : m_buttons.strCancel;
            if (strLabel.IsEmpty())
                continue;
            const int32_t iWidth = widthOf(strLabel);
            m_buttonRects.push_back({uNumber, strLabel, Rect(Point(xRight - iWidth, y), Size(iWidth, kButtonHeight))});
            xRight -= iWidth + kButtonGap;
        }
        if (!m_buttons.strThird.IsEmpty())
            m_buttonRects.push_back(
                {3, m_buttons.strThird, Rect(Point(kMargin, y), Size(widthOf(m_buttons.strThird), kButtonHeight))});
    }

    // 0 for a point on no button, such as the gap between two.
    uint32_t ButtonAt(const Point& pt) const
    {
        for (const Button& button : m_buttonRects)
            if (button.rc.Contains(pt))
                return button.uNumber;
        return 0;
    }

    AlertButtons m_buttons;
    std::vector<String> m_lines;
    std::vector<Button> m_buttonRects;
    std::unique_ptr<ModalWindow> m_pWindow;
    // The button held down, 0 when none is.
    uint32_t m_uPressed = 0;
    // The answer; any value but 0 ends the wait in Run.
    uint32_t m_uHit = 0;
    bool m_bClosed = false;
    Point m_ptPointer;
};

// The button a scripted answer hits; 0 for a gesture an alert does not know.
uint32_t ScriptedButton(const ModalAnswer& answer, const AlertButtons& buttons)
{
    switch (answer.eGesture)
    {
    case ModalAnswer::Gesture::Key:
        return buttons.ButtonForKey(answer.uKey);
    case ModalAnswer::Gesture::Choose:
        return buttons.ButtonForLabel(answer.strText);
    default:
        return 0;
    }
}

// Shows the alert and waits for the button that answers it or for its own close.
AlertEnd AskForButton(Window* pParent, const String& strCaption, const String& strText, const AlertButtons& buttons)
{
    // The script comes before the availability test, so scripted alerts are answered without a
    // display too.
    if (ModalScript* pScript = ModalScript::GetActive())
    {
        const ModalAnswer answer = pScript->Answer({ModalKind::Alert, strText, buttons.Labels()});
        const uint32_t uButton = ScriptedButton(answer, buttons);
        // A gesture the alert would not take leaves it open; the script has no more to
        // say, so it counts as Escape.
        return {uButton != 0 ? uButton : buttons.ButtonForKey(kKeyEscape), false};
    }
    if (!ModalWindow::IsAvailable())
        return {};
    // Declared before the session, so it is destroyed after it: the block lasts until the alert's
    // window is gone. Without a context there is nothing to block.
    std::optional<ModalInputBlock> block;
    if (pParent && pParent->GetFrame() && pParent->GetFrame()->GetContext())
        block.emplace(pParent->GetFrame()->GetContext(), nullptr);
    AlertSession session(strText, buttons);
    return session.Run(strCaption, pParent);
}
} // namespace

bool RunAlert(Window* pParent, const String& strCaption, const String& strText, bool bCancelButton, bool bYesNo,
              bool /*bUnused*/, bool* pbCancelled, bool bRetry)
{
    // Passing pbCancelled is what asks for the third button, as only then can the caller tell "No"
    // from "Cancel".
    const AlertButtons buttons = AlertButtons::For(bCancelButton, bYesNo, bRetry, pbCancelled != nullptr);
    const AlertEnd end = AskForButton(pParent, strCaption, strText, buttons);
    // The alert's own close is its cancel button, as Escape is (OK of a plain message).
    const uint32_t uButton = end.bClosed ? buttons.ButtonForKey(kKeyEscape) : end.uButton;
    // Returns before AlertResult can write, so *pbCancelled keeps the caller's value when nobody
    // answered.
    if (uButton == 0)
        return false;
    return AlertResult(uButton, pbCancelled);
}

bool ShowMessage(Window* pParent, const String& strCaption, const String& strText, bool bOption)
{
    if (HeldMessages::Hold(pParent, strCaption, strText))
        return true;
    return RunAlert(pParent, strCaption, strText, false, false, !bOption, nullptr, false);
}

bool AskOkCancel(Window* pParent, const String& strCaption, const String& strText, bool bOption)
{
    return RunAlert(pParent, strCaption, strText, true, false, !bOption, nullptr, false);
}

bool AskYesNo(Window* pParent, const String& strCaption, const String& strText, bool bOption, bool /*bFlag2*/)
{
    return RunAlert(pParent, strCaption, strText, true, true, !bOption, nullptr, false);
}

Reply AskYesNoReply(Window* pParent, const String& strCaption, const String& strText)
{
    // Bypasses RunAlert, which would fold a close and a missing answer into the same false as
    // "No".
    const AlertEnd end = AskForButton(pParent, strCaption, strText, AlertButtons::For(true, true, false, false));
    // Its own close is no answer: a close box is what a user reaches for to decide later.
    if (end.bClosed)
        return Reply::NotAnswered;
    switch (end.uButton)
    {
    case 0:
        return Reply::NotAnswered;
    case 1:
        return Reply::Yes;
    // Only button 2 is left here, since these buttons have no third: a click on "No" or Escape.
    default:
        return Reply::No;
    }
}

bool AskYesNoCancel(bool* pbCancelled, Window* pParent, const String& strCaption, const String& strText, bool bOption,
                    bool /*bFlag2*/)
{
    return RunAlert(pParent, strCaption, strText, true, true, !bOption, pbCancelled, false);
}

bool AskRetryCancel(Window* pParent, const String& strCaption, const String& strText, bool bOption)
{
    return RunAlert(pParent, strCaption, strText, true, false, !bOption, nullptr, true);
}
} // namespace UI::Native
