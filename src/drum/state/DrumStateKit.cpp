// The kit as a stream of bytes: the state a host saves, and applying a parsed kit to the
// document and its engine, channel by channel with its sample.
#include "drum/state/DrumState.h"

#include "Util/ByteStream.h"
#include "drum/engine/Drum.h"
#include "drum/engine/commands/SetClockMapCommand.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetSongCommand.h"
#include "drum/engine/commands/SetSongEntryCommand.h"
#include "drum/engine/commands/SetSongModeCommand.h"
#include "drum/engine/commands/SetSyncEnableCommand.h"
#include "drum/engine/commands/SetTempoCommand.h"
#include "drum/state/ChannelEngineSettings.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/ErrorDetail.h"
#include "drum/state/KitStream.h"
#include "drum/state/KitVersion.h"
#include "drum/state/SampleLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::Drum
{
namespace
{
constexpr ValueRange<int32_t> kBitDepthIndexRange{0, 3};
constexpr uint32_t kLastOutputBus = 7;
} // namespace

// ---- The kit byte stream

uint32_t DrumState::GetStateSize() const
{
    return KitStream::GetSizeBound(m_Channels.GetCount());
}

bool DrumState::SerializeKit(uint32_t uCapacity, uint8_t* pDestination, const FlaggedValue<FolderPath>& bundle)
{
    Util::ByteStream stream(uCapacity);
    KitStream::WriteHeader(stream, m_dTempo, m_Channels.GetCount(), static_cast<uint32_t>(m_iSwing), m_iCurrentPattern,
                           m_bSlaveToHost, *m_pSong, m_bSongMode);
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
        KitStream::WriteChannel(stream, *pChannel, MakeRelativeSamplePath(pChannel->m_SamplePath, bundle));
    if (!pDestination || stream.GetSize() > uCapacity)
        return false;
    if (stream.GetSize() != 0)
        std::memcpy(pDestination, stream.GetData().data(), stream.GetSize());
    return true;
}

bool DrumState::ParseKit(bool bApplySlave, uint32_t uSize, const uint8_t* pData,
                         const FlaggedValue<FolderPath>& kitFolder, bool bResetProject)
{
    // The record is applied only after the whole stream was read: a broken stream changes
    // nothing of the document or the engine.
    if (!KitStream::Parse(uSize, pData, m_KitData))
        return false;
    ApplyKit(m_KitData, bApplySlave, bResetProject, kitFolder);
    return true;
}

void DrumState::ReadPatternBlock(Util::DataStream& stream, uint32_t uPattern, float fVersion, KitChannelData& channel)
{
    KitStream::ReadPatternBlock(stream, uPattern, fVersion, channel);
}

// ---- Applying a parsed kit

void DrumState::ApplyKit(const KitData& kit, bool bApplySlave, bool bResetProject,
                         const FlaggedValue<FolderPath>& kitFolder)
{
    const float fVersion = kit.m_fVersion.m_Value;
    const checked_uint uSelected = GetFirstSelectedChannelIndex();

    // The engine clears every slot and hands the samples back to the cache.
    RemoveAllChannels(bResetProject);

    if (fVersion > KitVersion::kLastWithoutTempo)
    {
        SetDirty(true);
        // A tempo outside the range is kept as the user's (it is limited where it plays); one
        // that is not a number is not.
        m_dUserTempo = std::isnan(kit.m_fTempo.m_Value) ? TempoRange.fallback : kit.m_fTempo.m_Value;
        m_dTempo = TempoRange.Clamp(m_dUserTempo);
        PostRequest(new SetTempoCommand(m_pDrum, m_dTempo));
        sigUIUpdateTempo();
    }

    // A swing outside the 27 clock maps (damaged data) is held to the nearest one.
    m_iSwing = SwingRange.Clamp(static_cast<int32_t>(std::min<uint32_t>(kit.m_uSwing.m_Value, 1000)));
    PostCommand(new SetClockMapCommand(m_pDrum, static_cast<uint32_t>(m_iSwing)));
    sigUIUpdateSwing();

    const uint32_t uPattern = PatternRange.Clamp(static_cast<uint32_t>(kit.m_iCurrentPattern.m_Value));
    if (m_bSongMode)
    {
        const bool bPlaying = m_pDrum && m_pDrum->GetShuttleState() != 0;
        const uint32_t uEntry = static_cast<uint32_t>(m_pSong->GetPosition() + (bPlaying ? 1 : 0));
        m_pSong->SetEntry(uEntry, static_cast<int32_t>(uPattern));
        PostCommand(new SetSongEntryCommand(m_pDrum, uEntry, static_cast<int32_t>(uPattern)));
    }
    m_iCurrentPattern = static_cast<int32_t>(uPattern);
    PostRequest(new SetPatternCommand(m_pDrum, uPattern));
    sigUIUpdateAll();

    if (fVersion > KitVersion::kLastWithoutSlaveToHost)
    {
        // Only a host restoring its state brings its slave-to-host flag; kit files keep the
        // user's, but it is sent to the engine again.
        m_bSlaveToHost = bApplySlave ? kit.m_iSlaveToHost.m_Value != 0 : m_bSlaveToHost;
        PostCommand(new SetSyncEnableCommand(m_pDrum, m_bSlaveToHost));
        if (!m_bSlaveToHost)
        {
            m_dTempo = TempoRange.Clamp(m_dUserTempo);
            PostRequest(new SetTempoCommand(m_pDrum, m_dTempo));
            sigUIUpdateTempo();
        }
        sigUIUpdateSlaveToHost();
    }

    bool bSongMode = false;
    if (fVersion > KitVersion::kLastWithoutSong)
    {
        for (uint32_t u = 0; u < KitData::kSongEntries; ++u)
            m_pSong->SetEntry(u, kit.m_SongEntries[u]);
        m_pSong->SetLength(static_cast<uint32_t>(std::max<int32_t>(kit.m_iSongLength.m_Value, 0)));
        PostCommand(new SetSongCommand(m_pDrum, *m_pSong));
        bSongMode = kit.m_iSongMode.m_Value > 0;
    }

    // Each new channel goes to the front of the list, so the list holds them in the reverse
    // order of their creation; the kit's entries are applied by list position.
    const uint32_t uCount = std::min(kit.m_uChannelCount.m_Value, KitData::kMaxChannels);
    for (uint32_t u = 0; u < uCount; ++u)
        AddChannel(FilePath(), false, checked_uint(0));

    const FlaggedValue<FilePath> kitFile{kitFolder.bSet ? kitFolder.value + "Tamboro.kit" : FilePath(), kitFolder.bSet};
    const uint32_t uApplied = std::min(uCount, m_Channels.GetCount());
    // The kit's sample files are decoded together first; each channel then takes its own in
    // turn, with the result decoding it there would have given.
    std::vector<FilePath> samplePaths(uApplied);
    for (uint32_t u = 0; u < uApplied; ++u)
        samplePaths[u] = ResolveSamplePath(kit.m_Channels[u].m_SamplePath.m_Value,
                                           kit.m_Channels[u].m_RelativeSamplePath.m_Value, kitFile);
    SamplesAhead ahead = SampleLoader::DecodeAhead(GetSampleCache(), samplePaths, GetEngineSampleRate());
    std::vector<uint32_t> shortOfMemory;
    for (uint32_t u = 0; u < uApplied; ++u)
        if (ApplyKitChannel(*m_Channels.GetAt(u), u, kit.m_Channels[u], fVersion, samplePaths[u], ahead) ==
            kErrorSampleMemory)
            shortOfMemory.push_back(u);
    // Channels whose files are there but did not fit in memory look like missing files: they
    // are told, once for the kit.
    if (!shortOfMemory.empty())
        ReportError(kErrorSampleMemory,
                    ErrorDetail{String::FromUInt(uint32_t(shortOfMemory.size())), DescribeChannelNumbers(shortOfMemory)}
                        .Join());

    if (!m_bProjectOpened)
    {
        m_bSongMode = bSongMode;
        PostCommand(new SetSongModeCommand(m_pDrum, bSongMode));
        sigUIUpdateSongMode();
    }
    SetDirty(false);
    if (uSelected.IsValid() && !m_Channels.IsEmpty())
    {
        const uint32_t uIndex = uSelected.Value() < m_Channels.GetCount() ? uSelected.Value() : 0;
        SelectOnlyForKit(uIndex);
    }
    sigUIUpdateAll();
}

ErrorCode DrumState::ApplyKitChannel(ChannelState& channel, uint32_t uIndex, const KitChannelData& data, float fVersion,
                                     const FilePath& samplePath, SamplesAhead& ahead)
{
    const ChannelID id = channel.m_ID;
    sigUIUpdateAddChannel(id, uIndex);

    // A sample that cannot be found or loaded is no error of the kit: the channel keeps the
    // stored path without a sample.
    channel.SetSamplePath(samplePath);
    channel.m_bHasSample = false;
    channel.m_uSampleFrames = 0;
    const ErrorCode eSample = LoadKitSample(channel, &ahead);

    channel.m_fVolume = VolumeRange.Clamp(data.m_fVolume.m_Value);
    channel.m_fPan = PanRange.Clamp(data.m_fPan.m_Value);
    channel.m_bMute = data.m_uMute.m_Value != 0;
    channel.m_bSolo = data.m_uSolo.m_Value != 0;
    channel.m_iMIDINote = static_cast<int32_t>(data.m_uMIDINote.m_Value);
    channel.m_iChokeGroup = static_cast<int32_t>(data.m_uChokeGroup.m_Value);

    // Kits of 0.94 and older carry sixteenth notes, on every fourth step; the steps between
    // keep those of a new channel.
    const bool bAllSteps = fVersion > KitVersion::kLastWithSixteenths;
    for (uint32_t uPattern = 0; uPattern < KitChannelData::kPatterns; ++uPattern)
    {
        const uint32_t* pWords = data.GetPattern(uPattern);
        std::vector<uint32_t>& part = channel.m_Parts[uPattern];
        for (uint32_t uStep = 0; uStep < KitChannelData::kSteps && uStep < part.size(); ++uStep)
            if (bAllSteps || uStep % 4 == 0)
                part[uStep] = pWords[uStep];
    }

    // Settings an older kit lacks keep the new channel's defaults.
    if (fVersion >= KitVersion::kFirstWithPitchAndDecay)
    {
        channel.m_iPitch = PitchRange.Clamp(data.m_iPitch.m_Value);
        channel.m_fDecay = DecayRange.Clamp(data.m_fDecay.m_Value);
    }
    if (fVersion >= KitVersion::kFirstWithHighpass)
        channel.m_fHighpass = HighpassRange.Clamp(data.m_fHighpass.m_Value);
    if (fVersion >= KitVersion::kFirstWithLowpass)
        channel.m_fLowpass = LowpassRange.Clamp(data.m_fLowpass.m_Value);
    if (fVersion >= KitVersion::kFirstWithBitDepth)
        channel.m_iBitDepthIndex = kBitDepthIndexRange.Clamp(data.m_iBitDepthIndex.m_Value);
    // A bus beyond the seven auxiliary pairs (damaged data) plays on the main bus.
    if (fVersion >= KitVersion::kFirstWithOutputBus)
        channel.m_uOutputBus = data.m_uOutputBus.m_Value <= kLastOutputBus ? data.m_uOutputBus.m_Value : 0;

    // The engine's slot takes the whole channel, defaults included: a slot keeps what an
    // earlier kit's channel set there until it is told otherwise.
    if (m_pDrum)
        PostChannelSettings(*m_pDrum, id, channel);
    sigUIUpdateChannel(id);
    sigUIUpdateChannelDSP(id);
    sigUIUpdateChannelParametersChanged(id);
    return eSample;
}

// ---- What applying a kit does to the selection and the engine

void DrumState::SelectOnlyForKit(uint32_t uIndex)
{
    for (uint32_t u = 0; u < m_Channels.GetCount(); ++u)
    {
        ChannelState& channel = *m_Channels.GetAt(u);
        channel.m_bSelected = u == uIndex;
        sigUIUpdateChannelSelectionChanged(channel.m_ID, channel.m_bSelected);
    }
    sigUIUpdateChannelSelectionChanged();
}

ErrorCode DrumState::LoadKitSample(ChannelState& channel, SamplesAhead* pAhead)
{
    if (channel.m_SamplePath.IsEmpty())
        return kErrorNone;
    Sample* pSample = nullptr;
    const ErrorCode eError =
        SampleLoader::LoadSample(GetSampleCache(), pSample, channel.m_SamplePath, GetEngineSampleRate(), pAhead);
    // The file is there and the kit keeps it: a save that copies the samples carries it.
    if (eError == kErrorSampleMemory)
    {
        channel.m_UnloadedSamplePath = channel.m_SamplePath;
        channel.m_UnloadedSampleIdentity = SampleLoader::IdentityOf(channel.m_SamplePath);
    }
    if (eError != kErrorNone || !pSample)
        return eError;
    SetChannelSample({channel.m_ID, true}, pSample, channel.m_SamplePath, nullptr, nullptr);
    return kErrorNone;
}

String DrumState::DescribeChannelNumbers(const std::vector<uint32_t>& positions)
{
    String strOut;
    for (size_t i = 0; i < positions.size();)
    {
        // A run of neighbouring positions is written as its first and last number.
        size_t j = i;
        while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1)
            ++j;
        if (!strOut.IsEmpty())
            strOut += ", ";
        strOut += String("%1").Arg(positions[i] + 1);
        if (j > i)
            strOut += String("-%1").Arg(positions[j] + 1);
        i = j + 1;
    }
    return strOut;
}
} // namespace DSP::Drum
