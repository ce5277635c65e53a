#pragma once

#include <cstdint>
#include <optional>

#include "UI/PixmapButton.h"

namespace UI
{
// The bang button of a channel strip: a pixmap button that can also show a flash, the
// pressed image laid once more over what the button drew, with the transparency
// min(t + level, 255) where t is the window's effective level: level 0 shows the pressed
// image fully, higher levels fainter. The strip sets the level from the channel's playing
// activity and clears it when the channel is silent; nothing times it out. No flash while
// the button is down, where the pressed image already shows. UI thread only.
class BangButton : public PixmapButton
{
    TAMBORO_OBJECT(UI::BangButton, UI::PixmapButton)

public:
    // As PixmapButton: the normal image's size, moved to position when given; no flash.
    BangButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal, const Image& pressed,
               const std::optional<Point>& position = std::nullopt);

    // Nothing when equal to the stored level (both unset, or the same value); otherwise
    // stores it and repaints the whole button.
    void SetFlashLevel(const std::optional<uint8_t>& level);
    const std::optional<uint8_t>& GetFlashLevel() const noexcept { return m_flashLevel; }

    void Paint(DrawContext* pDC) override;

private:
    std::optional<uint8_t> m_flashLevel;
};
} // namespace UI
