/*
 * Gets sample files into the drum's channels or its preview channel. Browsing, stepping through a
 * folder, a file for the selected channel and auditioning all end in AssignSample, which loads
 * through the sample cache at the engine's rate. SetChannelSample then writes the document's
 * channel state and posts the command that hands the sample to the engine. Without an engine the
 * document side still works, with its own cache and a default rate.
 */
#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/Exception/Base.h"
#include "Util/File.h"
#include "drum/engine/Drum.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/commands/BangPreviewChannelCommand.h"
#include "drum/engine/commands/SetChannelSampleCommand.h"
#include "drum/state/SampleConverter.h"
#include "drum/state/SampleLoader.h"

namespace DSP::Drum
{

// The engine's cache wins as soon as there is an engine; the state's own one is made on first use
// and serves only while there is none.
SampleCache& DrumState::GetSampleCache()
{
    if (m_pDrum)
        return m_pDrum->GetSampleCache();
    if (!m_pSampleCache)
        m_pSampleCache = std::make_unique<SampleCache>();
    return *m_pSampleCache;
}

float DrumState::GetEngineSampleRate() const
{
    return m_pDrum ? m_pDrum->GetSampleRate() : 44100.0f;
}

ErrorCode DrumState::LoadSample(SampleCache& cache, Sample*& pSample, const FilePath& path, float fRate)
{
    return SampleLoader::LoadSample(cache, pSample, path, fRate);
}

void DrumState::ResampleSample(Sample& sample, uint32_t uFileRate, float fRate)
{
    SampleConverter::Convert(sample, uFileRate, fRate);
}

// A null pSample clears the target. With bToChannel the channel must exist, or neither document
// nor engine changes; without it the document's channels stay untouched and the document is not
// marked changed.
void DrumState::SetChannelSample(SampleTarget target, Sample* pSample, const FilePath& path, Object* pReceiver,
                                 const char* pszSlot)
{
    if (target.bToChannel)
    {
        ChannelState* pChannel = FindChannel(target.idChannel);
        if (!pChannel)
            return;
        SetDirty(true);
        pChannel->m_bHasSample = pSample != nullptr;
        pChannel->SetSamplePath(path);
        pChannel->m_uSampleFrames = pSample ? pSample->m_uFrames : 0;
    }
    if (!m_pDrum)
        return;
    auto* pCommand = new SetChannelSampleCommand(m_pDrum, target.idChannel, target.bToChannel, pSample);
    // Connected before posting, because a signal sent while the command is carried out would
    // otherwise find no receiver.
    if (pReceiver && pszSlot)
        Object::Connect(pCommand, "2sigClearedSample(DSP::Drum::Sample*)", pReceiver, pszSlot);
    PostCommand(pCommand);
}

// Loads first and changes the target only on success, so a file that fails to load leaves the old
// sample in place.
void DrumState::AssignSample(ChannelID idChannel, bool bToChannel, const FilePath& path, bool bReportErrors)
{
    if (bToChannel && !HasChannel(idChannel))
        return;
    Sample* pSample = nullptr;
    const ErrorCode eError = LoadSample(GetSampleCache(), pSample, path, GetEngineSampleRate());
    if (eError != kErrorNone || !pSample)
    {
        if (bReportErrors)
            sigError(eError);
        return;
    }
    SetChannelSample(SampleTarget{idChannel, bToChannel}, pSample, path, nullptr, nullptr);
    // An audition belongs to no channel, so its path is remembered apart from the channel states.
    if (bToChannel)
        sigUIUpdateChannel(idChannel);
    else
        m_AuditionedPath = path;
}

void DrumState::ClearChannelSample(ChannelID idChannel)
{
    if (!HasChannel(idChannel))
        return;
    SetChannelSample(SampleTarget{idChannel, true}, nullptr, FilePath(), nullptr, nullptr);
    sigUIUpdateChannel(idChannel);
}

void DrumState::BrowseChannelSample(ChannelID idChannel, bool bReportErrors)
{
    FilePath path;
    sigReassignSample(path, true, "LastSampleFolder", "WAV, AIFF, MP3 (*.wav, *.aif, *.aiff, *.mp3)",
                      "*.wav;*.aif;*.aiff;*.mp3", ".wav\n.aif\n.aiff\n.mp3", Translate("Load Sample"), String());
    // The path is filled in through the signal's reference argument; it is still empty when no
    // file was chosen, and the channel then keeps its sample.
    if (!path.IsEmpty())
        AssignSample(idChannel, true, path, bReportErrors);
}

// Moves to the neighbouring sample file in the current sample's folder. With a.wav, b.wav and
// c.wav and b.wav loaded, forwards gives index 2, c.wav, and backwards index 0, a.wav.
void DrumState::StepChannelSample(ChannelID idChannel, bool bBackwards)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel || pChannel->m_SamplePath.IsEmpty())
        return;
    const FolderPath folder = pChannel->m_SamplePath.GetFolder();
    std::vector<String> names;
    try
    {
        Util::Dir(folder).List(names, String(), false, false);
    }
    catch (const Util::Exception::Base&)
    {
        return;
    }
    std::vector<String> samples;
    for (const String& strName : names)
    {
        if (IsSampleFileName(strName))
            samples.push_back(strName);
    }
    if (samples.size() < 2)
        return;
    const String strCurrent = pChannel->m_SamplePath.GetFileName().ToLower();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i].ToLower() != strCurrent)
            continue;
        // The ends do not wrap: backwards from the first file or forwards from the last does
        // nothing.
        if (bBackwards ? i == 0 : i + 1 == samples.size())
            return;
        AssignSample(idChannel, true, folder + samples[bBackwards ? i - 1 : i + 1], false);
        return;
    }
}

void DrumState::AssignSampleToSelectedChannel(const String& strFile)
{
    if (!IsSampleFileName(strFile) || !Util::File(FilePath(strFile)).Exists())
        return;
    const checked_uint idSelected = GetFirstSelectedChannelID();
    if (!idSelected.bValid)
        return;
    AssignSample(idSelected.uValue, true, FilePath(strFile), false);
}

void DrumState::AuditionSample(const String& strFile)
{
    if (!IsSampleFileName(strFile) || !Util::File(FilePath(strFile)).Exists())
        return;
    // The ID 0 is only a filler here, as bToChannel is false. The bang is posted after the
    // sample's command, so that it follows the new sample.
    AssignSample(0, false, FilePath(strFile), false);
    PostCommand(new BangPreviewChannelCommand(m_pDrum));
}
} // namespace DSP::Drum
