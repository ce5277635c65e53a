#include "UI/Native/FileDialogWindow.h"

#include <memory>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/KeyboardMessageHandler.h"
#include "UI/Frame.h"
#include "UI/Native/FileDialogModel.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "platform/EventLoop.h"

namespace UI::Native
{
namespace
{
constexpr int32_t kWidth = 480;
constexpr int32_t kMargin = 12;
constexpr int32_t kRow = 20;
constexpr int32_t kRows = 10;
constexpr uint32_t kKeyReturn = 13, kKeyEscape = 27, kKeyBackspace = 8, kKeyEnter = 4096;
constexpr Color kBackground = 0x00E8E8E8, kField = 0x00FFFFFF, kText = 0x00202020, kFrame = 0x00808080,
                kFolderText = 0x00204080, kButton = 0x00D0D0D0;

// The character a key types into a file name or path (the key events carry program key codes):
// letters (capitals with Shift), digits, blank, '.', '-', '_', '/' and '~'; 0 for every other key.
// Names with other characters come from the list.
char TypedCharacter(uint32_t uKey, uint32_t uModifiers)
{
    constexpr uint32_t kShift = 0x10;
    const bool bShift = (uModifiers & kShift) != 0;
    if (uKey >= 'A' && uKey <= 'Z')
        return char(bShift ? uKey : uKey - 'A' + 'a');
    if (uKey >= '0' && uKey <= '9' && !bShift)
        return char(uKey);
    switch (uKey)
    {
    case ' ':
        return ' ';
    case 190:
        return bShift ? 0 : '.';
    case 189:
        return bShift ? '_' : '-';
    case 191:
        return bShift ? 0 : '/';
    case 192:
        return bShift ? '~' : 0;
    default:
        return 0;
    }
}

// The dialog's one window: draws the model and takes keys and clicks.
class DialogView : public Window, public KeyboardMessageHandler
{
public:
    DialogView(Frame* pFrame, const FileDialogRequest& request)
        : Window(pFrame, nullptr, "File Dialog")
        , m_request(request)
        , m_model(request.kind, request.pState, request.startFolder, request.strDefaultName)
    {
        if (request.pState)
        {
            m_iType = request.pState->iInitialType + 1;
            if (request.pState->pOptions)
                for (const FileDialogOptions& option : *request.pState->pOptions)
                    m_checked.push_back(option.bChecked);
        }
    }

    bool IsDone() const noexcept { return m_bDone; }
    FileDialogAnswer Answer() const
    {
        FileDialogAnswer answer;
        if (m_bChosen && !m_model.GetResult().IsEmpty())
            answer.paths.push_back(m_model.GetResult());
        if (HasTypePane())
            answer.typeIndex = m_iType - 1;
        return answer;
    }
    int32_t Height() const
    {
        return ListTop() + kRows * kRow + kMargin + OptionRows() * kRow + kRow + kMargin + 28 + kMargin;
    }

    void Paint(DrawContext* pDC) override
    {
        Font* pFont = GetContext()->GetFont(FontRef());
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), DrawContext::Fill, kBackground, 0);
        const auto text = [&](const Point& at, const String& str, Color colour) {
            if (pFont)
                pDC->DrawText(pFont, at, str, colour, 0);
        };
        text(Point(kMargin, kMargin), m_request.strTitle.IsEmpty() ? DefaultTitle() : m_request.strTitle, kText);
        text(Point(kMargin, kMargin + kRow), m_model.GetFolder().GetString(), kFolderText);
        // The name field.
        const Rect field(Point(kMargin, NameTop()), Size(kWidth - 2 * kMargin, kRow + 4));
        pDC->DrawRect(field, DrawContext::Fill, kField, 0);
        pDC->DrawRect(field, DrawContext::Outline, kFrame, 0);
        text(Point(kMargin + 4, NameTop() + 3), m_model.GetName() + "|", kText);
        // The list.
        const Rect list(Point(kMargin, ListTop()), Size(kWidth - 2 * kMargin, kRows * kRow));
        pDC->DrawRect(list, DrawContext::Fill, kField, 0);
        pDC->DrawRect(list, DrawContext::Outline, kFrame, 0);
        const auto& entries = m_model.GetEntries();
        for (size_t i = 0; i < entries.size() && i < size_t(kRows); ++i)
            text(Point(kMargin + 4, ListTop() + int32_t(i) * kRow + 2),
                 entries[i].bFolder ? entries[i].strName + "/" : entries[i].strName,
                 entries[i].bFolder ? kFolderText : kText);
        // Options and the type pop-up.
        int32_t y = ListTop() + kRows * kRow + kMargin;
        if (m_request.pState && m_request.pState->pOptions)
            for (size_t i = 0; i < m_request.pState->pOptions->size(); ++i, y += kRow)
            {
                const FileDialogOptions& option = (*m_request.pState->pOptions)[i];
                const Rect box(Point(kMargin, y + 3), Size(12, 12));
                pDC->DrawRect(box, DrawContext::Fill, kField, 0);
                pDC->DrawRect(box, DrawContext::Outline, kFrame, 0);
                if (m_checked[i])
                    pDC->DrawRect(Rect(Point(kMargin + 3, y + 6), Size(6, 6)), DrawContext::Fill, kText, 0);
                text(Point(kMargin + 20, y + 1), option.strLabel, option.bEnabled ? kText : kFrame);
            }
        if (HasTypePane())
        {
            text(Point(kMargin, y + 1), String("Format: ") + (m_iType == kFileTypeAiff ? "AIFF" : "WAV"), kText);
            y += kRow;
        }
        // The question or the status line, then the buttons.
        if (m_bAsking)
            text(Point(kMargin, y + 1), String("\"") + m_model.GetName() + "\" already exists. Replace it?", kText);
        DrawButton(pDC, pFont, CancelButton(), "Cancel");
        DrawButton(pDC, pFont, OkButton(), m_bAsking ? "Replace" : OkLabel());
    }

    // Every key of the dialog's host window comes here first, with its character.
    bool HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char /*cChar*/, uint32_t uModifiers, bool bRepeat) override
    {
        if (bKeyUp)
            return false;
        if (OnKeyDown(uKey, uModifiers, bRepeat))
            return true;
        const char c = TypedCharacter(uKey, uModifiers);
        if (m_bAsking || c == 0)
            return false;
        m_model.TypeCharacter(c);
        Invalidate();
        return true;
    }
    bool OnKeyDown(uint32_t uKey, uint32_t, bool) override
    {
        if (uKey == kKeyReturn || uKey == kKeyEnter)
            Ok();
        else if (uKey == kKeyEscape)
            Cancel();
        else if (uKey == kKeyBackspace && !m_bAsking)
            m_model.Backspace();
        else
            return false;
        Invalidate();
        return true;
    }
    bool OnMouseDown(const Point& pt, uint32_t) override
    {
        if (OkButton().Contains(pt))
            Ok();
        else if (CancelButton().Contains(pt))
            Cancel();
        else if (!m_bAsking && pt.y >= ListTop() && pt.y < ListTop() + kRows * kRow)
            m_model.Choose(size_t((pt.y - ListTop()) / kRow));
        else
            ClickOptions(pt);
        Invalidate();
        return true;
    }

private:
    bool HasTypePane() const
    {
        return m_request.kind == FileDialogRequest::Kind::Save && m_request.pState && m_request.pState->pfnTypeControl;
    }
    size_t OptionCount() const
    {
        return m_request.pState && m_request.pState->pOptions ? m_request.pState->pOptions->size() : 0;
    }
    int32_t OptionRows() const { return int32_t(OptionCount()) + (HasTypePane() ? 1 : 0); }
    static int32_t NameTop() { return kMargin + 2 * kRow + 4; }
    static int32_t ListTop() { return NameTop() + kRow + 4 + kMargin; }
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
            pDC->DrawText(pFont, Point(rc.left + (rc.Width() - pFont->GetTextWidth(strLabel)) / 2, rc.top + 6),
                          strLabel, kText, 0);
    }

    void ClickOptions(const Point& pt)
    {
        int32_t y = ListTop() + kRows * kRow + kMargin;
        for (size_t i = 0; i < OptionCount(); ++i, y += kRow)
        {
            if (pt.y < y || pt.y >= y + kRow)
                continue;
            const FileDialogOptions& option = (*m_request.pState->pOptions)[i];
            if (!option.bEnabled)
                return;
            m_checked[i] = !m_checked[i];
            if (option.pfnClicked)
                option.pfnClicked(option.pContext, GetFrame()->GetNativeWindow());
            return;
        }
        if (HasTypePane() && pt.y >= y && pt.y < y + kRow)
        {
            m_iType = m_iType == kFileTypeAiff ? kFileTypeWav : kFileTypeAiff;
            if (m_request.pState->bSyncExtension && !m_model.GetName().IsEmpty())
                m_model.SetName(SyncSaveFileExtension(m_model.GetName(), m_iType));
        }
    }

    void Ok()
    {
        const FileDialogModel::Step step = m_bAsking ? m_model.Confirm(true) : m_model.Return();
        m_bAsking = step == FileDialogModel::Step::AskReplace;
        if (step == FileDialogModel::Step::Done)
        {
            m_bChosen = true;
            End();
        }
    }
    // The modal run looks at its condition again.
    void End()
    {
        m_bDone = true;
        Platform::EventLoop::Instance().Wake();
    }
    void Cancel()
    {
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
    int32_t m_iType = kFileTypeWav;
    std::vector<bool> m_checked;
    bool m_bAsking = false;
    bool m_bChosen = false;
    bool m_bDone = false;
};
} // namespace

FileDialogAnswer RunFileDialogWindow(Context* pContext, const FileDialogRequest& request)
{
    auto pHost = std::make_unique<HostWindow>(pContext, "File Dialog");
    DialogView* pView = new DialogView(pHost->GetFrame(), request);
    const Size size(kWidth, pView->Height());
    pView->SetGeometry(0, 0, size.width, size.height);
    pHost->GetFrame()->SetMainWindow(pView);
    pHost->GetFrame()->SetFocus(pView);
    pHost->SetPreKeyHandler(pView);
    WindowStyle style;
    style.bMovableModal = true;
    pHost->Create(nullptr, request.strTitle.IsEmpty() ? String("File") : request.strTitle, Rect(Point(200, 150), size),
                  false, true, &style, false);
    pHost->GetFrame()->SetPaintingEnabled(true);
    const ModalInputBlock block(pContext, pHost->GetFrame());
    // A modal dialog takes the keyboard as soon as its window can (once viewable).
    bool bFocused = false;
    Platform::EventLoop::Instance().RunModal([&] {
        PlatformWindow* hWindow = pHost->GetNativeWindow();
        if (!bFocused && hWindow)
        {
            GetWindowSystem()->SetUserFocusWindow(hWindow);
            bFocused = GetWindowSystem()->GetUserFocusWindow() == hWindow;
        }
        return pView->IsDone() || !hWindow;
    });
    return pView->IsDone() ? pView->Answer() : FileDialogAnswer{};
}
} // namespace UI::Native
