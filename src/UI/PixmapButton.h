#pragma once

#include <optional>

#include "UI/Button.h"
#include "UI/Image.h"

namespace UI
{
// The image button: a Button drawn from a normal and a pressed image of the same size. The
// pressed image shows while the button is down or holds the mouse capture (so a Momentary
// press dragged outside still looks pressed), the normal one otherwise; when either image is
// empty nothing is drawn, children included. The button takes the normal image's size,
// locked against later geometry calls, so a skin rectangle places it by its top-left corner
// only. UI thread only.
class PixmapButton : public Button
{
    TAMBORO_OBJECT(UI::PixmapButton, UI::Button)

public:
    // Momentary; the images are shared, not copied; the size of a non-empty normal image;
    // moved to position when one is given.
    PixmapButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal, const Image& pressed,
                 const std::optional<Point>& position = std::nullopt);
    // Momentary, two empty images, no size.
    PixmapButton(Frame* pFrame, Window* pParent, const String& strName);
    // The resource images strPrefix + "Normal.png" and strPrefix + "Pressed.png" (the prefix
    // carries any folder and separator).
    PixmapButton(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix,
                 const std::optional<Point>& position = std::nullopt);

    // Replaces both images, takes a non-empty normal image's size and repaints.
    void SetImages(const Image& normal, const Image& pressed);
    // The resource images strPrefix + "Normal.png" and strPrefix + "Pressed.png".
    void SetImages(const String& strPrefix);

    const Image& GetNormalImage() const noexcept { return m_normal; }
    const Image& GetPressedImage() const noexcept { return m_pressed; }

    void Paint(DrawContext* pDC) override;

protected:
    // The image Paint shows now: pressed while down or captured, else normal.
    const Image& GetShownImage() const noexcept;
    // Both images hold pixels.
    bool HasImages() const noexcept { return !m_normal.IsEmpty() && !m_pressed.IsEmpty(); }

private:
    void Place(const std::optional<Point>& position);

    Image m_normal;
    Image m_pressed;
};
} // namespace UI
