/*
 * Shows a modal open, save or folder dialog in a host window of its own and hands back the chosen
 * path and file type. RunFileDialogWindow builds the window, runs the event loop until the view is
 * done or its native window is gone, then reads the answer from the view. The view keeps the key
 * focus, the option ticks, the file type and whether a question is open; folder, list, selection,
 * name and result live in the model. Keys and clicks change one of these and ask for a repaint,
 * and a choice passes through Finish, which either puts the replace question or ends the run.
 */
#include "UI/Native/FileDialogWindow.h"

#include <algorithm>
#include <memory>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/KeyboardMessageHandler.h"
#include "UI/Frame.h"
#include "UI/Native/FileDialogModel.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/PopupMenu.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "platform/EventLoop.h"

namespace UI::Native
{
namespace
{
// The content's width is fixed; its height is not, because Height() adds a row for each option and
// one for the file type.
constexpr int32_t kWidth = 640;
constexpr int32_t kMargin = 12;
constexpr int32_t kRow = 20;
// Rows the list shows at once. The number sizes the list rectangle (14 * 20 = 280), goes to the
// model as the visible row count and is the step of Page Up and Page Down, so the three stay in
// agreement.
constexpr int32_t kRows = 14;
constexpr int32_t kPlacesWidth = 120;
constexpr int32_t kScrollWidth = 14;
constexpr int32_t kUpWidth = 40;
// The longest pause between two letters that still extends the same search in the list.
constexpr uint32_t kTypeAheadMs = 1000;
constexpr uint32_t kWatchMs = 500;
// The file-type row: its label, then the pop-up button with the chosen type and an arrow.
constexpr int32_t kTypeLabelWidth = 56;
constexpr int32_t kTypeButtonWidth = 120; // as wide as the smallest menu
constexpr int32_t kArrowWidth = 9;
constexpr Color kBackground = 0x00E8E8E8, kField = 0x00FFFFFF, kText = 0x00202020, kFrame = 0x00808080,
                kFolderText = 0x00204080, kButton = 0x00D0D0D0, kSelection = 0x00B8D0F0, kFocus = 0x003070C0,
                kWarning = 0x00A02020, kTrack = 0x00D8D8D8, kThumb = 0x00A0A0A0;

// The dialog's one window: draws the model and takes keys and clicks.
class DialogView : public Window, public KeyboardMessageHandler
{
public:
    // The request is copied, but pState and the options it points to stay the caller's and are
    // read again on each paint and click, so they must outlive the view.
    DialogView(Frame* pFrame, const FileDialogRequest& request)
        : Window(pFrame, nullptr, "File Dialog")
        , m_request(request)
        , m_model(request.kind, request.pState, request.startFolder, request.strDefaultName, request.bPackagesAreItems)
    {
        if (request.pState)
        {
            // The state counts its types one lower than the kFileType values used in this class;
            // Answer() subtracts the one again.
            m_iType = request.pState->iInitialType + 1;
            // One tick for each option, in the same order. Paint and ClickOptions use the option's
            // index for m_checked too, so the caller's list must not grow while the dialog is
            // open.
            if (request.pState->pOptions)
                for (const FileDialogOptions& option : *request.pState->pOptions)
                    m_checked.push_back(option.bChecked);
        }
        // A selection made by the model at the start, such as a remembered file, is brought to
        // about the middle of the list: entry 30 gives top row 30 - 7 = 23. The max keeps a
        // selection in the first rows from turning negative before the cast to an unsigned type.
        if (m_model.GetSelected() >= 0)
            m_model.ScrollTo(size_t(std::max(0, m_model.GetSelected() - kRows / 2)), kRows);
    }

    bool IsDone() const noexcept { return m_bDone; }
    // Ending by Cancel leaves m_bChosen false, so an empty list of paths is what tells the caller
    // that nothing was chosen.
    FileDialogAnswer Answer() const
    {
        FileDialogAnswer answer;
        if (m_bChosen && !m_model.GetResult().IsEmpty())
            answer.paths.push_back(m_model.GetResult());
        // Filled in even after Cancel; the caller has to look at the paths first.
        if (HasTypePane())
            answer.typeIndex = m_iType - 1;
        return answer;
    }
    // Adds up the rows from the list down: with no options and no type row 376 + 20 + 12 + 0 + 20
    // + 12 + 28 + 12 = 480, and 20 more for each such row. The row for the replace question is
    // always reserved, so the buttons, which are placed from the bottom, do not move when it
    // appears.
    int32_t Height() const
    {
        return ListBottom() + kRow + kMargin + OptionRows() * kRow + kRow + kMargin + 28 + kMargin;
    }
    // Kept apart from the constructor, so a view made through CreateFileDialogView alone does not
    // poll the disk.
    void StartWatching() { m_uWatchTimer = GetFrame()->StartTimer(this, kWatchMs, false); }

    // The folder is looked at now and then: entries that came or went, or the folder gone.
    void OnTimer(uint32_t uTimerId) override
    {
        // The disk is asked only on this view's own timer, and without a change the list is
        // neither read nor drawn again.
        if (uTimerId != m_uWatchTimer || !m_model.HasChangedOnDisk())
            return;
        m_model.Refresh();
        Invalidate();
    }

    // Draws from the current state alone and changes nothing, so any handler that alters the model
    // or the view has to call Invalidate() to be seen. Without a font the boxes and buttons still
    // appear, just without text.
    void Paint(DrawContext* pDC) override
    {
        Font* pFont = GetContext()->GetFont(FontRef());
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), DrawContext::Fill, kBackground, 0);
        // A width of 0 means the text is drawn uncut; a positive one goes through Fit.
        const auto text = [&](const Point& at, const String& str, Color colour, int32_t iWidth = 0) {
            if (pFont)
                pDC->DrawText(pFont, at, iWidth > 0 ? Fit(pFont, str, iWidth) : str, colour, 0);
        };
        text(Point(kMargin, kMargin), m_request.strTitle.IsEmpty() ? DefaultTitle() : m_request.strTitle, kText);
        // The parent-folder button and the folder.
        DrawButton(pDC, pFont, UpButton(), "Up");
        text(Point(ListLeft(), kMargin + kRow + 3), m_model.GetFolder().GetString(), kFolderText,
             kWidth - kMargin - ListLeft());
        // The name field.
        const Rect field = NameField();
        pDC->DrawRect(field, DrawContext::Fill, kField, 0);
        pDC->DrawRect(field, DrawContext::Outline, m_eFocus == Focus::Name ? kFocus : kFrame, 0);
        // The highlight follows the text's width but stops inside the field when the name is
        // longer than the field.
        if (m_model.IsNameSelected() && pFont && !m_model.GetName().IsEmpty())
            pDC->DrawRect(Rect(Point(field.left + 3, field.top + 3),
                               Size(std::min(pFont->GetTextWidth(m_model.GetName()) + 2, field.Width() - 6), kRow - 2)),
                          DrawContext::Fill, kSelection, 0);
        // The caret is a "|" added to the drawn string, never to the name itself. It is left out
        // while the whole name is selected, because the next typed text replaces it.
        text(Point(field.left + 4, field.top + 3),
             m_model.GetName() + (m_eFocus != Focus::Name || m_model.IsNameSelected() ? "" : "|"), kText,
             field.Width() - 8);
        // The places.
        text(Point(kMargin, NameTop() + 3), "Places", kFrame);
        const auto& places = m_model.GetPlaces();
        for (size_t i = 0; i < places.size(); ++i)
        {
            // Compared by spelling, so a place lights up only when the current folder is written
            // the same way.
            const bool bHere = places[i].folder.GetString() == m_model.GetFolder().GetString();
            const Rect rc = PlaceRect(i);
            if (bHere)
                pDC->DrawRect(rc, DrawContext::Fill, kSelection, 0);
            text(Point(rc.left + 4, rc.top + 2), places[i].strLabel, kFolderText, rc.Width() - 8);
        }
        // The list and its scroll bar.
        const Rect list = ListRect();
        pDC->DrawRect(list, DrawContext::Fill, kField, 0);
        pDC->DrawRect(list, DrawContext::Outline, m_eFocus == Focus::List ? kFocus : kFrame, 0);
        const auto& entries = m_model.GetEntries();
        // Draws at most kRows entries from the top row on; the second test ends the loop early
        // when the list runs out.
        for (size_t i = m_model.GetTop(); i < entries.size() && i < m_model.GetTop() + size_t(kRows); ++i)
        {
            const int32_t y = ListTop() + int32_t(i - m_model.GetTop()) * kRow;
            if (int32_t(i) == m_model.GetSelected())
                pDC->DrawRect(Rect(Point(list.left + 1, y), Size(list.Width() - 2, kRow)), DrawContext::Fill,
                              kSelection, 0);
            // The slash marks a folder on the screen only; the entry's name stays without it.
            text(Point(list.left + 4, y + 2), entries[i].bFolder ? entries[i].strName + "/" : entries[i].strName,
                 entries[i].bFolder ? kFolderText : kText, list.Width() - 8);
        }
        const Rect track = TrackRect();
        pDC->DrawRect(track, DrawContext::Fill, kTrack, 0);
        pDC->DrawRect(track, DrawContext::Outline, kFrame, 0);
        pDC->DrawRect(ThumbRect(), DrawContext::Fill, kThumb, 0);
        // The message about the folder, or the count of entries.
        int32_t y = ListBottom() + 3;
        if (!m_model.GetMessage().IsEmpty())
            text(Point(ListLeft(), y), m_model.GetMessage(), kWarning, kWidth - kMargin - ListLeft());
        else
            text(Point(ListLeft(), y),
                 String::FromUInt(uint32_t(entries.size())) + (entries.size() == 1 ? " item" : " items") +
                     (m_model.GetShowHidden() ? ", hidden items shown (Ctrl+H)" : ""),
                 kFrame);
        // The same start as in ClickOptions and TypeRowTop(), 376 + 20 + 12 = 408. Options come
        // first, then the type row, then the question; a change of this order has to be made in
        // all three and in Height().
        y = ListBottom() + kRow + kMargin;
        // Options and the type pop-up.
        if (m_request.pState && m_request.pState->pOptions)
            for (size_t i = 0; i < m_request.pState->pOptions->size(); ++i, y += kRow)
            {
                const FileDialogOptions& option = (*m_request.pState->pOptions)[i];
                const Rect box(Point(kMargin, y + 3), Size(12, 12));
                pDC->DrawRect(box, DrawContext::Fill, kField, 0);
                pDC->DrawRect(box, DrawContext::Outline, kFrame, 0);
                // Shows the view's own tick and not option.bChecked, which gave just the starting
                // value.
                if (m_checked[i])
                    pDC->DrawRect(Rect(Point(kMargin + 3, y + 6), Size(6, 6)), DrawContext::Fill, kText, 0);
                text(Point(kMargin + 20, y + 1), option.strLabel, option.bEnabled ? kText : kFrame);
            }
        if (HasTypePane())
        {
            text(Point(kMargin, y + 1), "Format:", kText);
            DrawTypeButton(pDC, pFont);
            y += kRow;
        }
        // The question, then the buttons.
        if (m_bAsking)
            text(Point(kMargin, y + 1), String("\"") + m_model.GetName() + "\" already exists. Replace it?", kWarning,
                 kWidth - 2 * kMargin);
        // The same two rectangles serve the dialog and the question; only the labels change, and
        // Ok() and Cancel() look at m_bAsking to know which is meant.
        DrawButton(pDC, pFont, CancelButton(), m_bAsking ? "No" : "Cancel");
        DrawButton(pDC, pFont, OkButton(), m_bAsking ? "Replace" : OkLabel());
    }

    // Every key of the dialog's host window comes here first; the typed text comes from the
    // host window (any character the keyboard types, not only those with a program key code).
    bool HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char /*cChar*/, uint32_t uModifiers, bool bRepeat) override
    {
        // Releases are left to others, since the dialog acts on presses alone.
        if (bKeyUp)
            return false;
        // Commands go first. A key that OnKeyDown turns down, such as a plain H or a space in the
        // name field, goes on below as text.
        if (OnKeyDown(uKey, uModifiers, bRepeat))
            return true;
        HostWindow* pHost = GetFrame()->GetHostWindow();
        const char* pszText = pHost ? pHost->GetKeyText() : "";
        // Text is dropped while a question is open, and with Control, Command or Option held, so
        // an unused shortcut does not leave a letter in the name.
        if (m_bAsking || !pszText[0] || (uModifiers & (kModControl | kModCommand)) || UI::IsOptionKeyDown())
            return false;
        // In the list, letters find entries; a path ("/...", "~...") goes to the name field.
        if (m_eFocus == Focus::List && (pszText[0] == '/' || pszText[0] == '~') &&
            GetTimeMs() - m_uLastTypeAhead > kTypeAheadMs)
        {
            m_eFocus = Focus::Name;
            m_model.SetName("");
        }
        if (m_eFocus == Focus::Type)
            ChooseTypeByLetter(pszText[0]);
        else if (m_eFocus == Focus::List)
            TypeAhead(pszText);
        else
            m_model.TypeText(pszText);
        Invalidate();
        return true;
    }
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool) override
    {
        // Control and Command count alike, so both Ctrl+H and Command+H work.
        const bool bControl = (uModifiers & (kModControl | kModCommand)) != 0;
        const bool bAlt = UI::IsOptionKeyDown();
        // While the question is open only Return, Enter and Escape act. Other known keys are
        // swallowed, so the list and the name cannot change under the question; a key with code 0
        // is reported as unhandled.
        if (m_bAsking)
        {
            if (uKey == kKeyReturn || uKey == kKeyKeypadEnter)
                Ok();
            else if (uKey == kKeyEscape)
                Cancel();
            else
                return uKey != 0;
            Invalidate();
            return true;
        }
        switch (uKey)
        {
        case kKeyReturn:
        case kKeyKeypadEnter:
            // With the focus on the list, Return acts on the selected entry even if another name
            // has been typed; elsewhere the typed name counts.
            if (m_eFocus == Focus::List && m_model.GetSelected() >= 0)
                Finish(m_model.Activate(m_model.GetSelected()));
            else
                Ok();
            break;
        case kKeyEscape:
            Cancel();
            break;
        case kKeyTab:
            MoveFocus((uModifiers & kModShift) ? -1 : 1);
            break;
        case kKeySpace:
            // False here hands the space to HandleKeyboardMessage, which adds it to the name or to
            // the search.
            if (m_eFocus != Focus::Type)
                return false; // typed as text
            OpenTypeMenu();
            break;
        case kKeyBackspace:
            // Leaving the switch still counts as handled, so the key does nothing while the type
            // button has the focus.
            if (m_eFocus == Focus::Type)
                break;
            // Deletes in the name field as long as there is something to delete; with an empty
            // name, or from the list, it goes to the parent folder.
            if (m_eFocus == Focus::List || m_model.GetName().IsEmpty())
                m_model.GoUp();
            else
                m_model.Backspace();
            break;
        case kKeyUp:
            if (m_eFocus == Focus::Type)
                OpenTypeMenu();
            else if (bAlt)
                m_model.GoUp();
            else
                Move(-1);
            break;
        case kKeyDown:
            if (m_eFocus == Focus::Type)
                OpenTypeMenu();
            else
                Move(1);
            break;
        case kKeyPageUp:
            Move(-kRows);
            break;
        case kKeyPageDown:
            Move(kRows);
            break;
        case kKeyHome:
            m_model.Select(0, kRows);
            m_eFocus = Focus::List;
            break;
        case kKeyEnd:
            // On an empty list this is 0 - 1 = -1, the model's index for no entry.
            m_model.Select(int32_t(m_model.GetEntries().size()) - 1, kRows);
            m_eFocus = Focus::List;
            break;
        case 116: // F5
            m_model.Refresh();
            break;
        case 'H':
            // Without Control the letter is ordinary text, so the key is passed on.
            if (!bControl)
                return false;
            m_model.SetShowHidden(!m_model.GetShowHidden());
            break;
        case 'A':
        case 'L':
            if (!bControl)
                return false;
            // The focus moves first so that the selected name is also the one the next key
            // replaces. An empty name gives a focused field with nothing selected.
            m_eFocus = Focus::Name;
            m_model.SelectName();
            break;
        default:
            return false;
        }
        Invalidate();
        return true;
    }
    // The tests run in order and the first hit wins. The two buttons come before the m_bAsking
    // test because they answer the question; after it, clicks elsewhere are taken but do nothing
    // until the question is answered.
    bool OnMouseDown(const Point& pt, uint32_t) override
    {
        if (OkButton().Contains(pt))
            Ok();
        else if (CancelButton().Contains(pt))
            Cancel();
        else if (m_bAsking)
            return true;
        else if (UpButton().Contains(pt))
            m_model.GoUp();
        else if (NameField().Contains(pt))
            m_eFocus = Focus::Name;
        else if (HasTypePane() && TypeButton().Contains(pt))
            OpenTypeMenu();
        else if (TrackRect().Contains(pt))
            PressTrack(pt);
        else if (ListRect().Contains(pt))
        {
            m_eFocus = Focus::List;
            // The point lies in the list, so the difference is not negative: with top row 5, a
            // click at y = 150 gives 5 + (150 - 96) / 20 = 7. The check that follows ignores a
            // click below the last entry.
            const size_t uRow = m_model.GetTop() + size_t((pt.y - ListTop()) / kRow);
            if (uRow < m_model.GetEntries().size())
                m_model.Select(int32_t(uRow), kRows);
        }
        else if (const int32_t iPlace = PlaceAt(pt); iPlace >= 0)
            m_model.ChoosePlace(size_t(iPlace));
        else
            ClickOptions(pt);
        Invalidate();
        return true;
    }
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override
    {
        // A double click opens only within the list. Anywhere else it is handled as one more
        // press, so quick clicks on Up, an option or the scroll bar each count.
        if (!m_bAsking && ListRect().Contains(pt) && !TrackRect().Contains(pt))
        {
            const size_t uRow = m_model.GetTop() + size_t((pt.y - ListTop()) / kRow);
            if (uRow < m_model.GetEntries().size())
            {
                // Entering a folder replaces the entries, so uRow must not be used after this
                // call.
                Finish(m_model.Activate(int32_t(uRow)));
                Invalidate();
                return true;
            }
        }
        return OnMouseDown(pt, uModifiers);
    }
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override
    {
        // A negative offset means no drag is under way; moves without the left button are ignored
        // as well.
        if (m_iDragOffset < 0 || !(uModifiers & kModLeftButton))
            return false;
        const Rect track = TrackRect(), thumb = ThumbRect();
        const int32_t iSpan = track.Height() - thumb.Height();
        const size_t uCount = m_model.GetEntries().size();
        // When the entries fit into the list the thumb fills the track, the span is 0 and there is
        // nothing to scroll; the test also guards the division below.
        if (iSpan > 0 && uCount > size_t(kRows))
        {
            const int32_t iY = std::clamp(pt.y - m_iDragOffset - track.top, 0, iSpan);
            // Maps the thumb's place to a top row. With 100 entries the thumb is 39 high and the
            // span 241, so a thumb 120 below the track's top gives 120 * 86 / 241 = 42, and the
            // full span gives 86, the last full page. The product is taken in 64 bits so that long
            // lists do not overflow it.
            m_model.ScrollTo(size_t(int64_t(iY) * int64_t(uCount - kRows) / iSpan), kRows);
            Invalidate();
        }
        return true;
    }
    bool OnMouseUp(const Point&, uint32_t) override
    {
        // Only a release that ends a thumb drag is taken, so the capture set in PressTrack is
        // given back once.
        if (m_iDragOffset < 0)
            return false;
        m_iDragOffset = -1;
        GetFrame()->ReleaseMouseCapture();
        return true;
    }
    bool OnMouseWheel(const Point&, int32_t iDelta, uint32_t) override
    {
        // Three rows a notch, away from the user scrolls up.
        const int64_t iRows = -int64_t(iDelta) * 3 / 120;
        // Kept at 0 or above while still signed; as a size_t a negative row would become a huge
        // one. One notch of 120 from row 2 gives 2 - 3 = -1, hence 0.
        const int64_t iTop = std::max<int64_t>(0, int64_t(m_model.GetTop()) + iRows);
        m_model.ScrollTo(size_t(iTop), kRows);
        Invalidate();
        return true;
    }

private:
    // The text cut with an ellipsis to the width.
    static String Fit(Font* pFont, const String& str, int32_t iWidth)
    {
        if (pFont->GetTextWidth(str) <= iWidth)
            return str;
        std::string strCut = str.GetCString();
        while (!strCut.empty())
        {
            // Removes whole UTF-8 sequences, so that no partial character is drawn. For "aé",
            // bytes 61 C3 A9, the A9 goes first, then the lead byte C3, which leaves "a".
            strCut.pop_back();
            while (!strCut.empty() && (uint8_t(strCut.back()) & 0xC0) == 0x80)
                strCut.pop_back();
            if (!strCut.empty() && (uint8_t(strCut.back()) & 0xC0) == 0xC0)
                strCut.pop_back();
            const String strTry = String(strCut.c_str()) + "...";
            if (pFont->GetTextWidth(strTry) <= iWidth)
                return strTry;
        }
        return String();
    }
    void Move(int32_t iRows)
    {
        m_eFocus = Focus::List;
        m_model.MoveSelection(iRows, kRows);
    }
    void TypeAhead(const char* pszText)
    {
        const uint32_t uNow = GetTimeMs();
        // The unsigned difference stays right when the millisecond counter wraps. Since the time
        // is renewed with each letter, "k" and "i" half a second apart search for "ki", while a
        // pause of more than a second starts over.
        if (uNow - m_uLastTypeAhead > kTypeAheadMs)
            m_strTypeAhead = "";
        m_uLastTypeAhead = uNow;
        m_strTypeAhead += pszText;
        m_model.SelectByPrefix(m_strTypeAhead, kRows);
    }
    void PressTrack(const Point& pt)
    {
        const Rect thumb = ThumbRect();
        // A press above the thumb goes back one page. The comparison keeps the unsigned
        // subtraction from wrapping: row 20 goes to 6, row 10 to 0.
        if (pt.y < thumb.top)
            m_model.ScrollTo(m_model.GetTop() > size_t(kRows) ? m_model.GetTop() - kRows : 0, kRows);
        else if (pt.y >= thumb.bottom)
            m_model.ScrollTo(m_model.GetTop() + kRows, kRows);
        else
        {
            // Remembers where on the thumb it was gripped, so that it does not jump to the pointer
            // at the first move. The capture keeps the moves coming when the pointer leaves the
            // track.
            m_iDragOffset = pt.y - thumb.top;
            GetFrame()->SetMouseCapture(this);
        }
    }

    // A true result also proves that pState is set, which SetType relies on. The function pointer
    // serves here only as a sign that the caller wants a type choice.
    bool HasTypePane() const
    {
        return m_request.kind == FileDialogRequest::Kind::Save && m_request.pState && m_request.pState->pfnTypeControl;
    }
    size_t OptionCount() const
    {
        return m_request.pState && m_request.pState->pOptions ? m_request.pState->pOptions->size() : 0;
    }
    int32_t OptionRows() const { return int32_t(OptionCount()) + (HasTypePane() ? 1 : 0); }
    static int32_t ListLeft() { return kMargin + kPlacesWidth + kMargin; }
    static int32_t NameTop() { return kMargin + 2 * kRow + 8; }
    static int32_t ListTop() { return NameTop() + kRow + 4 + kMargin; }
    // With the constants above the name field starts at 60, the list at 96 and ends at 376; the
    // rows below are all counted from here.
    static int32_t ListBottom() { return ListTop() + kRows * kRow; }
    static Rect NameField()
    {
        return Rect(Point(ListLeft(), NameTop()), Size(kWidth - kMargin - ListLeft(), kRow + 4));
    }
    static Rect UpButton() { return Rect(Point(kMargin, kMargin + kRow), Size(kUpWidth, kRow + 2)); }
    static Rect ListRect()
    {
        return Rect(Point(ListLeft(), ListTop()), Size(kWidth - kMargin - ListLeft() - kScrollWidth, kRows * kRow));
    }
    static Rect TrackRect()
    {
        return Rect(Point(kWidth - kMargin - kScrollWidth, ListTop()), Size(kScrollWidth, kRows * kRow));
    }
    Rect ThumbRect() const
    {
        const Rect track = TrackRect();
        const size_t uCount = m_model.GetEntries().size();
        if (uCount <= size_t(kRows))
            return track;
        // The thumb's share of the track is the visible share of the list, 280 * 14 / 100 = 39 for
        // 100 entries, but at least 16 so that it can still be gripped in a very long list.
        const int32_t iHeight = std::max<int32_t>(16, int32_t(int64_t(track.Height()) * kRows / int64_t(uCount)));
        const int32_t iSpan = track.Height() - iHeight;
        // Divides by the last possible top row, so the thumb touches the track's end exactly when
        // the last page is shown. This is the reverse of the sum in OnMouseMove; change them
        // together.
        const int32_t iTop = int32_t(int64_t(iSpan) * int64_t(m_model.GetTop()) / int64_t(uCount - size_t(kRows)));
        return Rect(Point(track.left, track.top + std::min(iTop, iSpan)), Size(kScrollWidth, iHeight));
    }
    static Rect PlaceRect(size_t uIndex)
    {
        // Places share the list's top and row height. PlaceAt goes through this function as well,
        // so drawing and clicks agree.
        return Rect(Point(kMargin, ListTop() + int32_t(uIndex) * kRow), Size(kPlacesWidth, kRow));
    }
    int32_t PlaceAt(const Point& pt) const
    {
        for (size_t i = 0; i < m_model.GetPlaces().size(); ++i)
            if (PlaceRect(i).Contains(pt))
                return int32_t(i);
        return -1;
    }
    // Placed from the bottom edge, so added option rows push both buttons down. Cancel ends at 526
    // and this one begins at 538, one margin apart.
    Rect OkButton() const { return Rect(Point(kWidth - kMargin - 90, Height() - kMargin - 28), Size(90, 28)); }
    Rect CancelButton() const { return Rect(Point(kWidth - 2 * kMargin - 180, Height() - kMargin - 28), Size(90, 28)); }
    String DefaultTitle() const
    {
        switch (m_request.kind)
        {
        case FileDialogRequest::Kind::Open:
            return "Open";
        case FileDialogRequest::Kind::Save:
            return "Save";
        case FileDialogRequest::Kind::Folder:
            return "Choose a Folder";
        }
        return "";
    }
    const char* OkLabel() const { return m_request.kind == FileDialogRequest::Kind::Save ? "Save" : "Choose"; }

    void DrawButton(DrawContext* pDC, Font* pFont, const Rect& rc, const String& strLabel)
    {
        pDC->DrawRect(rc, DrawContext::Fill, kButton, 0);
        pDC->DrawRect(rc, DrawContext::Outline, kFrame, 0);
        if (pFont)
            pDC->DrawText(pFont, Point(rc.left + (rc.Width() - pFont->GetTextWidth(strLabel)) / 2, rc.top + 5),
                          strLabel, kText, 0);
    }

    void ClickOptions(const Point& pt)
    {
        // Walks the rows as Paint does. The whole width of a row counts, not just its box, and a
        // disabled option takes the click without changing.
        int32_t y = ListBottom() + kRow + kMargin;
        for (size_t i = 0; i < OptionCount(); ++i, y += kRow)
        {
            if (pt.y < y || pt.y >= y + kRow)
                continue;
            const FileDialogOptions& option = (*m_request.pState->pOptions)[i];
            if (!option.bEnabled)
                return;
            // The tick changes before the callback runs. Answer() does not carry the ticks, so the
            // callback is what tells the caller of a click.
            m_checked[i] = !m_checked[i];
            if (option.pfnClicked)
                option.pfnClicked(option.pContext, GetFrame()->GetNativeWindow());
            return;
        }
    }

    // The file-type pop-up: a button that shows the chosen type, drawn raised with an arrow
    // (pressed while its menu is open, ringed while it has the keys).
    Rect TypeButton() const
    {
        return Rect(Point(kMargin + kTypeLabelWidth, TypeRowTop() - 1), Size(kTypeButtonWidth, kRow + 2));
    }
    // One row below the last option; Paint reaches the same y by counting through the options.
    int32_t TypeRowTop() const { return ListBottom() + kRow + kMargin + int32_t(OptionCount()) * kRow; }
    static const char* TypeLabel(int32_t iType) { return iType == kFileTypeAiff ? "AIFF" : "WAV"; }
    void DrawTypeButton(DrawContext* pDC, Font* pFont)
    {
        const Rect rc = TypeButton();
        pDC->DrawRect(rc, DrawContext::Fill, m_bTypeMenuOpen ? kSelection : kButton, 0);
        // A light top and left edge, a dark bottom and right one: a face to press.
        pDC->DrawLine(Point(rc.left + 1, rc.top + 1), Point(rc.right - 1, rc.top + 1), kField, false, 0);
        pDC->DrawLine(Point(rc.left + 1, rc.top + 1), Point(rc.left + 1, rc.bottom - 1), kField, false, 0);
        pDC->DrawLine(Point(rc.left + 1, rc.bottom - 1), Point(rc.right - 1, rc.bottom - 1), kThumb, false, 0);
        pDC->DrawRect(rc, DrawContext::Outline, m_eFocus == Focus::Type ? kFocus : kFrame, 0);
        if (m_eFocus == Focus::Type)
            pDC->DrawRect(Rect(rc.left - 1, rc.right + 1, rc.top - 1, rc.bottom + 1), DrawContext::Outline, kFocus, 0);
        if (pFont)
            pDC->DrawText(pFont, Point(rc.left + 8, rc.top + 4), TypeLabel(m_iType), kText, 0);
        // The arrow: a triangle pointing down, right of a separating line.
        const int32_t xLine = rc.right - kArrowWidth - 12;
        pDC->DrawLine(Point(xLine, rc.top + 4), Point(xLine, rc.bottom - 4), kFrame, false, 0);
        const int32_t xArrow = rc.right - kArrowWidth - 5, yArrow = rc.top + (rc.Height() - 5) / 2;
        // Five lines, each one shorter at both ends than the one above: with a width of 9 they
        // span offsets 0 to 8, then 1 to 7, down to the single point 4.
        for (int32_t i = 0; i < 5; ++i)
            pDC->DrawLine(Point(xArrow + i, yArrow + i), Point(xArrow + kArrowWidth - 1 - i, yArrow + i), kText, false,
                          0);
    }
    // The menu of the two types below the button; a choice sets the type (and the name's
    // extension with it).
    void OpenTypeMenu()
    {
        if (!HasTypePane())
            return;
        PopupMenu menu;
        // The type itself is the item's id, so the choice can go to SetType without a lookup.
        for (const int32_t iType : {kFileTypeWav, kFileTypeAiff})
            menu.AddItem(TypeLabel(iType), iType == m_iType, std::nullopt, uint32_t(iType));
        const Rect rc = TypeButton();
        // Set around the popup call, which returns with the choice, so that a repaint in the
        // meantime shows the button pressed.
        m_bTypeMenuOpen = true;
        Invalidate();
        const PopupMenu::Choice choice =
            menu.Popup(GetFrame()->GetScreenOrigin() + GetAbsolutePosition() + Point(rc.left, rc.bottom + 1));
        m_bTypeMenuOpen = false;
        if (choice.bChosen)
            SetType(int32_t(choice.uId));
        Invalidate();
    }
    // A letter typed while the pop-up has the keys chooses the type it begins (W, A).
    void ChooseTypeByLetter(char c)
    {
        const char cUpper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        // Works because the labels begin with different letters; a new type with the same first
        // letter would need another rule. Other characters change nothing.
        for (const int32_t iType : {kFileTypeWav, kFileTypeAiff})
            if (TypeLabel(iType)[0] == cUpper)
                SetType(iType);
    }
    void SetType(int32_t iType)
    {
        m_iType = iType;
        // SetName also drops the name's selection, so after a change of type the next letter is
        // appended and does not replace the name.
        if (m_request.pState->bSyncExtension && !m_model.GetName().IsEmpty())
            m_model.SetName(SyncSaveFileExtension(m_model.GetName(), m_iType));
    }
    void MoveFocus(int32_t iStep)
    {
        const int32_t iCount = HasTypePane() ? 3 : 2;
        // Adding the count keeps the remainder from going negative: Shift+Tab from Name gives (0 -
        // 1 + 3) % 3 = 2, the type button. Without a type row the count is 2 and the same step
        // leads to List, which is why Type must stay last in the enum.
        m_eFocus = Focus((int32_t(m_eFocus) + iStep + iCount) % iCount);
    }

    // Takes the result of Activate, Return or Confirm. Stay closes a question that was open and
    // leaves the dialog running.
    void Finish(FileDialogModel::Step step)
    {
        // A caller that does not want the question gets it answered with yes at once, so the user
        // never sees it.
        if (step == FileDialogModel::Step::AskReplace && !m_request.bAskReplace)
            step = m_model.Confirm(true);
        m_bAsking = step == FileDialogModel::Step::AskReplace;
        if (step == FileDialogModel::Step::Done)
        {
            m_bChosen = true;
            // The folder of the answer, which a typed path may have named elsewhere (never
            // one inside a package).
            FileDialogModel::RememberRecentFolder(m_model.FolderToRemember(m_model.GetResult()));
            End();
        }
    }
    // Return or the OK button: the typed name, or without one the selected entry.
    void Ok()
    {
        // While the question is open, OK means Replace.
        if (m_bAsking)
            Finish(m_model.Confirm(true));
        else if (m_model.GetName().IsEmpty() && m_model.GetSelected() >= 0 &&
                 m_request.kind != FileDialogRequest::Kind::Folder)
            Finish(m_model.Activate(m_model.GetSelected()));
        else
            Finish(m_model.Return());
    }
    // The modal run looks at its condition again.
    void End()
    {
        // The flag is set before the wake, so the loop finds it when it tests its condition again.
        m_bDone = true;
        Platform::EventLoop::Instance().Wake();
    }
    void Cancel()
    {
        // With a question open, this answers No and returns to the name; it takes a second Cancel
        // to close the dialog.
        if (m_bAsking)
        {
            m_model.Confirm(false);
            m_bAsking = false;
            return;
        }
        End();
    }

    FileDialogRequest m_request;
    FileDialogModel m_model;
    // Holds a kFileType value, not the index that the state and the answer use.
    int32_t m_iType = kFileTypeWav;
    std::vector<bool> m_checked;
    bool m_bAsking = false;
    bool m_bChosen = false;
    bool m_bDone = false;
    // Where the keys go: the name field, the list, or the file-type pop-up (Tab and Shift+Tab
    // step through them in this order).
    enum class Focus
    {
        Name,
        List,
        Type
    } m_eFocus = Focus::Name;
    bool m_bTypeMenuOpen = false;
    String m_strTypeAhead;
    uint32_t m_uLastTypeAhead = 0;
    // The pointer's distance from the thumb's top during a drag, 0 or more; -1 when there is no
    // drag.
    int32_t m_iDragOffset = -1;
    uint32_t m_uWatchTimer = 0;
};
} // namespace

namespace
{
// Where the dialog opens: centred over its parent window's content when that is known, else at
// a fixed place near the screen's top left.
Point PlaceOver(PlatformWindow* pParent, const Size& size)
{
    // Looks for one of the program's own host windows, because the parent's size is taken from its
    // frame.
    HostWindow* pHost = pParent ? HostWindow::FindByNativeWindow(pParent) : nullptr;
    Point origin;
    if (!pHost || !pHost->GetFrame() || !GetWindowSystem()->GetContentOrigin(pParent, origin))
        return Point(200, 150);
    const Size parent = pHost->GetFrame()->GetSize();
    // A 640 by 480 dialog over a 1000 by 800 parent at (100, 50) opens at (280, 210). The max
    // keeps the top left corner on the screen when the parent is smaller than the dialog or lies
    // partly outside.
    return Point(std::max(0, origin.x + (parent.width - size.width) / 2),
                 std::max(0, origin.y + (parent.height - size.height) / 2));
}
} // namespace

Window* CreateFileDialogView(Frame* pFrame, const FileDialogRequest& request)
{
    // The height depends on the request's options and type row, so the size is set after
    // construction. RunFileDialogWindow casts the result back to DialogView, so this must go on
    // returning one.
    DialogView* pView = new DialogView(pFrame, request);
    pView->SetGeometry(0, 0, kWidth, pView->Height());
    return pView;
}

FileDialogAnswer RunFileDialogWindow(Context* pContext, const FileDialogRequest& request)
{
    // Lives until the function returns, because the view is still asked for its answer after the
    // loop has ended.
    auto pHost = std::make_unique<HostWindow>(pContext, "File Dialog");
    auto* pView = static_cast<DialogView*>(CreateFileDialogView(pHost->GetFrame(), request));
    const Size size = pView->GetSize();
    pHost->GetFrame()->SetMainWindow(pView);
    pHost->GetFrame()->SetFocus(pView);
    // Sends the keys to the view before the host window's usual handling, which is how Tab, Return
    // and Escape reach it.
    pHost->SetPreKeyHandler(pView);
    WindowStyle style;
    style.bMovableModal = true;
    // The window is made from its structure rectangle: the content's size and place with the
    // frame a window manager adds around it.
    const String strTitle = request.strTitle.IsEmpty() ? String("File") : request.strTitle;
    // Placed by the content's size; StructureRectFor then widens the rectangle by the frame, using
    // the same style and title that Create receives.
    const Rect rcContent(PlaceOver(request.pParent, size), size);
    pHost->Create(nullptr, strTitle, HostWindow::StructureRectFor(rcContent, false, &style, strTitle), false, true,
                  &style, false);
    pHost->GetFrame()->SetPaintingEnabled(true);
    pView->StartWatching();
    // Has to be a named object: it lives to the end of the function and so covers the whole modal
    // run.
    const ModalInputBlock block(pContext, pHost->GetFrame());
    // A modal dialog takes the keyboard as soon as its window can (once viewable).
    bool bFocused = false;
    // Over its own window and the parent's: closing either ends it.
    Platform::EventLoop::Instance().RunModal(
        [&] {
            PlatformWindow* hWindow = pHost->GetNativeWindow();
            // Tried each time the condition is tested until the window system reports this window
            // as focused. After that it is left alone, so the dialog does not pull the focus back
            // if the user moves it away.
            if (!bFocused && hWindow)
            {
                GetWindowSystem()->SetUserFocusWindow(hWindow);
                bFocused = GetWindowSystem()->GetUserFocusWindow() == hWindow;
            }
            // A window closed from outside loses its native handle without the view being done;
            // that ends the run as well.
            return pView->IsDone() || !hWindow;
        },
        {NativeWindowId(pHost->GetNativeWindow()), NativeWindowId(request.pParent)});
    // A view that is not done was closed without Cancel or a choice, and the caller gets a default
    // answer without paths.
    return pView->IsDone() ? pView->Answer() : FileDialogAnswer{};
}
} // namespace UI::Native
