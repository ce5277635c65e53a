/*
 * Paints the slider and scroll-bar pictures and returns them in a map keyed by resource name. The
 * slider looks are whole canvases, while Piece cuts the scroll-bar track and thumb into a left
 * cap, a one-column middle and a right cap. DrawHostImages runs the painters in turn and checks
 * the number of pictures before returning them.
 */
#include "HostArt.h"

#include <stdexcept>

namespace SkinGen
{
namespace
{
constexpr int kSliderWidth = 94;
constexpr int kSliderHeight = 12;
constexpr int kMiddle = 46; // the centred look's zero mark: columns 46 and 47
constexpr int kTrackHeight = 14;
constexpr int kThumbHeight = 10;

const RGBA kGroove = Hex(0x2A2A2A);
const RGBA kEdge = Hex(0x888888);
const RGBA kFill = Hex(0xFFFFFF);

Canvas SliderBackground(bool bCentred)
{
    Canvas c(kSliderWidth, kSliderHeight);
    c.Fill(Path::RoundRect(0, 2, kSliderWidth, kSliderHeight - 4, 2), Solid(kEdge));
    // One pixel smaller on each side than the shape below, which leaves a one-pixel outline in the
    // edge colour.
    c.Fill(Path::RoundRect(1, 3, kSliderWidth - 2, kSliderHeight - 6, 1.5), Solid(kGroove));
    if (bCentred)
        c.FillRect(kMiddle, 0, 2, kSliderHeight, Solid(kEdge));
    return c;
}

// The fill drawn over the background column by column: a bright bar inside the groove.
Canvas SliderOverlay(bool bCentred)
{
    Canvas c(kSliderWidth, kSliderHeight);
    c.FillRect(1, 3, kSliderWidth - 2, kSliderHeight - 6, VerticalGradient(3, kFill, kSliderHeight - 3, Hex(0xB8B8B8)));
    // The mark is repeated here, or a fill reaching the middle would hide the one in the
    // background.
    if (bCentred)
        c.FillRect(kMiddle, 0, 2, kSliderHeight, Solid(kEdge));
    return c;
}

Canvas Piece(const Canvas& whole, int x, int w)
{
    Canvas piece(w, whole.Height());
    piece.Copy(whole, x, 0, w, whole.Height(), 0, 0);
    return piece;
}

Canvas Track()
{
    Canvas c(20, kTrackHeight);
    c.Fill(Path::RoundRect(0, 0, 20, kTrackHeight, 4), Solid(kEdge));
    c.Fill(Path::RoundRect(1, 1, 18, kTrackHeight - 2, 3), Solid(kGroove));
    return c;
}

Canvas Thumb()
{
    Canvas c(20, kThumbHeight);
    c.Fill(Path::RoundRect(0, 0, 20, kThumbHeight, 3), VerticalGradient(0, kFill, kThumbHeight, Hex(0xA0A0A0)));
    return c;
}
} // namespace

std::map<std::string, Canvas> DrawHostImages()
{
    std::map<std::string, Canvas> images;
    // emplace keeps the first picture of a name, so a duplicate name leaves the map short and the
    // count check below throws.
    auto put = [&](const std::string& strName, Canvas canvas) {
        images.emplace("UI/png/" + strName, std::move(canvas));
    };
    put("Slider_Left_Background.png", SliderBackground(false));
    put("Slider_Left_Overlay.png", SliderOverlay(false));
    put("Slider_Center_Background.png", SliderBackground(true));
    put("Slider_Center_Overlay.png", SliderOverlay(true));
    const Canvas track = Track();
    put("ScrollBar_TrackLeft.png", Piece(track, 0, 5));
    // The corners have a radius of 4 and stay within the five-column caps, so column 10 is plain
    // and can be repeated to any width.
    put("ScrollBar_TrackHFill.png", Piece(track, 10, 1));
    put("ScrollBar_TrackRight.png", Piece(track, 15, 5));
    const Canvas thumb = Thumb();
    put("ScrollBar_ThumbLeft.png", Piece(thumb, 0, 4));
    put("ScrollBar_ThumbHFill.png", Piece(thumb, 10, 1));
    put("ScrollBar_ThumbRight.png", Piece(thumb, 16, 4));
    if (images.size() != kHostImageCount)
        throw std::logic_error("the host slider's image list and its count differ");
    return images;
}
} // namespace SkinGen
