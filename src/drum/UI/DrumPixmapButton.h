#pragma once

#include <optional>

#include "UI/PixmapButton.h"

namespace UI
{
class Skin;

// How the skin draws and places one of its image buttons: the images "<key>UnselectedImage"
// and "<key>SelectedImage", and the top-left corner of "<key>Rect".
struct SkinButtonLook
{
    Image normal;
    Image pressed;
    Point position;

    static SkinButtonLook Read(const Skin& skin, const String& strKey);
};

// The image button of the master view (add, delete, info, song mode, record, play, stop,
// slave to host): a pixmap button that leaves the keyboard focus where it is when clicked.
// It declares no class of its own to the object model: its class name is
// "UI::PixmapButton", so layout files record it as a pixmap button. UI thread only.
class DrumPixmapButton : public PixmapButton
{
public:
    DrumPixmapButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal, const Image& pressed,
                     const std::optional<Point>& position = std::nullopt);
};
} // namespace UI
