// The drum state's error reports, each shown as one alert.
#include "drum/UI/MainWindow.h"

#include "UI/Native/Alert.h"
#include "drum/engine/SampleCache.h"

namespace UI
{
namespace
{
constexpr char kInvalidSample[] = "Invalid sample";
constexpr char kError[] = "Error";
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
    default:
        strText = "An unexpected error occurred. Please contact technical support.";
        break;
    }
    Native::ShowMessage(GetAlertParent(), strCaption, strText);
}

void MainWindow::slotError(DSP::Drum::ErrorCode error, const String& strAdditional)
{
    if (error == DSP::Drum::kErrorInvalidSkin)
        Native::ShowMessage(GetAlertParent(), "Invalid skin", strAdditional);
    if (error != DSP::Drum::kErrorOpenKit)
        return;
    Native::ShowMessage(GetAlertParent(), kError, String("There was an error opening the kit %1.").Arg(strAdditional));
}
} // namespace UI
