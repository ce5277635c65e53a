#pragma once

#include "drum/engine/DrumLimits.h"
#include "drum/engine/EngineChannel.h"
#include "drum/engine/KitDocument.h"
#include "drum/engine/MIDIMessage.h"
#include "dsp/element/ElementDispatcher.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PluginCore;

namespace DSP::Drum
{
class Clock;
class Controller;
class DrumState;
class Sample;
class SampleCache;
class Song;

// The DSP element of the drum machine, named "Drum::Drum", with one unsigned parameter,
// "Pattern" (0 to 99). It owns the real-time engine (the tick clock and the controller
// with its channels and voices) and the user-interface document, the drum state, which its
// maker hands it right after making it (DrumState::AttachTo).
//
// The user-interface thread changes the engine only by posting commands (drum/engine/
// commands) into the element's process FIFO; the processing thread executes them at the
// start of each block, and they call the engine operations below. A few engine values
// (shuttle state, current and pending pattern, song position, tempo, the Auto-Map result)
// are published after every change into atomics that the user-interface thread reads
// without a lock; a value one block old is expected there.
//
// One host block, as the plug-in adapter drives it: UpdateTransport, AdvanceClock (every
// tick of the block fires now and triggers voices at its frame offset), then Process,
// which executes the queued commands and renders in pieces of at most 32 frames.
class Drum : public ElementDispatcher<Drum>
{
public:
    static constexpr uint32_t kMaxPiece = 32;
    static constexpr uint32_t kMaxOutputs = 24;
    static constexpr uint32_t kRecordCapacity = 2000;
    static constexpr uint32_t kLastPattern = Limits::kLastPattern;
    static constexpr uint8_t kAuditionVelocity = 100;

    // Host transport states as the plug-in core reports them.
    static constexpr int32_t kHostStopped = 1;
    static constexpr int32_t kHostPlaying = 2;

    // uSampleRate in Hz; uChannelConfig as for every element (1: stereo). The element has no
    // document until AdoptDrumState: its state is then empty.
    Drum(ElementHost* pHost, uint32_t uSampleRate, uint32_t uChannelConfig);
    ~Drum() override;

    // ---- Element operations (user-interface thread unless stated).

    // The host state is the drum state's kit byte stream, built from and applied to the
    // drum state (never read from the engine).
    bool HasState() override { return true; }
    // An upper bound of the kit byte stream.
    uint32_t GetStateSize() override;
    // The element has no default data of its own: nothing is written.
    void GetDefaultState(uint32_t, void*) override {}
    // Writes nothing when the buffer is smaller than the kit byte stream.
    void GetState(uint32_t uSize, void* pBuffer) override;
    void SetState(uint32_t uSize, const void* pData) override;
    // Voices, clock and sequencer keep running across a reset.
    void OnReset() override {}
    // Processing thread: one framework block, rendered in pieces of at most 32 frames.
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override;
    // Processing thread: Auto-Map learning, recording, then playing the note-ons.
    void OnProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept override;

    // ---- Host transport (processing thread).

    // Stores the host transport of the coming block; the tempo only when bTempoValid.
    void UpdateTransport(int32_t iState, int64_t iPosition, double fTempo, bool bTempoValid, int32_t iNumerator,
                         bool bSignatureValid, int32_t iDenominator);
    // Follows the host transport (when the clock is synced) and advances the clock by
    // uFrames, firing every tick that falls into them. 0 frames only follows the host.
    void AdvanceClock(uint32_t uFrames);
    // Seven stereo auxiliary output pairs (ppBuffers[k][0] left, [k][1] right), whole-block
    // buffers; ignored unless uCount is 7.
    void SetAuxOutputBuffers(uint32_t uCount, float* const* const* ppBuffers);
    // Forgets the auxiliary buffers, so that nothing is written to them outside a block.
    void ClearAuxOutputBuffers();
    // Per channel c < uCount a pair of whole-block buffers that every block fills with what
    // that channel alone adds to the outputs (its stem); uCount 0 ends it.
    void SetStemBuffers(uint32_t uCount, float* const* const* ppStems);

    // ---- Engine operations: processing thread, or the user-interface thread under the
    // host's processing lock (commands), or the thread that drives a private element.

    void SetTempo(double fBPM);
    void SetSyncEnable(bool bOn);
    // 0 stops, 1 plays; the same state again changes nothing.
    void SetShuttleState(int32_t iState);
    void SetPattern(uint32_t uPattern);
    // Counts a pattern or tempo request of the drum state as served (its command ran), so
    // that the drum state knows whether a value it asked for may still be on its way.
    void CountServedRequest() { m_uRequestsServed.fetch_add(1, std::memory_order_release); }
    void SetClockMap(uint32_t uIndex);
    void SetSongMode(bool bOn);
    void SetSong(const Song& song);
    void SetSongEntry(uint32_t uIndex, int32_t iPattern);
    void SetSongPosition(uint32_t uPosition);
    void SetSongLength(uint32_t uLength);
    void SetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uWord);
    // For a command that writes channel uChannel's steps, made on the user-interface thread:
    // fresh default steps when the engine's channel has none of its own yet (the command
    // hands them over with GiveSteps before it writes), else null.
    std::unique_ptr<EngineChannel::Steps> StepsForCommand(uint32_t uChannel) const;
    void GiveSteps(uint32_t uChannel, std::unique_ptr<EngineChannel::Steps>& pSteps);
    void SetChannelSteps(uint32_t uChannel, const std::vector<std::vector<uint32_t>>& patterns);
    void SetChannelPattern(uint32_t uChannel, uint32_t uPattern, const std::vector<uint32_t>& steps);
    void SetChannelSample(uint32_t uChannel, bool bIsChannel, Sample* pSample);
    // The sample the channel holds; null for none or an index out of range.
    Sample* GetChannelSample(uint32_t uChannel) const;
    // The preview channel's sample; null for none.
    Sample* GetPreviewSample() const;
    void SetChannelMixer(uint32_t uChannel, std::optional<bool> mute, std::optional<bool> solo,
                         std::optional<float> pan, std::optional<float> volume);
    void SetChannelNote(uint32_t uChannel, uint8_t uNote);
    void SetChannelChokeGroup(uint32_t uChannel, int32_t iGroup);
    void SetChannelBus(uint32_t uChannel, int32_t iBus);
    void SetChannelDecay(uint32_t uChannel, float fDecay);
    void SetChannelPitch(uint32_t uChannel, int32_t iCents);
    void SetChannelBitDepth(uint32_t uChannel, int32_t iIndex);
    void SetChannelFilters(uint32_t uChannel, float fHighPass, float fLowPass);
    void AuditionChannel(uint32_t uChannel);
    void PreviewSample();
    void IsolateChannel(uint32_t uChannel);
    void StopAllVoices();
    // Copies the 16 step lights and the 128 channel flashes, then lets both decay.
    void GetMeterData(uint8_t* pLights, uint8_t* pFlashes);
    void SetRecordEnable(bool bOn) { m_bRecordEnable = bOn; }
    // Copies the recorded events into list (replacing its content; no allocation while
    // its capacity suffices) and empties the element's list.
    void TakeRecordedEvents(std::vector<MIDI::MIDIMessage>& list);
    void StartAutoMap(uint32_t uChannel);
    void StopAutoMap();

    // ---- Published values, for the user-interface thread (any thread; no lock).

    int32_t GetShuttleState() const { return m_iShuttleState.load(std::memory_order_relaxed); }
    uint32_t GetCurrentPattern() const { return m_uCurrentPattern.load(std::memory_order_relaxed); }
    struct PendingPattern
    {
        uint32_t uPattern;
        bool bPending;
    };
    PendingPattern GetPendingPattern() const;
    uint32_t GetSongPosition() const { return m_uSongPosition.load(std::memory_order_relaxed); }
    // How many requests the engine has served (CountServedRequest), modulo 2^32.
    uint32_t GetRequestsServed() const { return m_uRequestsServed.load(std::memory_order_acquire); }
    double GetTempo() const { return m_fTempo.load(std::memory_order_relaxed); }
    // The controller's tick within the current bar (0 to 1919).
    int64_t GetTickInPattern() const { return m_iTickInPattern.load(std::memory_order_relaxed); }
    // Auto-Map: true once a note was learned (a note-on of a velocity above 0) and until
    // StopAutoMap. The learned event and channel are valid once this reads true.
    bool IsAutoMapLearned() const { return m_bAutoMapLearned.load(std::memory_order_acquire); }
    bool IsAutoMapArmed() const { return m_bAutoMapArmed.load(std::memory_order_relaxed); }
    MIDI::MIDIMessage GetLearnedEvent() const { return m_LearnedEvent; }
    int32_t GetAutoMapChannel() const { return m_iAutoMapChannel.load(std::memory_order_relaxed); }

    // ---- Owned parts.

    // Takes the drum state into the element's ownership; the element deletes it last, after
    // the engine. State is DrumState, complete where this is called.
    template <class State>
    void AdoptDrumState(std::unique_ptr<State> pState)
    {
        m_pDrumState = pState.get();
        m_pDocument = std::move(pState);
    }
    DrumState* GetDrumState() const { return m_pDrumState; }
    // The samples handed to the engine (user-interface thread).
    SampleCache& GetSampleCache() { return *m_pSampleCache; }
    // Empties the sample cache, releasing every sample it holds (user-interface thread).
    void InitPendingList();
    // The engine itself, for the owner's set-up and for tests; processing-thread data.
    Controller& GetController() { return *m_pController; }
    Clock& GetClock() { return *m_pClock; }
    bool IsRecordEnabled() const { return m_bRecordEnable; }
    bool IsBouncing() const { return m_bBouncing; }
    const std::vector<MIDI::MIDIMessage>& GetRecordedEvents() const { return m_RecordedEvents; }

private:
    void OnPatternParameter(uint32_t uIndex, uint32_t uValue);
    // Stores the engine values that the user-interface thread reads.
    void Publish();

    std::unique_ptr<KitDocument> m_pDocument;
    DrumState* m_pDrumState = nullptr; // the document, typed for the layers above
    std::unique_ptr<Clock> m_pClock;
    std::unique_ptr<SampleCache> m_pSampleCache;
    std::unique_ptr<Controller> m_pController;

    int64_t m_iHostPosition = 0; // ticks
    int32_t m_iTransportState = 0;
    float m_fHostTempo = 0.0f;
    bool m_bHostTempoValid = false;
    int32_t m_iNumerator = 0;
    bool m_bSignatureValid = false;
    int32_t m_iDenominator = 0;

    std::vector<float*> m_PieceOutputs;
    bool m_bRecordEnable = false;
    bool m_bBouncing = false;
    std::atomic<bool> m_bAutoMapArmed{false};
    std::atomic<bool> m_bAutoMapLearned{false};
    std::atomic<int32_t> m_iAutoMapChannel{0};
    bool m_bAutoMapAssign = false;
    uint32_t m_uPatternParameter = 0;
    std::vector<MIDI::MIDIMessage> m_RecordedEvents;
    MIDI::MIDIMessage m_LearnedEvent;

    std::atomic<int32_t> m_iShuttleState{0};
    std::atomic<uint32_t> m_uCurrentPattern{0};
    std::atomic<uint32_t> m_uPendingPattern{0}; // pattern | kPendingFlag while one waits
    std::atomic<uint32_t> m_uSongPosition{0};
    std::atomic<uint32_t> m_uRequestsServed{0};
    std::atomic<double> m_fTempo{0.0};
    std::atomic<int64_t> m_iTickInPattern{0};
};
} // namespace DSP::Drum
