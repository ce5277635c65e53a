#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "UI/ScrollBar.h"
#include "UI/Splitter.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
// The scrolling container: an ordered list of panes (child windows) laid out in a content
// area, shown at a scroll offset, with a horizontal and a vertical ScrollBar kept in step.
// Panes keep their own content positions (free layout, content size set from outside) or
// are stacked in a column (top to bottom, each as wide as the visible area) or a row (left
// to right, each as tall). A pane of the class "UI::Splitter" with the signal
// sigDragged(Splitter*,int) resizes the pane before it when dragged.
//
// Bar modes: 0 shown when needed, 1 never, 2 always. The offset runs from 0 to
// max(content - visible, 0) along each axis, the same bound the bars are given, so the last
// row of the content can be shown. A view without one of its bars treats it as never shown.
// Every change of panes, sizes, modes, margins, offset or geometry lays out again. UI
// thread only.
class ScrollView : public Window
{
    TAMBORO_OBJECT(UI::ScrollView, UI::Window,
                   SLOTS((slotUserHScrolled, (int, x)), (slotUserVScrolled, (int, y)),
                         (slotSplitterDragged, (Splitter*, pSplitter), (int, iPosition))))

public:
    enum Layout : int32_t
    {
        Free = 0,
        Column = 1,
        Row = 2,
    };
    enum BarMode : int32_t
    {
        AsNeeded = 0,
        Never = 1,
        Always = 2,
    };

    // The bars given become the view's children; a missing one is asked of
    // CreateCustomScrollBar, and without an answer the view has no bar of that orientation.
    // Starts 100 x 100 at the current position.
    ScrollView(Frame* pFrame, Window* pParent, const String& strName, int32_t iLayout, int32_t iHBarMode,
               int32_t iVBarMode, ScrollBar* pHBar, ScrollBar* pVBar);
    ~ScrollView() override;

    // Index beyond the end: nothing; equal to the count appends. The pane must already be a
    // child of the view.
    void InsertPane(uint32_t uIndex, Window* pPane, const std::optional<int32_t>& minimum = std::nullopt,
                    const std::optional<int32_t>& maximum = std::nullopt);
    // The same for a free layout, with a content position and a visible flag.
    void InsertPane(uint32_t uIndex, Window* pPane, const Point& position, bool bVisible);
    void RemovePane(uint32_t uIndex);
    void RemoveAllPanes();
    checked_uint FindPane(Window* pPane) const;
    uint32_t GetPaneCount() const noexcept { return uint32_t(m_panes.size()); }
    // The pane's content position (after the last layout).
    Point GetPanePosition(uint32_t uIndex) const;
    void SetPanePosition(Window* pPane, const Point& position);
    void SetPaneVisible(Window* pPane, bool bVisible);
    void EnsurePaneVisible(Window* pPane);
    // Scrolls the least needed to show the content rectangle.
    void EnsureVisible(const Rect& rect);
    void SetScrollIncrements(int32_t iRowTrailingGap, int32_t iColumnTrailingGap);
    void SetScrollBarEndMargins(int32_t iHorizontal, int32_t iVertical);
    void SetHScrollBarMode(int32_t iMode);
    void SetVScrollBarMode(int32_t iMode);
    // Free layout only.
    void SetContentSize(const Size& size);
    const Size& GetContentSize() const noexcept { return m_contentSize; }
    void SetScrollOffset(const Point& offset);
    const Point& GetScrollOffset() const noexcept { return m_offset; }
    void ScrollBy(int32_t dx, int32_t dy);
    void Relayout();
    ScrollBar* GetHScrollBar() const noexcept { return m_pHBar; }
    ScrollBar* GetVScrollBar() const noexcept { return m_pVBar; }
    // The content area not covered by shown bars.
    int32_t GetVisibleWidth() const;
    int32_t GetVisibleHeight() const;

    void slotUserHScrolled(int x);
    void slotUserVScrolled(int y);
    void slotSplitterDragged(Splitter* pSplitter, int iPosition);

    void OnChildRemoved(Window* pChild) override;
    void OnGeometryChanged() override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

private:
    struct Pane
    {
        Window* pWindow = nullptr;
        Point position;
        std::optional<int32_t> minimum;
        std::optional<int32_t> maximum;
        bool bVisible = true;
    };

    bool IsHBarShown() const;
    bool IsVBarShown() const;
    void ComputeScrollBarVisibility(bool& bHorizontal, bool& bVertical) const;
    void UpdateScrollBars();
    void ComputeContentSize();
    void StackPanes();
    Point ClampOffset(const Point& offset) const;
    void InsertRecord(uint32_t uIndex, const Pane& pane);

    int32_t m_iLayout;
    int32_t m_iHBarMode;
    int32_t m_iVBarMode;
    ScrollBar* m_pHBar;
    ScrollBar* m_pVBar;
    int32_t m_iHBarEndMargin = 0;
    int32_t m_iVBarEndMargin = 0;
    int32_t m_iRowTrailingGap = 0;
    int32_t m_iColumnTrailingGap = 0;
    std::vector<Pane> m_panes;
    Size m_contentSize{100, 100};
    Point m_offset{0, 0};
    bool m_bConstructed = false;
};
} // namespace UI
