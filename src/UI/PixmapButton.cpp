/*
 * Draws a button from one of two images, depending on whether it is pressed. The constructors and
 * SetImages store the pair and size the button from the normal image, and Paint picks one through
 * GetShownImage each time. Loading by prefix builds two file names and then takes the same route.
 */
#include "UI/PixmapButton.h"

#include "UI/DrawContext.h"
#include "UI/ImageCache.h"

namespace UI
{
namespace
{
String NormalName(const String& strPrefix)
{
    // No separator is added: the prefix "skin/Ok" gives "skin/OkNormal.png".
    return strPrefix + "Normal.png";
}

String PressedName(const String& strPrefix)
{
    return strPrefix + "Pressed.png";
}
} // namespace

PixmapButton::PixmapButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal,
                           const Image& pressed, const std::optional<Point>& position)
    : Button(pFrame, pParent, strName, Momentary)
    , m_normal(normal)
    , m_pressed(pressed)
{
    Place(position);
}

PixmapButton::PixmapButton(Frame* pFrame, Window* pParent, const String& strName)
    : Button(pFrame, pParent, strName, Momentary)
{
}

PixmapButton::PixmapButton(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix,
                           const std::optional<Point>& position)
    : PixmapButton(pFrame, pParent, strName, LoadImage(NormalName(strPrefix)), LoadImage(PressedName(strPrefix)),
                   position)
{
}

void PixmapButton::Place(const std::optional<Point>& position)
{
    // Sized first, because SetGeometry below is given the current width and height.
    if (!m_normal.IsEmpty())
        SetSize(m_normal->width, m_normal->height);
    if (position)
        SetGeometry(position->x, position->y, GetWidth(), GetHeight());
}

void PixmapButton::SetImages(const Image& normal, const Image& pressed)
{
    m_normal = normal;
    m_pressed = pressed;
    // An empty normal image leaves the old size in place, and Paint then draws nothing.
    if (!m_normal.IsEmpty())
        SetSize(m_normal->width, m_normal->height);
    Invalidate();
}

void PixmapButton::SetImages(const String& strPrefix)
{
    // Both are loaded before either member changes, so an exception while loading leaves the old
    // pair whole.
    const Image pressed = LoadImage(PressedName(strPrefix));
    const Image normal = LoadImage(NormalName(strPrefix));
    SetImages(normal, pressed);
}

const Image& PixmapButton::GetShownImage() const noexcept
{
    return m_bDown || IsCaptured() ? m_pressed : m_normal;
}

void PixmapButton::Paint(DrawContext* pDC)
{
    if (!HasImages())
        return;
    // The image goes down first, so whatever Window::Paint draws lies on top.
    GetShownImage().DrawTo(*pDC, Point(0, 0), GetEffectiveTransparency());
    Window::Paint(pDC);
}
} // namespace UI
