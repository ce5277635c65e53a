// The drum state's error reports, each shown as one alert.
#include "drum/UI/MainWindow.h"

#include "UI/Native/Alert.h"
#include "drum/engine/SampleCache.h"
#include "drum/state/ErrorDetail.h"

#include <cstdio>
#include <optional>

namespace UI
{
namespace
{
constexpr char kInvalidSample[] = "Invalid sample";
constexpr char kError[] = "Error";
constexpr char kSamplesNotLoaded[] = "Samples not loaded";
constexpr char kUnexpected[] = "An unexpected error occurred. Please contact technical support.";
constexpr char kInvalidSkin[] = "Invalid skin";
constexpr char kKitNotOpened[] = "Kit not opened";

// The alert of an error report; no text shows nothing.
struct ErrorAlert
{
    const char* pszCaption = kInvalidSample;
    String strText;
};

// The alert for the code, with the text that came with it (pText) or without one: the one
// place where a report becomes words.
ErrorAlert AlertFor(const MainWindow& window, DSP::Drum::ErrorCode error, const String* pText)
{
    using namespace DSP::Drum;
    ErrorAlert alert;
    // Only these reports come with a text (ErrorCode.h), and the first three always do: a text
    // with any other code is no report of this program and shows nothing, and one of those
    // three without its text is unexpected.
    const bool bTextAlways = error == kErrorOpenKit || error == kErrorInvalidSkin || error == kErrorSaveKit;
    if (pText && !bTextAlways && error != kErrorCopySample && error != kErrorBounce && error != kErrorSampleMemory &&
        error != kErrorKitMemory && error != kErrorStartupKitMemory && error != kErrorExportMIDI)
        return alert;
    if (!pText && bTextAlways)
    {
        alert.strText = kUnexpected;
        return alert;
    }
    const std::optional<ErrorDetail> detail = pText ? std::optional(ErrorDetail::Split(*pText)) : std::nullopt;
    const ErrorDetail* pDetail = detail ? &*detail : nullptr;
    switch (error)
    {
    case kErrorNone:
        break;
    case kErrorSampleTooLong:
        alert.strText = String("The selected sample is too long. Samples must be %1 seconds or less in length.")
                            .Arg(SampleCache::GetMaxSampleSeconds());
        break;
    case kErrorSampleFileTooLarge:
        alert.strText = window.GetText("Tamboro only supports samples up to 10MB in size.");
        break;
    case kErrorSampleEmpty:
        alert.strText = "The selected sample is empty and cannot be loaded.";
        break;
    case kErrorSampleChannels:
        alert.strText = "The selected sample has an unexpected number of channels. Samples must be mono or stereo.";
        break;
    case kErrorSampleNotAudio:
        alert.strText = "The selected sample is not a valid audio file.";
        break;
    case kErrorSampleMemory:
        if (!pDetail)
        {
            alert.strText = "There is not enough memory to load the selected sample.";
            break;
        }
        // The count of the kit's channels that stay without their samples, and their numbers.
        alert.pszCaption = kSamplesNotLoaded;
        alert.strText =
            window
                .GetText("There was not enough memory to load the samples of %1 channels (%2). Their sample files "
                         "are there and the kit keeps them: close other programs, then open the kit again.")
                .Args(pDetail->strSubject, pDetail->strReason);
        break;
    case kErrorKitMemory:
        alert.pszCaption = kKitNotOpened;
        // A reason comes only when the document could not be brought back whole.
        alert.strText =
            pText && !pText->IsEmpty()
                ? window
                      .GetText("There is not enough memory to open the kit, and %1. Save what is shown under a new "
                               "name, close other programs, then open the kits again.")
                      .Arg(*pText)
                : window.GetText("There is not enough memory to open the kit. The kit that was open stays as it was: "
                                 "close other programs, then open the kit again.");
        break;
    case kErrorStartupKitMemory:
        alert.pszCaption = kKitNotOpened;
        alert.strText = window.GetText("There is not enough memory to open the kit. The program starts with an empty "
                                       "kit: close other programs, then open the kit again.");
        break;
    case kErrorCopySample:
        alert.pszCaption = kError;
        // The kit's name, then the channels whose samples it could not take in; none named,
        // nothing was left behind.
        if (!pDetail)
            alert.strText = "Unable to copy sample to kit.";
        else if (!pDetail->strReason.IsEmpty())
            alert.strText = window.GetText("Unable to copy the samples of these channels to the kit %1: %2.")
                                .Args(pDetail->strSubject, pDetail->strReason);
        break;
    case kErrorOpenKit:
        alert.pszCaption = kError;
        // The kit's name alone.
        alert.strText = String("There was an error opening the kit %1.").Arg(*pText);
        break;
    case kErrorBounce:
        alert.pszCaption = kError;
        // The language table has no translation of it yet.
        alert.strText =
            pDetail
                ? String("There was an error bouncing the file %1: %2.").Args(pDetail->strSubject, pDetail->strReason)
                : String("There was an error bouncing the file.");
        break;
    case kErrorSaveKit:
        alert.pszCaption = kError;
        alert.strText =
            window.GetText("There was an error saving the kit %1: %2.").Args(pDetail->strSubject, pDetail->strReason);
        break;
    case kErrorExportMIDI:
        alert.pszCaption = kError;
        // The file's path, which the reason may speak of ("its folder belongs to another user").
        alert.strText = pDetail ? String("There was an error exporting to the MIDI file %1: %2.")
                                      .Args(pDetail->strSubject, pDetail->strReason)
                                : String("There was an error exporting to MIDI.");
        break;
    case kErrorLoadPart:
        // A part preset is no sample: it gets a message of its own, not the general one.
        alert.pszCaption = kError;
        alert.strText = "There was an error loading the part preset.";
        break;
    case kErrorInvalidSkin:
        // The reason alone.
        alert.pszCaption = kInvalidSkin;
        alert.strText = *pText;
        break;
    default:
        alert.strText = kUnexpected;
        break;
    }
    return alert;
}

void Show(const MainWindow& window, const ErrorAlert& alert)
{
    if (alert.strText.IsEmpty())
        return;
    // Also for whoever reads the terminal: the channels drawn as missing are not, the skin
    // chosen is not the one shown, and the kit chosen is not the one open.
    if (alert.pszCaption == kSamplesNotLoaded || alert.pszCaption == kInvalidSkin || alert.pszCaption == kKitNotOpened)
        std::fprintf(stderr, "%s: %s\n", alert.pszCaption, alert.strText.GetCString());
    Native::ShowMessage(window.GetAlertParent(), alert.pszCaption, alert.strText);
}
} // namespace

void MainWindow::slotError(DSP::Drum::ErrorCode error)
{
    Show(*this, AlertFor(*this, error, nullptr));
}

void MainWindow::slotError(DSP::Drum::ErrorCode error, const String& strAdditional)
{
    Show(*this, AlertFor(*this, error, &strAdditional));
}
} // namespace UI
