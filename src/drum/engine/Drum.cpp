/*
 * Joins the tick clock, the controller and the sample cache behind one audio element. In each host
 * block UpdateTransport only stores the host's values; AdvanceClock then hands them to a synced
 * clock and moves it on, with the controller listening, and OnProcess has the controller render.
 * The engine operations further down mostly forward to the controller, and several then call
 * Publish, which copies engine values into atomics for readers without a lock. Host state requests
 * go to the document instead of the engine.
 */
#include "drum/engine/Drum.h"

#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/Song.h"

#include <algorithm>
#include <cmath>

namespace DSP::Drum
{
namespace
{
// Bit 31 shares a word with the pattern number, which ends at 99 and so never reaches it.
constexpr uint32_t kPendingFlag = 0x80000000u;
constexpr double kInitialTempo = 120.0;

// A tick position as a 32-bit event time: the fraction dropped, limited to the range.
uint32_t SaturatedTime(double fTicks)
{
    // Written as a negated test because every comparison with NaN is false; fTicks <= 0.0 would
    // let NaN through to the cast.
    if (!(fTicks > 0.0))
        return 0; // also NaN
    // Converting a double outside the range of uint32_t is undefined, so the limit has to be
    // applied before the cast.
    if (fTicks >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(fTicks);
}
} // namespace

Drum::Drum(ElementHost* pHost, uint32_t uSampleRate, uint32_t uChannelConfig)
    : ElementDispatcher<Drum>(pHost, "Drum::Drum", static_cast<float>(uSampleRate), uChannelConfig)
    , m_pClock(std::make_unique<Clock>(GetSampleRate(), kInitialTempo))
    , m_pSampleCache(std::make_unique<SampleCache>())
    , m_pController(std::make_unique<Controller>(GetSampleRate(), GetChannelConfig()))
{
    // Reads both the clock and the controller, so it can run only once the initializers have made
    // them; the atomics then hold real values before anyone asks.
    Publish();
    // The clock is given a plain pointer, so a controller put in place of this one would have to
    // be registered again.
    m_pClock->AddListener(m_pController.get());

    SetParameterCounts(this, 0, 0, 1);
    ParameterEntry<Drum, uint32_t>& pattern = m_uints[0];
    pattern.info.iKind = ParameterInfo::Uint;
    pattern.info.iStorage = ParameterInfo::InState;
    pattern.info.fMin = 0.0f;
    pattern.info.fMax = static_cast<float>(kLastPattern);
    pattern.info.fDefault = 0.0f;
    // The entry points into this same object, so the value lives as long as the entry that refers
    // to it.
    pattern.pValue = &m_uPatternParameter;
    pattern.uiValue = m_uPatternParameter;
    // Routes a change of the parameter through SetPattern, so it takes the same path as a direct
    // call and is published too.
    pattern.onProcessingChange = &Drum::OnPatternParameter;
    pattern.rangeMin = 0;
    pattern.rangeMax = kLastPattern;
    pattern.bClamp = true;
    GetMetadataImpl()->m_uintNames[0] = "Pattern";

    // Sized once here, so that OnProcess only overwrites pointers and never allocates.
    m_PieceOutputs.assign(kMaxOutputs, nullptr);
    // This room is also the recording limit: OnProcessMidi stops adding events when the capacity
    // is used up.
    m_RecordedEvents.reserve(kRecordCapacity);
}

Drum::~Drum()
{
    // The engine goes first, so that no channel points at a sample any more when the
    // cache frees the samples; the drum state, which may still reach this element, last.
    m_RecordedEvents.clear();
    m_pController.reset();
    m_pSampleCache.reset();
    m_pClock.reset();
    // Cleared before the document is deleted, so that GetDrumState gives null, not a
    // half-destroyed object, if the document's destructor comes back to this element.
    m_pDrumState = nullptr;
    m_pDocument.reset();
}

void Drum::InitPendingList()
{
    // The assignment destroys the old cache and its samples, so references obtained from
    // GetSampleCache end here, and channels must have let go of those samples beforehand.
    m_pSampleCache = std::make_unique<SampleCache>();
}

uint32_t Drum::GetStateSize()
{
    return m_pDocument ? m_pDocument->GetKitSize() : 0;
}

void Drum::GetState(uint32_t uSize, void* pBuffer)
{
    if (pBuffer != nullptr && m_pDocument)
        m_pDocument->WriteKit(uSize, static_cast<uint8_t*>(pBuffer));
}

void Drum::SetState(uint32_t uSize, const void* pData)
{
    // Without a document the data is dropped, not kept for later, so AdoptDrumState has to come
    // before a state is restored.
    if (m_pDocument)
        m_pDocument->RestoreKit(uSize, static_cast<const uint8_t*>(pData));
}

void Drum::OnPatternParameter(uint32_t /*uIndex*/, uint32_t uValue)
{
    SetPattern(uValue);
}

// Each value is stored on its own with relaxed order, so a reader may see a new pattern next to an
// old tempo. Values that must agree have to share one atomic, as the pending pattern and its flag
// do.
void Drum::Publish()
{
    const Controller& controller = *m_pController;
    m_iShuttleState.store(controller.GetShuttleState(), std::memory_order_relaxed);
    m_uCurrentPattern.store(controller.GetCurrentPattern(), std::memory_order_relaxed);
    const Controller::PendingPattern pending = controller.GetPendingPattern();
    m_uPendingPattern.store(pending.uPattern | (pending.bPending ? kPendingFlag : 0u), std::memory_order_relaxed);
    m_uSongPosition.store(static_cast<uint32_t>(controller.GetSongPosition()), std::memory_order_relaxed);
    m_iTickInPattern.store(controller.GetTickInPattern(), std::memory_order_relaxed);
    m_fTempo.store(m_pClock->GetTempo(), std::memory_order_relaxed);
}

Drum::PendingPattern Drum::GetPendingPattern() const
{
    // A single load, so the number and the flag come from the same Publish. For example,
    // 0x80000005 gives pattern 5, waiting, and 5 alone gives pattern 5, not waiting.
    const uint32_t uValue = m_uPendingPattern.load(std::memory_order_relaxed);
    return {uValue & ~kPendingFlag, (uValue & kPendingFlag) != 0};
}

// ---- Processing.

void Drum::OnProcess(uint32_t uFrames, float** ppBuffers) noexcept
{
    // Limited to the size of m_PieceOutputs: an element with 30 channels would still fill only 24
    // entries.
    const uint32_t uOutputs = std::min(GetChannelCount(), kMaxOutputs);
    // Outputs beyond the element's channels stay null.
    for (uint32_t i = 0; i < uOutputs; ++i)
        m_PieceOutputs[i] = ppBuffers[i];
    m_pController->ProcessBlock(uFrames, m_PieceOutputs.data());
    // Rendering may change what the controller reports, so the values are copied again after it.
    Publish();
}

void Drum::OnProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept
{
    if (uCount == 0 || pEvents == nullptr || pOffsets == nullptr)
        return;

    // Learning comes before playing, so a note assigned here is already in force when HandleMIDI
    // gets the same events below.
    if (m_bAutoMapArmed.load(std::memory_order_relaxed))
    {
        // The last note struck in the block is learned; a note-on of velocity 0 is a key let
        // go, which most keyboards send in place of a note-off, and no note to learn. The
        // event is written once, before the flag publishes it: the user-interface thread
        // reads it without a lock once the flag reads true.
        const uint32_t* pLearned = nullptr;
        for (uint32_t e = 0; e < uCount; ++e)
        {
            const MIDI::MIDIMessage message = MIDI::UnpackMessage(pEvents[e]);
            if (message.uStatus == MIDI::kNoteOn && message.uData2 != 0)
                pLearned = &pEvents[e];
        }
        if (pLearned != nullptr)
        {
            m_LearnedEvent = MIDI::UnpackMessage(*pLearned);
            // Stored ahead of the release below, so a thread that sees the learned flag set also
            // sees Auto-Map disarmed.
            m_bAutoMapArmed.store(false, std::memory_order_relaxed);
            // Pairs with the acquire load in IsAutoMapLearned; with a relaxed store the reader
            // could see the flag before the event is complete.
            m_bAutoMapLearned.store(true, std::memory_order_release);
            if (m_bAutoMapAssign)
                m_pController->SetChannelNote(static_cast<uint32_t>(m_iAutoMapChannel.load(std::memory_order_relaxed)),
                                              m_LearnedEvent.uData1);
        }
    }

    // Events are kept only while the controller plays; when it is stopped they are still passed on
    // to HandleMIDI.
    if (m_bRecordEnable && m_pController->GetShuttleState() == 1)
    {
        const double fPosition = static_cast<double>(m_pClock->GetPosition());
        const double fTicksPerSample = m_pClock->GetTicksPerSample();
        for (uint32_t e = 0; e < uCount; ++e)
        {
            // The list never grows here: events beyond its reserved room wait for nothing
            // and are dropped (the user-interface thread collects it every idle tick).
            if (m_RecordedEvents.size() >= m_RecordedEvents.capacity())
                break;
            // The event's frame offset is turned into ticks and added to the clock position in
            // double precision, and the fraction is dropped last. At position 1000 with 0.04 ticks
            // per sample, offset 256 adds 10.24 and the event is stamped 1010.
            m_RecordedEvents.push_back(MIDI::UnpackMessage(
                pEvents[e], SaturatedTime(fPosition + static_cast<double>(pOffsets[e]) * fTicksPerSample)));
        }
    }

    // Gets the whole block, including events that were learned from or that found the recording
    // list full.
    m_pController->HandleMIDI(uCount, pEvents, pOffsets);
}

// ---- Host transport.

void Drum::UpdateTransport(int32_t iState, int64_t iPosition, double fTempo, bool bTempoValid, int32_t iNumerator,
                           bool bSignatureValid, int32_t iDenominator)
{
    // Nothing reaches the clock yet; these values wait for AdvanceClock, which must therefore be
    // called afterwards.
    m_iTransportState = iState;
    if (bTempoValid)
    {
        // Once set, the valid flag stays set, so a block without a usable tempo reuses the last
        // good one. The time signature differs: its flag is replaced in every call.
        m_fHostTempo = static_cast<float>(fTempo);
        m_bHostTempoValid = true;
    }
    m_iNumerator = iNumerator;
    m_bSignatureValid = bSignatureValid;
    m_iDenominator = iDenominator;
    m_iHostPosition = iPosition;
}

void Drum::AdvanceClock(uint32_t uFrames)
{
    Clock& clock = *m_pClock;
    if (clock.IsSyncEnabled())
    {
        // Only a mismatch between host and clock starts or stops the engine. When they agree, or
        // the host reports some state other than stopped or playing, the last branch just follows
        // the host.
        if (m_iTransportState == kHostPlaying && !clock.IsRunning())
        {
            // The host has started: the clock picks up where the host stood in the last
            // block, then follows this block's position.
            clock.Locate(clock.GetHostPosition());
            // Comes after Locate, so that the clock and the controller start from the host's place
            // and not from where the clock last stood.
            SetShuttleState(1);
            clock.SyncToHost(m_iHostPosition, m_fHostTempo, m_bHostTempoValid, m_iNumerator, m_bSignatureValid,
                             m_iDenominator);
        }
        else if (m_iTransportState == kHostStopped && clock.IsRunning())
        {
            // The host position is not passed on in the block that stops; following resumes
            // through the last branch once the clock is at rest.
            SetShuttleState(0);
        }
        else
        {
            clock.SyncToHost(m_iHostPosition, m_fHostTempo, m_bHostTempoValid, m_iNumerator, m_bSignatureValid,
                             m_iDenominator);
        }
    }
    // Runs with or without sync, so a free-running clock moves on too. It must follow the branches
    // above, so that the ticks of this block use the updated position and tempo.
    clock.Advance(uFrames);
    Publish();
}

void Drum::SetAuxOutputBuffers(uint32_t uCount, float* const* const* ppBuffers)
{
    m_pController->SetAuxOutputBuffers(uCount, ppBuffers);
}

void Drum::ClearAuxOutputBuffers()
{
    // Every entry points at a pair of nulls and is not null itself, because pairs are indexed as
    // [k][0] and [k][1]. If kAuxPairs grows, the list below must grow with it, or the remaining
    // entries become null pointers.
    static constexpr float* const kNoPair[2] = {nullptr, nullptr};
    float* const* const pairs[Controller::kAuxPairs] = {kNoPair, kNoPair, kNoPair, kNoPair, kNoPair, kNoPair, kNoPair};
    m_pController->SetAuxOutputBuffers(Controller::kAuxPairs, pairs);
}

void Drum::SetStemBuffers(uint32_t uCount, float* const* const* ppStems)
{
    m_pController->SetStemBuffers(uCount, ppStems);
}

// ---- Engine operations.

void Drum::SetTempo(double fBPM)
{
    m_pClock->SetTempo(fBPM);
    Publish();
}

void Drum::SetSyncEnable(bool bOn)
{
    m_pClock->SetSyncEnable(bOn);
    Publish();
}

void Drum::SetShuttleState(int32_t iState)
{
    // The controller's state decides, so repeating a state neither restarts the clock nor disturbs
    // the controller.
    if (iState == m_pController->GetShuttleState())
        return;
    // The clock changes only for 0 and 1; any other value goes to the controller alone.
    if (iState == 1)
        m_pClock->Start();
    else if (iState == 0)
        m_pClock->Stop();
    m_pController->SetShuttleState(iState);
    Publish();
}

void Drum::SetPattern(uint32_t uPattern)
{
    m_pController->SetPattern(uPattern);
    // Publishing at once lets readers see the current and the pending pattern without waiting for
    // the next block.
    Publish();
}

void Drum::SetClockMap(uint32_t uIndex)
{
    m_pController->SetClockMap(uIndex);
}

void Drum::SetSongMode(bool bOn)
{
    m_pController->SetSongMode(bOn);
}

void Drum::SetSong(const Song& song)
{
    m_pController->SetSong(song);
    Publish();
}

void Drum::SetSongEntry(uint32_t uIndex, int32_t iPattern)
{
    m_pController->SetSongEntry(uIndex, iPattern);
}

void Drum::SetSongPosition(uint32_t uPosition)
{
    m_pController->SetSongPosition(static_cast<int32_t>(uPosition));
    Publish();
}

void Drum::SetSongLength(uint32_t uLength)
{
    m_pController->SetSongLength(uLength);
    Publish();
}

void Drum::SetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uWord)
{
    m_pController->SetStep(uChannel, uPattern, uWord);
}

std::unique_ptr<EngineChannel::Steps> Drum::StepsForCommand(uint32_t uChannel) const
{
    // Null therefore means either that the channel already has steps or that the index is out of
    // range. Making the steps here keeps the allocation off the processing thread.
    if (uChannel >= Limits::kChannels || m_pController->HasOwnSteps(uChannel))
        return nullptr;
    return EngineChannel::MakeDefaultSteps();
}

void Drum::GiveSteps(uint32_t uChannel, std::unique_ptr<EngineChannel::Steps>& pSteps)
{
    // The pointer is passed by reference, so ownership leaves the caller only if the controller
    // takes it; otherwise the caller still holds the steps and frees them.
    m_pController->GiveSteps(uChannel, pSteps);
}

void Drum::SetChannelSteps(uint32_t uChannel, const std::vector<std::vector<uint32_t>>& patterns)
{
    m_pController->SetChannelSteps(uChannel, patterns);
}

void Drum::SetChannelPattern(uint32_t uChannel, uint32_t uPattern, const std::vector<uint32_t>& steps)
{
    m_pController->SetChannelPattern(uChannel, uPattern, steps);
}

void Drum::SetChannelSample(uint32_t uChannel, bool bIsChannel, Sample* pSample)
{
    // A plain pointer is handed over, so the sample must stay alive for as long as the channel
    // holds it.
    m_pController->SetChannelSample(uChannel, bIsChannel, pSample);
}

Sample* Drum::GetChannelSample(uint32_t uChannel) const
{
    // The engine only reads samples; the pointer goes back to the thread that owns it.
    return const_cast<Sample*>(m_pController->GetChannelSample(uChannel));
}

Sample* Drum::GetPreviewSample() const
{
    // Drops const for the same reason as GetChannelSample.
    return const_cast<Sample*>(m_pController->GetPreviewChannel().m_pSample);
}

void Drum::SetChannelMixer(uint32_t uChannel, std::optional<bool> mute, std::optional<bool> solo,
                           std::optional<float> pan, std::optional<float> volume)
{
    m_pController->SetChannelMixer(uChannel, mute, solo, pan, volume);
}

void Drum::SetChannelNote(uint32_t uChannel, uint8_t uNote)
{
    m_pController->SetChannelNote(uChannel, uNote);
}

void Drum::SetChannelChokeGroup(uint32_t uChannel, int32_t iGroup)
{
    m_pController->SetChannelChokeGroup(uChannel, iGroup);
}

void Drum::SetChannelBus(uint32_t uChannel, int32_t iBus)
{
    m_pController->SetChannelBus(uChannel, iBus);
}

void Drum::SetChannelDecay(uint32_t uChannel, float fDecay)
{
    m_pController->SetChannelDecay(uChannel, fDecay);
}

void Drum::SetChannelPitch(uint32_t uChannel, int32_t iCents)
{
    m_pController->SetChannelPitch(uChannel, iCents);
}

void Drum::SetChannelBitDepth(uint32_t uChannel, int32_t iIndex)
{
    m_pController->SetChannelBitDepth(uChannel, iIndex);
}

void Drum::SetChannelFilters(uint32_t uChannel, float fHighPass, float fLowPass)
{
    m_pController->SetChannelFilters(uChannel, fHighPass, fLowPass);
}

void Drum::AuditionChannel(uint32_t uChannel)
{
    m_pController->TriggerChannel(uChannel, kAuditionVelocity, 0);
}

void Drum::PreviewSample()
{
    // Same fixed velocity as AuditionChannel, so a preview and an audition are struck equally
    // hard.
    m_pController->TriggerPreview(kAuditionVelocity);
}

void Drum::IsolateChannel(uint32_t uChannel)
{
    m_pController->IsolateChannel(uChannel);
}

void Drum::StopAllVoices()
{
    m_pController->StopAllVoices();
}

void Drum::GetMeterData(uint8_t* pLights, uint8_t* pFlashes)
{
    // Each call also advances the decay, so a second regular caller would make the lights fade
    // faster for both.
    m_pController->GetMeterData(pLights, pFlashes);
}

void Drum::TakeRecordedEvents(std::vector<MIDI::MIDIMessage>& list)
{
    // Copied, not swapped: a swap would give away the reserved room, and OnProcessMidi, which
    // checks against the capacity, would then record less or nothing. The clear below keeps that
    // room.
    list.assign(m_RecordedEvents.begin(), m_RecordedEvents.end());
    m_RecordedEvents.clear();
}

void Drum::StartAutoMap(uint32_t uChannel)
{
    // Withdraws the result of an earlier run, so that its note is not taken for the new one.
    m_bAutoMapLearned.store(false, std::memory_order_relaxed);
    m_iAutoMapChannel.store(static_cast<int32_t>(uChannel), std::memory_order_relaxed);
    m_bAutoMapAssign = true;
    // Armed last, when the channel and the assign flag that OnProcessMidi uses are already in
    // place.
    m_bAutoMapArmed.store(true, std::memory_order_relaxed);
}

void Drum::StopAutoMap()
{
    m_bAutoMapArmed.store(false, std::memory_order_relaxed);
    m_bAutoMapLearned.store(false, std::memory_order_relaxed);
    // Channel 0 is also a real channel, so only the two flags tell whether a run is active. The
    // learned event keeps its old content and means nothing while the learned flag is false.
    m_iAutoMapChannel.store(0, std::memory_order_relaxed);
    m_bAutoMapAssign = false;
}
} // namespace DSP::Drum
