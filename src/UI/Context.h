#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UI/FontRef.h"
#include "UI/Native/FileDialog.h"
#include "UI/Point.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

namespace Util
{
class CriticalSection;
class TextTable;
} // namespace Util

class Application;

namespace UI
{
namespace Native
{
class HostWindow;
}
class ComboBox;
class ComboBoxPopup;
class FocusIndicator;
class Font;
class Frame;
class Palette;
class ScrollBar;
class ScrollView;
class Window;

// What one user interface instance shares: its frames, the main frame (whose menu bar serves
// every host window) and the key-target frame (which gets keys other frames leave), the font
// table, the UI lock, the layout folder, a palette, the localised text table, and whatever its
// creator installs (the hooks below). Each plug-in instance with an editor owns one; the
// standalone host owns one for its whole run.
//
// The UI library is linked into the host and into the core, so each of its statics exists
// twice in the standalone program: what a caller installs lives here, never in a static
// (docs/ui-state.md).
//
// The UI lock is owned by the context's creator, set before the first host window is made
// (each copies it) and held by the host windows while they handle an event or a tick; null
// means no locking. The context itself takes no lock. UI thread only.
class Context
{
public:
    Context(const String& strProduct, uint32_t uId, int32_t bFlag, const String& strResourceFolder,
            const String& strLayoutFolder);
    // Frames and windows must be gone first.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const String& GetProduct() const noexcept { return m_strProduct; }
    uint32_t GetId() const noexcept { return m_uId; }
    int32_t GetFlag() const noexcept { return m_bFlag; }
    const String& GetResourceFolder() const noexcept { return m_strResourceFolder; }
    const String& GetLayoutFolder() const noexcept { return m_strLayoutFolder; }

    // ---- Frames

    const std::vector<Frame*>& GetFrames() const noexcept { return m_frames; }
    // Called by the frame's constructor and destructor.
    void AddFrame(Frame* pFrame);
    void RemoveFrame(Frame* pFrame);
    Frame* m_pMainFrame = nullptr;
    Frame* m_pKeyTargetFrame = nullptr;
    // While set the layout designer follows the Caps Lock key.
    bool m_bDesignFollowsCapsLock = true;
    // The UI lock; not owned.
    Util::CriticalSection* m_pUILock = nullptr;

    // ---- Fonts

    // The font of the entry (entry 0 for an unset reference). An index beyond the table or
    // an empty entry falls back to entry 0; null when that is empty too (a null font draws
    // nothing and measures 0).
    Font* GetFont(const FontRef& ref) const;
    // Grows the table as needed (new entries empty) and replaces the entry; the old font is
    // destroyed when nothing else holds it.
    void SetFont(uint32_t uIndex, const SharedPtr<Font>& font);
    uint32_t GetFontCount() const noexcept { return uint32_t(m_fonts.size()); }
    const SharedPtr<Font>& GetFontEntry(uint32_t uIndex) const;

    // ---- Tick

    // The UI tick: every frame's OnTimer in list order, then the tooltip logic.
    void OnTimer();

    // ---- Tooltips
    //
    // The service watches the mouse events of the context's frames and, once the mouse has
    // rested over a window that offers a tooltip for the delay, shows the text in the tooltip
    // widget inside a borderless host window of its own, 20 pixels below the mouse. For the
    // follow-up time after a tooltip was hidden, the next one shows without delay; a click
    // restores the delay; the window whose tooltip was shown last shows none again until the
    // mouse has left it. It works only while a host (CreateToolTipHost) and a widget
    // (SetToolTipWidget, a window that takes its text through Window::SetShownText) are
    // installed. Times are the UI clock, compared by elapsed time.

    // Creates the borderless tooltip host window when there is none; returns its frame, in
    // which the caller builds the widget.
    Frame* CreateToolTipHost();
    // Destroys the tooltip host window with its widget (the context's destructor does the same).
    void DestroyToolTipHost();
    Native::HostWindow* GetToolTipHost() const noexcept { return m_pToolTipHost.get(); }
    // Installs (null: removes) the tooltip widget and resets the service.
    void SetToolTipWidget(Window* pWidget);
    Window* GetToolTipWidget() const noexcept { return m_pToolTipWidget; }
    Window* GetToolTipOwner() const noexcept { return m_pToolTipOwner; }
    // Drops every reference to a window that goes away (the frame calls it first).
    void ForgetWindow(Window* pWindow);
    // Told of every mouse event a frame with input routes, before it is dispatched, with the
    // point in frame coordinates and the mouse event type (6 = move).
    void TrackMouseForToolTip(Frame* pFrame, int iType, const Point& ptFrame);
    // The tooltip tick: shows a tooltip when the hover has lasted long enough, and hides it
    // when the mouse has left its owner (checked at most once per follow-up time).
    void UpdateToolTip();
    void HideToolTip();
    // The topmost visible window under pt (frame coordinates) that offers a tooltip, is not
    // the last tooltip window and is not covered by a dialog.
    bool FindToolTipWindow(Frame* pFrame, const Point& pt, Window** ppOut) const;

    uint32_t m_uToolTipDelayMs = 750;
    uint32_t m_uToolTipFollowUpMs = 1000;

    // ---- Presses during a popup's loop

    // While a filter is set, every press (either button, double clicks too) that a frame of
    // the context takes as input goes to it first, with the point in frame coordinates; true
    // swallows the press. An open combo box list uses it to close on a press elsewhere.
    // Answers the filter it replaced, for the caller to put back.
    using PressFilter = std::function<bool(Frame* pFrame, const Point& ptFrame)>;
    PressFilter SetPressFilter(PressFilter filter);
    // A swallowed press takes its release with it (also once the filter is gone): the next
    // release of that button on that frame is swallowed too, unless another press came first.
    bool FilterPress(Frame* pFrame, const Point& ptFrame, bool bRightButton = false);
    bool FilterRelease(Frame* pFrame, bool bRightButton);

    // ---- Hooks the context's creator installs (tests, or a product that wants them)

    // Makes a bar for a scroll view whose creator passed none of that orientation (0
    // horizontal, 1 vertical); null (the default) leaves the view without that bar.
    ScrollBar* (*m_pfnScrollBarFactory)(Frame* pFrame, ScrollView* pView, const String& strName,
                                        int iOrientation) = nullptr;
    // Makes a combo box's list window in the box's popup host window; null (the default)
    // leaves the box without a list until it is given one.
    ComboBoxPopup* (*m_pfnComboBoxPopupFactory)(Native::HostWindow* pHost, ComboBox* pBox) = nullptr;
    // Makes a frame's focus indicator; null (the default) makes the plain one.
    FocusIndicator* (*m_pfnFocusIndicatorFactory)(Frame* pFrame, Window* pParent) = nullptr;
    // The in-place editor of a slider's typed entry: shows a one-line field of the given
    // width centred on a point in frame coordinates, holding the text, refusing the listed
    // characters; true with the typed text when the user accepted it. The UI core's value
    // field by default; empty treats typed entry as cancelled.
    using ValueEditor = std::function<bool(Frame* pFrame, const Point& ptCentre, String& strText, uint32_t uWidth,
                                           const std::vector<uint8_t>& refused)>;
    ValueEditor m_valueEditor;
    // While set, every file dialog whose parent window belongs to this context asks it
    // instead of opening its window (logic tests).
    Native::FileDialogScript m_fileDialogScript;
    // The standalone program's application object (its preferences, and the main window
    // whose close ends its loop); null in the core, which never makes one.
    Application* m_pApplication = nullptr;

    // ---- Texts and others

    Palette* GetPalette() const noexcept { return m_pPalette.get(); }
    // The localised text table, created empty on first request.
    Util::TextTable& GetTextTable();
    String Translate(const String& strKey, const String& strContext);

private:
    String m_strProduct;
    uint32_t m_uId;
    int32_t m_bFlag;
    String m_strResourceFolder;
    String m_strLayoutFolder;
    std::vector<Frame*> m_frames;
    PressFilter m_pressFilter;
    Frame* m_pSwallowReleaseFrame = nullptr; // the frame of the press swallowed last
    bool m_bSwallowRightRelease = false;
    std::vector<SharedPtr<Font>> m_fonts;
    std::unique_ptr<Palette> m_pPalette;
    std::unique_ptr<Util::TextTable> m_pTextTable;

    Frame* FindFrameUnderMouse(const Point& ptGlobal) const;
    Window* FindToolTipWindowIn(Window* pWindow, const Point& pt) const;

    Window* m_pToolTipWidget = nullptr;
    std::unique_ptr<Native::HostWindow> m_pToolTipHost;
    Window* m_pToolTipOwner = nullptr;
    Window* m_pLastToolTipWindow = nullptr;
    std::optional<uint32_t> m_hoverStart;
    std::optional<uint32_t> m_hideTime;
    std::optional<uint32_t> m_lastCheck;
    std::optional<Point> m_lastMousePos;
};

// While it lives, every other frame of the context that has a native window and takes input
// ignores input (a modal loop runs in pExcept); afterwards each of them that still exists
// takes input again.
class ModalInputBlock
{
public:
    ModalInputBlock(Context* pContext, Frame* pExcept);
    ~ModalInputBlock();
    ModalInputBlock(const ModalInputBlock&) = delete;
    ModalInputBlock& operator=(const ModalInputBlock&) = delete;

private:
    Context* m_pContext;
    std::vector<Frame*> m_frames;
};
} // namespace UI
