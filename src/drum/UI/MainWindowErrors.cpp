// The drum state's error reports, each shown as one alert.
#include "drum/UI/MainWindow.h"

#include "UI/Native/Alert.h"
#include "drum/engine/SampleCache.h"

#include <cstdio>

namespace UI
{
namespace
{
constexpr char kInvalidSample[] = "Invalid sample";
constexpr char kError[] = "Error";
constexpr char kSamplesNotLoaded[] = "Samples not loaded";
constexpr char kInvalidSkin[] = "Invalid skin";

} // namespace

void MainWindow::slotError(DSP::Drum::ErrorCode error)
{
    String strCaption = kInvalidSample;
    String strText;
    switch (error)
    {
    case DSP::Drum::kErrorNone:
        return;
    case DSP::Drum::kErrorSampleTooLong:
        strText = String("The selected sample is too long. Samples must be %1 seconds or less in length.")
                      .Arg(DSP::Drum::SampleCache::GetMaxSampleSeconds());
        break;
    case DSP::Drum::kErrorSampleFileTooLarge:
        strText = GetText("Tamboro only supports samples up to 10MB in size.");
        break;
    case DSP::Drum::kErrorSampleEmpty:
        strText = "The selected sample is empty and cannot be loaded.";
        break;
    case DSP::Drum::kErrorSampleChannels:
        strText = "The selected sample has an unexpected number of channels. Samples must be mono or stereo.";
        break;
    case DSP::Drum::kErrorSampleNotAudio:
        strText = "The selected sample is not a valid audio file.";
        break;
    case DSP::Drum::kErrorSampleMemory:
        strText = "There is not enough memory to load the selected sample.";
        break;
    case DSP::Drum::kErrorCopySample:
        strCaption = kError;
        strText = "Unable to copy sample to kit.";
        break;
    case DSP::Drum::kErrorBounce:
        strCaption = kError;
        strText = "There was an error bouncing the file.";
        break;
    case DSP::Drum::kErrorExportMIDI:
        strCaption = kError;
        strText = "There was an error exporting to MIDI.";
        break;
    case DSP::Drum::kErrorLoadPart:
        // A part preset is no sample: it gets a message of its own, not the general one.
        strCaption = kError;
        strText = "There was an error loading the part preset.";
        break;
    default:
        strText = "An unexpected error occurred. Please contact technical support.";
        break;
    }
    Native::ShowMessage(GetAlertParent(), strCaption, strText);
}

void MainWindow::slotError(DSP::Drum::ErrorCode error, const String& strAdditional)
{
    if (error == DSP::Drum::kErrorSampleMemory)
    {
        // The count of the kit's channels that stay without their samples, and their numbers.
        const checked_uint uBreak = strAdditional.FindChar('\n');
        const String strCount = uBreak.bValid ? strAdditional.Left(uBreak.uValue) : strAdditional;
        const String strChannels = uBreak.bValid ? strAdditional.Mid(uBreak.uValue + 1) : String();
        const String strText =
            GetText("There was not enough memory to load the samples of %1 channels (%2). Their sample files "
                    "are there and the kit keeps them: close other programs, then open the kit again.")
                .Args(strCount, strChannels);
        // Also for whoever reads the terminal: the channels drawn as missing are not.
        std::fprintf(stderr, "%s: %s\n", kSamplesNotLoaded, strText.GetCString());
        Native::ShowMessage(GetAlertParent(), kSamplesNotLoaded, strText);
    }
    if (error == DSP::Drum::kErrorInvalidSkin)
    {
        // Also for whoever reads the terminal: the skin chosen is not the one shown.
        std::fprintf(stderr, "%s: %s\n", kInvalidSkin, strAdditional.GetCString());
        Native::ShowMessage(GetAlertParent(), kInvalidSkin, strAdditional);
    }
    if (error == DSP::Drum::kErrorSaveKit || error == DSP::Drum::kErrorBounce)
    {
        // The kit's or the file's name and the reason, on a line each; a name may hold a line
        // feed itself.
        const checked_uint uBreak = strAdditional.FindCharReverse('\n');
        const String strName = uBreak.bValid ? strAdditional.Left(uBreak.uValue) : strAdditional;
        const String strReason = uBreak.bValid ? strAdditional.Mid(uBreak.uValue + 1) : String();
        const char* pszText = error == DSP::Drum::kErrorSaveKit ? "There was an error saving the kit %1: %2."
                                                                : "There was an error bouncing the file %1: %2.";
        Native::ShowMessage(GetAlertParent(), kError, GetText(pszText).Args(strName, strReason));
    }
    if (error == DSP::Drum::kErrorCopySample)
    {
        // The kit's name, then the channels whose samples it could not take in.
        const checked_uint uBreak = strAdditional.FindCharReverse('\n');
        const String strKit = uBreak.bValid ? strAdditional.Left(uBreak.uValue) : strAdditional;
        const String strChannels = uBreak.bValid ? strAdditional.Mid(uBreak.uValue + 1) : String();
        if (strChannels.IsEmpty())
            return; // no channel named: nothing was left behind
        Native::ShowMessage(
            GetAlertParent(), kError,
            GetText("Unable to copy the samples of these channels to the kit %1: %2.").Args(strKit, strChannels));
    }
    if (error != DSP::Drum::kErrorOpenKit)
        return;
    Native::ShowMessage(GetAlertParent(), kError, String("There was an error opening the kit %1.").Arg(strAdditional));
}
} // namespace UI
