/*
 * Draws one picture as a window: the constructors and SetImage take the window's size from the
 * image, and Paint draws it from its top-left corner with the window's effective transparency.
 */
#include "UI/Bitmap.h"

#include "UI/DrawContext.h"
#include "UI/ImageCache.h"

namespace UI
{
Bitmap::Bitmap(Frame* pFrame, Window* pParent, const String& strName, const Image& image, const Point& position,
               int32_t iDesignRole)
    : Window(pFrame, pParent, strName)
    , m_image(image)
{
    SetEnabled(false);
    // An empty image has no size to give, so the window keeps the one it has; the position below
    // still applies.
    if (!m_image.IsEmpty())
        SetSize(m_image->width, m_image->height);
    SetGeometry(position.x, position.y, GetWidth(), GetHeight());
    SetDesignRole(iDesignRole);
}

Bitmap::Bitmap(Frame* pFrame, Window* pParent, const String& strName, const String& strResourceName,
               const Point& position, int32_t iDesignRole)
    : Bitmap(pFrame, pParent, strName, LoadImage(strResourceName), position, iDesignRole)
{
}

void Bitmap::SetImage(const String& strResourceName)
{
    m_image = LoadImage(strResourceName);
    if (!m_image.IsEmpty())
        SetSize(m_image->width, m_image->height);
    Invalidate();
}

void Bitmap::Paint(DrawContext* pDC)
{
    if (m_image.IsEmpty() || !m_image->Data() || m_image->width <= 0 || m_image->height <= 0)
        return;
    const Size size = GetSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    // Rect takes inclusive edges as left, right, top, bottom: a 200 x 100 window gives (0, 199, 0,
    // 99).
    pDC->DrawImage(*m_image, Rect(0, size.width - 1, 0, size.height - 1), Point(0, 0), GetEffectiveTransparency());
}

bool Bitmap::OnMouseDown(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    sigClicked();
    return true;
}
} // namespace UI
