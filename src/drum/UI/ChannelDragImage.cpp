#include "drum/UI/ChannelDragImage.h"

#include <algorithm>

#include "UI/DrawContext.h"

namespace UI
{
namespace
{
// Added to the window's own transparency, so the list shows through the picture.
constexpr int32_t kExtraTransparency = 120;
} // namespace

ChannelDragImage::ChannelDragImage(Frame* pFrame, Window* pParent, const Image& image)
    : Window(pFrame, pParent, "ChannelDragImage")
    , m_image(image)
{
    if (!m_image.IsEmpty())
        SetSize(m_image->width, m_image->height);
}

void ChannelDragImage::Paint(DrawContext* pDC)
{
    if (m_image.IsEmpty())
        return;
    const uint8_t t = uint8_t(std::min(int32_t(GetTransparency()) + kExtraTransparency, 255));
    pDC->DrawImage(*m_image, Rect(0, m_image->width - 1, 0, m_image->height - 1), Point(0, 0), t);
}
} // namespace UI
