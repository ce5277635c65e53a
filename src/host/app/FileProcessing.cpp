/*
 * Converts one audio file in two stages. First the source is opened and its header checked, with
 * each refusal returned before an encoder exists. Then a loop passes one reused set of channel
 * buffers from decoder to core to encoder until the announced frames are done or the decoder runs
 * dry. Exceptions of the decoder and encoder become result codes on the way.
 */
#include "host/app/FileProcessing.h"

#include <algorithm>
#include <vector>

#include "Audio/SampleRates.h"
#include "Audio/Decode/DecoderChoice.h"
#include "Audio/Decode/Exception/BadFormat.h"
#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Util/Exception/FileIO.h"
#include "host/app/StandaloneCore.h"

namespace Standalone
{
namespace
{
// The core and the output have two channels whatever the source has.
constexpr uint32_t kCoreChannels = 2;
} // namespace

ProcessResult ProcessFile(const FilePath& source, const FilePath& output, StandaloneCore& core)
{
    SharedPtr<Audio::Decode::Stream> pDecoder;
    Audio::StreamFormat sourceFormat;
    uint32_t uTotal = 0;
    try
    {
        pDecoder = Audio::Decode::CreateDecoder(source);
        if (!pDecoder)
            return ProcessResult::kUnreadable;
        sourceFormat = pDecoder->ReadHeader();
        uTotal = pDecoder->GetTotalFrames();
    }
    catch (const Audio::Decode::Exception::BadFormat&)
    {
        return ProcessResult::kUnreadable;
    }
    catch (const Util::Exception::FileIO&)
    {
        return ProcessResult::kUnreadable;
    }
    // The core runs at the source's rate: a rate no audio file has is refused with the file.
    if (sourceFormat.uChannels == 0 || !Audio::IsUsableSampleRate(sourceFormat.uSampleRate))
        return ProcessResult::kUnreadable;
    if (uTotal == 0)
        return ProcessResult::kEmpty;

    // One block buffer per source channel, and at least the core's two.
    const uint32_t uBuffers = std::max(sourceFormat.uChannels, kCoreChannels);
    // One allocation holds the channels one after another: a mono source gets 2 x 4096 floats, and
    // channel 1 starts at index 4096. The vector must not be resized afterwards, as the channel
    // pointers point into it.
    std::vector<float> samples(size_t(uBuffers) * kProcessBlockFrames);
    std::vector<float*> channels(uBuffers);
    for (uint32_t c = 0; c < uBuffers; ++c)
        channels[c] = samples.data() + size_t(c) * kProcessBlockFrames;

    core.SetSampleRate(float(sourceFormat.uSampleRate));
    Audio::StreamFormat outputFormat;
    outputFormat.uChannels = kCoreChannels;
    outputFormat.uBytesPerSample = 2;
    outputFormat.uSampleRate = sourceFormat.uSampleRate;
    outputFormat.bFloat = false;
    try
    {
        Audio::Encode::WAV::Encoder encoder(output, outputFormat);
        encoder.WriteHeader();
        for (uint32_t uPosition = 0; uPosition < uTotal;)
        {
            // With 10000 frames and full reads the blocks are 4096, 4096 and 1808. The subtraction
            // cannot wrap, because the loop runs only while the position is below the total.
            const uint32_t uWanted = std::min(kProcessBlockFrames, uTotal - uPosition);
            // The core works in place, so the buffers still hold the previous block's output;
            // clearing them leaves silence wherever the decoder writes nothing.
            std::fill(samples.begin(), samples.end(), 0.0f);
            uint32_t uRead = 0;
            try
            {
                pDecoder->ReadFloatDeinterleaved(uWanted, channels.data(), uRead);
            }
            catch (const Audio::Decode::Exception::BadFormat&)
            {
                return ProcessResult::kUnreadable;
            }
            // A file shorter than its header says ends here: nothing unread becomes audio.
            if (uRead == 0)
                break;
            // Keeps the count inside the buffers and the position from passing the total.
            uRead = std::min(uRead, uWanted);
            if (sourceFormat.uChannels == 1)
                std::copy_n(channels[0], uRead, channels[1]);
            core.Process(uRead, channels.data());
            encoder.WriteFloatDeinterleaved(uRead, channels.data());
            uPosition += uRead;
        }
        // Reached only when the loop ends normally; a damaged block returns earlier and skips it.
        encoder.Finish();
    }
    catch (const Audio::Encode::Exception::EncodeError&)
    {
        return ProcessResult::kWriteFailed;
    }
    catch (const Util::Exception::FileIO&)
    {
        return ProcessResult::kWriteFailed;
    }
    return ProcessResult::kDone;
}
} // namespace Standalone
