#pragma once

#include <optional>

#include "UI/ComboBox.h"
#include "UI/ComboBoxPopup.h"
#include "UI/Image.h"

namespace UI
{
class Skin;

// The skinned combo box of the info panel: the closed box is drawn from three resource
// images (left end, tile, right end) in a normal or a disabled set, with the selected item's
// text in the skin's "<prefix>ComboBoxSelectedItemColor" (nothing else, not even a free
// text). Its list is a DrumComboBoxPopup; the list's scroll view shows up to 1250 pixels.
// The height is that of the normal left image whatever the owner asks. A missing colour or
// integer throws InvalidSkin out of the constructor. UI thread only.
class DrumComboBox : public ComboBox
{
    TAMBORO_OBJECT(UI::DrumComboBox, UI::ComboBox)

public:
    DrumComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix, Skin* pSkin);

    Color GetSelectedItemColour() const noexcept { return m_selectedItemColour; }

    int32_t GetMaxPopupHeight() const override { return 1250; }
    void Paint(DrawContext* pDC) override;

private:
    Image m_normalLeft;
    Image m_normalRight;
    Image m_normalTile;
    Image m_disabledLeft;
    Image m_disabledRight;
    Image m_disabledTile;
    Color m_selectedItemColour;
};

// The list of a DrumComboBox: items in rows of the skin's item height below a 5-pixel
// margin, on a tiled background with a one-pixel border; the highlighted row behind a tiled
// highlight image, a check mark before the selected item. The list places itself so that
// the selected item lies over the box, 5 pixels inside the display. A list taller than the
// display shows an arrow at each end it can still scroll to, and scrolls 5 pixels at every
// frame tick while the pointer rests on one. The highlight follows the pointer at every move
// and every tick.
class DrumComboBoxPopup : public ComboBoxPopup
{
    TAMBORO_OBJECT(UI::DrumComboBoxPopup, UI::ComboBoxPopup)

public:
    static constexpr int32_t kMargin = 5;     // list edges and display edges
    static constexpr int32_t kScrollStep = 5; // pixels per tick over an arrow

    DrumComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox, const String& strPrefix, Skin* pSkin);

    Size GetContentSize() override;
    Point GetPopupOffset() override;
    checked_uint GetHighlightedItem() const override { return m_highlighted; }
    void SetHighlightedItem(const checked_uint& item) override;
    checked_uint ItemAt(const Point& pt) const override;
    void OnPopupOpened() override;
    void OnPopupClosed() override;

    // Pixels of the list scrolled away at the top; none while the list fits.
    const std::optional<int32_t>& GetScrollOffset() const noexcept { return m_scrollOffset; }
    // Whether the up or down arrow is shown (only while the list scrolls).
    bool IsUpArrowShown() const noexcept { return m_upArrow.value_or(false); }
    bool IsDownArrowShown() const noexcept { return m_downArrow.value_or(false); }
    int32_t GetItemHeight() const noexcept { return m_iItemHeight; }

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;

private:
    // The highlight follows the item under the pointer.
    void TrackHighlight();
    int32_t GetItemCount() const;
    bool HasSelection() const;
    // The display that shows the box, in screen coordinates.
    Rect GetDisplayRect() const;
    Point GetBoxScreenPosition() const;

    Image m_background;
    Image m_highlightTile;
    Image m_check;
    Image m_checkSelected;
    Image m_upArrowImage;
    Image m_downArrowImage;
    Color m_borderColour;
    Color m_itemColour;
    Color m_selectedItemColour;
    int32_t m_iItemHeight;
    checked_uint m_tickTimer;
    checked_uint m_highlighted;
    std::optional<int32_t> m_scrollOffset;
    std::optional<bool> m_upArrow;
    std::optional<bool> m_downArrow;
};
} // namespace UI
