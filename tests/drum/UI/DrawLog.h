#pragma once

// A drawing context that notes the images, lines and rectangles a window draws, at the
// points the window passes (its own coordinates), and draws nothing.

#include <vector>

#include "UI/ImageData.h"
#include "UI/MemoryDrawContext.h"

namespace DrawLog
{
struct ImageCall
{
    Point at;
    Size size;
    uint8_t uTransparency;
};
struct LineCall
{
    Point from;
    Point to;
    Color colour;
};

class Recorder : public UI::MemoryDrawContext
{
public:
    Recorder() : MemoryDrawContext(SharedPtr<String>(new String("DrawLog"))) { SetSize(Size(800, 600)); }
    void DrawImageEx(const UI::ImageData& image, const Rect&, const Point& dst, uint8_t uTransparency, bool) override
    {
        images.push_back({dst, Size(image.width, image.height), uTransparency});
    }
    void DrawLine(const Point& from, const Point& to, Color colour, bool, uint8_t) override
    {
        lines.push_back({from, to, colour});
    }
    void DrawRect(const Rect& rect, int iMode, Color colour, uint8_t) override
    {
        if (iMode == 1)
            fills.push_back({rect, colour});
    }

    std::vector<ImageCall> images;
    std::vector<LineCall> lines;
    std::vector<std::pair<Rect, Color>> fills;
};
} // namespace DrawLog
