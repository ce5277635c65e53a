#pragma once

#include "UI/Image.h"
#include "UI/Window.h"

namespace UI
{
// The picture of a channel strip that follows the mouse while the strip is dragged to a
// new place: a window exactly as large as its image, drawn half transparent. UI thread only.
class ChannelDragImage : public Window
{
public:
    ChannelDragImage(Frame* pFrame, Window* pParent, const Image& image);

    const Image& GetImage() const noexcept { return m_image; }
    void Paint(DrawContext* pDC) override;

private:
    Image m_image;
};
} // namespace UI
