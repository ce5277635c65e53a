/*
 * Plays the channels' step patterns, driven by clock events. OnTick finds the step at the current
 * tick of the bar, triggers the channels whose word for it is on, and changes pattern when the bar
 * ends. Where a bar stands is counted here, not taken from the clock's tick number, so OnLocate
 * and OnStop have to set it. The setters write the same state that the tick handler reads and take
 * no lock, so the two must not run at the same time. Step tables start out as one shared default
 * and become a channel's own on the first write.
 */
#include "drum/engine/Controller.h"

#include "drum/engine/ClockMaps.h"
#include "drum/engine/Sample.h"
#include "drum/engine/StepWord.h"
#include "dsp/Math.h"
#include "dsp/element/Element.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <sys/mman.h>

namespace DSP::Drum
{
namespace
{
constexpr uint32_t kStepIndexMask = 0xFF;
constexpr uint8_t kLightFull = 255;
constexpr uint8_t kLightDecay = 30;
constexpr uint8_t kFlashDecay = 80;

uint8_t Decayed(uint8_t uLevel, uint8_t uDecay)
{
    // Stops at 0 instead of wrapping: 15 less 30 would otherwise come out as 241 in eight bits.
    return uLevel > uDecay ? static_cast<uint8_t>(uLevel - uDecay) : 0;
}
} // namespace

Controller::Controller(float fSampleRate, uint32_t uConfiguration)
    : m_fSampleRate(fSampleRate)
    , m_uConfiguration(uConfiguration)
    , m_uOutputs(Element::ChannelCountOf(uConfiguration))
{
    // Made before the channels, since each of them and the preview point to this one table until
    // they get their own.
    m_pDefaultSteps = EngineChannel::MakeDefaultSteps();
    m_Channels.reserve(kChannels);
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        m_Channels.push_back(std::make_unique<EngineChannel>(fSampleRate, m_uOutputs));
        m_Channels.back()->m_pSteps = m_pDefaultSteps.get();
    }
    m_pPreview = std::make_unique<EngineChannel>(fSampleRate, m_uOutputs);
    m_pPreview->m_pSteps = m_pDefaultSteps.get();
    if (m_uOutputs != 0)
    {
        // Two runs of kSpanStride floats for each channel, and two more for one extra entry.
        m_SpanData.assign(2 * static_cast<size_t>(kChannels + 1) * kSpanStride, 0.0f);
        m_SpanContributions.resize(kChannels + 1);
    }

    const float fPerVelocity = 1.0f / 127.0f;
    for (uint32_t v = 0; v < m_GainTable.size(); ++v)
        m_GainTable[v] = static_cast<float>(v) * fPerVelocity;

    // Frequency ratio for k cents: k = 100, a semitone, gives about 1.0595.
    for (uint32_t k = 0; k < m_PitchTable.size(); ++k)
        m_PitchTable[k] = static_cast<float>(Math::Pow(2.0, static_cast<double>(static_cast<float>(k) / 1200.0f)));

    for (uint32_t r = 0; r < m_Interpolation.size(); ++r)
    {
        // Catmull-Rom weights of four neighbouring samples at the fraction r / 256 between the
        // middle two. They add up to 1: r = 0 gives 0, 1, 0, 0 and r = 128 gives -0.0625, 0.5625,
        // 0.5625, -0.0625.
        const double t = r / 256.0, t2 = t * t, t3 = t2 * t;
        m_Interpolation[r] = {
            static_cast<float>(-0.5 * t3 + t2 - 0.5 * t), static_cast<float>(1.5 * t3 - 2.5 * t2 + 1.0),
            static_cast<float>(-1.5 * t3 + 2.0 * t2 + 0.5 * t), static_cast<float>(0.5 * t3 - 0.5 * t2)};
    }
    // Fills m_StepAtTick, which OnTick needs from its first call.
    SetClockMap(m_uClockMap);
}

Controller::~Controller() = default;

// ---- Clock events.

void Controller::OnTick(const int64_t& /*iPosition*/, uint32_t uSampleOffset)
{
    // The song decides the pattern of every tick in song mode, so its pattern wins over a
    // pending one before any step of the new bar plays.
    if (m_iShuttleState == 1 && m_bSongMode)
    {
        const uint32_t uSongPattern = static_cast<uint32_t>(m_Song.GetCurrentPattern());
        if (uSongPattern != m_uCurrentPattern)
            SetCurrentPattern(uSongPattern);
    }

    // The tick number passed in is ignored. A tick outside the table counts as one without a step.
    const int64_t t = m_iTickInPattern;
    const uint32_t uStep =
        t >= 0 && t < static_cast<int64_t>(m_StepAtTick.size()) ? m_StepAtTick[static_cast<uint32_t>(t)] : kNoStep;
    if (uStep != kNoStep)
    {
        // Four steps share a light: steps 12 to 15 all light number 3.
        m_StepLights[uStep / 4] = kLightFull;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            const EngineChannel& channel = *m_Channels[c];
            if (channel.m_pSample == nullptr)
                continue;
            const uint32_t uWord = (*channel.m_pSteps)[channel.m_uCurrentPattern][uStep];
            if (StepWord::IsOn(uWord))
                TriggerChannel(c, StepWord::Velocity(uWord), uSampleOffset);
        }
    }

    m_iTickInPattern = t + 1;
    if (m_iTickInPattern < m_iPatternLength)
        return;

    // End of the bar.
    if (m_bSongMode)
    {
        // The song moves on even when a pending pattern is taken below. In shuttle state 1 the
        // check at the top of the next tick then puts the song's pattern back before a step plays.
        m_Song.Advance();
        if (m_bPending)
        {
            m_bPending = false;
            SetCurrentPattern(m_uPendingPattern);
        }
        else
        {
            SetCurrentPattern(static_cast<uint32_t>(m_Song.GetCurrentPattern()));
        }
    }
    else if (m_bPending)
    {
        m_bPending = false;
        SetCurrentPattern(m_uPendingPattern);
    }
    m_iTickInPattern = 0;
}

void Controller::OnLocate(const int64_t& iPosition, uint32_t /*uSampleOffset*/)
{
    // The remainder takes the sign of the position, so a negative one is brought back into the
    // bar: with a length of 1920, -1 becomes 1919, while 5000 becomes 1160 in bar 2.
    int64_t iTick = iPosition % m_iPatternLength;
    if (iTick < 0)
        iTick += m_iPatternLength;
    m_iTickInPattern = iTick;

    // An empty song is left out because its length is the divisor below.
    if (m_bSongMode && m_Song.GetLength() != 0)
    {
        float fBar =
            static_cast<float>(Math::Floor(static_cast<float>(iPosition) / static_cast<float>(m_iPatternLength)));
        // Written as a negated test so that NaN goes to bar 0 as well as negative bars; neither
        // could be cast to unsigned.
        if (!(fBar > 0.0f))
            fBar = 0.0f;
        const uint64_t uBar = static_cast<uint64_t>(fBar);
        m_Song.SetPosition(static_cast<int32_t>(uBar % m_Song.GetLength()));
    }
}

// A start plays on from the tick the locate or stop left; nothing to reset.
void Controller::OnStart(uint32_t /*uSampleOffset*/) {}

void Controller::OnStop(uint32_t /*uSampleOffset*/)
{
    m_iTickInPattern = 0;
}

// ---- Transport, patterns and song.

void Controller::SetShuttleState(int32_t iState)
{
    if (iState == m_iShuttleState)
        return;
    // A pending pattern waits for the end of a bar, so going to state 0 applies it at once.
    if (iState == 0 && m_bPending)
    {
        m_bPending = false;
        SetCurrentPattern(m_uPendingPattern);
    }
    m_iShuttleState = iState;
}

void Controller::SetPattern(uint32_t uPattern)
{
    if (uPattern > kLastPattern)
        return;
    if (m_iShuttleState != 1)
    {
        SetCurrentPattern(uPattern);
    }
    else if (uPattern == m_uCurrentPattern)
    {
        // Choosing the playing pattern again withdraws an earlier choice: with 4 playing and 7
        // pending, asking for 4 stays on 4.
        m_bPending = false;
    }
    else
    {
        m_uPendingPattern = uPattern;
        m_bPending = true;
    }
}

void Controller::SetCurrentPattern(uint32_t uPattern)
{
    // Kept within 0 to 99 whatever a song or kit data says.
    if (uPattern > kLastPattern)
        return;
    // Each channel holds a copy, which OnTick uses to index its step table without a check. The
    // preview is not updated.
    m_uCurrentPattern = uPattern;
    for (auto& pChannel : m_Channels)
        pChannel->m_uCurrentPattern = uPattern;
}

void Controller::SetClockMap(uint32_t uIndex)
{
    m_uClockMap = std::min(uIndex, ClockMaps::kMapCount - 1);
    // The first step of the map at each tick (a tick that two steps share plays the first).
    const ClockMaps::Map& map = ClockMaps::Get(m_uClockMap);
    m_StepAtTick.fill(kNoStep);
    // Runs from the last step down, so the lowest step of a shared tick is written last and wins:
    // with steps 5 and 6 both at tick 150, step 5 plays.
    for (uint32_t uStep = static_cast<uint32_t>(map.size()); uStep-- > 0;)
    {
        if (map[uStep] < m_StepAtTick.size())
            m_StepAtTick[map[uStep]] = static_cast<uint8_t>(uStep);
    }
}

void Controller::SetSong(const Song& song)
{
    m_Song.CopyFrom(song);
}

void Controller::SetSongEntry(uint32_t uIndex, int32_t iPattern)
{
    m_Song.SetEntry(uIndex, iPattern);
}

void Controller::SetSongPosition(int32_t iPosition)
{
    m_Song.SetPosition(iPosition);
}

void Controller::SetSongLength(uint32_t uLength)
{
    m_Song.SetLength(uLength);
}

// ---- Steps.

void Controller::SetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uWord)
{
    // The word carries its own step number in the low byte, and is stored whole. The checks come
    // before OwnSteps, which does not test the channel and would give it a table.
    const uint32_t uStep = uWord & kStepIndexMask;
    if (uChannel >= kChannels || uPattern >= EngineChannel::kPatterns || uStep >= EngineChannel::kSteps)
        return;
    OwnSteps(uChannel)[uPattern][uStep] = uWord;
}

void Controller::SetChannelSteps(uint32_t uChannel, const std::vector<std::vector<uint32_t>>& patterns)
{
    if (uChannel >= kChannels)
        return;
    EngineChannel::Steps& steps = OwnSteps(uChannel);
    const size_t uPatterns = std::min<size_t>(patterns.size(), EngineChannel::kPatterns);
    for (size_t j = 0; j < uPatterns; ++j)
    {
        // Short input leaves the remaining steps as they were; surplus words and patterns are
        // dropped. The step number inside each word is not looked at.
        const size_t uWords = std::min<size_t>(patterns[j].size(), EngineChannel::kSteps);
        std::copy_n(patterns[j].begin(), uWords, steps[j].begin());
    }
}

void Controller::SetChannelPattern(uint32_t uChannel, uint32_t uPattern, const std::vector<uint32_t>& steps)
{
    // Only the low 24 bits number the pattern: 0x01000005 means pattern 5. Unlike SetChannelSteps,
    // this takes a full row or nothing.
    const uint32_t uIndex = uPattern & 0xFFFFFF;
    if (uChannel >= kChannels || steps.size() != EngineChannel::kSteps || uIndex >= EngineChannel::kPatterns)
        return;
    std::copy(steps.begin(), steps.end(), OwnSteps(uChannel)[uIndex].begin());
}

uint32_t Controller::GetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uStep) const
{
    if (uChannel >= kChannels || uPattern >= EngineChannel::kPatterns || uStep >= EngineChannel::kSteps)
        return 0;
    return (*m_Channels[uChannel]->m_pSteps)[uPattern][uStep];
}

// Takes the table over only if the channel has none of its own yet. Otherwise the caller's pointer
// is left untouched and still owns it, and the steps already written stay in place.
void Controller::GiveSteps(uint32_t uChannel, std::unique_ptr<EngineChannel::Steps>& pSteps)
{
    if (uChannel >= kChannels || !pSteps)
        return;
    EngineChannel& channel = *m_Channels[uChannel];
    if (channel.m_pOwnSteps != nullptr)
        return;
    channel.m_pGivenSteps = std::move(pSteps);
    channel.m_pOwnSteps = channel.m_pGivenSteps.get();
    channel.m_pSteps = channel.m_pOwnSteps;
    // Stored last with release order, so a thread that reads true with acquire order also sees the
    // pointers set above.
    channel.m_bOwnSteps.store(true, std::memory_order_release);
}

// Every write to steps goes through here. The first one moves the channel from the shared default
// to its slot in the reserve; writing through m_pSteps instead would change all channels that
// still share the default. The caller must have checked uChannel.
EngineChannel::Steps& Controller::OwnSteps(uint32_t uChannel)
{
    EngineChannel& channel = *m_Channels[uChannel];
    if (channel.m_pOwnSteps == nullptr)
    {
        EngineChannel::Steps& steps = m_StepReserve.pSteps[uChannel];
        EngineChannel::ClearSteps(steps);
        channel.m_pOwnSteps = &steps;
        channel.m_pSteps = &steps;
        channel.m_bOwnSteps.store(true, std::memory_order_release);
    }
    return *channel.m_pOwnSteps;
}

Controller::StepReserve::StepReserve()
{
    // Reserves address space for a table per channel; the system supplies a page when it is first
    // touched, so channels that never get a slot cost next to no memory.
    void* p = mmap(nullptr, sizeof(EngineChannel::Steps) * kChannels, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    pSteps = static_cast<EngineChannel::Steps*>(p);
}

Controller::StepReserve::~StepReserve()
{
    munmap(pSteps, sizeof(EngineChannel::Steps) * kChannels);
}

// ---- Channel settings.

void Controller::UpdateSolo()
{
    // One solo silences every channel without one, so any change of a solo flag has to be followed
    // by this pass over all channels. Mute is a separate flag and is not touched.
    const bool bAnySolo =
        std::any_of(m_Channels.begin(), m_Channels.end(), [](const auto& pChannel) { return pChannel->m_bSolo; });
    for (auto& pChannel : m_Channels)
        pChannel->m_bSilencedBySolo = bAnySolo && !pChannel->m_bSolo;
}

void Controller::SetChannelMuteSolo(uint32_t uChannel, bool bMute, bool bSolo)
{
    if (uChannel >= kChannels)
        return;
    m_Channels[uChannel]->m_bMute = bMute;
    m_Channels[uChannel]->m_bSolo = bSolo;
    UpdateSolo();
}

// A setting that is not given keeps its value, and without a solo value the pass over all channels
// is skipped.
void Controller::SetChannelMixer(uint32_t uChannel, std::optional<bool> mute, std::optional<bool> solo,
                                 std::optional<float> pan, std::optional<float> volume)
{
    if (uChannel >= kChannels)
        return;
    EngineChannel& channel = *m_Channels[uChannel];
    if (mute)
        channel.m_bMute = *mute;
    if (pan)
        channel.SetPan(*pan);
    if (volume)
        channel.SetVolume(*volume);
    if (!solo)
        return;
    channel.m_bSolo = *solo;
    UpdateSolo();
}

void Controller::IsolateChannel(uint32_t uChannel)
{
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        // An index past the last channel matches none and so mutes them all.
        m_Channels[c]->m_bMute = c != uChannel;
        m_Channels[c]->m_bSolo = false;
    }
    UpdateSolo();
}

void Controller::SetChannelNote(uint32_t uChannel, uint8_t uNote)
{
    if (uChannel < kChannels)
        m_Channels[uChannel]->m_uNote = uNote;
}

void Controller::SetChannelChokeGroup(uint32_t uChannel, int32_t iGroup)
{
    if (uChannel < kChannels)
        m_Channels[uChannel]->m_iChokeGroup = iGroup;
}

void Controller::SetChannelBus(uint32_t uChannel, int32_t iBus)
{
    if (uChannel < kChannels)
        m_Channels[uChannel]->m_iOutputBus = iBus;
}

void Controller::SetChannelDecay(uint32_t uChannel, float fDecay)
{
    if (uChannel < kChannels && !std::isnan(fDecay))
        m_Channels[uChannel]->m_fDecay = fDecay;
}

void Controller::SetChannelPitch(uint32_t uChannel, int32_t iCents)
{
    if (uChannel < kChannels)
        m_Channels[uChannel]->m_iPitch = iCents;
}

void Controller::SetChannelBitDepth(uint32_t uChannel, int32_t iIndex)
{
    if (uChannel < kChannels)
        m_Channels[uChannel]->m_iBitDepth = iIndex;
}

void Controller::SetChannelFilters(uint32_t uChannel, float fHighPass, float fLowPass)
{
    if (uChannel >= kChannels)
        return;
    m_Channels[uChannel]->SetHighPass(fHighPass);
    m_Channels[uChannel]->SetLowPass(fLowPass);
}

// Without bIsChannel the sample goes to the preview and uChannel is ignored. In both cases the
// voices still playing the old sample lose their pointer before the new one is stored, and a null
// sample puts the parameters back.
void Controller::SetChannelSample(uint32_t uChannel, bool bIsChannel, const Sample* pSample)
{
    if (!bIsChannel)
    {
        EngineChannel& preview = *m_pPreview;
        if (preview.m_pSample != nullptr)
        {
            for (Voice& voice : m_Voices)
            {
                if (!voice.m_bIsChannel)
                    voice.m_pSample = nullptr;
            }
        }
        preview.m_pSample = pSample;
        m_bActiveChanged = true;
        if (pSample == nullptr)
            preview.ResetParameters();
        return;
    }

    if (uChannel >= kChannels)
        return;
    EngineChannel& channel = *m_Channels[uChannel];
    // No voice may read the outgoing sample after this block.
    if (channel.m_pSample != nullptr)
    {
        for (Voice& voice : m_Voices)
        {
            if (voice.m_bIsChannel && voice.m_iChannel == static_cast<int32_t>(uChannel))
                voice.m_pSample = nullptr;
        }
    }
    if (pSample == nullptr)
    {
        channel.ResetSteps();
        channel.ResetParameters();
    }
    // Has to compare before the new pointer is stored. Setting the same sample again cuts its
    // voices but keeps the filter state.
    if (pSample != channel.m_pSample)
        channel.ResetFilterState();
    channel.m_pSample = pSample;
    m_bActiveChanged = true;
    // Puts the present settings through the setters again. Passing the solo flag makes UpdateSolo
    // run, so the other channels follow whatever ResetParameters left in it.
    SetChannelMixer(uChannel, channel.m_bMute, channel.m_bSolo, channel.m_fPan, channel.m_fVolume);
}

const Sample* Controller::GetChannelSample(uint32_t uChannel) const
{
    return uChannel < kChannels ? m_Channels[uChannel]->m_pSample : nullptr;
}

// Reading also lowers the levels, so the lights fade per call, not by time, and two readers would
// share one fade. A full step light reads 255, 225, 195 and so on to 15, then 0 on the tenth call.
void Controller::GetMeterData(uint8_t* pLights, uint8_t* pFlashes)
{
    for (uint32_t i = 0; i < kStepLights; ++i)
    {
        pLights[i] = m_StepLights[i];
        m_StepLights[i] = Decayed(m_StepLights[i], kLightDecay);
    }
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        EngineChannel& channel = *m_Channels[c];
        if (channel.m_pSample == nullptr)
        {
            pFlashes[c] = 0;
            continue;
        }
        pFlashes[c] = channel.m_uFlash;
        channel.m_uFlash = Decayed(channel.m_uFlash, kFlashDecay);
    }
}

void Controller::SetStemBuffers(uint32_t uCount, float* const* const* ppStems)
{
    // Null buffers or a count of 0 both turn the stems off. Only the outer pointer is kept, so the
    // caller's table must outlive its use.
    m_uStems = ppStems != nullptr ? std::min(uCount, kChannels) : 0;
    m_ppStems = m_uStems != 0 ? ppStems : nullptr;
}

void Controller::SetAuxOutputBuffers(uint32_t uCount, float* const* const* ppBuffers)
{
    // Any count but kAuxPairs leaves the earlier buffers in place.
    if (uCount != kAuxPairs || ppBuffers == nullptr)
        return;
    for (uint32_t k = 0; k < kAuxPairs; ++k)
    {
        // The pointers are copied out flat, pair 1 into entries 2 and 3; a null pair clears both
        // of its entries.
        m_AuxOutputs[2 * k] = ppBuffers[k] != nullptr ? ppBuffers[k][0] : nullptr;
        m_AuxOutputs[2 * k + 1] = ppBuffers[k] != nullptr ? ppBuffers[k][1] : nullptr;
    }
}
} // namespace DSP::Drum
