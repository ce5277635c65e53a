#pragma once

#include <optional>

#include "UI/PixmapButton.h"

namespace UI
{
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
