/*
 * Paints the images of a drum machine skin in code: backgrounds, buttons, knob, sliders, number
 * displays, scroll bar and info panel pieces. DrawSkinImages and DrawResourceImages call small
 * painter functions, each of which fills a fresh Canvas and returns it, and store the results in a
 * map keyed by image name. Many painters build on Face, Well and Triangle, so a change to one of
 * those shows up across the whole skin. The painters share constant colours and layout numbers but
 * no changing state, so they can run in any order. Inside a painter the order of fills does
 * matter, because later shapes cover earlier ones.
 */
#include "SkinArt.h"

#include "DefaultSkinLayout.h"

#include <cmath>
#include <string>

namespace SkinGen
{
namespace
{
using namespace DefaultSkin;

constexpr double kPi = 3.14159265358979323846;

// Surfaces, from the deepest well to the brightest raised face.
const RGBA kEdge = Hex(0x0B0C0F);
const RGBA kSheen = Hex(0xFFFFFF, 22);
const RGBA kWellFill = Hex(0x121418);
const RGBA kRaisedTop = Hex(0x3C424C);
const RGBA kRaisedBottom = Hex(0x2B3038);
const RGBA kPressedTop = Hex(0x17191D);
const RGBA kPressedBottom = Hex(0x22262C);
// Glyph and amber tones derive from named palette constants, while the surfaces above are
// literals. Changing kAccent therefore moves kAmber, but not the literal orange shades, such as
// 0xE08E1E, that several gradients below end in.
const RGBA kGlyph = Hex(kTextDim);
const RGBA kGlyphBright = Hex(kTextSoft);
const RGBA kAmber = Hex(kAccent);
const RGBA kAmberBright = Hex(kAccentBright);
const RGBA kAmberDeep = Hex(0x8A5A14);
const RGBA kLcdLit = Hex(0xFFB443);
const RGBA kLcdUnlit = Hex(0x2A2117);

// A raised button face, or the same face pressed in.
void Face(Canvas& c, double x, double y, double w, double h, double r, bool bPressed)
{
    // The whole shape is filled with the edge colour first, then a copy inset by one pixel goes on
    // top, which leaves a one-pixel outline. The inner radius is r - 1 so that both corner curves
    // stay concentric.
    c.Fill(Path::RoundRect(x, y, w, h, r), Solid(kEdge));
    if (bPressed)
    {
        c.Fill(Path::RoundRect(x + 1, y + 1, w - 2, h - 2, r - 1),
               VerticalGradient(y, kPressedTop, y + h, kPressedBottom));
        // Pressed in, the light catches the bottom: this line sits on the last row inside the
        // outline, at y + h - 2. It starts and ends r pixels in, so it stays clear of the rounded
        // corners.
        c.FillRect(x + r, y + h - 2, w - 2 * r, 1, Solid(Hex(0xFFFFFF, 10)));
    }
    else
    {
        c.Fill(Path::RoundRect(x + 1, y + 1, w - 2, h - 2, r - 1),
               VerticalGradient(y, kRaisedTop, y + h, kRaisedBottom));
        // Raised, the light catches the first row inside the outline instead, the opposite end
        // from the pressed face.
        c.FillRect(x + r, y + 1, w - 2 * r, 1, Solid(kSheen));
    }
}

// A recessed well: a dark edge, a deep fill and a faint lower lip.
void Well(Canvas& c, double x, double y, double w, double h, double r, RGBA fill = kWellFill)
{
    c.Fill(Path::RoundRect(x, y, w, h, r), Solid(kEdge));
    c.Fill(Path::RoundRect(x + 1, y + 1, w - 2, h - 2, r - 1), Solid(fill));
    // The lip is drawn on row y + h, one row below the box passed in. A well that must fit a
    // canvas or cell of height H therefore has to be given H - 1, as the step cells and ComboFace
    // do, or the lip is lost past the bottom.
    c.FillRect(x + r, y + h, w - 2 * r, 1, Solid(Hex(0xFFFFFF, 12)));
}

void Triangle(Canvas& c, double cx, double cy, double size, bool bUp, RGBA colour)
{
    const double half = size / 2.0;
    // The sign of dy picks the direction, since y grows downwards. With size 6 and bUp set, dy is
    // -2.1, so the base lies at cy + 2.1 and the tip at cy - 2.1. The triangle is 0.7 times as
    // high as it is wide.
    const double dy = bUp ? -size * 0.35 : size * 0.35;
    c.Fill(Path::Polygon({cx - half, cy - dy, cx + half, cy - dy, cx, cy + dy}), Solid(colour));
}

void PanelGradient(Canvas& c, uint32_t uTop, uint32_t uBottom)
{
    // The gradient spans the full canvas height, so the two colours land exactly on the top and
    // bottom edges whatever size the panel has.
    c.FillRect(0, 0, c.Width(), c.Height(), VerticalGradient(0, Hex(uTop), c.Height(), Hex(uBottom)));
}

// ---- Channel view.

Canvas ChannelViewTop(const Fonts& fonts)
{
    // Only the fixed parts are painted here. The project step buttons and the lit step indicators
    // are separate images made by ProjectStepButton and StepIndicator, so their slots must keep
    // matching sizes.
    Canvas c(kEditorWidth, kChannelTopHeight);
    PanelGradient(c, 0x23272E, 0x1A1D22);
    c.FillRect(0, 0, c.Width(), 1, Solid(Hex(0xFFFFFF, 14)));
    c.FillRect(0, c.Height() - 1, c.Width(), 1, Solid(kEdge));

    // The command menu: a button with a folder.
    Face(c, 8, 9, 24, 24, 4, false);
    c.Fill(Path::Polygon({13, 15, 18, 15, 20, 17, 27, 17, 27, 27, 13, 27}), Solid(kGlyph));
    c.FillRect(13, 19, 14, 1, Solid(Hex(0x2B3038)));

    // The project name and its two step buttons sit in one well.
    Well(c, 36, 7, 206, 28, 4);

    c.Text(*fonts.pBold, 10, "TAMBORO", 250, 24, kAmber, 1.6);

    // Unlit slots of the step indicators, one above each step column.
    for (int i = 0; i < kStepCount; ++i)
    {
        // The same kFirstStepX and kStepStride place the step cells in ChannelBackground, which
        // keeps each indicator slot directly above its column.
        const double x = kFirstStepX + i * kStepStride;
        c.Fill(Path::RoundRect(x, 31, kStepWidth, 6, 2), Solid(kEdge));
        // Slots 0, 4, 8 and so on get the lighter fill to mark the beats, matching the shading of
        // the step cells in the channel strip.
        c.Fill(Path::RoundRect(x + 1, 32, kStepWidth - 2, 4, 1.5), Solid(Hex(i % 4 == 0 ? 0x262A31 : 0x1C1F24)));
    }
    return c;
}

Canvas ProjectStepButton(bool bUp, bool bSelected)
{
    Canvas c(14, 11);
    Face(c, 0, 0, 14, 11, 2.5, bSelected);
    Triangle(c, 7, 5.5, 6, bUp, bSelected ? kAmber : kGlyph);
    return c;
}

Canvas StepIndicator()
{
    // Size, radii and one-pixel inset repeat those of the unlit slot in ChannelViewTop, so the lit
    // image covers a slot exactly. Change both together.
    Canvas c(kStepWidth, 6);
    c.Fill(Path::RoundRect(0, 0, kStepWidth, 6, 2), Solid(Hex(0x3A2608)));
    c.Fill(Path::RoundRect(1, 1, kStepWidth - 2, 4, 1.5), VerticalGradient(1, Hex(0xFFE2A6), 5, kAmber));
    return c;
}

Canvas ModeButton(const Fonts& fonts, const std::string& strCaption, bool bSelected)
{
    Canvas c(38, 18);
    Face(c, 0, 0, 38, 18, 3, bSelected);
    if (bSelected)
        c.FillRect(8, 14, 22, 2, Solid(kAmber));
    // A selected caption moves up one pixel to leave room for the amber bar on rows 14 and 15. The
    // bar is 22 wide and starts at 8, which centres it in the 38-pixel button.
    c.CenteredText(*fonts.pBold, 9, strCaption, 0, bSelected ? -1 : 0, 38, 18, bSelected ? kAmberBright : kGlyph, 0.4);
    return c;
}

// ---- Channel strip.

Canvas ChannelBackground(bool bSelected)
{
    Canvas c(kStripWidth, kStripHeight);
    if (bSelected)
        PanelGradient(c, 0x2C323B, 0x252A31);
    else
        PanelGradient(c, 0x22262C, 0x1D2025);
    c.FillRect(0, 0, c.Width(), 1, Solid(Hex(0xFFFFFF, bSelected ? 20 : 12)));
    c.FillRect(0, c.Height() - 1, c.Width(), 1, Solid(kEdge));

    // Drag handle: a column of grip dots, an amber edge on the selected strip.
    if (bSelected)
        c.FillRect(0, 1, 3, c.Height() - 2, VerticalGradient(0, kAmberBright, c.Height(), kAmber));
    // Two columns of six dots, at x 5.5 and 9. With a radius of 0.9 the left column begins at 4.6,
    // clear of the three-pixel amber edge painted on the selected strip.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 2; ++col)
            c.Fill(Path::Circle(5.5 + col * 3.5, 9.5 + row * 3.6, 0.9), Solid(Hex(bSelected ? 0x6A7380 : 0x4A515C)));

    // Section dividers: sample | mix | steps.
    for (double x : {166.0, 318.0})
    {
        // A dark line with a faint light one directly to its right reads as a groove cut into the
        // strip. Both stop five pixels short of the top and bottom.
        c.FillRect(x, 5, 1, c.Height() - 10, Solid(kEdge));
        c.FillRect(x + 1, 5, 1, c.Height() - 10, Solid(Hex(0xFFFFFF, 10)));
    }

    // Step cells, every first step of a beat a shade lighter.
    for (int i = 0; i < kStepCount; ++i)
    {
        const double x = kFirstStepX + i * kStepStride;
        // The outer test picks the beat shade and the inner one the selection shade, giving four
        // fills. Within either selection state the first cell of each beat is the lighter one.
        const uint32_t uFill = i % 4 == 0 ? (bSelected ? 0x20242A : 0x1C1F24) : (bSelected ? 0x181B1F : 0x15171B);
        // The height is one less than kStepHeight because Well puts its lip on the row below its
        // box; this keeps the lip inside the cell.
        Well(c, x, kFirstStepY, kStepWidth, kStepHeight - 1, 2.5, Hex(uFill));
    }
    return c;
}

// One image carries the bars of all steps in one row, spaced by the same kStepStride as the cells
// beneath. The active and inactive versions differ only in colour, so a bar cut from one fits
// exactly over the same bar in the other.
Canvas StepOverlay(bool bActive)
{
    Canvas c(kOverlayWidth, kOverlayHeight);
    for (int i = 0; i < kStepCount; ++i)
    {
        // kBarX is measured inside the overlay image, whereas kFirstStepX is measured inside the
        // strip. The two must differ by the overlay's own offset for the bars to land in their
        // cells.
        const double x = kBarX + i * kStepStride;
        if (bActive)
            c.FillRect(x, kBarY, kBarWidth, kBarHeight,
                       VerticalGradient(kBarY, kAmberBright, kBarY + kBarHeight, Hex(0xE08E1E)));
        else
            c.FillRect(x, kBarY, kBarWidth, kBarHeight,
                       VerticalGradient(kBarY, Hex(0x343A44), kBarY + kBarHeight, Hex(0x292E35)));
    }
    return c;
}

Canvas FileButton(bool bSelected)
{
    Canvas c(22, 13);
    Face(c, 0, 0, 22, 13, 2.5, bSelected);
    const RGBA colour = bSelected ? kAmber : kGlyph;
    c.Fill(Path::Polygon({6, 3.5, 9.5, 3.5, 11, 5, 16, 5, 16, 10, 6, 10}), Solid(colour));
    return c;
}

Canvas FileStepButton(bool bUp, bool bSelected)
{
    Canvas c(14, 13);
    Face(c, 0, 0, 14, 13, 2.5, bSelected);
    Triangle(c, 7, 6.5, 6, bUp, bSelected ? kAmber : kGlyph);
    return c;
}

Canvas BangButton(bool bLit)
{
    Canvas c(22, 22);
    c.Fill(Path::Circle(11, 11, 10.5), Solid(kEdge));
    if (bLit)
    {
        // The gradient centre sits up and to the left of the button's centre at 11, 11, so the pad
        // looks lit from that side. The unlit branch uses a similar offset, which keeps the light
        // consistent between states.
        c.Fill(Path::Circle(11, 11, 9.5), RadialGradient(10, 9, 11, Hex(0xFFE9B8), Hex(0xE48A14)));
        c.Stroke(Path::Circle(11, 11, 9.5), 1.0, Solid(Hex(0xFFD27A, 160)));
    }
    else
    {
        c.Fill(Path::Circle(11, 11, 9.5), RadialGradient(10, 8, 12, Hex(0x434A55), Hex(0x262A31)));
        c.Fill(Path::Circle(11, 11, 4), Solid(Hex(0x1A1D22)));
        // The unlit pad keeps a small dim amber dot in a dark hole, like a lamp that is switched
        // off.
        c.Fill(Path::Circle(11, 11, 3), Solid(Hex(0x4A3414)));
    }
    return c;
}

// Unlike the Face-based buttons, the selected state is not a pressed face but a lit one in
// uLitColour, with a dark letter for contrast. The caller chooses the colour: kAccent for mute,
// kCool for solo.
Canvas ToggleButton(const Fonts& fonts, const char* pszLetter, bool bSelected, uint32_t uLitColour)
{
    Canvas c(20, 18);
    if (bSelected)
    {
        c.Fill(Path::RoundRect(0, 0, 20, 18, 3), Solid(kEdge));
        // The top of the gradient is the lit colour mixed with white, so any uLitColour gets a
        // matching highlight without a second parameter.
        c.Fill(Path::RoundRect(1, 1, 18, 16, 2),
               VerticalGradient(1, Mix(Hex(uLitColour), Hex(0xFFFFFF), 0.25), 17, Hex(uLitColour)));
        c.CenteredText(*fonts.pBold, 10, pszLetter, 0, 0, 20, 18, Hex(0x16181C));
    }
    else
    {
        Face(c, 0, 0, 20, 18, 3, false);
        c.CenteredText(*fonts.pBold, 10, pszLetter, 0, 0, 20, 18, kGlyph);
    }
    return c;
}

Canvas Knob()
{
    Canvas c(kKnobSize, kKnobSize);
    const double cx = kKnobSize / 2.0;
    const double cy = kKnobSize / 2.0;
    // The groove the pan arc is drawn into, over the knob's whole angle range.
    const double aMin = kPi / 2 + 2.15;
    // The range is 2.15 radians either side of pi / 2, 4.3 in total or about 246 degrees. aMin is
    // the larger number, about 3.72 against -0.58 for aMax, so the arcs below are given aMax first
    // in order to run from the smaller angle to the larger.
    const double aMax = kPi / 2 - 2.15;
    c.Stroke(Path::Arc(cx, cy, kKnobArcRadius, aMax, aMin), 3.2, Solid(kEdge));
    // A thinner stroke along the same arc leaves 0.8 pixels of the dark one showing on either
    // side, which forms the rim of the groove.
    c.Stroke(Path::Arc(cx, cy, kKnobArcRadius, aMax, aMin), 1.6, Solid(Hex(0x1E2227)));
    // Centre mark at the top.
    c.FillRect(cx - 0.5, cy - kKnobArcRadius - 2.5, 1, 2, Solid(Hex(0x6A7380)));
    // The knob body.
    c.Fill(Path::Circle(cx, cy, 8.0), Solid(kEdge));
    // The gradient centre is offset from cx, cy to give the cap a highlight. The radius of 9
    // exceeds the cap's 7 but still reaches most of the way to the dark end at the lower right.
    c.Fill(Path::Circle(cx, cy, 7.0), RadialGradient(cx - 1.5, cy - 2.5, 9.0, Hex(0x59616D), Hex(0x2B3038)));
    c.Fill(Path::Circle(cx, cy, 1.6), Solid(Hex(0x16181C)));
    return c;
}

Canvas SliderBackground(bool bSelected)
{
    Canvas c(64, 16);
    // The groove covers rows 6 to 10 and its lip row 11, so it sits near the middle of a canvas as
    // tall as the handle. The amber line on row 8 runs along the groove's centre.
    Well(c, 1, 6, 62, 5, 2.5, Hex(bSelected ? 0x2A2418 : 0x0F1114));
    if (bSelected)
        c.FillRect(3, 8, 58, 1, Solid(Hex(kAccent, 110)));
    return c;
}

Canvas SliderHandle(bool bSelected)
{
    Canvas c(8, 16);
    c.Fill(Path::RoundRect(0, 0, 8, 16, 2.5), Solid(kEdge));
    if (bSelected)
        c.Fill(Path::RoundRect(1, 1, 6, 14, 1.5), VerticalGradient(1, kAmberBright, 15, Hex(0xD98A1C)));
    else
        c.Fill(Path::RoundRect(1, 1, 6, 14, 1.5), VerticalGradient(1, Hex(0xD5DAE1), 15, Hex(0x8E99A8)));
    c.FillRect(3.5, 4, 1, 8, Solid(Hex(0x000000, 90)));
    return c;
}

// ---- Master view.

struct Group
{
    // Left edge and width of the box the caption is centred in, in master view pixels. It need not
    // equal the well below.
    double x;
    double w;
    const char* pszLabel;
};

Canvas MasterBackground(const Fonts& fonts)
{
    Canvas c(kEditorWidth, kMasterHeight);
    PanelGradient(c, 0x2A2F37, 0x1F2228);
    c.FillRect(0, 0, c.Width(), 1, Solid(kEdge));
    c.FillRect(0, 1, c.Width(), 1, Solid(Hex(0xFFFFFF, 16)));
    // The caption boxes may overlap slightly, as BAR ends at 368 and LENGTH starts at 366; only
    // their centres matter. Moving a group means changing its entry here and its well below.
    const Group groups[] = {{8, 92, "TRANSPORT"}, {104, 70, "PATTERN"}, {176, 70, "SWING"},  {250, 52, "MODE"},
                            {300, 68, "BAR"},     {366, 68, "LENGTH"},  {434, 108, "TEMPO"}, {544, 102, "KIT"}};
    for (const Group& group : groups)
        c.CenteredText(*fonts.pBold, 8, group.pszLabel, group.x, 6, group.w, 10, kGlyph, 1.2);
    // Wells behind the groups of controls.
    Well(c, 8, 19, 92, 38, 5);
    Well(c, 104, 19, 70, 38, 5);
    Well(c, 176, 19, 70, 38, 5);
    // One well serves three captions: it runs from 250 to 434, under MODE, BAR and LENGTH.
    Well(c, 250, 19, 184, 38, 5);
    // The tempo well is narrower than its caption box, 436 to 540 against 434 to 542, but both are
    // centred on 488.
    Well(c, 436, 19, 104, 38, 5);
    Well(c, 544, 19, 102, 38, 5);
    return c;
}

Canvas TransportButton(bool bSelected, int iIcon)
{
    Canvas c(40, 32);
    Face(c, 0, 0, 40, 32, 4, bSelected);
    // A selected icon drops half a pixel along with its pressed face.
    const double dy = bSelected ? 0.5 : 0.0;
    switch (iIcon)
    {
    case 0: // play
        c.Fill(Path::Polygon({15, 9 + dy, 27, 16 + dy, 15, 23 + dy}), Solid(bSelected ? kAmberBright : kGlyphBright));
        break;
    case 1: // stop
        c.Fill(Path::RoundRect(14, 10 + dy, 12, 12, 1.5), Solid(bSelected ? kAmberBright : kGlyphBright));
        break;
    // Any icon number other than 0 or 1 ends up here, so a new icon needs its own case above.
    default: // record
        if (bSelected)
        {
            // The translucent, larger disc is painted before the core and so shows only as a glow
            // around it.
            c.Fill(Path::Circle(20, 16 + dy, 8.5), Solid(Hex(kAlert, 70)));
            c.Fill(Path::Circle(20, 16 + dy, 6.5), RadialGradient(18.5, 14, 8, Hex(0xFF9A90), Hex(kAlert)));
        }
        else
        {
            c.Fill(Path::Circle(20, 16, 6.5), Solid(Hex(0x7A3430)));
        }
        break;
    }
    return c;
}

// Buttons with a caption and, if bLed is set, a lamp above it. The caption and lamp both take uLit
// when selected. Without the lamp the caption is centred in the full height.
Canvas CaptionButton(const Fonts& fonts, int w, int h, const std::string& strCaption, bool bSelected, double fPixels,
                     uint32_t uLit = kAccent, bool bLed = false)
{
    Canvas c(w, h);
    Face(c, 0, 0, w, h, 3, bSelected);
    double textY = bSelected ? 0.5 : 0.0;
    if (bLed)
    {
        c.Fill(Path::Circle(w / 2.0, 8, 2.5), Solid(bSelected ? Hex(uLit) : Hex(0x1A1D22)));
        if (bSelected)
            c.Fill(Path::Circle(w / 2.0, 8, 4.5), Solid(Hex(uLit, 60)));
        // This replaces the half-pixel pressed shift set above, so captions under a lamp stay put
        // in both states. For the 32-pixel SONG button the text box starts at 12 + 6 = 18, leaving
        // the top for the lamp at y 8.
        textY = h - 20;
    }
    c.CenteredText(*fonts.pBold, fPixels, strCaption, 0, textY + (bLed ? 6 : 0), w, bLed ? 20 : h,
                   bSelected ? Hex(uLit) : kGlyphBright, 0.6);
    return c;
}

Canvas Lcd(int w, bool bDecimalPoint)
{
    Canvas c(w, 32);
    c.Fill(Path::RoundRect(0, 0, w, 32, 4), Solid(Hex(0x050607)));
    c.Fill(Path::RoundRect(1, 1, w - 2, 30, 3), VerticalGradient(1, Hex(0x0C0E11), 31, Hex(0x121519)));
    c.FillRect(4, 1, w - 8, 1, Solid(Hex(0x000000, 160)));
    if (bDecimalPoint)
        c.Fill(Path::Circle(57.5, 25, 1.6), Solid(kLcdLit));
    return c;
}

// Seven-segment glyphs, slightly slanted, lit and unlit segments both drawn.
Canvas DigitStrip()
{
    // One row of kDigitCells equal cells, so digit n starts at x = n * kDigitWidth.
    Canvas c(kDigitCells * kDigitWidth, kDigitHeight);
    // Each entry lists the segments lit in one cell: entry 1 is "bc", the two on the right, and
    // entry 7 adds "a" at the top. The table has eleven entries and needs one for every cell; if
    // kDigitCells grew alone, the extra pointers would be null and building a std::string from
    // them below would be undefined behaviour.
    static const char* const kLit[kDigitCells] = {"abcdef", "bc",  "abdeg",   "abcdg",  "bcfg", "acdfg",
                                                  "acdefg", "abc", "abcdefg", "abcdfg", ""};
    // Segment thickness and the gap that keeps neighbouring tips apart. The next line holds the
    // centre lines: left and right columns, then top, middle and bottom rows.
    const double t = 2.2;
    const double g = 0.7;
    const double xl = 3.2, xr = 11.0, yt = 2.5, ym = 11.0, yb = 19.5;
    struct Segment
    {
        char name;
        bool bHorizontal;
        // a and b are the start and end along the segment's length, and at is its fixed position
        // on the other axis. Segment 'a' runs from x 3.9 to 10.3 at y 2.5; segment 'b' runs from y
        // 3.2 to 10.3 at x 11.
        double a, b, at;
    };
    const Segment segments[] = {{'a', true, xl + g, xr - g, yt},  {'b', false, yt + g, ym - g, xr},
                                {'c', false, ym + g, yb - g, xr}, {'d', true, xl + g, xr - g, yb},
                                {'e', false, ym + g, yb - g, xl}, {'f', false, yt + g, ym - g, xl},
                                {'g', true, xl + g, xr - g, ym}};
    for (int cell = 0; cell < kDigitCells; ++cell)
    {
        const double ox = cell * kDigitWidth;
        // Shifts points sideways in proportion to their distance from the middle row. At y 2.5 the
        // shift is 8.5 * 0.09 = 0.765 to the right, at y 19.5 the same to the left, and the middle
        // bar stays in place. The rightmost tip reaches about 12.7, so a narrower cell would let
        // digits run into the next one.
        auto skew = [&](double x, double y) { return ox + x + (ym - y) * 0.09; };
        for (const Segment& s : segments)
        {
            const bool bLit = std::string(kLit[cell]).find(s.name) != std::string::npos;
            // Half the thickness also sets the length of the pointed ends. Every segment is a
            // hexagon whose tips lie on its centre line, with the sides starting h further in.
            const double h = t / 2.0;
            Path path;
            if (s.bHorizontal)
                path = Path::Polygon({skew(s.a, s.at), s.at, skew(s.a + h, s.at - h), s.at - h, skew(s.b - h, s.at - h),
                                      s.at - h, skew(s.b, s.at), s.at, skew(s.b - h, s.at + h), s.at + h,
                                      skew(s.a + h, s.at + h), s.at + h});
            else
                path = Path::Polygon({skew(s.at, s.a), s.a, skew(s.at + h, s.a + h), s.a + h, skew(s.at + h, s.b - h),
                                      s.b - h, skew(s.at, s.b), s.b, skew(s.at - h, s.b - h), s.b - h,
                                      skew(s.at - h, s.a + h), s.a + h});
            // Unlit segments are painted too, in a dim tone, so every cell shows the full
            // figure-eight behind its digit.
            c.Fill(path, Solid(bLit ? kLcdLit : kLcdUnlit));
        }
    }
    return c;
}

Canvas Stepper()
{
    Canvas c(14, 32);
    Face(c, 0, 0, 14, 32, 3, false);
    // The divider is centred on y 16. The two arrows sit 7.5 above and below it, each in its own
    // half.
    c.FillRect(2, 15.5, 10, 1, Solid(kEdge));
    Triangle(c, 7, 8.5, 6, true, kGlyphBright);
    Triangle(c, 7, 23.5, 6, false, kGlyphBright);
    return c;
}

// The product mark: a four-by-four pad grid with a few pads lit.
void PadGrid(Canvas& c, double x, double y, double pad, double gap)
{
    // Pads are numbered from left to right, then downwards. 0, 5, 10 and 15 form the diagonal and
    // 12 is the bottom left corner.
    const int lit[] = {0, 5, 10, 12, 15};
    for (int i = 0; i < 16; ++i)
    {
        // Pad and gap together form the pitch, so the grid is 4 * pad + 3 * gap across: 72 pixels
        // for the 15 and 4 used by both callers.
        const double px = x + (i % 4) * (pad + gap);
        const double py = y + (i / 4) * (pad + gap);
        bool bLit = false;
        for (int l : lit)
            bLit = bLit || l == i;
        c.Fill(Path::RoundRect(px, py, pad, pad, pad * 0.22), Solid(kEdge));
        if (bLit)
            c.Fill(Path::RoundRect(px + 1, py + 1, pad - 2, pad - 2, pad * 0.2),
                   VerticalGradient(py, kAmberBright, py + pad, Hex(0xE08E1E)));
        else
            c.Fill(Path::RoundRect(px + 1, py + 1, pad - 2, pad - 2, pad * 0.2),
                   VerticalGradient(py, Hex(0x3A404A), py + pad, Hex(0x2A2F37)));
    }
}

Canvas Splash(const Fonts& fonts)
{
    Canvas c(256, 180);
    c.Fill(Path::RoundRect(0, 0, 256, 180, 8), Solid(kEdge));
    c.Fill(Path::RoundRect(1, 1, 254, 178, 7), VerticalGradient(0, Hex(0x2A2F37), 180, Hex(0x16181C)));
    PadGrid(c, 94, 22, 15, 4);
    c.CenteredText(*fonts.pBold, 24, "TAMBORO", 0, 104, 256, 24, Hex(kText), 3.0);
    c.FillRect(88, 138, 80, 2, Solid(kAmber));
    c.CenteredText(*fonts.pRegular, 11, "Default skin", 0, 148, 256, 14, kGlyph, 0.5);
    return c;
}

// ---- Resource images: widget pieces are cut from one whole face, so the pieces join seamlessly.

Canvas Cut(const Canvas& whole, int x, int w)
{
    Canvas piece(w, whole.Height());
    piece.Copy(whole, x, 0, w, whole.Height(), 0, 0);
    return piece;
}

Canvas PushButtonFace(int iState) // 0 normal, 1 pressed, 2 disabled
{
    // The width of 40 is only a working size. DrawResourceImages keeps the outer six pixels on
    // each side and the single column at 20, so everything between x 6 and 34 must look the same
    // in every column.
    Canvas c(40, kButtonHeight);
    if (iState == 2)
    {
        c.Fill(Path::RoundRect(0, 0, 40, kButtonHeight, 4), Solid(Hex(0x15171A)));
        c.Fill(Path::RoundRect(1, 1, 38, kButtonHeight - 2, 3), Solid(Hex(0x22252B)));
    }
    else
    {
        Face(c, 0, 0, 40, kButtonHeight, 4, iState == 1);
    }
    return c;
}

Canvas ComboFace(bool bDisabled)
{
    Canvas c(60, kComboHeight);
    if (bDisabled)
    {
        c.Fill(Path::RoundRect(0, 0, 60, kComboHeight, 4), Solid(Hex(0x15171A)));
        c.Fill(Path::RoundRect(1, 1, 58, kComboHeight - 2, 3), Solid(Hex(0x1E2126)));
    }
    else
    {
        // One row less than the canvas, so that the lip lands on the bottom row.
        Well(c, 0, 0, 60, kComboHeight - 1, 4, Hex(0x16181C));
    }
    // The arrow end.
    c.FillRect(40, 3, 1, kComboHeight - 6, Solid(kEdge));
    // The divider pair starts at x 40, exactly where the right-hand piece is cut. Moved further
    // left it would fall outside the three slices and vanish.
    c.FillRect(41, 3, 1, kComboHeight - 6, Solid(Hex(0xFFFFFF, 10)));
    const RGBA arrow = bDisabled ? Hex(0x3E444E) : kAmber;
    c.Stroke(Path().MoveTo(46.5, 8).LineTo(50, 11.5).LineTo(53.5, 8), 1.6, Solid(arrow));
    return c;
}

Canvas PopupArrow(bool bUp)
{
    // The background equals that of the popup background image, so the arrow strip blends into the
    // list.
    Canvas c(24, 10, Hex(0x1E2126));
    Triangle(c, 12, 5, 7, bUp, kAmber);
    return c;
}

Canvas Check(bool bSelected)
{
    Canvas c(10, 12);
    // The selected tick is dark because the highlight bar behind a selected item is amber, where
    // the normal amber tick would not show.
    c.Stroke(Path().MoveTo(1.5, 6.5).LineTo(4, 9).LineTo(8.5, 3), 1.8, Solid(bSelected ? Hex(0x16181C) : kAmber));
    return c;
}

Canvas SliderTrack()
{
    // Only columns 0 to 3, 10 and 16 to 19 are used. The radius of 3 fits inside the four-pixel
    // ends, leaving the middle column straight.
    Canvas c(20, kSliderTrackHeight);
    c.Fill(Path::RoundRect(0, 0, 20, kSliderTrackHeight, 3), Solid(kEdge));
    c.Fill(Path::RoundRect(1, 1, 18, kSliderTrackHeight - 2, 2), Solid(Hex(0x101215)));
    c.FillRect(3, kSliderTrackHeight - 2, 14, 1, Solid(Hex(0xFFFFFF, 14)));
    return c;
}

Canvas InfoSliderHandle(bool bSelected)
{
    Canvas c(kSliderHandleWidth, 20);
    c.Fill(Path::RoundRect(0, 0, kSliderHandleWidth, 20, 3), Solid(kEdge));
    if (bSelected)
        c.Fill(Path::RoundRect(1, 1, kSliderHandleWidth - 2, 18, 2),
               VerticalGradient(1, kAmberBright, 19, Hex(0xD98A1C)));
    else
        c.Fill(Path::RoundRect(1, 1, kSliderHandleWidth - 2, 18, 2),
               VerticalGradient(1, Hex(0xD5DAE1), 19, Hex(0x8E99A8)));
    for (double y : {7.0, 9.5, 12.0})
        c.FillRect(3, y, kSliderHandleWidth - 6, 1, Solid(Hex(0x000000, 70)));
    return c;
}

// Opaque ground shared by the track, arrow and cap pieces, so that they join without a visible
// change of colour.
const RGBA kBarTrack = Hex(0x1C1F24);

Canvas ScrollTrack(int h, bool bCapTop, bool bCapBottom)
{
    Canvas c(kScrollBarWidth, h, kBarTrack);
    c.FillRect(0, 0, 1, h, Solid(kEdge));
    // An end without a cap is pushed four pixels past the canvas, the same as the corner radius,
    // so the curve is clipped away and the groove leaves the image with straight sides. For the
    // one-pixel tile the shape runs from -4 to 5 and the visible row has its full width.
    const double top = bCapTop ? 1 : -4;
    const double bottom = bCapBottom ? h - 1 : h + 4;
    c.Fill(Path::RoundRect(3, top, 10, bottom - top, 4), Solid(Hex(0x111316)));
    return c;
}

Canvas ScrollArrow(bool bUp, bool bPressed)
{
    Canvas c(kScrollBarWidth, 16, kBarTrack);
    c.FillRect(0, 0, 1, 16, Solid(kEdge));
    Face(c, 1, 0, 15, 16, 2, bPressed);
    Triangle(c, 8.5, 8, 6, bUp, bPressed ? kAmber : kGlyph);
    return c;
}

Canvas ThumbBody(int h, bool bTop, bool bBottom)
{
    Canvas c(kScrollBarWidth, h);
    // The same trick as in ScrollTrack, with six pixels of overhang to hide the 4.5 radius. With
    // both ends open the body can be repeated vertically without seams.
    const double top = bTop ? 0 : -6;
    const double bottom = bBottom ? h : h + 6;
    c.Fill(Path::RoundRect(3, top, 10, bottom - top, 4.5), Solid(kEdge));
    c.Fill(Path::RoundRect(4, top + 1, 8, bottom - top - 2, 3.5), Solid(Hex(0x535B67)));
    c.FillRect(5, 0, 1, h, Solid(Hex(0xFFFFFF, 22)));
    return c;
}

Canvas InfoPanelBackground(const Fonts& fonts)
{
    (void)fonts;
    Canvas c(kInfoPanelWidth, kInfoPanelHeight);
    PanelGradient(c, 0x262A31, 0x1D2025);
    // Header band behind the channel name.
    c.FillRect(0, 0, c.Width(), 32, VerticalGradient(0, Hex(0x2E333B), 32, Hex(0x272B32)));
    c.FillRect(0, 32, c.Width(), 1, Solid(kEdge));
    // Painted after the header band and its lower rule, so the amber mark lies on top of the
    // band's left end.
    c.FillRect(0, 0, 4, 32, VerticalGradient(0, kAmberBright, 32, kAmber));
    // Section rules above "Mapping" and "Sample", and above the bottom row.
    for (double y : {90.0, 156.0, 364.0})
    {
        // Each rule is a dark row with a faint light row under it, inset 12 pixels on both sides.
        c.FillRect(12, y, c.Width() - 24, 1, Solid(kEdge));
        c.FillRect(12, y + 1, c.Width() - 24, 1, Solid(Hex(0xFFFFFF, 12)));
    }
    return c;
}

Canvas MarqueeActive()
{
    Canvas c(12, 6);
    // The tile is 12 wide, the same as the stripe's period. The stripe at x0 = 0 reaches x 14 at
    // the top, two pixels past the edge; the copy at -12 puts that missing corner back at x 0 to
    // 2. Changing the width or the slant means changing the offsets too.
    c.FillRect(0, 0, 12, 6, Solid(Hex(0x2A2418)));
    // One stripe per tile; tiles laid side by side make a continuous diagonal pattern.
    for (double x0 : {-12.0, 0.0, 12.0})
        c.Fill(Path::Polygon({x0 + 2, 6, x0 + 8, 6, x0 + 14, 0, x0 + 8, 0}), Solid(kAmber));
    return c;
}

Canvas MarqueeBackground()
{
    // The same height as the active tile, so the stripes fill the trough from top to bottom.
    Canvas c(236, 6);
    c.Fill(Path::RoundRect(0, 0, 236, 6, 3), Solid(kEdge));
    c.Fill(Path::RoundRect(1, 1, 234, 4, 2), Solid(Hex(0x15171B)));
    return c;
}

Canvas MidiDrag(const Fonts& fonts)
{
    Canvas c(42, 15);
    Face(c, 0, 0, 42, 15, 3, false);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            c.Fill(Path::Circle(5 + col * 3, 4.5 + row * 3, 0.8), Solid(kGlyph));
    // The caption box starts at 10 to stay clear of the grip dots, whose right column ends at 8.8.
    c.CenteredText(*fonts.pBold, 8, "MIDI", 10, 0, 30, 15, kAmber, 0.8);
    return c;
}

Canvas AboutBox(const Fonts& fonts)
{
    Canvas c(303, 110);
    c.FillRect(0, 0, 303, 110, VerticalGradient(0, Hex(0x2A2F37), 110, Hex(0x16181C)));
    PadGrid(c, 28, 19, 15, 4);
    c.Text(*fonts.pBold, 26, "TAMBORO", 118, 58, Hex(kText), 3.0);
    c.Text(*fonts.pRegular, 11, "sample drum machine", 120, 78, kGlyph, 0.6);
    c.FillRect(0, 107, 303, 3, Solid(kAmber));
    return c;
}
} // namespace

std::map<std::string, Canvas> DrawSkinImages(const Fonts& fonts)
{
    std::map<std::string, Canvas> images;
    // The canvas is taken by value and moved into the map, avoiding a copy of the pixels. emplace
    // does not overwrite: if a name is used twice, the first image stays and the second is
    // silently dropped.
    auto put = [&](const std::string& strName, Canvas canvas) { images.emplace(strName, std::move(canvas)); };

    put("ChannelViewTopImage", ChannelViewTop(fonts));
    put("ChannelViewProjectStepUpButtonUnselectedImage", ProjectStepButton(true, false));
    put("ChannelViewProjectStepUpButtonSelectedImage", ProjectStepButton(true, true));
    put("ChannelViewProjectStepDownButtonUnselectedImage", ProjectStepButton(false, false));
    put("ChannelViewProjectStepDownButtonSelectedImage", ProjectStepButton(false, true));
    put("StepIndicatorActiveOverlayImage", StepIndicator());
    for (const char* pszMode : {"16", "32A", "32B", "64A", "64B", "64C", "64D"})
    {
        // The caption is also part of the key, so "32A" gives "Mode32AButtonUnselectedImage".
        // Changing the text on a button here would rename its image as well.
        put(std::string("Mode") + pszMode + "ButtonUnselectedImage", ModeButton(fonts, pszMode, false));
        put(std::string("Mode") + pszMode + "ButtonSelectedImage", ModeButton(fonts, pszMode, true));
    }

    put("ChannelBackgroundUnselectedImage", ChannelBackground(false));
    put("ChannelBackgroundSelectedImage", ChannelBackground(true));
    put("ChannelStepActiveOverlayImage", StepOverlay(true));
    put("ChannelStepInactiveOverlayImage", StepOverlay(false));
    put("ChannelFileButtonUnselectedImage", FileButton(false));
    put("ChannelFileButtonSelectedImage", FileButton(true));
    put("ChannelFileStepUpButtonUnselectedImage", FileStepButton(true, false));
    put("ChannelFileStepUpButtonSelectedImage", FileStepButton(true, true));
    put("ChannelFileStepDownButtonUnselectedImage", FileStepButton(false, false));
    put("ChannelFileStepDownButtonSelectedImage", FileStepButton(false, true));
    put("ChannelBangButtonUnselectedImage", BangButton(false));
    put("ChannelBangButtonSelectedImage", BangButton(true));
    put("ChannelMuteButtonUnselectedImage", ToggleButton(fonts, "M", false, kAccent));
    put("ChannelMuteButtonSelectedImage", ToggleButton(fonts, "M", true, kAccent));
    put("ChannelSoloButtonUnselectedImage", ToggleButton(fonts, "S", false, kCool));
    put("ChannelSoloButtonSelectedImage", ToggleButton(fonts, "S", true, kCool));
    put("KnobBackgroundImage", Knob());
    put("SliderBackgroundSelectedImage", SliderBackground(true));
    put("SliderBackgroundUnselectedImage", SliderBackground(false));
    put("SliderHandleUnselectedImage", SliderHandle(false));
    put("SliderHandleSelectedImage", SliderHandle(true));

    put("MasterBackgroundImage", MasterBackground(fonts));
    put("MasterPlayButtonUnselectedImage", TransportButton(false, 0));
    put("MasterPlayButtonSelectedImage", TransportButton(true, 0));
    put("MasterStopButtonUnselectedImage", TransportButton(false, 1));
    put("MasterStopButtonSelectedImage", TransportButton(true, 1));
    put("MasterRecordButtonUnselectedImage", TransportButton(false, 2));
    put("MasterRecordButtonSelectedImage", TransportButton(true, 2));
    put("MasterSongModeButtonUnselectedImage", CaptionButton(fonts, 44, 32, "SONG", false, 8, kAccent, true));
    put("MasterSongModeButtonSelectedImage", CaptionButton(fonts, 44, 32, "SONG", true, 8, kAccent, true));
    put("MasterAddButtonUnselectedImage", CaptionButton(fonts, 24, 15, "+", false, 12));
    put("MasterAddButtonSelectedImage", CaptionButton(fonts, 24, 15, "+", true, 12));
    put("MasterDeleteButtonUnselectedImage", CaptionButton(fonts, 24, 15, "\xE2\x88\x92", false, 12));
    put("MasterDeleteButtonSelectedImage", CaptionButton(fonts, 24, 15, "\xE2\x88\x92", true, 12));
    put("MasterInfoButtonUnselectedImage", CaptionButton(fonts, 42, 15, "INFO", false, 8));
    put("MasterInfoButtonSelectedImage", CaptionButton(fonts, 42, 15, "INFO", true, 8));
    put("MasterSlaveToHostButtonUnselectedImage", CaptionButton(fonts, 50, 15, "SYNC", false, 8, kCool));
    put("MasterSlaveToHostButtonSelectedImage", CaptionButton(fonts, 50, 15, "SYNC", true, 8, kCool));
    put("MasterPatternDisplayBackgroundImage", Lcd(46, false));
    put("MasterSwingDisplayBackgroundImage", Lcd(46, false));
    put("MasterSongBarDisplayBackgroundImage", Lcd(62, false));
    put("MasterSongLengthDisplayBackgroundImage", Lcd(62, false));
    put("MasterTempoDisplayBackgroundImage", Lcd(100, true));
    // All five displays get the same strip, each under its own key and with its own copy. These
    // keys end in "Digits", without the "Image" suffix of the others.
    for (const char* pszDisplay : {"Pattern", "Swing", "SongBar", "SongLength", "Tempo"})
        put(std::string("Master") + pszDisplay + "DisplayDigits", DigitStrip());
    put("MasterPatternDisplayStepperBackgroundImage", Stepper());
    put("MasterSwingDisplayStepperBackgroundImage", Stepper());
    put("Splash", Splash(fonts));
    return images;
}

std::map<std::string, Canvas> DrawResourceImages(const Fonts& fonts)
{
    std::map<std::string, Canvas> images;
    const std::string strFolder = "mac_resources/";
    // Adds the folder to each name, so callers below pass the file name with its extension. As
    // above, a repeated name keeps the first image.
    auto put = [&](const std::string& strName, Canvas canvas) {
        images.emplace(strFolder + strName, std::move(canvas));
    };

    put("InfoPanelBackgroundImage.png", InfoPanelBackground(fonts));
    // The order must match the state numbers PushButtonFace expects: 0 normal, 1 pressed, 2
    // disabled.
    const char* const kStates[] = {"Normal", "Pressed", "Disabled"};
    for (int iState = 0; iState < 3; ++iState)
    {
        const Canvas face = PushButtonFace(iState);
        const std::string strBase = std::string("InfoPanelButton") + kStates[iState];
        put(strBase + "LeftImage.png", Cut(face, 0, 6));
        put(strBase + "RightImage.png", Cut(face, 34, 6));
        // A single column from the middle of the face, repeated to fill any width between the two
        // ends.
        put(strBase + "HTileImage.png", Cut(face, 20, 1));
    }
    for (bool bDisabled : {false, true})
    {
        const Canvas face = ComboFace(bDisabled);
        const std::string strBase = std::string("InfoPanelComboBox") + (bDisabled ? "Disabled" : "Normal");
        put(strBase + "LeftImage.png", Cut(face, 0, 6));
        // The right end is 20 wide, against 6 on the left, because it holds the divider and the
        // arrow as well as the corners.
        put(strBase + "RightImage.png", Cut(face, 40, 20));
        put(strBase + "HTileImage.png", Cut(face, 20, 1));
    }
    put("InfoPanelComboBoxPopupBackgroundImage.png", Canvas(16, 16, Hex(0x1E2126)));
    {
        Canvas highlight(1, kPopupItemHeight);
        // One column is enough, as the gradient only varies downwards.
        highlight.FillRect(0, 0, 1, kPopupItemHeight, VerticalGradient(0, kAmberBright, kPopupItemHeight, kAmber));
        put("InfoPanelComboBoxPopupHighlightHTileImage.png", std::move(highlight));
    }
    put("InfoPanelComboBoxPopupCheckImage.png", Check(false));
    put("InfoPanelComboBoxPopupCheckSelectedImage.png", Check(true));
    put("InfoPanelComboBoxPopupUpArrowImage.png", PopupArrow(true));
    put("InfoPanelComboBoxPopupDownArrowImage.png", PopupArrow(false));

    const Canvas track = SliderTrack();
    put("InfoPanelSliderTrackLeftImage.png", Cut(track, 0, 4));
    put("InfoPanelSliderTrackRightImage.png", Cut(track, 16, 4));
    put("InfoPanelSliderTrackHTileImage.png", Cut(track, 10, 1));
    put("InfoPanelSliderHandleUnselectedImage.png", InfoSliderHandle(false));
    put("InfoPanelSliderHandleSelectedImage.png", InfoSliderHandle(true));

    put("ChannelScrollBarUpArrowUnselectedImage.png", ScrollArrow(true, false));
    put("ChannelScrollBarUpArrowSelectedImage.png", ScrollArrow(true, true));
    {
        Canvas extra(kScrollBarWidth, 4, kBarTrack);
        extra.FillRect(0, 0, 1, 4, Solid(kEdge));
        // The amber strip spans x 3 to 13, the same columns as the scroll groove and the thumb.
        extra.FillRect(3, 2, 10, 2, Solid(kAmber));
        put("ChannelScrollBarUpArrowSelectedExtraImage.png", std::move(extra));
    }
    put("ChannelScrollBarDownArrowUnselectedImage.png", ScrollArrow(false, false));
    put("ChannelScrollBarDownArrowSelectedImage.png", ScrollArrow(false, true));
    {
        Canvas top(kScrollBarWidth, 4, kBarTrack);
        top.FillRect(0, 0, 1, 4, Solid(kEdge));
        // Starts at x 1 because the line above has already painted the left column. Together they
        // close the top left corner of the bar.
        top.FillRect(1, 0, kScrollBarWidth - 1, 1, Solid(kEdge));
        put("ChannelScrollBarTopImage.png", std::move(top));
    }
    put("ChannelScrollBarTrackTopImage.png", ScrollTrack(4, true, false));
    put("ChannelScrollBarTrackBottomImage.png", ScrollTrack(4, false, true));
    put("ChannelScrollBarTrackVTileImage.png", ScrollTrack(1, false, false));
    {
        // Sixteen equal frames: rounded ends over a plain body, so the thumb looks the same
        // wherever its phase puts it.
        const Canvas frame = ThumbBody(kThumbFrameHeight, true, true);
        // The frames are stacked downwards, frame i starting at i * kThumbFrameHeight. If the
        // number of frames changes, this height and the loop limit must change together.
        Canvas thumb(kScrollBarWidth, 16 * kThumbFrameHeight);
        for (int i = 0; i < 16; ++i)
            thumb.Copy(frame, 0, 0, kScrollBarWidth, kThumbFrameHeight, 0, i * kThumbFrameHeight);
        put("ChannelScrollBarThumbImage.png", std::move(thumb));
        // Open at both ends, so it has the thumb's sides but no rounded corners and can extend a
        // thumb of any length.
        put("ChannelScrollBarThumbFillImage.png", ThumbBody(16, false, false));
    }
    put("InfoPanelMarqueeActiveImage.png", MarqueeActive());
    put("InfoPanelMarqueeBackgroundImage.png", MarqueeBackground());
    put("MasterMidiDragImage.png", MidiDrag(fonts));
    // Added directly rather than through put, because this image belongs in a different folder and
    // must not get the mac_resources prefix.
    images.emplace("images/AboutBox.png", AboutBox(fonts));
    return images;
}
} // namespace SkinGen
