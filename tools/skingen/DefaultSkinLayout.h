/*
 * Defines compile-time constants in two layers: base dimensions first, then tables keyed by name
 * and built from them, so a changed strip or step size reaches rectangles, image sizes and
 * integers together. Each derived constant uses ones declared above it, so the order matters. Not
 * everything is derived: many buttons and displays repeat plain numbers in both the rectangle and
 * the image tables, and those have to be changed in pairs. Rectangles are given in the coordinates
 * of the part they belong to, so equal numbers in different groups are different places.
 */
#pragma once

// The layout of the built-in default skin: every rectangle, point, colour, number and text of
// its skin.xml, and the name and size of every image the generator draws, for the skin and for
// the drum widgets' images of the resource archive. The generator writes the skin from this
// table and the tests check the built skin against it. Plain data, no library types.

#include <cstdint>

namespace DefaultSkin
{
// ---- The editor and its parts.
inline constexpr int kEditorWidth = 650;
// The two views share this height without a gap, because kMasterHeight is whatever the channel
// view leaves.
inline constexpr int kEditorHeight = 480;
// Part of kChannelViewHeight, not in addition to it: 412 - 42 leaves 370 pixels for the strips.
inline constexpr int kChannelTopHeight = 42;
// The ten strips fit exactly, 42 + 10 * 37 = 412, so a change here, to the top bar or to
// kStripHeight has to keep that sum for whole strips to show.
inline constexpr int kChannelViewHeight = 412;
// Gives 68. The tall master controls start at y 22 and are 32 high, so they end at 54; a taller
// channel view eats into the 14 pixels below them.
inline constexpr int kMasterHeight = kEditorHeight - kChannelViewHeight;
// Taken off the editor's width to give a strip 634 pixels, and also the width of each
// ChannelScrollBar image in kResourceImages.
inline constexpr int kScrollBarWidth = 16;

// A channel strip fills the scroll view's width beside its vertical bar; ten fit its height.
inline constexpr int kStripWidth = kEditorWidth - kScrollBarWidth;
// Also the height of the drag handle's rectangle and of both strip background images, which follow
// a change here. The other controls of a strip have fixed positions and do not.
inline constexpr int kStripHeight = 37;

// Step cells of a strip, and the velocity bar inside each, relative to the cell's origin.
inline constexpr int kFirstStepX = 322;
// Cells cover 4 to 33 of the strip's 37 pixels, leaving 4 above and 4 below.
inline constexpr int kFirstStepY = 4;
inline constexpr int kStepWidth = 18;
inline constexpr int kStepHeight = 29;
// Cell width plus a gap of one pixel. Cell n starts at 322 + 19 * n, so the last one, n = 15,
// covers 607 to 625 and stays inside the 634 pixel strip.
inline constexpr int kStepStride = 19;
// Feeds the overlay width and the step indicator's rectangle. There is no room for more at this
// stride: a 17th cell would end at 644, past the strip's edge.
inline constexpr int kStepCount = 16;
// The bar sits centred across its cell: 2 + 14 + 2 = 18. Changing the bar or the cell alone shifts
// it off centre.
inline constexpr int kBarX = 2;
// Centred in height as well: 3 + 23 + 3 = 29.
inline constexpr int kBarY = 3;
inline constexpr int kBarWidth = 14;
inline constexpr int kBarHeight = 23;
// The overlay images are laid with their top-left corner on the origin of cell 0.
inline constexpr int kOverlayWidth = kBarX + kBarWidth + (kStepCount - 1) * kStepStride;
// One overlay spans the whole row of cells, so it is 2 + 14 + 15 * 19 = 301 wide and 3 + 23 = 26
// high. It ends at the right and bottom edges of the last bar, not of the last cell, which reaches
// 303 and 29.
inline constexpr int kOverlayHeight = kBarY + kBarHeight;

// LCD digit cells: a digit strip holds 0 to 9 and a blank cell side by side.
inline constexpr int kDigitWidth = 14;
// With the digit rectangles' y of 5, this leaves 5 pixels above and below in a display 32 high.
inline constexpr int kDigitHeight = 22;
// Digit d starts at d * 14 in the strip and the blank cell at 140, making each digit image 154
// pixels wide.
inline constexpr int kDigitCells = 11;

// Widget pieces of the resource archive.
inline constexpr int kButtonHeight = 20;
// Equal to the button height, which lines up the rows of the info panel that hold both kinds, such
// as the MIDI note box and the auto-map button at y 118.
inline constexpr int kComboHeight = 20;
// Goes into skin.xml through kInts and sets the height of the popup's highlight tile, so the tile
// fills an item exactly.
inline constexpr int kPopupItemHeight = 18;
// The slider's height is stacked from here down: margin 7, track 6, margin 7, ticks 4, which gives
// 24.
inline constexpr int kSliderTrackTop = 7;
inline constexpr int kSliderTrackHeight = 6;
// Same as the top margin, so the track is centred in the 20 pixels above the ticks.
inline constexpr int kSliderTrackBottom = 7;
inline constexpr int kSliderTickHeight = 4;
// Used for the four slider rectangles, which are 46 apart in y. Each slider's label sits 16 above
// it, so a slider can grow by 6 pixels before it reaches the next label.
inline constexpr int kSliderHeight = kSliderTrackTop + kSliderTrackHeight + kSliderTrackBottom + kSliderTickHeight;
// The handle images are 20 high, which is the two margins and the track together; they cover the
// track's area and stop where the ticks begin.
inline constexpr int kSliderHandleWidth = 12;
// The thumb image stacks 16 frames of this height, 192 pixels in all.
inline constexpr int kThumbFrameHeight = 12;
// The panel's controls keep to a column from x 12 to 248, which leaves a margin of 12 on both
// sides of the 260 pixels.
inline constexpr int kInfoPanelWidth = 260;
// The bottom row of buttons starts at 368 and is 20 high, so 8 pixels remain below it.
inline constexpr int kInfoPanelHeight = 396;

// In a 28 pixel knob the centre is at 14, so an arc of radius 11 around it stays 3 pixels from
// each edge, room for half the width of its line.
inline constexpr float kKnobArcRadius = 11.0f;
// Sets both the pan knob's rectangle and its background image, which therefore stay the same size.
inline constexpr int kKnobSize = 28;

// ---- skin.xml entries.
struct RectEntry
{
    // The key of the entry in skin.xml; it has to match letter for letter what the reader of the
    // skin looks up.
    const char* pszName;
    // Left and top edge, measured from the origin of the view, strip, cell or display the entry
    // belongs to.
    int x;
    int y;
    // An extent, not a right edge: {8, 9, 24, 24} covers x 8 to 32 and y 9 to 33, the ends
    // exclusive.
    int width;
    int height;
};

struct PointEntry
{
    const char* pszName;
    int x;
    int y;
};

// 0xAARRGGBB; an A of 0 is written without an "A" attribute.
struct ColorEntry
{
    const char* pszName;
    // Because an alpha of 0 means that no attribute is written, an entry cannot ask for a fully
    // transparent colour. A plain 0xRRGGBB value has that zero in its top byte.
    uint32_t uColor;
};

struct IntEntry
{
    const char* pszName;
    int32_t iValue;
};

struct FloatEntry
{
    const char* pszName;
    float fValue;
};

// Both pointers refer to string literals, which live as long as the program, so nothing is owned
// or freed.
struct StringEntry
{
    const char* pszName;
    const char* pszValue;
};

// An image: in the skin its file is the name + ".png"; in the resource archive the name is
// the whole resource name.
struct ImageEntry
{
    const char* pszName;
    // The size of the whole image in pixels; for a strip of digits or frames that is all its cells
    // together.
    int width;
    int height;
};

// Play and Stop share one rectangle. The step indicator starts at kFirstStepX and is 15 * 19 + 18
// = 303 wide, so it lines up with the cells below it. ChannelStepOverlayRect is relative to a
// cell, not to the strip. Button sizes recur as plain numbers in kSkinImages (the Mode buttons are
// 38 by 18 in both), so a size changed here needs the same change there.
inline constexpr RectEntry kRects[] = {
    // Channel view: the top bar.
    {"FolderIconRect", 8, 9, 24, 24},
    {"ChannelViewProjectNameRect", 40, 12, 180, 15},
    {"ChannelViewProjectStepUpButtonRect", 224, 9, 14, 11},
    {"ChannelViewProjectStepDownButtonRect", 224, 22, 14, 11},
    {"StepIndicatorRect", kFirstStepX, 31, (kStepCount - 1) * kStepStride + kStepWidth, 6},
    {"Mode16ButtonRect", kFirstStepX + 0 * 43, 6, 38, 18},
    {"Mode32AButtonRect", kFirstStepX + 1 * 43, 6, 38, 18},
    {"Mode32BButtonRect", kFirstStepX + 2 * 43, 6, 38, 18},
    {"Mode64AButtonRect", kFirstStepX + 3 * 43, 6, 38, 18},
    {"Mode64BButtonRect", kFirstStepX + 4 * 43, 6, 38, 18},
    {"Mode64CButtonRect", kFirstStepX + 5 * 43, 6, 38, 18},
    {"Mode64DButtonRect", kFirstStepX + 6 * 43, 6, 38, 18},
    // Channel strip.
    {"ChannelDragHandleRect", 0, 0, 12, kStripHeight},
    {"ChannelBangButtonRect", 16, 8, 22, 22},
    {"ChannelSampleNameRect", 44, 4, 120, 15},
    {"ChannelFileButtonRect", 44, 20, 22, 13},
    {"ChannelFileStepDownButtonRect", 68, 20, 14, 13},
    {"ChannelFileStepUpButtonRect", 84, 20, 14, 13},
    {"ChannelMuteButtonRect", 170, 10, 20, 18},
    {"ChannelSoloButtonRect", 193, 10, 20, 18},
    {"ChannelPanKnobRect", 218, 5, kKnobSize, kKnobSize},
    {"ChannelVolumeSliderRect", 252, 11, 64, 16},
    {"ChannelFirstStepRect", kFirstStepX, kFirstStepY, kStepWidth, kStepHeight},
    {"ChannelStepOverlayRect", kBarX, kBarY, kBarWidth, kBarHeight},
    // Master view.
    {"MasterPlayButtonRect", 12, 22, 40, 32},
    {"MasterStopButtonRect", 12, 22, 40, 32},
    {"MasterRecordButtonRect", 56, 22, 40, 32},
    {"MasterPatternDisplayRect", 108, 22, 46, 32},
    {"MasterPatternDisplayStepperRect", 156, 22, 14, 32},
    {"MasterSwingDisplayRect", 180, 22, 46, 32},
    {"MasterSwingDisplayStepperRect", 228, 22, 14, 32},
    {"MasterSongModeButtonRect", 254, 22, 44, 32},
    {"MasterSongBarDisplayRect", 304, 22, 62, 32},
    {"MasterSongLengthDisplayRect", 370, 22, 62, 32},
    {"MasterTempoDisplayRect", 438, 22, 100, 32},
    {"MasterAddButtonRect", 548, 22, 24, 15},
    {"MasterDeleteButtonRect", 574, 22, 24, 15},
    {"MasterInfoButtonRect", 600, 22, 42, 15},
    {"MasterSlaveToHostButtonRect", 548, 39, 50, 15},
    {"MasterMidiDragRect", 600, 39, 42, 15},
    // Digit cells inside their displays (display coordinates).
    {"MasterPatternDisplayDigitRectTens", 8, 5, kDigitWidth, kDigitHeight},
    {"MasterPatternDisplayDigitRectOnes", 24, 5, kDigitWidth, kDigitHeight},
    {"MasterSwingDisplayDigitRectTens", 8, 5, kDigitWidth, kDigitHeight},
    {"MasterSwingDisplayDigitRectOnes", 24, 5, kDigitWidth, kDigitHeight},
    {"MasterSongBarDisplayDigitRectHundreds", 8, 5, kDigitWidth, kDigitHeight},
    {"MasterSongBarDisplayDigitRectTens", 24, 5, kDigitWidth, kDigitHeight},
    {"MasterSongBarDisplayDigitRectOnes", 40, 5, kDigitWidth, kDigitHeight},
    {"MasterSongLengthDisplayDigitRectHundreds", 8, 5, kDigitWidth, kDigitHeight},
    {"MasterSongLengthDisplayDigitRectTens", 24, 5, kDigitWidth, kDigitHeight},
    {"MasterSongLengthDisplayDigitRectOnes", 40, 5, kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayDigitRectHundreds", 8, 5, kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayDigitRectTens", 24, 5, kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayDigitRectOnes", 40, 5, kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayDigitRectTenths", 62, 5, kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayDigitRectHundredths", 78, 5, kDigitWidth, kDigitHeight},
    // Info panel.
    {"InfoPanelOutputComboBoxRect", 100, 40, 148, kComboHeight},
    {"InfoPanelChokeGroupComboBoxRect", 100, 66, 148, kComboHeight},
    {"InfoPanelMIDINoteComboBoxRect", 100, 118, 72, kComboHeight},
    {"InfoPanelAutoMapButtonRect", 178, 118, 70, kButtonHeight},
    {"InfoPanelMarqueeBackgroundRect", 12, 145, 236, 6},
    {"InfoPanelPitchSliderRect", 12, 200, 236, kSliderHeight},
    {"InfoPanelDecaySliderRect", 12, 246, 236, kSliderHeight},
    {"InfoPanelHighpassSliderRect", 12, 292, 236, kSliderHeight},
    {"InfoPanelLowpassSliderRect", 12, 338, 236, kSliderHeight},
    {"InfoPanelResetButtonRect", 12, 368, 70, kButtonHeight},
    {"InfoPanelFitButtonRect", 88, 368, 70, kButtonHeight},
    {"InfoPanelBitDepthComboBoxRect", 196, 368, 52, kComboHeight},
};

// In info panel coordinates. A label beside a combo box lies 3 pixels below the top of its box, as
// 43 does to 40, and a slider's label 16 above its slider, as 184 does to 200. Nothing computes
// these, so moving a control means moving its label by hand.
inline constexpr PointEntry kPoints[] = {
    {"InfoPanelChannelLabelPos", 12, 11},         {"InfoPanelOutputLabelPos", 12, 43},
    {"InfoPanelChokeGroupLabelPos", 12, 69},      {"InfoPanelMappingLabelPos", 12, 97},
    {"InfoPanelMIDINoteLabelPos", 12, 121},       {"InfoPanelSampleLabelPos", 12, 163},
    {"InfoPanelPitchSliderLabelPos", 12, 184},    {"InfoPanelDecaySliderLabelPos", 12, 230},
    {"InfoPanelHighpassSliderLabelPos", 12, 276}, {"InfoPanelLowpassSliderLabelPos", 12, 322},
    {"InfoPanelBitDepthLabelPos", 166, 371},
};

// The palette: dark panels, light text, one amber accent and a cool second accent.
inline constexpr uint32_t kText = 0xE6E9EE;
// Second of three text shades, each darker than the one before; sample names, panel labels and
// popup items use it.
inline constexpr uint32_t kTextSoft = 0xC9CFD8;
inline constexpr uint32_t kTextDim = 0x8E99A8;
// Marks the place where a dragged channel goes in and draws the pan knob's arc, so changing it
// recolours both.
inline constexpr uint32_t kAccent = 0xF2A93B;
inline constexpr uint32_t kAccentBright = 0xFFC766;
// Not an entry of kColors, so a change here does not alter the colours listed there.
inline constexpr uint32_t kCool = 0x46B7C8;
// Used for the sample name when the sample is invalid.
inline constexpr uint32_t kAlert = 0xE0564F;
inline constexpr uint32_t kViewBackground = 0x16181C;

// The alpha byte is 0 in each entry, so all are written without an "A" attribute. The selected
// popup item has the same value as kViewBackground but as its own number, and does not follow a
// change to that constant.
inline constexpr ColorEntry kColors[] = {
    {"ChannelViewBackgroundColor", kViewBackground},
    {"ChannelDragInsertionColor", kAccent},
    {"ChannelViewProjectNameColor", kText},
    {"ChannelSampleNameColor", kTextSoft},
    {"ChannelInvalidSampleNameColor", kAlert},
    {"ChannelPanKnobArcColor", kAccent},
    {"InfoPanelLabelColor", kTextSoft},
    {"InfoPanelSliderLabelColor", kTextDim},
    {"InfoPanelComboBoxSelectedItemColor", kText},
    {"InfoPanelComboBoxPopupBorderColor", 0x0B0C0E},
    {"InfoPanelComboBoxPopupItemColor", kTextSoft},
    {"InfoPanelComboBoxPopupSelectedItemColor", 0x16181C},
    {"InfoPanelButtonCaptionColor", kText},
    {"InfoPanelSliderTickColor", 0x586170},
};

// Entries that repeat a dimension take it from the constants above, so the skin's numbers agree
// with the rectangles and images built from the same constants. The slider's margins and tick
// height are here but its track height is not; that is carried by kSliderTrackHeight and the track
// images.
inline constexpr IntEntry kInts[] = {
    {"ChannelDragInsertionThickness", 2},
    {"ChannelStepStride", kStepStride},
    {"InfoPanelComboBoxPopupItemHeight", kPopupItemHeight},
    {"InfoPanelSliderTrackTopMargin", kSliderTrackTop},
    {"InfoPanelSliderTrackBottomMargin", kSliderTrackBottom},
    {"InfoPanelSliderTrackLeftMargin", 0},
    {"InfoPanelSliderTrackRightMargin", 0},
    {"InfoPanelSliderTickHeight", kSliderTickHeight},
    {"ChannelScrollBarArrowOverlap", 0},
    {"ChannelScrollBarThumbTopExtra", 0},
    {"ChannelScrollBarThumbBottomExtra", 0},
};

// An array even for a single entry, so it can be walked like the other tables and take more rows.
inline constexpr FloatEntry kFloats[] = {
    {"ChannelPanKnobArcRadius", kKnobArcRadius},
};

// Adjacent literals join into one value with nothing put between them, so the space that ends the
// first piece of the about text is needed to keep its words apart.
inline constexpr StringEntry kStrings[] = {
    {"AboutSkinText", "Default, the skin Tamboro ships with: dark panels that keep the eye on the pattern, "
                      "amber for what sounds and cool blue for what is soloed. Drawn for Tamboro by its makers."},
    {"AboutSkinURL", "https://tamboro.example/skins"},
    {"AboutSkinEmail", "skins@tamboro.example"},
};

// ---- Images of the skin archive (file name: the key + ".png").
inline constexpr ImageEntry kSkinImages[] = {
    {"ChannelViewTopImage", kEditorWidth, kChannelTopHeight},
    {"ChannelViewProjectStepUpButtonUnselectedImage", 14, 11},
    {"ChannelViewProjectStepUpButtonSelectedImage", 14, 11},
    {"ChannelViewProjectStepDownButtonUnselectedImage", 14, 11},
    {"ChannelViewProjectStepDownButtonSelectedImage", 14, 11},
    {"StepIndicatorActiveOverlayImage", kStepWidth, 6},
    {"Mode16ButtonUnselectedImage", 38, 18},
    {"Mode16ButtonSelectedImage", 38, 18},
    {"Mode32AButtonUnselectedImage", 38, 18},
    {"Mode32AButtonSelectedImage", 38, 18},
    {"Mode32BButtonUnselectedImage", 38, 18},
    {"Mode32BButtonSelectedImage", 38, 18},
    {"Mode64AButtonUnselectedImage", 38, 18},
    {"Mode64AButtonSelectedImage", 38, 18},
    {"Mode64BButtonUnselectedImage", 38, 18},
    {"Mode64BButtonSelectedImage", 38, 18},
    {"Mode64CButtonUnselectedImage", 38, 18},
    {"Mode64CButtonSelectedImage", 38, 18},
    {"Mode64DButtonUnselectedImage", 38, 18},
    {"Mode64DButtonSelectedImage", 38, 18},
    {"ChannelBackgroundUnselectedImage", kStripWidth, kStripHeight},
    {"ChannelBackgroundSelectedImage", kStripWidth, kStripHeight},
    {"ChannelStepActiveOverlayImage", kOverlayWidth, kOverlayHeight},
    {"ChannelStepInactiveOverlayImage", kOverlayWidth, kOverlayHeight},
    {"ChannelFileButtonUnselectedImage", 22, 13},
    {"ChannelFileButtonSelectedImage", 22, 13},
    {"ChannelFileStepUpButtonUnselectedImage", 14, 13},
    {"ChannelFileStepUpButtonSelectedImage", 14, 13},
    {"ChannelFileStepDownButtonUnselectedImage", 14, 13},
    {"ChannelFileStepDownButtonSelectedImage", 14, 13},
    {"ChannelBangButtonUnselectedImage", 22, 22},
    {"ChannelBangButtonSelectedImage", 22, 22},
    {"ChannelMuteButtonUnselectedImage", 20, 18},
    {"ChannelMuteButtonSelectedImage", 20, 18},
    {"ChannelSoloButtonUnselectedImage", 20, 18},
    {"ChannelSoloButtonSelectedImage", 20, 18},
    {"KnobBackgroundImage", kKnobSize, kKnobSize},
    {"SliderBackgroundSelectedImage", 64, 16},
    {"SliderBackgroundUnselectedImage", 64, 16},
    {"SliderHandleUnselectedImage", 8, 16},
    {"SliderHandleSelectedImage", 8, 16},
    {"MasterBackgroundImage", kEditorWidth, kMasterHeight},
    {"MasterAddButtonUnselectedImage", 24, 15},
    {"MasterAddButtonSelectedImage", 24, 15},
    {"MasterDeleteButtonUnselectedImage", 24, 15},
    {"MasterDeleteButtonSelectedImage", 24, 15},
    {"MasterInfoButtonUnselectedImage", 42, 15},
    {"MasterInfoButtonSelectedImage", 42, 15},
    {"MasterSongModeButtonUnselectedImage", 44, 32},
    {"MasterSongModeButtonSelectedImage", 44, 32},
    {"MasterRecordButtonUnselectedImage", 40, 32},
    {"MasterRecordButtonSelectedImage", 40, 32},
    {"MasterPlayButtonUnselectedImage", 40, 32},
    {"MasterPlayButtonSelectedImage", 40, 32},
    {"MasterStopButtonUnselectedImage", 40, 32},
    {"MasterStopButtonSelectedImage", 40, 32},
    {"MasterSlaveToHostButtonUnselectedImage", 50, 15},
    {"MasterSlaveToHostButtonSelectedImage", 50, 15},
    {"MasterPatternDisplayBackgroundImage", 46, 32},
    {"MasterPatternDisplayDigits", kDigitCells* kDigitWidth, kDigitHeight},
    {"MasterSwingDisplayBackgroundImage", 46, 32},
    {"MasterSwingDisplayDigits", kDigitCells* kDigitWidth, kDigitHeight},
    {"MasterSongBarDisplayBackgroundImage", 62, 32},
    {"MasterSongBarDisplayDigits", kDigitCells* kDigitWidth, kDigitHeight},
    {"MasterSongLengthDisplayBackgroundImage", 62, 32},
    {"MasterSongLengthDisplayDigits", kDigitCells* kDigitWidth, kDigitHeight},
    {"MasterTempoDisplayBackgroundImage", 100, 32},
    {"MasterTempoDisplayDigits", kDigitCells* kDigitWidth, kDigitHeight},
    {"MasterPatternDisplayStepperBackgroundImage", 14, 32},
    {"MasterSwingDisplayStepperBackgroundImage", 14, 32},
    {"Splash", 256, 180},
};

// ---- Images of the resource archive: the drum widgets' pieces (prefix "InfoPanel" for the
// info panel's buttons, combo boxes and sliders, "Channel" for every scroll bar), the info
// panel's background and marquee, the built-in MIDI drag image and the about box.
inline constexpr ImageEntry kResourceImages[] = {
    {"mac_resources/InfoPanelBackgroundImage.png", kInfoPanelWidth, kInfoPanelHeight},
    {"mac_resources/InfoPanelButtonNormalLeftImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonNormalRightImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonNormalHTileImage.png", 1, kButtonHeight},
    {"mac_resources/InfoPanelButtonPressedLeftImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonPressedRightImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonPressedHTileImage.png", 1, kButtonHeight},
    {"mac_resources/InfoPanelButtonDisabledLeftImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonDisabledRightImage.png", 6, kButtonHeight},
    {"mac_resources/InfoPanelButtonDisabledHTileImage.png", 1, kButtonHeight},
    {"mac_resources/InfoPanelComboBoxNormalLeftImage.png", 6, kComboHeight},
    {"mac_resources/InfoPanelComboBoxNormalRightImage.png", 20, kComboHeight},
    {"mac_resources/InfoPanelComboBoxNormalHTileImage.png", 1, kComboHeight},
    {"mac_resources/InfoPanelComboBoxDisabledLeftImage.png", 6, kComboHeight},
    {"mac_resources/InfoPanelComboBoxDisabledRightImage.png", 20, kComboHeight},
    {"mac_resources/InfoPanelComboBoxDisabledHTileImage.png", 1, kComboHeight},
    {"mac_resources/InfoPanelComboBoxPopupBackgroundImage.png", 16, 16},
    {"mac_resources/InfoPanelComboBoxPopupHighlightHTileImage.png", 1, kPopupItemHeight},
    {"mac_resources/InfoPanelComboBoxPopupCheckImage.png", 10, 12},
    {"mac_resources/InfoPanelComboBoxPopupCheckSelectedImage.png", 10, 12},
    {"mac_resources/InfoPanelComboBoxPopupUpArrowImage.png", 24, 10},
    {"mac_resources/InfoPanelComboBoxPopupDownArrowImage.png", 24, 10},
    {"mac_resources/InfoPanelSliderTrackLeftImage.png", 4, kSliderTrackHeight},
    {"mac_resources/InfoPanelSliderTrackRightImage.png", 4, kSliderTrackHeight},
    {"mac_resources/InfoPanelSliderTrackHTileImage.png", 1, kSliderTrackHeight},
    {"mac_resources/InfoPanelSliderHandleUnselectedImage.png", kSliderHandleWidth, 20},
    {"mac_resources/InfoPanelSliderHandleSelectedImage.png", kSliderHandleWidth, 20},
    {"mac_resources/ChannelScrollBarUpArrowUnselectedImage.png", kScrollBarWidth, 16},
    {"mac_resources/ChannelScrollBarUpArrowSelectedImage.png", kScrollBarWidth, 16},
    {"mac_resources/ChannelScrollBarUpArrowSelectedExtraImage.png", kScrollBarWidth, 4},
    {"mac_resources/ChannelScrollBarDownArrowUnselectedImage.png", kScrollBarWidth, 16},
    {"mac_resources/ChannelScrollBarDownArrowSelectedImage.png", kScrollBarWidth, 16},
    {"mac_resources/ChannelScrollBarTopImage.png", kScrollBarWidth, 4},
    {"mac_resources/ChannelScrollBarTrackTopImage.png", kScrollBarWidth, 4},
    {"mac_resources/ChannelScrollBarTrackBottomImage.png", kScrollBarWidth, 4},
    {"mac_resources/ChannelScrollBarTrackVTileImage.png", kScrollBarWidth, 1},
    {"mac_resources/ChannelScrollBarThumbImage.png", kScrollBarWidth, 16 * kThumbFrameHeight},
    {"mac_resources/ChannelScrollBarThumbFillImage.png", kScrollBarWidth, 16},
    {"mac_resources/InfoPanelMarqueeActiveImage.png", 12, 6},
    {"mac_resources/InfoPanelMarqueeBackgroundImage.png", 236, 6},
    {"mac_resources/MasterMidiDragImage.png", 42, 15},
    {"images/AboutBox.png", 303, 110},
};

// Where the generated files go below the generated resource folder.
inline constexpr const char* kSkinArchiveName = "skins/Default.tamboroskin";
} // namespace DefaultSkin
