// The drum UI's sliders, pan knob and scroll bar with the built-in skin's images and values,
// driven on the headless frame; their screenshots compared with golden pictures.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "drum/UI/BuiltInSkinTest.h"
#include "UI/ImageCache.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/DrumScrollBar.h"
#include "drum/UI/DrumSlider.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/PanKnob.h"
#include "drum/UI/Skin.h"
#include "drum/UI/VolumeSlider.h"

namespace
{
using DrumWidgets::kPanel;

// Drives the drum sliders, pan knob and scroll bar with mouse input on a headless host, then
// compares their screenshots with expected pictures. For the sliders the golden picture is
// composed from the skin's images and margins, repeating the layout on its own terms. The knob's
// arc is judged by counting pixels that differ from the bare background, and the scroll bar's
// thumb by comparing bars with each other. Pictures are taken after Pump, and those that show a
// pressed state are taken between press and release.
UI::Image Resource(const char* pszName)
{
    return UI::LoadImage(String("mac_resources/") + pszName);
}

// The largest difference of one colour channel.
int32_t ChannelDistance(uint32_t a, uint32_t b)
{
    // The worst channel counts, not the sum: 0x102030 against 0x112840 differs by 1, 8 and 16 and
    // gives 16.
    int32_t iWorst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        iWorst = std::max(iWorst, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
    return iWorst;
}

class DrumValueWidgetsTest : public DrumWidgets::BuiltInSkinTest
{
protected:
    WidgetShot::Picture Shot()
    {
        // Pending painting has to reach the fake screen before the picture is taken from it.
        host->Pump();
        return WidgetShot::Grab(system, *host);
    }
};

// ---- DrumSlider

class UserPositions : public Object
{
    TAMBORO_OBJECT(UserPositions, Object, SLOTS((slotUser, (uint, u))))

public:
    explicit UserPositions(UI::Slider* p) : Object("UserPositions")
    {
        // A signal that cannot be connected is reported right here; otherwise it would only show
        // later as an empty list.
        EXPECT_TRUE(Connect(p, "2sigUserPositionChanged(uint)", this, "1slotUser(uint)"));
    }
    void slotUser(uint u) { positions.push_back(u); }
    std::vector<uint32_t> positions;
};

TEST_F(DrumValueWidgetsTest, ADrumSliderPressJumpsAndDraggingPastTheEndReachesTheMaximum)
{
    auto* slider = new UI::DrumSlider(Frame(), panel, "Pitch Slider", "InfoPanel", Skin());
    slider->SetGeometry(40, 40, 200, 80);
    const int32_t hw = Resource("InfoPanelSliderHandleSelectedImage.png")->width;
    const int32_t L = Skin()->GetInt("InfoPanelSliderTrackLeftMargin");
    const int32_t R = Skin()->GetInt("InfoPanelSliderTrackRightMargin");
    EXPECT_EQ(slider->GetHeight(),
              Skin()->GetInt("InfoPanelSliderTrackTopMargin") + Resource("InfoPanelSliderTrackHTileImage.png")->height +
                  Skin()->GetInt("InfoPanelSliderTrackBottomMargin") + Skin()->GetInt("InfoPanelSliderTickHeight"));
    // The positions are pixels of handle travel, so the handle's width and the right margin come
    // off the width of 200.
    EXPECT_EQ(slider->GetMaximum(), uint32_t(200 - R - hw));
    UserPositions user(slider);
    const int32_t y = 45;
    // A press on the track away from the handle jumps: the handle's centre comes under the mouse.
    host->MouseDown(Point(40 + L + hw / 2 + 100, y));
    EXPECT_EQ(slider->GetPosition(), 100u);
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::Dragging);
    // The pointer is far past the slider's right edge at 239; the position stops at the maximum.
    host->MouseMove(Point(390, y));
    EXPECT_EQ(slider->GetPosition(), slider->GetMaximum());
    host->MouseUp(Point(390, y));
    // One entry for the press and one for the drag: the release at the same place reports nothing
    // more.
    EXPECT_EQ(user.positions, (std::vector<uint32_t>{100, slider->GetMaximum()}));

    slider->SetSnapPositions({10, 20});
    // The press asks for 15, exactly between the two snap positions, and the upper one is taken.
    host->Click(Point(40 + L + hw / 2 + 15, y));
    EXPECT_EQ(slider->GetPosition(), 20u);
}

TEST_F(DrumValueWidgetsTest, ADrumSliderTickCountRepaintsOnlyWhenItChanges)
{
    auto* slider = new UI::DrumSlider(Frame(), panel, "Decay Slider", "InfoPanel", Skin());
    slider->SetGeometry(40, 40, 200, 10);
    // The first count is set outside the check, so that the same 12 can then be shown to cause no
    // repaint.
    slider->SetTickCount(12);
    EXPECT_TRUE(DirtyAfter([&] { slider->SetTickCount(12); }).empty());
    EXPECT_FALSE(DirtyAfter([&] { slider->SetTickCount(24); }).empty());
}

TEST_F(DrumValueWidgetsTest, ADrumSliderWithoutItsSkinKeysThrowsInvalidSkin)
{
    // A prefix the skin has no keys for must make the constructor throw.
    EXPECT_THROW(new UI::DrumSlider(Frame(), panel, "Slider", "Missing", Skin()), UI::Exception::InvalidSkin);
}

// Sliders with 0, 1 and 12 ticks, one with a track narrower than its end images, and one
// focused (selected handle) after a press and release.
TEST_F(DrumValueWidgetsTest, ScreenshotShowsDrumSlidersWithTicksAndTheFocusedHandle)
{
    struct Placed
    {
        Point at;
        int32_t iWidth;
        uint32_t uTicks;
        uint32_t uPosition;
    };
    const Placed placed[] = {
        {{20, 20}, 200, 0, 0}, {{20, 60}, 200, 1, 50}, {{20, 100}, 240, 12, 228}, {{20, 140}, 6, 0, 0}};
    for (const Placed& p : placed)
    {
        auto* s = new UI::DrumSlider(Frame(), panel, "Slider", "InfoPanel", Skin());
        // The geometry comes before the position because the maximum depends on the width; 228 is
        // meant for the slider of 240.
        s->SetGeometry(p.at.x, p.at.y, p.iWidth, 10);
        s->SetTickCount(p.uTicks);
        s->SetPosition(p.uPosition);
    }
    auto* focused = new UI::DrumSlider(Frame(), panel, "Focused", "InfoPanel", Skin());
    focused->SetGeometry(20, 200, 200, 10);
    const UI::Image handle = Resource("InfoPanelSliderHandleUnselectedImage.png");
    const UI::Image handleLit = Resource("InfoPanelSliderHandleSelectedImage.png");
    // The press aims the handle's centre at position 77. The left margin is not added here, so
    // this works out only with a margin of 0.
    host->Click(Point(20 + handleLit->width / 2 + 77, 205));
    EXPECT_TRUE(focused->IsFocused());
    EXPECT_EQ(focused->GetPosition(), 77u);

    const UI::Image left = Resource("InfoPanelSliderTrackLeftImage.png");
    const UI::Image right = Resource("InfoPanelSliderTrackRightImage.png");
    const UI::Image tile = Resource("InfoPanelSliderTrackHTileImage.png");
    const int32_t top = Skin()->GetInt("InfoPanelSliderTrackTopMargin");
    // Ticks start below the track and its bottom margin, and their height completes the slider's.
    const int32_t y0 = top + tile->height + Skin()->GetInt("InfoPanelSliderTrackBottomMargin");
    const int32_t tickHeight = Skin()->GetInt("InfoPanelSliderTickHeight");
    const int32_t height = y0 + tickHeight;
    const Color tick = Skin()->GetColor("InfoPanelSliderTickColor");
    const int32_t L = Skin()->GetInt("InfoPanelSliderTrackLeftMargin");
    const int32_t hw = handleLit->width;

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    // Lays one slider as expected: track ends and tiles, ticks, then the handle over them.
    // Positions and tick places are pixels from the slider's left edge.
    const auto lay = [&](const Point& at, int32_t w, uint32_t uTicks, uint32_t uPosition, const UI::Image& h) {
        const Rect window(at, Size(w, height));
        golden.Lay(left, at + Point(0, top), 0);
        for (int32_t x = left->width; x < w - right->width; ++x)
            golden.Lay(tile, at + Point(x, top), 0);
        golden.Lay(right, at + Point(w - right->width, top), 0);
        const int32_t cl = L + hw / 2;
        const int32_t cw = w - Skin()->GetInt("InfoPanelSliderTrackRightMargin") - hw;
        for (uint32_t i = 0; i < uTicks; ++i)
        {
            // A single tick is a case of its own, since uTicks - 1 would divide by zero. Otherwise
            // the ticks spread evenly over cw, and 0.5 rounds to the nearest pixel: with cw 220
            // and 12 ticks, tick 1 stands 20 and tick 11 stands 220 to the right of cl.
            const int32_t x = uTicks == 1 ? cl : cl + int32_t(float(i) / float(uTicks - 1) * float(cw) + 0.5f);
            // The rectangle's bottom row is included, so it reaches one row past the slider; the
            // window rectangle passed along cuts that row off.
            golden.Blend(Rect(at.x + x, at.x + x, at.y + y0, at.y + y0 + tickHeight), tick, 0, window);
        }
        golden.Lay(h, at + Point(L + int32_t(uPosition), 0), 0);
        // The window clips what reaches past its right edge.
        golden.Fill(Rect(at.x + w, at.x + L + int32_t(uPosition) + hw - 1, at.y, at.y + height - 1), kPanel);
    };
    for (const Placed& p : placed)
        lay(p.at, p.iWidth, p.uTicks, p.uPosition, handle);
    lay(Point(20, 200), 200, 0, 77, handleLit);
    WidgetShot::ExpectMatches(Shot(), golden, "drum", "drum-sliders", 3);
}

// ---- VolumeSlider

TEST_F(DrumValueWidgetsTest, AVolumeSliderIsDraggingFromPressToReleaseAndShowsTheSelectedHandleMeanwhile)
{
    auto* slider = new UI::VolumeSlider(Frame(), panel, "Volume Slider", Skin());
    const UI::Image background = Skin()->GetImage("SliderBackgroundSelectedImage");
    EXPECT_EQ(slider->GetSize(), Size(background->width, background->height));
    slider->SetGeometry(100, 100, 500, 500); // the size stays the image's
    EXPECT_EQ(slider->GetSize(), Size(background->width, background->height));
    const int32_t hw = Skin()->GetImage("SliderHandleSelectedImage")->width;
    // The background image fixes the width, so the handle's travel is that width less its own.
    EXPECT_EQ(slider->GetMaximum(), uint32_t(background->width - hw));

    EXPECT_FALSE(slider->IsDragging());
    // Half the handle's width is added so that the handle's centre lands under the mouse at
    // position 20.
    host->MouseDown(Point(100 + hw / 2 + 20, 105));
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(slider->IsGrabbed());
    EXPECT_EQ(slider->GetPosition(), 20u);
    host->MouseMove(Point(100 + hw / 2 + 30, 105));
    EXPECT_TRUE(slider->IsDragging());
    host->MouseUp(Point(100 + hw / 2 + 30, 105));
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(slider->IsGrabbed());

    // With Option held the same press neither grabs the handle nor starts a drag. The key is let
    // go at the end, so that it does not colour later input.
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    host->MouseDown(Point(105, 105));
    EXPECT_FALSE(slider->IsGrabbed());
    EXPECT_FALSE(slider->IsDragging());
    host->MouseUp(Point(105, 105));
    system.SetKeyModifiers(0);
}

TEST_F(DrumValueWidgetsTest, ScreenshotShowsVolumeSlidersSelectedUnselectedAndGrabbed)
{
    auto* plain = new UI::VolumeSlider(Frame(), panel, "Plain", Skin());
    plain->SetGeometry(20, 20, 0, 0);
    plain->SetPosition(10);
    auto* selected = new UI::VolumeSlider(Frame(), panel, "Selected", Skin());
    selected->SetGeometry(20, 60, 0, 0);
    selected->SetSelected(true);
    selected->SetPosition(40);
    auto* grabbed = new UI::VolumeSlider(Frame(), panel, "Grabbed", Skin());
    grabbed->SetGeometry(20, 100, 0, 0);
    const int32_t hw = Skin()->GetImage("SliderHandleSelectedImage")->width;
    host->MouseDown(Point(20 + hw / 2 + 25, 105));
    // The picture is taken while the button is still held, because the grabbed handle goes back to
    // normal on release.
    const WidgetShot::Picture actual = Shot();
    host->MouseUp(Point(20 + hw / 2 + 25, 105));

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    // Two things vary on their own here: being selected changes the background, being dragged
    // changes the handle. The handles lie at 20 plus the position, so 10, 40 and 25 give x 30, 60
    // and 45.
    golden.Lay(Skin()->GetImage("SliderBackgroundUnselectedImage"), Point(20, 20), 0);
    golden.Lay(Skin()->GetImage("SliderHandleUnselectedImage"), Point(30, 20), 0);
    golden.Lay(Skin()->GetImage("SliderBackgroundSelectedImage"), Point(20, 60), 0);
    golden.Lay(Skin()->GetImage("SliderHandleUnselectedImage"), Point(60, 60), 0);
    golden.Lay(Skin()->GetImage("SliderBackgroundUnselectedImage"), Point(20, 100), 0);
    golden.Lay(Skin()->GetImage("SliderHandleSelectedImage"), Point(45, 100), 0);
    WidgetShot::ExpectMatches(actual, golden, "drum", "volume-sliders", 3);
}

// ---- PanKnob

TEST_F(DrumValueWidgetsTest, APanKnobMapsItsEndsToTheArcAnglesAndDragsTwoHundredAPixel)
{
    auto* knob = new UI::PanKnob(Frame(), panel, "Pan Knob", Skin());
    knob->SetGeometry(50, 50, 0, 0);
    const UI::Image background = Skin()->GetImage("KnobBackgroundImage");
    EXPECT_EQ(knob->GetSize(), Size(background->width, background->height));
    // The two angles lie evenly around 1.5708, a quarter turn, which points straight up: 2.15 to
    // either side.
    EXPECT_FLOAT_EQ(knob->GetMinAngle(), 3.7207966f);
    EXPECT_FLOAT_EQ(knob->GetMaxAngle(), -0.57920372f);
    EXPECT_NEAR(knob->PositionToAngle(0), UI::PanKnob::kCentreAngle, 1e-6);
    host->MouseDown(Point(60, 60));
    host->MouseMove(Point(61, 60));
    // One pixel to the right gives 200, so the whole way from -10000 to 10000 takes 100 pixels.
    EXPECT_EQ(knob->GetPosition(), 200);
    host->MouseUp(Point(61, 60));
}

// Knobs at the centre, the minimum, half left and half right: the arc grows from the top
// toward the side of the position and only there.
TEST_F(DrumValueWidgetsTest, ScreenshotShowsThePanArcOnTheSideOfThePosition)
{
    const int32_t positions[] = {0, -10000, -5000, 5000, 10000};
    for (int i = 0; i < 5; ++i)
    {
        auto* knob = new UI::PanKnob(Frame(), panel, "Pan Knob", Skin());
        knob->SetGeometry(20 + i * 50, 20, 0, 0);
        knob->SetPosition(positions[i]);
    }
    const WidgetShot::Picture actual = Shot();
    const UI::Image background = Skin()->GetImage("KnobBackgroundImage");
    // The same knobs without their arcs. Whatever differs clearly from this picture is taken to be
    // arc.
    WidgetShot::Picture bare(Size(400, 300), kPanel);
    for (int i = 0; i < 5; ++i)
        bare.Lay(background, Point(20 + i * 50, 20), 0);
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "pan-knobs.png", actual));
    const int32_t w = background->width;
    const int32_t h = background->height;
    for (int i = 0; i < 5; ++i)
    {
        // Twice the column plus one stands for the pixel's middle, which avoids halves. With w 30,
        // column 13 gives 27 < 28 and counts as left, column 16 gives 33 > 32 and counts as right,
        // and 14 and 15 count for neither.
        int iLeft = 0;
        int iRight = 0;
        int iBelowCentre = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const Point at(20 + i * 50 + x, 20 + y);
                // The arc's colour, not the rounding of the background's blend.
                if (ChannelDistance(actual.At(at.x, at.y), bare.At(at.x, at.y)) < 24)
                    continue;
                // The centre lies at w / 2; columns within a pixel of it count for neither side.
                if (2 * x + 1 < w - 2)
                    ++iLeft;
                else if (2 * x + 1 > w + 2)
                    ++iRight;
                if (2 * y + 1 > h + 2)
                    ++iBelowCentre;
            }
        // At the minimum the arc ends at 3.72, past the horizontal at 3.14, so some of it lies
        // below the centre. Halfway there it ends at about 2.65 and stays above. At the centre a
        // few stray pixels are allowed.
        switch (positions[i])
        {
        case 0:
            EXPECT_LT(iLeft + iRight, 4) << "centre";
            break;
        case -10000:
            EXPECT_GT(iLeft, 20);
            EXPECT_EQ(iRight, 0);
            EXPECT_GT(iBelowCentre, 0); // past the horizontal, toward the lower left
            break;
        case -5000:
            EXPECT_GT(iLeft, 10);
            EXPECT_EQ(iRight, 0);
            EXPECT_EQ(iBelowCentre, 0);
            break;
        default:
            EXPECT_GT(iRight, 10) << positions[i];
            EXPECT_EQ(iLeft, 0) << positions[i];
        }
    }
}

// ---- DrumScrollBar

TEST_F(DrumValueWidgetsTest, ADrumScrollBarKeepsItsArrowsTogetherAtTheBottomAndItsWidth)
{
    auto* bar = new UI::DrumScrollBar(Frame(), panel, "Channel", Skin());
    EXPECT_EQ(bar->GetName(), String("Channel ScrollBar"));
    const UI::Image up = Resource("ChannelScrollBarUpArrowUnselectedImage.png");
    const UI::Image down = Resource("ChannelScrollBarDownArrowUnselectedImage.png");
    bar->SetGeometry(300, 10, 99, 200);
    // The width of 99 is ignored in favour of the arrow image's.
    EXPECT_EQ(bar->GetWidth(), up->width);
    EXPECT_EQ(bar->GetIncrementArrowRect(), Rect(0, down->width - 1, 200 - down->height, 199));
    // The up arrow's last row is also the down arrow's first, so the two images overlap by one
    // row.
    EXPECT_EQ(bar->GetDecrementArrowRect().bottom, 200 - down->height);
    // The thumb image holds 16 frames one above the other, and the thumb may not get shorter than
    // one of them.
    EXPECT_EQ(bar->GetMinThumbLength(), Resource("ChannelScrollBarThumbImage.png")->height / 16);
    // The shared row belongs to the up arrow.
    bar->SetRange({0, 100}, 50, 20);
    // The press hits exactly that shared row. The position falling from 50 to 48 shows that the up
    // arrow took it.
    host->MouseDown(Point(305, 10 + 200 - down->height));
    EXPECT_EQ(bar->GetPressState(), UI::ScrollBar::DecrementArrow);
    EXPECT_EQ(bar->GetPosition(), 48);
    host->MouseUp(Point(305, 10 + 200 - down->height));
}

// A drum scroll bar whose thumb frames and fill rows are opaque and each of its own colour,
// so that the phase the thumb offset chooses shows in the picture.
class PatternedBar : public UI::DrumScrollBar
{
public:
    PatternedBar(UI::Frame* pFrame, UI::Window* pParent, UI::Skin* pSkin)
        : UI::DrumScrollBar(pFrame, pParent, "Channel", pSkin)
    {
        // The replacements keep the widths and the 16 frames of the skin's images, so lengths
        // worked out from them stay valid. Each frame has its own grey with a red upper and a blue
        // lower half; the brightest sum, 0xF0F0F0 + 0x0F0000, still fits without carrying into
        // another channel.
        const int32_t w = m_thumb->width;
        const int32_t fh = m_thumb->height / 16;
        UI::Image thumb = UI::Image::Create(Size(w, 16 * fh));
        UI::Image fill = UI::Image::Create(Size(m_thumbFill->width, 16));
        for (int32_t y = 0; y < 16 * fh; ++y)
            for (int32_t x = 0; x < w; ++x)
                thumb->Row(y)[x] = 0x101010u * uint32_t(y / fh) + (y % fh < fh / 2 ? 0x0F0000u : 0x00000Fu);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < fill->width; ++x)
                fill->Row(y)[x] = 0x000F00u + 0x100010u * uint32_t(y);
        m_thumb = thumb;
        m_thumbFill = fill;
    }
};

// The thumb, 40 rows long, at offsets 0, 16 and 1 in three bars side by side: its caps and
// fill follow the offset modulo 16, so the thumb looks the same at 0 and 16 and one frame
// on at 1.
TEST_F(DrumValueWidgetsTest, ScreenshotOfTheThumbIsTheSameAtOffsets0And16AndDiffersAt1)
{
    const int32_t offsets[] = {0, 16, 1};
    constexpr int32_t kLength = 40;
    std::vector<UI::DrumScrollBar*> bars;
    for (int i = 0; i < 3; ++i)
    {
        auto* bar = new PatternedBar(Frame(), panel, Skin());
        bar->SetGeometry(20 + i * 40, 20, 0, 200);
        // A range whose positions are thumb offsets: L - 40 positions and a page that makes
        // the thumb 40 rows long.
        const int32_t iFree = bar->GetTrackLength() - kLength;
        // The thumb's length follows from range and page, so the page is found by trying. With
        // iFree positions for iFree free pixels, one position is one pixel of offset. The asserts
        // below catch a search that ends without a fit.
        for (int32_t iPage = 1; bar->GetThumbLength() != kLength && iPage < 1000; ++iPage)
            bar->SetRange({0, iFree}, offsets[i], iPage);
        ASSERT_EQ(bar->GetThumbLength(), kLength);
        ASSERT_EQ(bar->GetThumbOffset(), offsets[i]);
        bars.push_back(bar);
    }
    auto* pressed = new UI::DrumScrollBar(Frame(), panel, "Channel", Skin());
    pressed->SetGeometry(200, 20, 0, 200);
    pressed->SetRange({0, 100}, 50, 20);
    auto* empty = new UI::DrumScrollBar(Frame(), panel, "Channel", Skin());
    empty->SetGeometry(250, 20, 0, 200);
    empty->ClearRange(); // no range: top, track and arrows only
    const UI::Image down = Resource("ChannelScrollBarDownArrowUnselectedImage.png");
    // Two rows above the down arrow's top lies the up arrow, which is then drawn pressed in the
    // picture.
    host->MouseDown(Point(205, 20 + 200 - down->height - 2));
    EXPECT_EQ(pressed->GetPressState(), UI::ScrollBar::DecrementArrow);
    const WidgetShot::Picture actual = Shot();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "drum-scrollbars.png", actual));
    host->MouseUp(Point(205, 20));

    const Rect track = bars[0]->GetTrackRect();
    // Reads each thumb from its own offset onward, so that a mere shift on the screen does not
    // count and only the pattern is compared.
    const auto thumbRows = [&](int i) {
        std::vector<uint32_t> rows;
        for (int32_t y = 0; y < kLength; ++y)
            for (int32_t x = 0; x < bars[size_t(i)]->GetWidth(); ++x)
                rows.push_back(actual.At(20 + i * 40 + x, 20 + track.top + offsets[i] + y));
        return rows;
    };
    EXPECT_EQ(thumbRows(0), thumbRows(1));
    // This guards the equality above: a thumb that ignored its offset would look the same in all
    // three bars.
    EXPECT_NE(thumbRows(0), thumbRows(2));
}
} // namespace
