#pragma once

#include "UI/Image.h"
#include "UI/Window.h"

namespace UI
{
// A window that shows one image at its own size (the background pictures of the views). It
// is made disabled, so presses fall through to the window beneath; enabled, every press
// (double clicks included) emits sigClicked. Children are not painted. UI thread only.
class Bitmap : public Window
{
    TAMBORO_OBJECT(UI::Bitmap, UI::Window, SIGNALS((sigClicked)))

public:
    // A non-empty image sets the window's size, locked; then the window moves to position.
    Bitmap(Frame* pFrame, Window* pParent, const String& strName, const Image& image, const Point& position,
           int32_t iDesignRole = 0);
    // The same with the resource image of that name.
    Bitmap(Frame* pFrame, Window* pParent, const String& strName, const String& strResourceName, const Point& position,
           int32_t iDesignRole = 0);

    // Loads the resource image, takes its size when it is not empty, repaints.
    void SetImage(const String& strResourceName);
    const Image& GetImage() const noexcept { return m_image; }

    void Paint(DrawContext* pDC) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;

private:
    Image m_image;
};
} // namespace UI
