#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/FilePath.h"
#include "Util/String.h"

namespace UI
{
class Box;
class Cursor;
class DrawContext;
class Frame;
class Text;
class Window;
namespace Native
{
class HostWindow;
}

// The runtime layout designer of one frame: a developer's tool that edits the running user
// interface in place. It is dormant unless the preference "RuntimeDesignEnable" of the
// domain "com.korvane" is true; then it is active exactly while Caps Lock is down and its
// frame belongs to a shown host window (and, of all the designers of the process, it holds the
// one slot: see ShouldBeActive). While active it takes every key and mouse event of
// the frame first: windows are selected with the mouse or walked with keys, moved, resized,
// aligned and spaced, push buttons renamed, metrics stepped, layouts saved and loaded and
// screenshots written; a one-line readout in a small window of its own, just below the
// frame, says what it is doing.
//
// Made and owned by the frame. UI thread only, under the context's UI lock that the frame's
// handlers hold. The selection holds plain window pointers: the frame tells the designer
// about every window that goes (ForgetWindow), so none dangles.
class Design
{
public:
    // An optional point: a band corner or the start of a drag.
    struct OptionalPoint
    {
        int32_t x = 0;
        int32_t y = 0;
        bool bValid = false;
    };

    // What a drag changes: 0 moves; 1 to 8 the corners and edges counter-clockwise from the
    // top-left corner; 9 draws a new trim rectangle.
    enum DragPart : uint32_t
    {
        kMove = 0,
        kTopLeft = 1,
        kLeft = 2,
        kBottomLeft = 3,
        kBottom = 4,
        kBottomRight = 5,
        kRight = 6,
        kTopRight = 7,
        kTop = 8,
        kNewTrim = 9,
    };

    // Reads the preference, makes the hidden mouse-proxy window and looks at activation.
    explicit Design(Frame* pFrame);
    virtual ~Design();
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    // ---- Entry points of the frame

    bool IsSuppressed() const noexcept { return m_bSuppressed; }
    void SetSuppressed(bool bSuppressed) noexcept { m_bSuppressed = bSuppressed; }
    bool IsActive() const noexcept { return m_bActive; }
    bool IsDisabled() const noexcept { return m_bDisabled; }
    // Enters or leaves the active state when the conditions changed.
    void UpdateActivation();
    // uType 0 key down, 1 key up, 2 character. True when the designer took the event.
    bool OnKey(uint32_t uType, uint32_t uKey, char c, uint32_t uModifiers, bool bRepeat);
    // Frame mouse event types; true when the designer took the event.
    bool OnMouse(uint32_t uType, const Point& pt, uint32_t uModifiers, int32_t iWheel);
    // Selection frames, the rubber band or the trim rectangle over the painted frame.
    void PaintOverlay(DrawContext* pDC);
    // Drops a window that is being destroyed from the selection and the band.
    void ForgetWindow(const Window* pWindow) noexcept;

    // ---- Services

    // The window that a click at the frame point designs, searching pWindow and below.
    static Window* FindDesignableWindow(const Point& ptFrame, Window* pWindow);
    // Moves (part 0) or resizes one window to the rectangle between two corners given in its
    // parent's coordinates, kept inside the parent (the frame with Option held), 1 pixel at
    // least.
    void SetWindowRect(Window* pWindow, const Point& p1, const Point& p2, uint32_t uPart);
    void InvalidateSelection();
    void InvalidateFrame();
    void InvalidateWindowFrame(Window* pWindow);
    // One line in the readout window; nothing while there is none.
    void ShowStatus(const String& strText);
    // The line the designer's state gives.
    void UpdateReadout();
    String ComposeReadout() const;
    Rect GetTrimRect() const;
    void CancelPrompt();

    // ---- Keys

    bool HandleKey(uint32_t uType, uint32_t uKey, char c, uint32_t uModifiers, bool bRepeat);
    void AppendPromptChar(uint32_t uKey, bool bShift);
    void CommitPrompt();

    // ---- Mouse

    bool HandleMouse(uint32_t uType, const Point& pt, uint32_t uModifiers, int32_t iWheel);
    static uint32_t HitTestRect(const Point& pt, const Rect& rc, bool bWidthLocked, bool bHeightLocked);
    static uint32_t HitTestWindow(Window* pWindow, const Point& pt);
    // The part under the point of the first selected window that holds it.
    bool HitTestSelection(const Point& pt, uint32_t& uPart) const;
    Window* FindWindowAt(const Point& pt) const;
    static Cursor CursorForPart(uint32_t uPart);
    void DragSelection(const Point& delta, bool bConstrain);
    void InvalidateBand();
    void EndBand();

    // ---- Screenshots

    // Asks for a file and writes the frame's picture, cropped to its designer's trim
    // rectangle, as a PNG file. True when a file was written.
    static bool SaveScreenshot(Frame* pFrame);
    // Writes a tightly packed buffer of 0x00BBGGRR words as an opaque RGBA PNG file. False,
    // leaving no file behind, when it cannot be written.
    static bool WritePNG(const uint32_t* pPixels, const Size& size, const FilePath& path);
    // Puts the same picture the save writes (trimmed, without the overlay) on the clipboard as
    // an "image/png" for other programs; an alert when it cannot be made.
    static void CopyScreenshotToClipboard(Frame* pFrame);
    // The frame's picture inside the rectangle, painted without the overlay, as 0x00BBGGRR
    // words; empty when the frame has no draw context or the rectangle misses the frame.
    static std::vector<uint32_t> CaptureFrame(Frame* pFrame, const Rect& rcTrim, Size& size);

    // ---- State, for the readout and the tests

    const std::vector<Window*>& GetSelection() const noexcept { return m_selection; }
    void SetSelection(std::vector<Window*> selection);
    bool IsMetricMode() const noexcept { return m_bMetricMode; }
    uint32_t GetMetricIndex() const noexcept { return m_uMetricIndex; }
    bool IsShowingSelection() const noexcept { return m_bShowSelection; }
    bool IsTrimMode() const noexcept { return m_bTrimMode; }
    bool IsTrimWholeFrame() const noexcept { return m_bTrimWholeFrame; }
    const Rect& GetOwnTrimRect() const noexcept { return m_rcTrim; }
    void SetTrim(bool bTrimMode, bool bWholeFrame, const Rect& rcTrim);
    bool IsCommandPending() const noexcept { return m_bCommandPending; }
    bool IsPromptOpen() const noexcept { return m_bPromptPending || m_bButtonPromptPending; }
    uint32_t GetDragPart() const noexcept { return m_uDragPart; }
    Native::HostWindow* GetHostWindow() const noexcept { return m_pHostWindow.get(); }
    Text* GetReadoutText() const noexcept { return m_pReadoutText; }
    Box* GetReadoutBox() const noexcept { return m_pReadoutBox; }
    Window* GetMouseProxy() const noexcept { return m_pMouseProxy; }

    // The maker's preferences domain of the designer's own settings.
    static constexpr const char* kPreferencesDomain = "com.korvane";

    // While it lives, the designer keeps the process's one designer slot (Platform::
    // DesignerSlot): the dialogs it opens itself take no designer, so they get the keys.
    class PinWhileOwnDialog
    {
    public:
        explicit PinWhileOwnDialog(const Design* pDesign) : m_pDesign(pDesign) { Pin(pDesign); }
        ~PinWhileOwnDialog() { Unpin(m_pDesign); }
        PinWhileOwnDialog(const PinWhileOwnDialog&) = delete;
        PinWhileOwnDialog& operator=(const PinWhileOwnDialog&) = delete;

    private:
        static void Pin(const Design* pDesign);
        static void Unpin(const Design* pDesign);
        const Design* m_pDesign;
    };

private:
    // The designer's own conditions: enabled, not suppressed, Caps Lock, a shown host window.
    bool MayBeActive() const;
    // Those, and the process's one designer slot.
    bool ShouldBeActive();
    void BuildReadoutWindow();
    void InvalidateOutline(Window* pWindow);
    void ReplaceSelection(Window* pWindow);
    void ArrowKey(uint32_t uKey, uint32_t uModifiers);
    void SecondKey(uint32_t uKey);
    void Align(uint32_t uKey);
    void Space(bool bVertical);
    void CommandKey(uint32_t uKey, uint32_t uModifiers);
    void WalkSiblings(bool bBackward);
    void StepMetricMode(bool bBackward);
    void SaveLayout();
    void Press(const Point& pt, uint32_t uModifiers);
    void Move(const Point& pt, uint32_t uModifiers);
    void Release();
    void TrimPress(const Point& pt);
    void TrimDoubleClick();
    bool TrimMove(const Point& pt);
    void CaptureMouse();
    void ReleaseMouse();
    void ClipTrimToFrame();

    Frame* m_pFrame;
    bool m_bActive = false;
    bool m_bSuppressed = false;
    bool m_bDisabled = true;
    Window* m_pMouseProxy;
    std::unique_ptr<Native::HostWindow> m_pHostWindow;
    Box* m_pReadoutBox = nullptr;
    Text* m_pReadoutText = nullptr;
    OptionalPoint m_ptBandAnchor;
    OptionalPoint m_ptBandEnd;
    Window* m_pBandParent = nullptr;
    std::vector<Window*> m_selection;
    uint32_t m_uMetricIndex = 0;
    bool m_bMetricMode = false;
    OptionalPoint m_ptDragStart;
    uint32_t m_uDragPart = kMove;
    std::vector<Rect> m_dragStartRects;
    char m_cCommand = 0;
    bool m_bCommandPending = false;
    char m_cPrompt = 0;
    bool m_bPromptPending = false;
    char m_cButtonPrompt = 0;
    bool m_bButtonPromptPending = false;
    String m_strPromptName;
    String m_strPromptText;
    bool m_bPromptSecond = false;
    bool m_bShowSelection = true;
    bool m_bTrimMode = false;
    bool m_bTrimWholeFrame = true;
    Rect m_rcTrim{0, -1, 0, -1};
};
} // namespace UI
