/*
 * Composes preview pictures of the skin from its finished images, without running the real
 * interface. Mock looks up images by name and positions in the layout tables, then paints an
 * editor window and an info panel with made-up but fixed content. RenderMockUp puts the two side
 * by side, and RenderOverview adds a captioned grid of every image below them. A name that is
 * absent from the tables or image maps raises an exception, so a preview that completes has found
 * each image and position it asked for.
 */
#include "Overview.h"

#include "DefaultSkinLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace SkinGen
{
namespace
{
using namespace DefaultSkin;

constexpr double kPi = 3.14159265358979323846;

// Scans the table by text, not by pointer, and returns the first match as a reference into it. An
// unknown name throws, so a misspelt or removed layout entry stops the rendering instead of
// drawing at a wrong place.
const RectEntry& FindRect(const char* pszName)
{
    for (const RectEntry& entry : kRects)
        if (std::string(entry.pszName) == pszName)
            return entry;
    throw std::runtime_error(std::string("no rectangle ") + pszName);
}

const PointEntry& FindPoint(const char* pszName)
{
    for (const PointEntry& entry : kPoints)
        if (std::string(entry.pszName) == pszName)
            return entry;
    throw std::runtime_error(std::string("no point ") + pszName);
}

class Mock
{
public:
    Mock(const Images& skin, const Images& resources, const Fonts& fonts)
        : m_skin(skin)
        , m_resources(resources)
        , m_fonts(fonts)
    {
    }

    // Both lookups use at(), which throws on an absent name. Resource adds the folder prefix, so
    // callers pass the bare file name.
    const Canvas& Skin(const std::string& strName) const { return m_skin.at(strName); }
    const Canvas& Resource(const std::string& strName) const { return m_resources.at("mac_resources/" + strName); }

    // Only the rectangle's corner counts; the image keeps its own size. The offset ox, oy moves a
    // rectangle given relative to a strip or view to its place on the canvas.
    void At(Canvas& c, const Canvas& image, const char* pszRect, int ox, int oy) const
    {
        const RectEntry& r = FindRect(pszRect);
        c.Draw(image, ox + r.x, oy + r.y);
    }

    void UiText(Canvas& c, const std::string& strText, int x, int y, uint32_t uColour) const
    {
        // Text windows put the top of the line at y; 11 pixel text has its baseline ~10 below.
        c.Text(*m_fonts.pRegular, 11, strText, x, y + 10, Hex(uColour));
    }

    // The three-piece rule of the drum widgets.
    void ThreePiece(Canvas& c, const Canvas& left, const Canvas& tile, const Canvas& right, int x, int y, int w) const
    {
        c.Draw(left, x, y);
        // Draws the tile once per pixel column between the caps. With w = 100 and caps of 4, the
        // tile starts at columns 4 to 95 and the right cap at 96. If w is less than both caps
        // together, the loop does nothing and the caps overlap.
        for (int tx = left.Width(); tx < w - right.Width(); ++tx)
            c.Draw(tile, x + tx, y);
        c.Draw(right, x + w - right.Width(), y);
    }

    // The left, tile and right resource images named by the prefix, across the rectangle.
    void PieceSet(Canvas& c, const std::string& strPrefix, const RectEntry& r) const
    {
        ThreePiece(c, Resource(strPrefix + "LeftImage.png"), Resource(strPrefix + "HTileImage.png"),
                   Resource(strPrefix + "RightImage.png"), r.x, r.y, r.width);
    }

    // Paints a numeric display: its background, then one glyph per digit. The image and rectangle
    // names are all built from strDisplay, so the skin and the layout table must follow the same
    // naming. Digits must be 0 to 9 and at most five, the number of places named below.
    void Lcd(Canvas& c, const std::string& strDisplay, const std::vector<int>& digits, int ox, int oy) const
    {
        const std::string strBase = "Master" + strDisplay + "Display";
        At(c, Skin(strBase + "BackgroundImage"), (strBase + "Rect").c_str(), ox, oy);
        const RectEntry& at = FindRect((strBase + "Rect").c_str());
        static const char* const kPlaces[] = {"Hundreds", "Tens", "Ones", "Tenths", "Hundredths"};
        // Two digits start at the tens; other counts start at the hundreds. So {0, 4} fills tens
        // and ones, {0, 0, 4} fills hundreds to ones, and {1, 2, 0, 0, 0} reaches the hundredths
        // and reads 120.00.
        const size_t uFirst = digits.size() == 2 ? 1 : 0;
        for (size_t i = 0; i < digits.size(); ++i)
        {
            const RectEntry& cell = FindRect((strBase + "DigitRect" + kPlaces[uFirst + i]).c_str());
            Canvas glyph(kDigitWidth, kDigitHeight);
            // The digit images stand side by side in one sheet, so digit 4 begins at 4 *
            // kDigitWidth.
            glyph.Copy(Skin(strBase + "Digits"), digits[i] * kDigitWidth, 0, kDigitWidth, kDigitHeight, 0, 0);
            // A digit's rectangle is relative to its display, so the display's corner is added as
            // well as the view's offset.
            c.Draw(glyph, ox + at.x + cell.x, oy + at.y + cell.y);
        }
    }

    // Paints one channel row with its top at y. iIndex must be 0 to 9, as it picks the name from
    // the table below; it also varies the button states, pan, volume and steps, so that the ten
    // rows show different looks while each run gives the same picture.
    void Strip(Canvas& c, int y, int iIndex) const
    {
        static const char* const kNames[] = {"Kick",    "Snare",    "Clap", "Closed Hat", "Open Hat",
                                             "Low Tom", "High Tom", "Rim",  "Cowbell",    "missing.wav"};
        // The second row is the selected one, which agrees with the "Channel 2: Snare" label in
        // InfoPanel.
        const bool bSelected = iIndex == 1;
        c.Draw(Skin(bSelected ? "ChannelBackgroundSelectedImage" : "ChannelBackgroundUnselectedImage"), 0, y);
        const RectEntry& name = FindRect("ChannelSampleNameRect");
        UiText(c, kNames[iIndex], name.x, y + name.y, iIndex == 9 ? kAlert : kTextSoft);
        // Builds both the image name and the rectangle name from the button's name; bDown chooses
        // between the selected and unselected picture.
        auto button = [&](const char* pszButton, bool bDown) {
            At(c, Skin(std::string("Channel") + pszButton + (bDown ? "ButtonSelectedImage" : "ButtonUnselectedImage")),
               (std::string("Channel") + pszButton + "ButtonRect").c_str(), 0, y);
        };
        button("File", false);
        button("FileStepDown", false);
        button("FileStepUp", iIndex == 4);
        button("Bang", iIndex == 0 || iIndex == 2);
        button("Mute", iIndex == 3);
        button("Solo", iIndex == 5);

        const RectEntry& knob = FindRect("ChannelPanKnobRect");
        c.Draw(Skin("KnobBackgroundImage"), knob.x, y + knob.y);
        // A sample pan between -0.8 and 0.8, with 0 for the first row.
        const double pan = std::sin(iIndex * 1.7) * 0.8;
        // The pan is measured from pi / 2, the centre, with 2.15 radians for a full turn to one
        // side. Row 1 has a pan of about 0.79, which gives an angle of about -0.13.
        const double angle = kPi / 2 - pan * 2.15;
        // The arc runs between the centre and the pan angle. min and max put the smaller angle
        // first whichever side the pan lies on; in row 0 both are equal and the arc has no length.
        c.Stroke(Path::Arc(knob.x + knob.width / 2.0, y + knob.y + knob.height / 2.0, kKnobArcRadius,
                           std::min(angle, kPi / 2), std::max(angle, kPi / 2)),
                 2.0, Solid(Hex(kAccent)));

        const RectEntry& volume = FindRect("ChannelVolumeSliderRect");
        c.Draw(Skin(bSelected ? "SliderBackgroundSelectedImage" : "SliderBackgroundUnselectedImage"), volume.x,
               y + volume.y);
        // Spreads the handles over offsets 20 to 55: row 2 gets 20 + 26 = 46, and row 3 gets 20 +
        // 39 % 36 = 23.
        const int iPosition = 20 + (iIndex * 13) % 36;
        c.Draw(Skin("SliderHandleUnselectedImage"), volume.x + iPosition, y + volume.y);

        // Steps: a beat pattern per channel, velocity bars in the overlays.
        const Canvas& active = Skin("ChannelStepActiveOverlayImage");
        const Canvas& inactive = Skin("ChannelStepInactiveOverlayImage");
        for (int col = 0; col < kStepCount; ++col)
        {
            // The divisor runs from 3 to 6 with the row, which changes the spacing of the active
            // steps. Row 0 has columns 0, 3, 6 and so on; row 1 divides by 4 and has 3, 7, 11 and
            // so on.
            const bool bOn = ((col * 7 + iIndex * 3) % (3 + iIndex % 4)) == 0;
            // Active steps get a velocity from 60 to 127; inactive ones use 127, so their bar has
            // its full height. In row 0, column 3 gives 60 + 87 % 68 = 79.
            const int iVelocity = bOn ? 60 + (col * 29 + iIndex * 11) % 68 : 127;
            const int h = static_cast<int>(std::lround(iVelocity / 127.0 * kBarHeight));
            Canvas bar(kBarWidth, h);
            // Takes the lowest h rows of this step's bar from the overlay, so a bar is cut from
            // the top and keeps its foot on the same line. The target uses the same offsets, moved
            // by the strip's y and the first step's position.
            bar.Copy(bOn ? active : inactive, kBarX + col * kStepStride, kBarY + kBarHeight - h, kBarWidth, h, 0, 0);
            c.Draw(bar, kFirstStepX + kBarX + col * kStepStride, y + kFirstStepY + kBarY + kBarHeight - h);
        }
    }

    // Paints the whole editor window from back to front: the top area, the ten strips, the
    // insertion line, the scroll bar and last the master view. Later parts cover earlier ones, so
    // the order matters where they overlap.
    Canvas Editor() const
    {
        Canvas c(kEditorWidth, kEditorHeight, Hex(kViewBackground));
        c.Draw(Skin("ChannelViewTopImage"), 0, 0);
        for (const char* pszMode : {"16", "32A", "32B", "64A", "64B", "64C", "64D"})
        {
            const bool bSelected = std::string(pszMode) == "16";
            At(c, Skin(std::string("Mode") + pszMode + (bSelected ? "ButtonSelectedImage" : "ButtonUnselectedImage")),
               (std::string("Mode") + pszMode + "ButtonRect").c_str(), 0, 0);
        }
        At(c, Skin("ChannelViewProjectStepUpButtonUnselectedImage"), "ChannelViewProjectStepUpButtonRect", 0, 0);
        At(c, Skin("ChannelViewProjectStepDownButtonUnselectedImage"), "ChannelViewProjectStepDownButtonRect", 0, 0);
        const RectEntry& project = FindRect("ChannelViewProjectNameRect");
        UiText(c, "Factory Kit", project.x, project.y, kText);
        const RectEntry& leds = FindRect("StepIndicatorRect");
        // Two neighbouring steps are lit; the indicators share the steps' spacing, so the offset
        // is a multiple of kStepStride.
        for (int i : {4, 5})
            c.Draw(Skin("StepIndicatorActiveOverlayImage"), leds.x + i * kStepStride, leds.y);

        for (int i = 0; i < 10; ++i)
            Strip(c, kChannelTopHeight + i * kStripHeight, i);
        // Insertion line between the third and fourth strip, as while dragging.
        c.FillRect(0, kChannelTopHeight + 3 * kStripHeight - 1, kStripWidth, 2, Solid(Hex(kAccent)));

        // The vertical scroll bar.
        const int bx = kStripWidth;
        const int top = kChannelTopHeight;
        const int h = kChannelViewHeight - kChannelTopHeight;
        c.Draw(Resource("ChannelScrollBarTopImage.png"), bx, top);
        c.Draw(Resource("ChannelScrollBarTrackTopImage.png"), bx, top + 4);
        // The lower end of the bar is counted from the bottom: two arrows of 16 pixels, then 4 for
        // the track's end piece. The tile rows fill what remains, from top + 8 up to but not
        // including ye.
        const int ye = top + h - 32 - 4;
        for (int y = top + 8; y < ye; ++y)
            c.Draw(Resource("ChannelScrollBarTrackVTileImage.png"), bx, y);
        c.Draw(Resource("ChannelScrollBarTrackBottomImage.png"), bx, ye);
        c.Draw(Resource("ChannelScrollBarUpArrowUnselectedImage.png"), bx, top + h - 32);
        c.Draw(Resource("ChannelScrollBarDownArrowUnselectedImage.png"), bx, top + h - 16);
        // The thumb starts 40 pixels down the track, which itself starts 4 below the top. Position
        // and length are sample values.
        const int thumbTop = top + 4 + 40;
        const int thumbLength = 180;
        // The thumb image holds the upper cap in its top half and the lower cap in its bottom
        // half. This canvas serves both, so the upper cap must be drawn before the second copy
        // replaces it.
        Canvas cap(kScrollBarWidth, kThumbFrameHeight / 2);
        cap.Copy(Resource("ChannelScrollBarThumbImage.png"), 0, 0, kScrollBarWidth, kThumbFrameHeight / 2, 0, 0);
        c.Draw(cap, bx, thumbTop);
        // Fills the rows between two caps of 6 pixels: for a length of 180, offsets 6 to 173, with
        // the lower cap starting at 174.
        for (int y = thumbTop + 6; y <= thumbTop + thumbLength - 1 - 6; ++y)
        {
            Canvas row(kScrollBarWidth, 1);
            // The fill pattern repeats every 16 rows, counted from the top of the thumb, so offset
            // 6 uses row 6 and offset 16 uses row 0 again.
            row.Copy(Resource("ChannelScrollBarThumbFillImage.png"), 0, (y - thumbTop) % 16, kScrollBarWidth, 1, 0, 0);
            c.Draw(row, bx, y);
        }
        cap.Copy(Resource("ChannelScrollBarThumbImage.png"), 0, kThumbFrameHeight / 2, kScrollBarWidth,
                 kThumbFrameHeight / 2, 0, 0);
        c.Draw(cap, bx, thumbTop + thumbLength - 6);

        // The master view.
        const int my = kChannelViewHeight;
        c.Draw(Skin("MasterBackgroundImage"), 0, my);
        At(c, Skin("MasterPlayButtonSelectedImage"), "MasterPlayButtonRect", 0, my);
        At(c, Skin("MasterRecordButtonUnselectedImage"), "MasterRecordButtonRect", 0, my);
        Lcd(c, "Pattern", {0, 1}, 0, my);
        At(c, Skin("MasterPatternDisplayStepperBackgroundImage"), "MasterPatternDisplayStepperRect", 0, my);
        Lcd(c, "Swing", {0, 4}, 0, my);
        At(c, Skin("MasterSwingDisplayStepperBackgroundImage"), "MasterSwingDisplayStepperRect", 0, my);
        At(c, Skin("MasterSongModeButtonUnselectedImage"), "MasterSongModeButtonRect", 0, my);
        Lcd(c, "SongBar", {0, 0, 1}, 0, my);
        Lcd(c, "SongLength", {0, 0, 4}, 0, my);
        Lcd(c, "Tempo", {1, 2, 0, 0, 0}, 0, my);
        At(c, Skin("MasterAddButtonUnselectedImage"), "MasterAddButtonRect", 0, my);
        At(c, Skin("MasterDeleteButtonUnselectedImage"), "MasterDeleteButtonRect", 0, my);
        At(c, Skin("MasterInfoButtonSelectedImage"), "MasterInfoButtonRect", 0, my);
        At(c, Skin("MasterSlaveToHostButtonUnselectedImage"), "MasterSlaveToHostButtonRect", 0, my);
        At(c, Resource("MasterMidiDragImage.png"), "MasterMidiDragRect", 0, my);
        return c;
    }

    Canvas InfoPanel() const
    {
        // Starts from a copy of the background, so drawing on c leaves the caller's resource image
        // unchanged.
        Canvas c = Resource("InfoPanelBackgroundImage.png");
        auto label = [&](const char* pszPoint, const char* pszText, uint32_t uColour) {
            const PointEntry& p = FindPoint(pszPoint);
            UiText(c, pszText, p.x, p.y, uColour);
        };
        label("InfoPanelChannelLabelPos", "Channel 2: Snare", kText);
        label("InfoPanelOutputLabelPos", "Output:", kTextSoft);
        label("InfoPanelChokeGroupLabelPos", "Choke Group:", kTextSoft);
        label("InfoPanelMappingLabelPos", "Mapping", kTextSoft);
        label("InfoPanelMIDINoteLabelPos", "MIDI Note", kTextSoft);
        label("InfoPanelSampleLabelPos", "Sample", kTextSoft);
        label("InfoPanelPitchSliderLabelPos", "Pitch", kTextDim);
        label("InfoPanelDecaySliderLabelPos", "Decay", kTextDim);
        label("InfoPanelHighpassSliderLabelPos", "Highpass", kTextDim);
        label("InfoPanelLowpassSliderLabelPos", "Lowpass", kTextDim);
        label("InfoPanelBitDepthLabelPos", "Bits", kTextSoft);

        auto combo = [&](const char* pszRect, const char* pszText, bool bEnabled) {
            const RectEntry& r = FindRect(pszRect);
            const std::string strSet = bEnabled ? "Normal" : "Disabled";
            PieceSet(c, "InfoPanelComboBox" + strSet, r);
            UiText(c, pszText, r.x + 9, r.y + (kComboHeight - 13) / 2 - 1, bEnabled ? kText : 0x59606B);
        };
        combo("InfoPanelOutputComboBoxRect", "Main", true);
        combo("InfoPanelChokeGroupComboBoxRect", "None", true);
        combo("InfoPanelMIDINoteComboBoxRect", "D1 (38)", true);
        combo("InfoPanelBitDepthComboBoxRect", "24", false);

        auto button = [&](const char* pszRect, const char* pszCaption, bool bPressed) {
            const RectEntry& r = FindRect(pszRect);
            const std::string strSet = bPressed ? "Pressed" : "Normal";
            PieceSet(c, "InfoPanelButton" + strSet, r);
            const double w = Canvas::TextWidth(*m_fonts.pRegular, 11, pszCaption);
            // Half of the free width goes left of the caption, cut to a whole pixel: a box of 60
            // and a caption of 35.5 give 12.
            UiText(c, pszCaption, r.x + static_cast<int>((r.width - w) / 2), r.y + (kButtonHeight - 13) / 2, kText);
        };
        button("InfoPanelAutoMapButtonRect", "Auto-Map", false);
        button("InfoPanelResetButtonRect", "Reset", true);
        button("InfoPanelFitButtonRect", "Fit", false);

        const RectEntry& marquee = FindRect("InfoPanelMarqueeBackgroundRect");
        c.Draw(Resource("InfoPanelMarqueeBackgroundImage.png"), marquee.x, marquee.y);
        // Ten marks at offsets 0 to 108, each 12 pixels after the last.
        for (int x = 0; x < 120; x += 12)
            c.Draw(Resource("InfoPanelMarqueeActiveImage.png"), marquee.x + x, marquee.y);

        const char* const kSliders[] = {"InfoPanelPitchSliderRect", "InfoPanelDecaySliderRect",
                                        "InfoPanelHighpassSliderRect", "InfoPanelLowpassSliderRect"};
        // Tick counts in the order of kSliders; the two arrays share the index i and must stay in
        // step.
        const int kTicks[] = {24, 12, 12, 12};
        for (int i = 0; i < 4; ++i)
        {
            const RectEntry& r = FindRect(kSliders[i]);
            ThreePiece(c, Resource("InfoPanelSliderTrackLeftImage.png"), Resource("InfoPanelSliderTrackHTileImage.png"),
                       Resource("InfoPanelSliderTrackRightImage.png"), r.x, r.y + kSliderTrackTop, r.width);
            const double cl = r.x + kSliderHandleWidth / 2;
            // The handle's left edge can travel this far before its right edge meets the slider's
            // end. The ticks start half a handle in, so they line up with the handle's middle.
            const double cw = r.width - kSliderHandleWidth;
            for (int t = 0; t < kTicks[i]; ++t)
            {
                // Dividing by the count less one puts the first tick at the start of the travel
                // and the last at its end; 24 ticks make 23 gaps. Rounding keeps each one-pixel
                // tick on a whole column.
                const double x = std::round(cl + t / double(kTicks[i] - 1) * cw);
                c.FillRect(x, r.y + kSliderTrackTop + kSliderTrackHeight + kSliderTrackBottom, 1, kSliderTickHeight,
                           Solid(Hex(0x586170)));
            }
            // Places the handles at about 0.5, 0.65, 0.8 and 0.35 of the travel; the last would be
            // at 0.95 without the 0.6 taken off.
            const int iPosition = static_cast<int>(cw * (0.5 + 0.15 * i - (i == 3 ? 0.6 : 0)));
            c.Draw(Resource(i == 1 ? "InfoPanelSliderHandleSelectedImage.png"
                                   : "InfoPanelSliderHandleUnselectedImage.png"),
                   r.x + iPosition, r.y);
        }
        return c;
    }

private:
    // References, not copies: the maps and fonts passed to the constructor must outlive the Mock.
    const Images& m_skin;
    const Images& m_resources;
    const Fonts& m_fonts;
};
} // namespace

Canvas RenderMockUp(const Images& skin, const Images& resources, const Fonts& fonts)
{
    const Mock mock(skin, resources, fonts);
    const Canvas editor = mock.Editor();
    const Canvas panel = mock.InfoPanel();
    // A 16 pixel margin goes around and between the two pictures. The height follows the editor
    // alone, so the panel has to fit within it.
    Canvas c(16 + editor.Width() + 16 + panel.Width() + 16, 16 + editor.Height() + 16, Hex(0x0E0F12));
    c.Draw(editor, 16, 16);
    c.Draw(panel, 16 + editor.Width() + 16, 16);
    return c;
}

// Works in two passes: the first gives each image a place and so finds the total height, the
// second creates the canvas at that size and paints.
Canvas RenderOverview(const Images& skin, const Images& resources, const Fonts& fonts)
{
    const Canvas mockUp = RenderMockUp(skin, resources, fonts);

    // Every image in a grid below the two mock-ups, each captioned with its name.
    struct Placed
    {
        // Both pointers refer to entries of the caller's maps, which stay in place for the whole
        // call.
        const std::string* pName;
        const Canvas* pImage;
        int x;
        int y;
    };
    const int kWidth = mockUp.Width();
    std::vector<Placed> placed;
    // The position and row height are shared by both place calls, so the resources continue in the
    // row where the skin images ended.
    int x = 16;
    int y = mockUp.Height() + 8;
    int iRowHeight = 0;
    auto place = [&](const Images& images) {
        for (const auto& [strName, image] : images)
        {
            // Drops the folder part. Without a slash, rfind gives npos, and adding 1 wraps to 0,
            // which keeps the whole name.
            const std::string strShort = strName.substr(strName.rfind('/') + 1);
            // A cell is as wide as the image or its caption, whichever is wider, so long names
            // under small images don't run into each other.
            const int w = std::max(image.Width(), static_cast<int>(Canvas::TextWidth(*fonts.pRegular, 9, strShort)));
            // Starts a new row when the cell would enter the right margin: with a width of 1000, x
            // = 900 and w = 90 end at 990, past 984. The 22 added to the tallest image leaves room
            // for the captions.
            if (x + w > kWidth - 16)
            {
                x = 16;
                y += iRowHeight + 22;
                iRowHeight = 0;
            }
            placed.push_back({&strName, &image, x, y});
            x += w + 14;
            iRowHeight = std::max(iRowHeight, image.Height());
        }
    };
    place(skin);
    place(resources);

    // The last row never gets its height added to y in the loop, so it is added here with space
    // for its captions.
    Canvas c(kWidth, y + iRowHeight + 30, Hex(0x0E0F12));
    c.Draw(mockUp, 0, 0);
    for (const Placed& p : placed)
    {
        // A checkerboard shows where an image is transparent.
        for (int cy = 0; cy < p.pImage->Height(); cy += 4)
            for (int cx = 0; cx < p.pImage->Width(); cx += 4)
                c.FillRect(p.x + cx, p.y + cy, std::min(4, p.pImage->Width() - cx),
                           std::min(4, p.pImage->Height() - cy),
                           Solid(Hex(((cx + cy) / 4) % 2 != 0 ? 0x3A3A3A : 0x2A2A2A)));
        // Must follow the squares, which show through only where the image is not opaque.
        c.Draw(*p.pImage, p.x, p.y);
        const std::string strShort = p.pName->substr(p.pName->rfind('/') + 1);
        c.Text(*fonts.pRegular, 9, strShort, p.x, p.y + p.pImage->Height() + 11, Hex(0x8E99A8));
    }
    return c;
}
} // namespace SkinGen
