/*
 * Pairs the name of each skin entry with the type it must have, in one constant table, and
 * supplies the types and helpers for reading it. A reader walks kSkinKeys row by row: the name
 * says what to look up, the type picks the look-up, and the optional flag decides whether an
 * absent image is tolerated. The array takes its length from its rows, and that length is checked
 * while compiling. Table and helpers are constexpr, so there is no set-up to run and no order of
 * calls to respect.
 */
#pragma once

#include <cstddef>

// The keys a complete skin holds: every key the drum editor's windows look up while they are
// built, with the entry type it must have. Header-only and free of the library's types, so
// that the build-time skin generator checks its layout against the same table.

namespace UI
{
// Chooses the Skin getter a key is checked with, through the switch in LookUp (SkinValidator.cpp).
// A new enumerator needs a case there and in SkinEntryTypeName: without the first, its keys would
// pass unchecked; without the second, its name would come back empty.
enum class SkinEntryType
{
    // The one type for which bOptional matters. A required image goes straight to GetImage; an
    // optional one goes there only after ImageExists finds it, so its absence is accepted but a
    // broken picture is still a failure.
    Image,
    // Placement and pictures of one control are separate rows, as with Mode16ButtonRect and
    // Mode16ButtonSelectedImage. Each is looked up by itself, so a skin lacking both gets two
    // messages.
    Rect,
    // Used by the info panel's label positions, such as InfoPanelPitchSliderLabelPos, where there
    // is no extent to give. Typing such a row as Rect would send it to GetRect instead of
    // GetPoint.
    Point,
    Size,
    Color,
    Int,
    // Int and Float lead to different getters, so a row's type has to agree with how its key is
    // read: ChannelStepStride is an Int, ChannelPanKnobArcRadius a Float.
    Float,
    // The About panel's text, URL and e-mail entries. They are required, so a skin that leaves one
    // out is not complete.
    String,
};

// One row of the table, kept an aggregate so that rows can be plain braced lists in a constexpr
// array. Values are matched to members by position, so reordering the members changes what the
// rows mean. A row of two values, such as {"StepIndicatorRect", SkinEntryType::Rect}, leaves
// bOptional false; a third value of true sets it.
struct SkinKey
{
    // Points at a string literal, which lives as long as the program, so nothing owns or frees it.
    // Compare names by their characters, not by address. The validator builds a String from it
    // without testing for null, so each row must give a name.
    const char* pszName;
    // Has no default of its own: a row that left it out would be value-initialised to the
    // enumerator numbered 0, which is Image. Always write it.
    SkinEntryType type;
    // Optional images are tested with ImageExists first; every other key must be present.
    bool bOptional = false;
};

// Grouped by the window that reads them. An Image key is met by an Image entry of that name
// or by the file key + ".png".
inline constexpr SkinKey kSkinKeys[] = {
    // Channel view
    {"ChannelViewBackgroundColor", SkinEntryType::Color},
    {"ChannelDragInsertionColor", SkinEntryType::Color},
    {"ChannelViewProjectNameColor", SkinEntryType::Color},
    {"ChannelDragInsertionThickness", SkinEntryType::Int},
    {"ChannelViewProjectNameRect", SkinEntryType::Rect},
    {"ChannelViewProjectStepUpButtonRect", SkinEntryType::Rect},
    {"ChannelViewProjectStepDownButtonRect", SkinEntryType::Rect},
    {"StepIndicatorRect", SkinEntryType::Rect},
    {"FolderIconRect", SkinEntryType::Rect},
    {"ChannelViewTopImage", SkinEntryType::Image},
    {"ChannelViewProjectStepUpButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelViewProjectStepUpButtonSelectedImage", SkinEntryType::Image},
    {"ChannelViewProjectStepDownButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelViewProjectStepDownButtonSelectedImage", SkinEntryType::Image},
    {"StepIndicatorActiveOverlayImage", SkinEntryType::Image},
    {"Mode16ButtonUnselectedImage", SkinEntryType::Image},
    {"Mode16ButtonSelectedImage", SkinEntryType::Image},
    {"Mode16ButtonRect", SkinEntryType::Rect},
    {"Mode32AButtonUnselectedImage", SkinEntryType::Image},
    {"Mode32AButtonSelectedImage", SkinEntryType::Image},
    {"Mode32AButtonRect", SkinEntryType::Rect},
    {"Mode32BButtonUnselectedImage", SkinEntryType::Image},
    {"Mode32BButtonSelectedImage", SkinEntryType::Image},
    {"Mode32BButtonRect", SkinEntryType::Rect},
    {"Mode64AButtonUnselectedImage", SkinEntryType::Image},
    {"Mode64AButtonSelectedImage", SkinEntryType::Image},
    {"Mode64AButtonRect", SkinEntryType::Rect},
    {"Mode64BButtonUnselectedImage", SkinEntryType::Image},
    {"Mode64BButtonSelectedImage", SkinEntryType::Image},
    {"Mode64BButtonRect", SkinEntryType::Rect},
    {"Mode64CButtonUnselectedImage", SkinEntryType::Image},
    {"Mode64CButtonSelectedImage", SkinEntryType::Image},
    {"Mode64CButtonRect", SkinEntryType::Rect},
    {"Mode64DButtonUnselectedImage", SkinEntryType::Image},
    {"Mode64DButtonSelectedImage", SkinEntryType::Image},
    {"Mode64DButtonRect", SkinEntryType::Rect},
    // Channel strip
    {"ChannelBackgroundUnselectedImage", SkinEntryType::Image},
    {"ChannelBackgroundSelectedImage", SkinEntryType::Image},
    {"ChannelStepActiveOverlayImage", SkinEntryType::Image},
    {"ChannelStepInactiveOverlayImage", SkinEntryType::Image},
    {"ChannelFileButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelFileButtonSelectedImage", SkinEntryType::Image},
    {"ChannelFileStepUpButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelFileStepUpButtonSelectedImage", SkinEntryType::Image},
    {"ChannelFileStepDownButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelFileStepDownButtonSelectedImage", SkinEntryType::Image},
    {"ChannelBangButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelBangButtonSelectedImage", SkinEntryType::Image},
    {"ChannelMuteButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelMuteButtonSelectedImage", SkinEntryType::Image},
    {"ChannelSoloButtonUnselectedImage", SkinEntryType::Image},
    {"ChannelSoloButtonSelectedImage", SkinEntryType::Image},
    {"ChannelSampleNameRect", SkinEntryType::Rect},
    {"ChannelDragHandleRect", SkinEntryType::Rect},
    {"ChannelFileButtonRect", SkinEntryType::Rect},
    {"ChannelFileStepUpButtonRect", SkinEntryType::Rect},
    {"ChannelFileStepDownButtonRect", SkinEntryType::Rect},
    {"ChannelBangButtonRect", SkinEntryType::Rect},
    {"ChannelMuteButtonRect", SkinEntryType::Rect},
    {"ChannelSoloButtonRect", SkinEntryType::Rect},
    {"ChannelPanKnobRect", SkinEntryType::Rect},
    {"ChannelVolumeSliderRect", SkinEntryType::Rect},
    {"ChannelFirstStepRect", SkinEntryType::Rect},
    {"ChannelStepOverlayRect", SkinEntryType::Rect},
    {"ChannelSampleNameColor", SkinEntryType::Color},
    {"ChannelInvalidSampleNameColor", SkinEntryType::Color},
    {"ChannelStepStride", SkinEntryType::Int},
    // Pan knob
    {"KnobBackgroundImage", SkinEntryType::Image},
    {"ChannelPanKnobArcColor", SkinEntryType::Color},
    {"ChannelPanKnobArcRadius", SkinEntryType::Float},
    // Volume slider
    {"SliderBackgroundSelectedImage", SkinEntryType::Image},
    {"SliderBackgroundUnselectedImage", SkinEntryType::Image},
    {"SliderHandleUnselectedImage", SkinEntryType::Image},
    {"SliderHandleSelectedImage", SkinEntryType::Image},
    // Master view
    {"MasterBackgroundImage", SkinEntryType::Image},
    {"MasterAddButtonUnselectedImage", SkinEntryType::Image},
    {"MasterAddButtonSelectedImage", SkinEntryType::Image},
    {"MasterDeleteButtonUnselectedImage", SkinEntryType::Image},
    {"MasterDeleteButtonSelectedImage", SkinEntryType::Image},
    {"MasterInfoButtonUnselectedImage", SkinEntryType::Image},
    {"MasterInfoButtonSelectedImage", SkinEntryType::Image},
    {"MasterSongModeButtonUnselectedImage", SkinEntryType::Image},
    {"MasterSongModeButtonSelectedImage", SkinEntryType::Image},
    {"MasterRecordButtonUnselectedImage", SkinEntryType::Image},
    {"MasterRecordButtonSelectedImage", SkinEntryType::Image},
    {"MasterPlayButtonUnselectedImage", SkinEntryType::Image},
    {"MasterPlayButtonSelectedImage", SkinEntryType::Image},
    {"MasterStopButtonUnselectedImage", SkinEntryType::Image},
    {"MasterStopButtonSelectedImage", SkinEntryType::Image},
    {"MasterSlaveToHostButtonUnselectedImage", SkinEntryType::Image},
    {"MasterSlaveToHostButtonSelectedImage", SkinEntryType::Image},
    {"MasterPatternDisplayBackgroundImage", SkinEntryType::Image},
    {"MasterPatternDisplayDigits", SkinEntryType::Image},
    {"MasterSwingDisplayBackgroundImage", SkinEntryType::Image},
    {"MasterSwingDisplayDigits", SkinEntryType::Image},
    {"MasterSongBarDisplayBackgroundImage", SkinEntryType::Image},
    {"MasterSongBarDisplayDigits", SkinEntryType::Image},
    {"MasterSongLengthDisplayBackgroundImage", SkinEntryType::Image},
    {"MasterSongLengthDisplayDigits", SkinEntryType::Image},
    {"MasterTempoDisplayBackgroundImage", SkinEntryType::Image},
    {"MasterTempoDisplayDigits", SkinEntryType::Image},
    {"MasterPatternDisplayStepperBackgroundImage", SkinEntryType::Image},
    {"MasterSwingDisplayStepperBackgroundImage", SkinEntryType::Image},
    {"MasterMidiDragRect", SkinEntryType::Rect},
    {"MasterAddButtonRect", SkinEntryType::Rect},
    {"MasterDeleteButtonRect", SkinEntryType::Rect},
    {"MasterInfoButtonRect", SkinEntryType::Rect},
    {"MasterSongModeButtonRect", SkinEntryType::Rect},
    {"MasterRecordButtonRect", SkinEntryType::Rect},
    {"MasterPlayButtonRect", SkinEntryType::Rect},
    {"MasterStopButtonRect", SkinEntryType::Rect},
    {"MasterSlaveToHostButtonRect", SkinEntryType::Rect},
    {"MasterPatternDisplayRect", SkinEntryType::Rect},
    {"MasterPatternDisplayStepperRect", SkinEntryType::Rect},
    {"MasterSwingDisplayRect", SkinEntryType::Rect},
    {"MasterSwingDisplayStepperRect", SkinEntryType::Rect},
    {"MasterSongBarDisplayRect", SkinEntryType::Rect},
    {"MasterSongLengthDisplayRect", SkinEntryType::Rect},
    {"MasterTempoDisplayRect", SkinEntryType::Rect},
    {"MasterPatternDisplayDigitRectTens", SkinEntryType::Rect},
    {"MasterPatternDisplayDigitRectOnes", SkinEntryType::Rect},
    {"MasterSwingDisplayDigitRectTens", SkinEntryType::Rect},
    {"MasterSwingDisplayDigitRectOnes", SkinEntryType::Rect},
    {"MasterSongBarDisplayDigitRectHundreds", SkinEntryType::Rect},
    {"MasterSongBarDisplayDigitRectTens", SkinEntryType::Rect},
    {"MasterSongBarDisplayDigitRectOnes", SkinEntryType::Rect},
    {"MasterSongLengthDisplayDigitRectHundreds", SkinEntryType::Rect},
    {"MasterSongLengthDisplayDigitRectTens", SkinEntryType::Rect},
    {"MasterSongLengthDisplayDigitRectOnes", SkinEntryType::Rect},
    {"MasterTempoDisplayDigitRectHundreds", SkinEntryType::Rect},
    {"MasterTempoDisplayDigitRectTens", SkinEntryType::Rect},
    {"MasterTempoDisplayDigitRectOnes", SkinEntryType::Rect},
    {"MasterTempoDisplayDigitRectTenths", SkinEntryType::Rect},
    {"MasterTempoDisplayDigitRectHundredths", SkinEntryType::Rect},
    {"MasterMidiDragImage", SkinEntryType::Image, true},
    // Info panel
    {"InfoPanelChannelLabelPos", SkinEntryType::Point},
    {"InfoPanelOutputLabelPos", SkinEntryType::Point},
    {"InfoPanelChokeGroupLabelPos", SkinEntryType::Point},
    {"InfoPanelMappingLabelPos", SkinEntryType::Point},
    {"InfoPanelMIDINoteLabelPos", SkinEntryType::Point},
    {"InfoPanelSampleLabelPos", SkinEntryType::Point},
    {"InfoPanelBitDepthLabelPos", SkinEntryType::Point},
    {"InfoPanelPitchSliderLabelPos", SkinEntryType::Point},
    {"InfoPanelDecaySliderLabelPos", SkinEntryType::Point},
    {"InfoPanelHighpassSliderLabelPos", SkinEntryType::Point},
    {"InfoPanelLowpassSliderLabelPos", SkinEntryType::Point},
    {"InfoPanelLabelColor", SkinEntryType::Color},
    {"InfoPanelSliderLabelColor", SkinEntryType::Color},
    {"InfoPanelOutputComboBoxRect", SkinEntryType::Rect},
    {"InfoPanelChokeGroupComboBoxRect", SkinEntryType::Rect},
    {"InfoPanelMIDINoteComboBoxRect", SkinEntryType::Rect},
    {"InfoPanelBitDepthComboBoxRect", SkinEntryType::Rect},
    {"InfoPanelAutoMapButtonRect", SkinEntryType::Rect},
    {"InfoPanelResetButtonRect", SkinEntryType::Rect},
    {"InfoPanelFitButtonRect", SkinEntryType::Rect},
    {"InfoPanelMarqueeBackgroundRect", SkinEntryType::Rect},
    {"InfoPanelPitchSliderRect", SkinEntryType::Rect},
    {"InfoPanelDecaySliderRect", SkinEntryType::Rect},
    {"InfoPanelHighpassSliderRect", SkinEntryType::Rect},
    {"InfoPanelLowpassSliderRect", SkinEntryType::Rect},
    // Widgets
    {"InfoPanelComboBoxSelectedItemColor", SkinEntryType::Color},
    {"InfoPanelComboBoxPopupBorderColor", SkinEntryType::Color},
    {"InfoPanelComboBoxPopupItemColor", SkinEntryType::Color},
    {"InfoPanelComboBoxPopupSelectedItemColor", SkinEntryType::Color},
    {"InfoPanelComboBoxPopupItemHeight", SkinEntryType::Int},
    {"InfoPanelButtonCaptionColor", SkinEntryType::Color},
    {"InfoPanelSliderTrackTopMargin", SkinEntryType::Int},
    {"InfoPanelSliderTrackBottomMargin", SkinEntryType::Int},
    {"InfoPanelSliderTrackLeftMargin", SkinEntryType::Int},
    {"InfoPanelSliderTrackRightMargin", SkinEntryType::Int},
    {"InfoPanelSliderTickHeight", SkinEntryType::Int},
    {"InfoPanelSliderTickColor", SkinEntryType::Color},
    {"ChannelScrollBarArrowOverlap", SkinEntryType::Int},
    {"ChannelScrollBarThumbTopExtra", SkinEntryType::Int},
    {"ChannelScrollBarThumbBottomExtra", SkinEntryType::Int},
    // About skin panel
    {"AboutSkinText", SkinEntryType::String},
    {"AboutSkinURL", SkinEntryType::String},
    {"AboutSkinEmail", SkinEntryType::String},
    {"Splash", SkinEntryType::Image, true},
};

// The division works because kSkinKeys is a true array here, not a pointer. With 8-byte pointers
// and a 4-byte enum a row typically takes 8 + 4 + 1 bytes and 3 of padding, 16 in all, so 2864 /
// 16 = 179.
inline constexpr size_t kSkinKeyCount = sizeof(kSkinKeys) / sizeof(kSkinKeys[0]);
// Stops the build when rows are added or lost without this number being changed too, for example
// in a merge. One more key makes the count 180, and this line must follow. Only the number is
// compared: a misspelled name or a wrong type passes here.
static_assert(kSkinKeyCount == 179);

// Gives the enumerator's own spelling, so Rect yields "Rect". The result is a literal: the caller
// may keep the pointer and must not free it.
inline constexpr const char* SkinEntryTypeName(SkinEntryType type)
{
    // There is no default label, so a compiler that checks switches over enums can warn about an
    // enumerator without a case. Adding a default could silence that.
    switch (type)
    {
    case SkinEntryType::Image:
        return "Image";
    case SkinEntryType::Rect:
        return "Rect";
    case SkinEntryType::Point:
        return "Point";
    case SkinEntryType::Size:
        return "Size";
    case SkinEntryType::Color:
        return "Color";
    case SkinEntryType::Int:
        return "Int";
    case SkinEntryType::Float:
        return "Float";
    case SkinEntryType::String:
        return "String";
    }
    // Reached only by a value that matches no enumerator, such as static_cast<SkinEntryType>(8),
    // since Image to String are 0 to 7. Callers then get an empty string, not null.
    return "";
}
} // namespace UI
