// The designer's key commands: arrows move, resize or step metrics; letters walk the window
// tree, align, space, save and load layouts; F2 renames push buttons; F8 takes screenshots.
#include <algorithm>
#include <cstdlib>

#include "UI/Dialog/Base.h"
#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"
#include "UI/PushButton.h"
#include "UI/Window.h"
#include "UI/design/Design.h"

namespace UI
{
namespace
{
// These are key codes, not characters. Letters and digits arrive as their ASCII capitals and
// digits whether or not Shift is down, which is why the code below compares with 'A' or 'N' and
// reads Shift separately.
constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;
constexpr uint32_t kKeyF2 = 113;
constexpr uint32_t kKeyF8 = 119;
constexpr uint32_t kKeyBackslash = 220;
// The key on which HandleKey calls CommitPrompt.
constexpr uint32_t kKeyPadEnter = 4096;

bool IsModifierKey(uint32_t uKey)
{
    // HandleKey drops these early. Otherwise, pressing Shift after the first key of a two-key
    // command would count as the second key and end the command with "Unknown key".
    return uKey == 16 || uKey == 17 || uKey == 18;
}

// The window's frame rectangle: its absolute position with its size.
Rect FrameRect(const Window* pWindow)
{
    return pWindow->GetAbsoluteRect();
}
} // namespace

// Returns true on every path, so while the designer is active the frame's windows get none of the
// keys passed here, key releases and characters included. The order of the tests is the priority:
// backslash and arrows work even while a command or prompt is waiting, and letters are commands
// only when neither is.
bool Design::HandleKey(uint32_t uType, uint32_t uKey, char, uint32_t uModifiers, bool bRepeat)
{
    if (uType != uint32_t(Frame::kKeyDown) || IsModifierKey(uKey))
        return true;
    if (uKey == kKeyBackslash)
    {
        m_bShowSelection = !m_bShowSelection;
        InvalidateFrame();
        return true;
    }
    // Tested before bRepeat, so holding an arrow key down keeps moving or stepping. Everything
    // after that test acts once for each press.
    if (uKey >= kKeyLeft && uKey <= kKeyDown && !m_selection.empty())
    {
        ArrowKey(uKey, uModifiers);
        return true;
    }
    if (bRepeat)
        return true;
    // A waiting command takes the next key whatever it is; only without one does an open prompt
    // get it as text.
    if (m_bCommandPending)
        SecondKey(uKey);
    else if (m_bPromptPending || m_bButtonPromptPending)
    {
        if (uKey == kKeyPadEnter)
            CommitPrompt();
        else if (uKey == kKeyEscape)
            CancelPrompt();
        else
            AppendPromptChar(uKey, (uModifiers & kModShift) != 0);
        UpdateReadout();
    }
    else
        CommandKey(uKey, uModifiers);
    return true;
}

// Acts on the first that applies: the metric in metric mode, the trim rectangle, or the selected
// windows.
void Design::ArrowKey(uint32_t uKey, uint32_t uModifiers)
{
    int32_t dx = uKey == kKeyLeft ? -1 : uKey == kKeyRight ? 1 : 0;
    int32_t dy = uKey == kKeyUp ? -1 : uKey == kKeyDown ? 1 : 0;
    // Control goes past metric mode, so windows can be moved without leaving it. Shift has no
    // effect on metrics, as the factor of ten is applied further down.
    if (m_bMetricMode && !(uModifiers & kModControl))
    {
        // Up raises a metric and Down lowers it, the reverse of the sign of dy: a value of 5
        // becomes 6 with Up and 4 with Down.
        const int32_t iStep = (uKey == kKeyLeft || uKey == kKeyDown) ? -1 : 1;
        // The index was chosen from the first selected window. Others may have fewer metrics and
        // are then passed over.
        for (Window* pWindow : m_selection)
            if (pWindow && m_uMetricIndex < pWindow->GetMetricCount())
                pWindow->SetMetric(m_uMetricIndex, pWindow->GetMetric(m_uMetricIndex) + iStep, true);
        InvalidateSelection();
        UpdateReadout();
        return;
    }
    if (uModifiers & kModShift)
    {
        dx *= 10;
        dy *= 10;
    }
    const bool bCommand = (uModifiers & kModCommand) != 0;
    // While an own trim rectangle is being edited, the arrows change it in place of the windows.
    // When the whole frame is the trim area there is nothing to adjust, and the windows move as
    // usual.
    if (m_bTrimMode && !m_bTrimWholeFrame)
    {
        if (!bCommand)
            m_rcTrim = m_rcTrim.Offset(Point(dx, dy));
        else
        {
            // With Command only the right and bottom edges move, so the rectangle grows or shrinks
            // from a fixed top left corner.
            m_rcTrim.right += dx;
            m_rcTrim.bottom += dy;
        }
        ClipTrimToFrame();
        InvalidateFrame();
        return;
    }
    InvalidateSelection();
    for (Window* pWindow : m_selection)
    {
        if (!pWindow)
            continue;
        // In the parent's coordinates, as SetWindowRect expects. For edges 10 and 29, Shift+Right
        // moves the window to 20 and 39; with Command too, the left edge stays at 10 and the right
        // goes to 39, making the width 30.
        const Rect& rc = pWindow->GetRect();
        if (!bCommand)
            SetWindowRect(pWindow, Point(rc.left + dx, rc.top + dy), Point(rc.right + dx, rc.bottom + dy), kMove);
        else
            SetWindowRect(pWindow, Point(rc.left, rc.top), Point(rc.right + dx, rc.bottom + dy), kBottomRight);
    }
    InvalidateSelection();
    UpdateReadout();
}

// Finishes the command that CommandKey left in m_cCommand: 'a' or 'A' aligns, 's' or 'S' spaces.
void Design::SecondKey(uint32_t uKey)
{
    if (m_selection.size() < 2)
        return;
    bool bRefresh = false;
    if (m_cCommand == 'a' || m_cCommand == 'A')
    {
        if (uKey == 'B' || uKey == 'H' || uKey == 'L' || uKey == 'R' || uKey == 'T' || uKey == 'W')
            Align(uKey);
        else
            ShowStatus("Unknown key");
    }
    else if (uKey == 'H' || uKey == 'V')
    {
        Space(uKey == 'V');
        bRefresh = true;
    }
    else
        ShowStatus("Unknown key");
    // Must come after Align and Space, because both still read m_cCommand, which this clears.
    CancelPrompt();
    // Only spacing asks for the normal readout. Refreshing it after Align or an unknown key would
    // replace the message just shown.
    if (bRefresh)
        UpdateReadout();
}

// Brings one edge or dimension of all selected windows to a common value, the smallest for 'a' and
// the largest for 'A'. With left edges at 10, 25 and 18, 'a' then L moves all to 10, and 'A' then
// L moves all to 25.
void Design::Align(uint32_t uKey)
{
    const bool bMaximum = m_cCommand == 'A';
    auto value = [uKey](const Window* pWindow) {
        // Absolute coordinates, so that windows with different parents can be compared.
        const Rect rc = FrameRect(pWindow);
        switch (uKey)
        {
        case 'L':
            return rc.left;
        case 'R':
            return rc.right;
        case 'T':
            return rc.top;
        case 'B':
            return rc.bottom;
        case 'W':
            return rc.Width();
        default:
            return rc.Height();
        }
    };
    int32_t iRef = value(m_selection.front());
    for (size_t i = 1; i < m_selection.size(); ++i)
    {
        const int32_t v = value(m_selection[i]);
        if (bMaximum ? v > iRef : v < iRef)
            iRef = v;
    }
    InvalidateSelection();
    for (Window* pWindow : m_selection)
    {
        const Point abs = pWindow->GetAbsolutePosition();
        const int32_t w = pWindow->GetWidth();
        const int32_t h = pWindow->GetHeight();
        const Rect& rc = pWindow->GetRect();
        switch (uKey)
        {
        case 'L':
            pWindow->SetFrameGeometry(iRef, abs.y, w, h);
            break;
        case 'R':
            // The right edge is inclusive, hence the 1: for a reference of 99 and a width of 20
            // the window starts at 80 and covers 80 to 99.
            pWindow->SetFrameGeometry(iRef - w + 1, abs.y, w, h);
            break;
        case 'T':
            pWindow->SetFrameGeometry(abs.x, iRef, w, h);
            break;
        case 'B':
            pWindow->SetFrameGeometry(abs.x, iRef - h + 1, w, h);
            break;
        case 'W':
            // Only the size changes here, so the position is given back as it stands in the
            // parent's coordinates.
            pWindow->SetGeometry(rc.left, rc.top, iRef, h);
            break;
        default:
            pWindow->SetGeometry(rc.left, rc.top, w, iRef);
            break;
        }
    }
    InvalidateSelection();
    const char* pszMessage = uKey == 'L'   ? "Aligned left"
                             : uKey == 'R' ? "Aligned right"
                             : uKey == 'T' ? "Aligned top"
                             : uKey == 'B' ? "Aligned bottom"
                             : uKey == 'W' ? "Set widths"
                                           : "Set heights";
    ShowStatus(pszMessage);
}

// Spreads the selected windows between the outer ends of the group with equal gaps. It needs at
// least two windows, which SecondKey checks; with one, the division by the number of gaps would be
// by zero.
void Design::Space(bool bVertical)
{
    const size_t n = m_selection.size();
    auto pos = [bVertical](const Window* p) {
        return bVertical ? p->GetAbsolutePosition().y : p->GetAbsolutePosition().x;
    };
    auto extent = [bVertical](const Window* p) { return bVertical ? p->GetHeight() : p->GetWidth(); };
    int32_t iLow = pos(m_selection.front());
    int32_t iHigh = iLow + extent(m_selection.front());
    int32_t iSum = 0;
    for (const Window* pWindow : m_selection)
    {
        iLow = std::min(iLow, pos(pWindow));
        // One past the last pixel, so that the span less the sum of the extents is exactly the
        // free space.
        iHigh = std::max(iHigh, pos(pWindow) + extent(pWindow));
        iSum += extent(pWindow);
    }
    const int32_t iFree = iHigh - iLow - iSum;
    // A copy is sorted, so the selection keeps its order and its first window, which other
    // commands start from. The stable sort leaves windows at equal positions in selection order.
    std::vector<Window*> sorted = m_selection;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&pos](const Window* a, const Window* b) { return pos(a) < pos(b); });
    const int32_t iGaps = int32_t(n - 1);
    // Three windows 10 wide at 0, 14 and 35 span 45 pixels. That leaves 15 free for 2 gaps: a gap
    // of 7 and a remainder of 1.
    const int32_t iGap = iFree / iGaps;
    const int32_t iRem = std::abs(iFree) % iGaps;
    InvalidateSelection();
    int32_t v = iLow;
    for (int32_t i = 0; i < int32_t(n); ++i)
    {
        Window* pWindow = sorted[size_t(i)];
        const Point abs = pWindow->GetAbsolutePosition();
        if (bVertical)
            pWindow->SetFrameGeometry(abs.x, v, pWindow->GetWidth(), pWindow->GetHeight());
        else
            pWindow->SetFrameGeometry(v, abs.y, pWindow->GetWidth(), pWindow->GetHeight());
        v += extent(pWindow) + iGap;
        // With 's' the first gaps take one pixel each of the remainder. In the example above the
        // windows land at 0, 18 and 35, so the last one keeps its place; with 'S' all gaps stay 7
        // and they land at 0, 17 and 34.
        if (m_cCommand == 's' && i < iRem)
            ++v;
    }
    InvalidateSelection();
}

// The window must not be null, as its metrics may be read below.
void Design::ReplaceSelection(Window* pWindow)
{
    InvalidateSelection();
    m_selection.assign(1, pWindow);
    InvalidateSelection();
    // Metric mode carries over to the new window if that has a metric of the same index, so one
    // metric can be followed from window to window. At index 2, a window with only 2 metrics ends
    // the mode.
    if (m_bMetricMode && m_uMetricIndex >= pWindow->GetMetricCount())
    {
        m_uMetricIndex = 0;
        m_bMetricMode = false;
    }
    UpdateReadout();
}

// Starts from the first selected window and selects its neighbour alone. Windows without a parent
// are walked among the frame's top-level windows, and so is the start when nothing is selected,
// which picks the first one in either direction.
void Design::WalkSiblings(bool bBackward)
{
    Window* pFirst = m_selection.empty() ? nullptr : m_selection.front();
    Window* pParent = pFirst ? pFirst->GetParent() : nullptr;
    std::vector<Window*> candidates;
    if (pParent)
        candidates = pParent->GetChildren();
    else
        for (uint32_t i = 0; i < m_pFrame->GetTopLevelWindowCount(); ++i)
            candidates.push_back(m_pFrame->GetTopLevelWindow(i));
    if (candidates.empty())
        return;
    Window* pNext = nullptr;
    if (!pFirst)
        pNext = candidates.front();
    else
    {
        const auto it = std::find(candidates.begin(), candidates.end(), pFirst);
        if (it == candidates.end())
            return;
        const size_t n = candidates.size();
        const size_t i = size_t(it - candidates.begin());
        // Wraps at both ends. Adding n first keeps the unsigned index from going below zero: of 4
        // windows, going back from 0 gives (0 + 4 - 1) % 4 = 3.
        pNext = candidates[bBackward ? (i + n - 1) % n : (i + 1) % n];
    }
    // An empty slot in the list leaves the selection as it is.
    if (pNext)
        ReplaceSelection(pNext);
}

// Steps through a ring in which "off" is one of the stops. With 3 metrics, forward goes off, 0, 1,
// 2, off, and backward goes off, 2, 1, 0, off. The count is that of the first selected window.
void Design::StepMetricMode(bool bBackward)
{
    if (m_selection.empty() || !m_selection.front())
    {
        UpdateReadout();
        return;
    }
    const uint32_t n = m_selection.front()->GetMetricCount();
    if (n == 0)
    {
        m_bMetricMode = false;
        m_uMetricIndex = 0;
    }
    else if (!m_bMetricMode)
    {
        m_bMetricMode = true;
        m_uMetricIndex = bBackward ? n - 1 : 0;
    }
    else if (bBackward ? m_uMetricIndex == 0 : m_uMetricIndex + 1 >= n)
    {
        m_bMetricMode = false;
        m_uMetricIndex = 0;
    }
    else
        m_uMetricIndex = bBackward ? m_uMetricIndex - 1 : m_uMetricIndex + 1;
    UpdateReadout();
}

// Picks the start in the order active dialog, first selected window, main window. It then climbs
// the parents to the nearest one with a layout name and saves that; if none has a name, the
// frame's own layout is saved.
void Design::SaveLayout()
{
    Window* pStart = m_pFrame->GetActiveDialog();
    const bool bWithRoot = pStart != nullptr;
    if (!pStart)
        pStart = m_selection.empty() ? m_pFrame->GetMainWindow() : m_selection.front();
    for (Window* pWindow = pStart; pWindow; pWindow = pWindow->GetParent())
    {
        if (pWindow->GetLayoutName().IsEmpty())
            continue;
        ShowStatus(pWindow->SaveLayout(bWithRoot) ? String("Saved layout to %1.layout").Arg(pWindow->GetLayoutName())
                                                  : String("SaveLayout failed"));
        return;
    }
    ShowStatus(m_pFrame->SaveLayout() ? String("Saved layout to %1.layout").Arg(m_pFrame->GetLayoutName())
                                      : String("SaveLayout failed"));
}

// Handles the first key of a command. Walking and selecting look only at the first selected
// window. Keys with no meaning, or without the modifier they need, just refresh the readout.
void Design::CommandKey(uint32_t uKey, uint32_t uModifiers)
{
    const bool bShift = (uModifiers & kModShift) != 0;
    const bool bCommand = (uModifiers & kModCommand) != 0;
    Window* pFirst = m_selection.empty() ? nullptr : m_selection.front();
    switch (uKey)
    {
    case kKeyTab:
    case 'N':
        WalkSiblings(bShift);
        return;
    case 'C':
        if (!pFirst)
        {
            if (m_pFrame->GetTopLevelWindowCount() > 0 && m_pFrame->GetTopLevelWindow(0))
                ReplaceSelection(m_pFrame->GetTopLevelWindow(0));
        }
        else if (pFirst->GetChildCount() > 0 && pFirst->GetChild(0))
            ReplaceSelection(pFirst->GetChild(0));
        else
            UpdateReadout();
        return;
    case 'P':
        if (pFirst && pFirst->GetParent())
            ReplaceSelection(pFirst->GetParent());
        else
            UpdateReadout();
        return;
    case 'D':
        if (bCommand)
        {
            InvalidateSelection();
            m_selection.clear();
        }
        UpdateReadout();
        return;
    case 'M':
        StepMetricMode(bShift);
        return;
    case 'A':
        if (m_selection.size() < 2)
        {
            ShowStatus("Must select 2 or more objects");
            return;
        }
        // Shift is kept in the letter's case, because the second key arrives later with modifiers
        // of its own. Align reads the case as smallest or largest.
        m_cCommand = bShift ? 'A' : 'a';
        m_bCommandPending = true;
        UpdateReadout();
        return;
    case 'S':
        if (IsOptionKeyDown())
        {
            if (m_selection.size() < 2)
            {
                ShowStatus("Must select 2 or more objects");
                return;
            }
            // Space reads the case: 's' shares out the leftover pixels, 'S' leaves them at the
            // end.
            m_cCommand = bShift ? 'S' : 's';
            m_bCommandPending = true;
            UpdateReadout();
        }
        else if (bShift)
            SaveLayout();
        else
            UpdateReadout();
        return;
    case 'G':
        if (!bCommand)
            UpdateReadout();
        else if (Dialog::Base* pDialog = m_pFrame->GetActiveDialog())
            ShowStatus(pDialog->SaveLayout(false) ? "Saved active dialog layout" : "SaveLayout failed");
        else
            ShowStatus("No active dialog");
        return;
    case 'L':
        if (!bCommand)
            UpdateReadout();
        else if (Window* pMain = m_pFrame->GetMainWindow())
            ShowStatus(pMain->LoadLayout() ? String("Loaded layout from %1.layout").Arg(pMain->GetLayoutName())
                                           : String("LoadLayout failed"));
        else
            ShowStatus("No top-level window");
        return;
    case 'B':
        m_cPrompt = 'B';
        m_bPromptPending = true;
        UpdateReadout();
        return;
    case kKeyF2:
        if (pFirst && pFirst->Inherits("UI::PushButton", true))
        {
            m_cButtonPrompt = 'B';
            m_bButtonPromptPending = true;
            // Both texts start from the button's present ones, so a part that is not edited is
            // written back unchanged.
            m_strPromptName = pFirst->GetName();
            m_strPromptText = static_cast<PushButton*>(pFirst)->GetCaption();
        }
        UpdateReadout();
        return;
    case kKeyF8:
    {
        // Read once before a dialog can open, since the keys may be released while it is up. Each
        // action below needs its modifier alone: Shift saves, Control copies and Option switches
        // trim mode.
        const bool bShiftLive = IsShiftKeyDown();
        const bool bControlLive = IsControlKeyDown();
        const bool bOptionLive = IsOptionKeyDown();
        // The dialogs of a screenshot are the designer's own: it keeps the process's designer
        // slot meanwhile, so their frames' designers stay asleep and the typing reaches them.
        const PinWhileOwnDialog pin(this);
        if (bShiftLive && !bControlLive && !bOptionLive)
        {
            // Only a written file is reported.
            if (SaveScreenshot(m_pFrame))
                ShowStatus("Saved screenshot to file");
            else
                UpdateReadout();
        }
        else if (bControlLive && !bShiftLive && !bOptionLive)
            CopyScreenshotToClipboard(m_pFrame);
        else if (bOptionLive && !bShiftLive && !bControlLive)
        {
            m_bTrimMode = !m_bTrimMode;
            InvalidateFrame();
            UpdateReadout();
        }
        else
            UpdateReadout();
        return;
    }
    default:
        UpdateReadout();
        return;
    }
}

// Edits the name in the first step of a prompt and the second text in the next. Besides Backspace
// it accepts space, digits and letters; other keys change nothing.
void Design::AppendPromptChar(uint32_t uKey, bool bShift)
{
    String& strText = m_bPromptSecond ? m_strPromptText : m_strPromptName;
    std::string text = strText.GetCString();
    if (uKey == kKeyBackspace)
    {
        // The whole last character, not just its last byte.
        while (!text.empty() && (uint8_t(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty())
            text.pop_back();
    }
    else if (uKey == kKeySpace || (uKey >= '0' && uKey <= '9'))
        text += char(uKey);
    else if (uKey >= 'A' && uKey <= 'Z')
        text += bShift ? char(uKey) : char(uKey - 'A' + 'a');
    else
        return;
    strText = String(text.c_str());
}

void Design::CommitPrompt()
{
    if (!m_bPromptPending && !m_bButtonPromptPending)
        return;
    // The first confirmation only moves on from the name to the caption. Nothing is applied to the
    // button until the second.
    if (!m_bPromptSecond)
    {
        m_bPromptSecond = true;
        return;
    }
    if (!m_bButtonPromptPending || m_cButtonPrompt != 'B' || m_bPromptPending || m_selection.empty())
        return;
    // Looked up and checked again, because the window selected when the prompt opened may have
    // been destroyed since and dropped by ForgetWindow. The cast below relies on the class test.
    Window* pFirst = m_selection.front();
    if (!pFirst || std::string(pFirst->GetClassName()) != "UI::PushButton")
        return;
    pFirst->SetName(m_strPromptName);
    static_cast<PushButton*>(pFirst)->SetCaption(m_strPromptText);
    // Comes last, since it empties the two strings that were just applied.
    CancelPrompt();
}
} // namespace UI
