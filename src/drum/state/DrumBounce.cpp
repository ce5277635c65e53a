// The offline render of a bounce (DrumBounce.h): the private element at 44100 Hz, each
// channel's sample and settings given to it, the encoders, and the render loop.
#include "drum/state/DrumBounce.h"

#include "Audio/Encode/AIFF/Encoder_aiff.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"
#include "drum/engine/Drum.h"
#include "drum/engine/DrumLimits.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/Song.h"
#include "drum/state/ChannelEngineSettings.h"
#include "drum/state/DrumState.h"
#include "drum/state/SampleConverter.h"
#include "drum/state/SampleLoader.h"
#include "dsp/element/StandaloneElementHost.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace DSP::Drum
{
namespace
{
constexpr uint32_t kBounceRate = 44100;
constexpr uint32_t kBounceBlock = 1024;
constexpr uint32_t kAuxPairs = Limits::kAuxPairs;

String ExtensionOf(BounceType type)
{
    return type == kBounceAIFF ? ".aif" : ".wav";
}

// The chosen path without its audio extension, for the names of per-channel files.
String BaseName(const String& strPath)
{
    String strBase = strPath;
    if (strBase.EndsWith(".wav", false) || strBase.EndsWith(".aif", true))
        strBase.Truncate(strBase.GetLength() - 4);
    if (strBase.EndsWith(".aiff", false))
        strBase.Truncate(strBase.GetLength() - 5);
    return strBase;
}
// A copy of the held sample at the bounce's rate, added to the cache under the path with
// one use; null when the held sample has no rate to convert from.
Sample* AddConverted(SampleCache& cache, const Sample& held, const FilePath& path, uint32_t uHeldRate)
{
    if (uHeldRate == 0 || held.m_uChannels == 0 || held.m_uFrames == 0)
        return nullptr;
    auto pCopy = std::make_unique<Sample>(held.m_uChannels, held.m_uFrames);
    for (uint32_t c = 0; c < held.m_uChannels; ++c)
        std::copy_n(held.GetChannel(c), held.m_uFrames, pCopy->GetChannel(c));
    SampleConverter::Convert(*pCopy, uHeldRate, float(kBounceRate));
    pCopy->m_Path = path;
    pCopy->m_uUseCount = 1;
    Sample* pSample = pCopy.get();
    cache.Add(SharedPtr<Sample>(pCopy.release()));
    return pSample;
}
} // namespace

DrumBounce::DrumBounce() = default;

DrumBounce::~DrumBounce() = default;

void DrumBounce::DrumDeleter::operator()(Drum* pDrum) const
{
    delete pDrum;
}

uint32_t DrumBounce::GetFramesPerBar(double dTempo)
{
    // The tempo as the kit byte stream carries it, in single precision.
    const double dBPM = static_cast<float>(dTempo);
    const double dFrames = 1920.0 / (480.0 / ((60.0 / dBPM) * kBounceRate));
    if (!(dFrames > 0.0))
        return 0;
    return dFrames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(dFrames);
}

String DrumBounce::GetFileName(const String& strChosen, BounceType type, checked_uint uChannelIndex)
{
    const String strExtension = ExtensionOf(type);
    if (!uChannelIndex.bValid)
        return strChosen.EndsWith(strExtension, true) ? strChosen : strChosen + strExtension;
    const uint32_t uNumber = uChannelIndex.uValue + 1;
    const String strNumber = uNumber <= 9 ? String("0%1").Arg(uNumber) : String::FromUInt(uNumber);
    return BaseName(strChosen) + "_" + strNumber + strExtension;
}

bool DrumBounce::Prepare(DrumState& document)
{
    m_pDrum.reset();
    if (!m_pHost)
        m_pHost = std::make_unique<StandaloneElementHost>();
    // Without the plug-in the private element's own drum state opens no start-up kit: the
    // element starts empty, and holds exactly the document's channels.
    m_pDrum.reset(new Drum(m_pHost.get(), kBounceRate, 1));
    DrumState::AttachTo(*m_pDrum, nullptr);

    // The document goes straight into the private element, channel k of the list into its
    // slot k: tempo (in the single precision a saved kit keeps), swing, pattern, the song
    // from its first bar, and every channel's sample, steps and settings.
    Drum& drum = *m_pDrum;
    // The document's samples were prepared for the engine's rate; at another rate than the
    // bounce's they would play at the wrong pitch and length, so the private element loads
    // its own copies at the bounce's rate into its own cache, which goes with it.
    const uint32_t uEngineRate = SampleConverter::RoundRate(document.GetEngineSampleRate());
    const bool bSharedSamples = uEngineRate == kBounceRate;
    drum.SetSyncEnable(false);
    drum.SetTempo(static_cast<float>(document.GetTempo()));
    drum.SetClockMap(static_cast<uint32_t>(std::clamp(document.GetSwing(), 0, 26)));
    drum.SetPattern(static_cast<uint32_t>(document.GetCurrentPattern()));
    Song song;
    song.CopyFrom(document.GetSong());
    song.SetPosition(0);
    drum.SetSong(song);
    drum.SetSongMode(document.IsSongMode());
    bool bAllSamples = true;
    for (uint32_t uSlot = 0; uSlot < document.GetChannelCount() && uSlot < kMaxChannels; ++uSlot)
    {
        const ChannelState& channel = *document.GetChannelAt(uSlot);
        Sample* pSample = nullptr;
        Sample* pHeld =
            channel.m_bHasSample ? SampleLoader::FindCached(document.GetSampleCache(), channel.m_SamplePath) : nullptr;
        if (channel.m_bHasSample && bSharedSamples)
            pSample = pHeld;
        else if (channel.m_bHasSample)
        {
            // The file as it loads now at the bounce's rate, for the best conversion; a file
            // gone since (deleted, a drive removed) or no longer loading gives way to the
            // sample the channel plays, converted from the engine's rate.
            if (SampleLoader::LoadSample(drum.GetSampleCache(), pSample, channel.m_SamplePath, float(kBounceRate)) !=
                    kErrorNone &&
                pHeld)
                pSample = AddConverted(drum.GetSampleCache(), *pHeld, channel.m_SamplePath, uEngineRate);
        }
        // A channel that sounds in the document but whose sample is not to be had would be
        // a silent part of the files.
        if (channel.m_bHasSample && pSample == nullptr)
            bAllSamples = false;
        drum.SetChannelSample(uSlot, true, pSample);
        PostChannelSettings(drum, uSlot, channel);
    }
    drum.SetShuttleState(0);
    drum.SetShuttleState(1);
    return bAllSamples;
}

void DrumBounce::IgnoreMuteAndSolo(uint32_t uSlot)
{
    if (m_pDrum && uSlot < kMaxChannels)
        m_pDrum->SetChannelMixer(uSlot, false, false, std::nullopt, std::nullopt);
}

void DrumBounce::Release()
{
    if (!m_pDrum)
        return;
    // The private element lets go of the document's samples, which the cache may free later,
    // and goes with its own cache: its copies at the bounce's rate are as large as the kit's.
    m_pDrum->StopAllVoices();
    for (uint32_t uSlot = 0; uSlot < kMaxChannels; ++uSlot)
        m_pDrum->SetChannelSample(uSlot, true, nullptr);
    m_pDrum.reset();
}

bool DrumBounce::Render(const std::vector<FilePath>& files, uint32_t uTotal, BounceType type, bool bStems,
                        std::vector<Failure>& failures, const std::function<void()>& fnProgress)
{
    if (!m_pDrum)
        return false;

    Audio::StreamFormat format;
    format.uChannels = 2;
    format.uBytesPerSample = 2;
    format.uSampleRate = kBounceRate;
    format.bFloat = false;
    format.uChannelMask = 0;

    // The encoder writes a new file beside any earlier one of that name and puts it in place
    // only when Finish has it whole; a file's first failure (a full disk) ends that file, and
    // dropping its encoder then removes what it had begun. The other files go on. Anything
    // thrown out of the render (no memory) drops every encoder unfinished: no file is replaced.
    std::vector<std::unique_ptr<Audio::Encode::Stream>> encoders(files.size());
    // Each file's first failure, with the system's reason when it gave one.
    std::vector<std::optional<int>> failed(files.size());
    const auto attempt = [&](size_t i, auto&& operation) {
        try
        {
            operation(encoders[i]);
        }
        catch (const Util::Exception::FileIO& e)
        {
            encoders[i].reset();
            if (!failed[i])
                failed[i] = e.GetErrno();
        }
        catch (const Util::Exception::DataStreamIO&)
        {
            encoders[i].reset();
            if (!failed[i])
                failed[i] = 0;
        }
    };
    for (size_t i = 0; i < files.size(); ++i)
    {
        attempt(i, [&](std::unique_ptr<Audio::Encode::Stream>& pEncoder) {
            if (type == kBounceWAV)
                pEncoder = std::make_unique<Audio::Encode::WAV::Encoder>(files[i], format);
            else
                pEncoder = std::make_unique<Audio::Encode::AIFF::Encoder>(files[i], format);
            pEncoder->WriteHeader();
        });
    }

    Drum& drum = *m_pDrum;
    drum.StopAllVoices();
    std::vector<float> left(kBounceBlock, 0.0f);
    std::vector<float> right(kBounceBlock, 0.0f);
    float* pair[2] = {left.data(), right.data()};
    float* const* pairs[kAuxPairs] = {pair, pair, pair, pair, pair, pair, pair};
    drum.SetAuxOutputBuffers(kAuxPairs, pairs);

    // Stems: each channel's own contribution, every block, into its own pair of buffers.
    const uint32_t uStems = bStems ? static_cast<uint32_t>(std::min<size_t>(files.size(), kMaxChannels)) : 0;
    std::vector<float> stemData(size_t(uStems) * 2 * kBounceBlock, 0.0f);
    std::vector<std::array<float*, 2>> stemPairs(uStems);
    std::vector<float* const*> stemPointers(uStems);
    for (uint32_t c = 0; c < uStems; ++c)
    {
        stemPairs[c] = {stemData.data() + size_t(2 * c) * kBounceBlock,
                        stemData.data() + size_t(2 * c + 1) * kBounceBlock};
        stemPointers[c] = stemPairs[c].data();
    }
    drum.SetStemBuffers(uStems, stemPointers.data());

    for (uint32_t uDone = 0;
         uDone < uTotal && std::any_of(encoders.begin(), encoders.end(), [](const auto& p) { return bool(p); });)
    {
        const uint32_t uFrames = std::min(kBounceBlock, uTotal - uDone);
        drum.Process(0, nullptr);
        drum.AdvanceClock(uFrames);
        drum.Process(uFrames, pair);
        for (size_t i = 0; i < encoders.size(); ++i)
        {
            const float* const* ppSource = bStems ? (i < uStems ? stemPointers[i] : nullptr) : pair;
            if (ppSource == nullptr)
            {
                // A channel beyond the engine's reach has a silent file.
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                ppSource = pair;
            }
            attempt(i, [&](std::unique_ptr<Audio::Encode::Stream>& pEncoder) {
                if (pEncoder)
                    pEncoder->WriteFloatDeinterleaved(uFrames, ppSource);
            });
        }
        uDone += uFrames;
        if (fnProgress)
            fnProgress();
    }
    for (size_t i = 0; i < encoders.size(); ++i)
    {
        attempt(i, [](std::unique_ptr<Audio::Encode::Stream>& pEncoder) {
            if (pEncoder)
                pEncoder->Finish();
        });
        encoders[i].reset();
    }
    drum.SetStemBuffers(0, nullptr);
    drum.ClearAuxOutputBuffers();
    bool bWritten = true;
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!failed[i])
            continue;
        failures.push_back({files[i], *failed[i]});
        bWritten = false;
    }
    return bWritten;
}
} // namespace DSP::Drum
