#pragma once

// Where the sliders and knobs of the channel strips and the info panel show a value, and which
// value a place on them gives, judged from outside. A control's travel comes from the default
// skin's layout (tools/skingen/DefaultSkinLayout.h); the range of values it covers is the one
// the manual and docs/drum-editor-panels.md give (pitch two octaves either way in cents, decay
// 0 to 1, high-pass 20 to 13000, low-pass 30 to 19000, volume 0 to 1, pan -1 to 1), written
// here as numbers of the test's own, never read from the program's constants. Each control
// maps its range linearly onto its travel:
// - a slider (the info panel's pitch, decay, high-pass and low-pass; a strip's volume): its
//   handle's left edge lies p pixels right of the slider's left edge, for p from 0 to the
//   slider's width less the handle's; a click on the track away from the handle puts the
//   handle's middle under the pointer;
// - a strip's pan knob: its arc runs from straight up to the angle pi/2 - 2.15 * pan (radians,
//   counter-clockwise), none at the centre; a drag moves the pan by one percent of the knob's
//   range a pixel, 0.02, right and up increasing.

#include "ProgramDriver.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace E2E
{
// A value range as the manual and the panel's documentation state it.
struct ValueRange
{
    double dMin;
    double dMax;

    double At(double dPart) const { return dMin + dPart * (dMax - dMin); }
    double PartOf(double dValue) const { return (dValue - dMin) / (dMax - dMin); }
};

// A slider on screen: its left edge and the row through its track, in the coordinates of the
// window that holds it, and its handle's width.
struct SliderPlace
{
    int iLeft = 0;
    int iTop = 0;
    int iWidth = 0;
    int iHandle = 0;
    int iTrackY = 0;

    // The handle's travel in pixels.
    int Travel() const { return iWidth - iHandle; }
    // Where the handle's middle stands at the part of its travel.
    double MiddleAt(double dPart) const { return iLeft + dPart * Travel() + 0.5 * (iHandle - 1); }
    // The point a click at travel position p (0 to Travel()) is made at.
    int ClickX(int iPosition) const { return iLeft + iHandle / 2 + iPosition; }
};

// An image of the default skin or of the resource archive, by name; fails the test when there
// is none.
inline DefaultSkin::ImageEntry SkinImage(const char* pszName)
{
    for (const DefaultSkin::ImageEntry& entry : DefaultSkin::kSkinImages)
        if (std::strcmp(entry.pszName, pszName) == 0)
            return entry;
    for (const DefaultSkin::ImageEntry& entry : DefaultSkin::kResourceImages)
        if (std::strcmp(entry.pszName, pszName) == 0)
            return entry;
    ADD_FAILURE() << "no skin image " << pszName;
    return {pszName, 0, 0};
}
// Its width.
inline int SkinImageWidth(const char* pszName)
{
    return SkinImage(pszName).width;
}

// A slider of the info panel, in the panel's coordinates.
inline SliderPlace InfoPanelSlider(const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    return {rect.x, rect.y, rect.width, SkinImageWidth("mac_resources/InfoPanelSliderHandleUnselectedImage.png"),
            rect.y + DefaultSkin::kSliderTrackTop + DefaultSkin::kSliderTrackHeight / 2};
}

// The volume slider of strip i, in the editor's coordinates.
inline SliderPlace StripVolumeSlider(int iStrip)
{
    const DefaultSkin::RectEntry rect = SkinRect("ChannelVolumeSliderRect");
    const int iTop = DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + rect.y;
    return {rect.x, iTop, rect.width, SkinImageWidth("SliderHandleUnselectedImage"), iTop + rect.height / 2};
}

// The middle of a slider's handle as the shot shows it (in the shot's coordinates, the slider
// placed as given): the mean column of the light pixels in the rows above its track, where only
// the handle is light; -1 when none are.
inline double HandleMiddle(const Shot& shot, const SliderPlace& slider, int iRows = 4)
{
    double dSum = 0.0;
    int iCount = 0;
    for (int y = slider.iTop + 1; y < slider.iTop + 1 + iRows && y < shot.iHeight; ++y)
        for (int x = slider.iLeft; x < slider.iLeft + slider.iWidth && x < shot.iWidth; ++x)
        {
            const uint32_t c = shot.At(x, y);
            if (std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) >= 0x80)
            {
                dSum += x;
                ++iCount;
            }
        }
    return iCount ? dSum / iCount : -1.0;
}

// The pan knob: the angle its arc's far end stands at for a pan, and a drag's pixels for a
// change of pan.
inline constexpr ValueRange kPanRange{-1.0, 1.0};
inline constexpr double kPanArcSweep = 2.15;
inline constexpr double kPanPerPixel = 0.02;
inline double PanArcEnd(double dPan)
{
    return std::numbers::pi / 2 - kPanArcSweep * dPan;
}

// The far end of the arc of strip i's pan knob as the shot of the editor shows it: the angle
// (radians, counter-clockwise from the right, pi/2 straight up) of the arc's pixel farthest from
// the top, among the pixels the arc's colour covers at least half; NaN when the knob shows no
// arc.
inline double ShownPanArcEnd(const Shot& editor, int iStrip)
{
    const DefaultSkin::RectEntry knob = SkinRect("ChannelPanKnobRect");
    const int iLeft = knob.x, iTop = DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + knob.y;
    const double cx = iLeft + knob.width / 2.0, cy = iTop + knob.height / 2.0;
    double dEnd = NAN, dFarthest = -1.0;
    for (int y = iTop; y < iTop + knob.height && y < editor.iHeight; ++y)
        for (int x = iLeft; x < iLeft + knob.width && x < editor.iWidth; ++x)
        {
            // The arc's amber over the knob's grey: its red well above its blue.
            const uint32_t c = editor.At(x, y);
            if (int(c >> 16 & 0xFF) - int(c & 0xFF) < 0x5C)
                continue;
            // From the top, counter-clockwise positive, within half a turn either way.
            double dFromTop = std::atan2(cy - (y + 0.5), (x + 0.5) - cx) - std::numbers::pi / 2;
            if (dFromTop <= -std::numbers::pi)
                dFromTop += 2 * std::numbers::pi;
            if (std::fabs(dFromTop) > dFarthest)
            {
                dFarthest = std::fabs(dFromTop);
                dEnd = std::numbers::pi / 2 + dFromTop;
            }
        }
    return dEnd;
}
} // namespace E2E
