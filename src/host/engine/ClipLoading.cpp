// The disk reader's clip loading: a file (or a split stereo pair) becomes a clip in a slot.
#include "host/engine/DiskReader.h"

#include "host/engine/Clip.h"
#include "host/engine/ClipStreamer.h"
#include "host/engine/Engine.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/commands/EngineAddClipCommand.h"

#include "Audio/SampleRates.h"
#include "Audio/Decode/DecoderChoice.h"
#include "Audio/Decode/Exception/BadFormat.h"
#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Util/Exception/FileIO.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <new>
#include <unistd.h>
#include <vector>

namespace Travik
{
namespace
{
// Frames per pass of the decode loop. Both of its buffers are sized for this many frames per
// channel, so a pass must not ask for more.
constexpr uint32_t kDecodeFrames = 8192;
constexpr uint32_t kTempFileTries = 256;

// Error codes of the load.
enum : int
{
    kCodeAlloc = 1,
    kCodeChannels = 2,
    kCodeFile = 3,
    kCodeMaxClip = 4,
};

// Mono and stereo only. Decode asks before it sizes its buffers; Load asks again once the clip is
// open, which also covers files that were never decoded.
bool IsUsableChannelCount(uint32_t uChannels)
{
    return uChannels == 1 || uChannels == 2;
}

// Opens a decoder on a file and reads its header; an empty handle (no decoder for the
// file, or a rate the engine cannot run at) is a failure of its own.
SharedPtr<Audio::Decode::Stream> OpenDecoder(ErrorContext& errors, const FilePath& path, Audio::StreamFormat& format)
{
    SharedPtr<Audio::Decode::Stream> pDecoder = Audio::Decode::CreateDecoder(path);
    if (!pDecoder)
    {
        errors.SetError("Decode", kCodeFile);
        return pDecoder;
    }
    // The format is written even when its rate is then refused, so a caller may rely on it only
    // together with a non-empty handle.
    format = pDecoder->ReadHeader();
    // The engine takes the clip's rate: refused before anything is sized by it.
    if (!Audio::IsUsableSampleRate(format.uSampleRate))
    {
        errors.SetError("Invalid sample rate", kCodeFile);
        return SharedPtr<Audio::Decode::Stream>();
    }
    return pDecoder;
}
} // namespace

// Works in stages: find a free slot, detect the file type, decode to a temporary WAV where needed,
// build the clip and its streamer, then register them and tell the engine. Nothing is entered in
// m_clips or m_slotsInUse before the last stage, so an earlier failure has only the local pointers
// and the decoded file to undo. decodedPathOut receives the temporary file's name if one was made,
// even when the decode then failed.
void DiskReader::Load(ErrorContext& errors, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                      const FilePath& rightPath, FilePath& decodedPathOut, Engine* pEngine, ProgressReporter* pProgress)
{
    uint32_t uSlot = 0;
    // Takes the lowest free index. The slot is only looked at here; it is claimed further down, by
    // a release store that pairs with this acquire, once the clip is complete.
    while (uSlot < kSlotCount && m_slotsInUse[uSlot].load(std::memory_order_acquire))
        ++uSlot;
    if (uSlot == kSlotCount)
    {
        errors.SetError("MaxClip", kCodeMaxClip);
        return;
    }

    bool bCompressed = false;
    uint32_t uType = Audio::Decode::kTypeNone;
    if (!Audio::Decode::DetectFileType(path, bCompressed, uType, true))
    {
        errors.SetError("Invalid file", kCodeFile);
        return;
    }

    FilePath clipPath = path;
    FilePath decodedPath;
    std::shared_ptr<Clip> pClip;
    std::shared_ptr<ClipStreamer> pStreamer;
    // Whatever goes wrong below ends as a reported failure, never as an exception out of
    // the load; a file decoded for a clip that did not come about is deleted again.
    const auto fail = [&](const String& strMessage, int iCode) {
        if (!strMessage.IsEmpty())
            errors.SetError(strMessage, iCode);
        // The streamer refers to the clip and holds a reader made from it, so it lets go first.
        pStreamer.reset();
        pClip.reset();
        if (!decodedPath.IsEmpty())
            unlink(decodedPath.GetString().GetCString());
    };
    try
    {
        // A split pair is decoded even when it is uncompressed, because a clip is built from a
        // single file: the two mono halves become one interleaved stereo WAV.
        if (bCompressed || !rightPath.IsEmpty())
        {
            if (!Decode(errors, path, rightPath, bCompressed, decodedPath, pProgress))
            {
                decodedPathOut = decodedPath;
                fail(String(), 0); // the error (if any) is recorded already
                return;
            }
            decodedPathOut = decodedPath;
            clipPath = decodedPath;
            uType = Audio::Decode::kTypeWAV;
        }

        int iFolderError = 0;
        const FolderPath tempFolder = m_tempFolders.back()->Get(&iFolderError);
        if (tempFolder.IsEmpty())
        {
            fail("Opening temp file", iFolderError);
            return;
        }
        errors.PushStep("CP");
        pClip = std::make_shared<Clip>(errors, uClipId, clipPath, tempFolder, int(uType), SampleIndex(0));
        const bool bClipOk = !errors.IsFailed();
        errors.PopStep("CP");
        if (!bClipOk)
        {
            fail(String(), 0);
            return;
        }
        if (!decodedPath.IsEmpty())
        {
            pClip->AdoptDecodedFile(decodedPath); // from now on it goes with the clip
            // Clearing the name disarms the unlink in fail. Otherwise a later refusal, such as the
            // channel count below, would delete a file that already belongs to the clip.
            decodedPath = FilePath();
        }
        const uint32_t uChannels = pClip->GetChannelCount();
        if (!IsUsableChannelCount(uChannels))
        {
            fail("Invalid channel count", kCodeChannels);
            return;
        }
        // A duplicate id is refused here, since the assignment below would replace the entry of
        // the clip already registered under it.
        if (m_clips.count(uClipId) != 0)
        {
            fail("Clip alloc", kCodeAlloc);
            return;
        }
        pStreamer = std::make_shared<ClipStreamer>(*pClip, m_playPosition, m_loopRegion);

        const SampleCount frames = pClip->GetSourceFrameCount();
        // Counted from the clip's own first frame, last included: 48000 frames give 0 to 47999. A
        // clip without frames gets the empty range.
        const SampleRange range = frames > 0 ? SampleRange{0, frames - 1} : SampleRange{};
        SourceRingHolder* pSource = pStreamer->GetRing();
        ProcessedRingHolder* pProcessed = pClip->GetProcessedRing();
        // The entry is made before the engine hears of the clip: the engine is handed plain ring
        // pointers, and the shared pointers stored here keep the clip and its streamer alive after
        // the local ones are gone.
        m_clips[uClipId] = ClipEntry{pClip, pStreamer, uSlot};
        m_slotsInUse[uSlot].store(true, std::memory_order_release);
        // With an engine at hand the slot is set up by a direct call. Otherwise the same values
        // travel through the pipe, and the command's callback leads to OnClipAdded.
        if (pEngine != nullptr)
            pEngine->AddClipToSlot(uClipId, uSlot, iTrack, int32_t(uChannels), range, pSource, pProcessed);
        else
            m_enginePipe.Send(new EngineAddClipCommand(uClipId, uSlot, iTrack, int32_t(uChannels), range, pSource,
                                                       pProcessed,
                                                       [this](uint32_t uId, uint32_t) { OnClipAdded(uId); }));
    }
    catch (const Audio::Decode::Exception::BadFormat& error)
    {
        fail("Decode", error.GetErrno());
    }
    catch (const Util::Exception::FileIO& error)
    {
        fail("EncodeFileIO", error.GetErrno());
    }
    catch (const Audio::Encode::Exception::EncodeError& error)
    {
        fail("Encode", error.GetCode());
    }
    catch (const std::bad_alloc&)
    {
        fail("Clip alloc", kCodeAlloc);
    }
    catch (...)
    {
        fail("Load", kCodeFile);
    }
}

// Writes one file, or a mono pair as left and right, to a new WAV in the last of the temporary
// folders. True means the encoder was finished. False with no error recorded means the user
// cancelled, which the load passes on without adding an error. pProgress may be null.
bool DiskReader::Decode(ErrorContext& errors, const FilePath& path, const FilePath& rightPath, bool bCompressed,
                        FilePath& decodedPathOut, ProgressReporter* pProgress)
{
    if (pProgress != nullptr)
    {
        pProgress->SetText("Decoding file");
        pProgress->SetProgress(0.0f);
        // No file exists yet, so decodedPathOut stays untouched and the load has nothing to
        // delete.
        if (pProgress->IsCancelled())
            return false;
    }

    Audio::StreamFormat format;
    SharedPtr<Audio::Decode::Stream> pLeft = OpenDecoder(errors, path, format);
    if (!pLeft)
        return false;
    // The channel count is refused before anything is sized by it.
    if (!IsUsableChannelCount(format.uChannels))
    {
        errors.SetError("Invalid channel count", kCodeChannels);
        return false;
    }
    const uint32_t uTotal = pLeft->GetTotalFrames();
    SharedPtr<Audio::Decode::Stream> pRight;
    uint32_t uChannels = format.uChannels;
    if (!rightPath.IsEmpty())
    {
        Audio::StreamFormat rightFormat;
        pRight = OpenDecoder(errors, rightPath, rightFormat);
        if (!pRight)
            return false;
        if (format.uChannels != 1 || rightFormat.uChannels != 1)
        {
            errors.SetError("Split stereo pair not mono", kCodeFile);
            return false;
        }
        if (format.uSampleRate != rightFormat.uSampleRate)
        {
            errors.SetError("Split stereo pair sampling rate mismatch", kCodeFile);
            return false;
        }
        // The loop below is paced by the left file alone, so the right one must have the same
        // length to end with it.
        if (pRight->GetTotalFrames() != uTotal)
        {
            errors.SetError("Split stereo pair total sample count mismatch", kCodeFile);
            return false;
        }
        uChannels = 2;
    }

    int iError = 0;
    FilePath decodedPath;
    const int iFd = MakeUniqueFile(m_tempFolders.back()->Get(&iError), path.GetBaseName(), "wav", kTempFileTries,
                                   decodedPath, &iError);
    if (iFd < 0)
    {
        errors.SetError("Can't create temp file", kCodeAlloc);
        return false;
    }
    close(iFd); // the encoder opens the file again by name, inside the private folder
    // Handed out before the encoder runs, so that the load knows which file to delete even if
    // encoding throws.
    decodedPathOut = decodedPath;

    Audio::StreamFormat outFormat = format;
    outFormat.uChannels = uChannels;
    outFormat.uChannelMask = 0;
    // Samples decoded from a compressed file are stored as 32-bit float, 8 bytes for a stereo
    // frame. An uncompressed pair keeps the sample format of its left file.
    if (bCompressed)
    {
        outFormat.uBytesPerSample = 4;
        outFormat.bFloat = true;
    }
    bool bDone = false;
    {
        Audio::Encode::WAV::Encoder encoder(decodedPath, outFormat);
        encoder.WriteHeader();
        std::vector<float> interleaved(size_t(uChannels) * kDecodeFrames, 0.0f);
        // Needed for a pair only: left samples start at index 0, right ones at kDecodeFrames,
        // 16384 floats in all.
        std::vector<float> halves(size_t(uChannels) * kDecodeFrames, 0.0f);
        uint64_t uWritten = 0;
        for (;;)
        {
            const uint32_t uRemaining = pLeft->GetRemainingFrames();
            if (uRemaining == 0)
            {
                bDone = true;
                break;
            }
            // The last pass takes what is left: 20000 frames are read as 8192, 8192 and 3616.
            const uint32_t n = std::min(uRemaining, kDecodeFrames);
            if (!pRight)
            {
                uint32_t uRead = 0;
                pLeft->ReadFloatInterleaved(n, interleaved.data(), uRead);
                if (uRead > 0)
                    encoder.WriteFloatInterleaved(uRead, interleaved.data());
                uWritten += uRead;
                if (uRead < n)
                {
                    bDone = true;
                    break;
                }
            }
            else
            {
                uint32_t uRead = 0;
                pLeft->ReadFloatInterleaved(n, halves.data(), uRead);
                // A short half fails the decode, because interleaving n frames would mix in
                // samples left over from the pass before.
                if (uRead < n)
                {
                    errors.SetError("Split stereo L read error", kCodeFile);
                    break;
                }
                pRight->ReadFloatInterleaved(n, halves.data() + kDecodeFrames, uRead);
                if (uRead < n)
                {
                    errors.SetError("Split stereo R read error", kCodeFile);
                    break;
                }
                DSP::Vec::Interleave2(n, halves.data(), halves.data() + kDecodeFrames, interleaved.data());
                encoder.WriteFloatInterleaved(n, interleaved.data());
                uWritten += n;
            }
            if (pProgress != nullptr)
            {
                // A total of zero would divide by zero, so progress is then left alone. With 16384
                // of 65536 frames written it shows 0.25.
                if (uTotal > 0)
                    pProgress->SetProgress(float(double(uWritten) / double(uTotal)));
                if (pProgress->IsCancelled())
                    break;
            }
        }
        // Only a whole decode is put in place; one that was cancelled or could not be read
        // whole leaves the file as it was made above, and the load removes it.
        if (bDone)
            encoder.Finish();
    }
    return bDone;
}
} // namespace Travik
