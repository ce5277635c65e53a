#pragma once

#include "drum/engine/ClockListener.h"
#include "drum/engine/DrumLimits.h"
#include "drum/engine/EngineChannel.h"
#include "drum/engine/Song.h"
#include "drum/engine/Voice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace DSP::Drum
{
class Sample;
struct VoiceRun;

// The real-time heart of the drum machine. As the clock's listener it walks the steps of
// the current pattern through the selected swing map and triggers the channels whose steps
// are on; it follows the song and changes patterns at the end of the bar. It owns the 128
// channels, the preview channel and the ring of 128 voices, and renders pieces of at most
// 32 frames: voices into the channels' render buffers, then per channel filters, bit depth
// and volume, and the routing to the main outputs or an auxiliary pair.
//
// Processing thread only. Nothing here allocates, locks or throws after construction.
class Controller : public ClockListener
{
public:
    static constexpr uint32_t kChannels = Limits::kChannels;
    static constexpr uint32_t kVoices = 128;
    static constexpr uint32_t kMaxFrames = EngineChannel::kMaxFrames;
    static constexpr uint32_t kAuxPairs = Limits::kAuxPairs;
    static constexpr uint32_t kAuxBuffers = 2 * kAuxPairs;
    static constexpr uint32_t kLastPattern = Limits::kLastPattern;
    static constexpr uint32_t kStepLights = 16;
    static constexpr int64_t kPatternLength = 1920;
    static constexpr uint32_t kMaxOutputs = 24; // of any configuration
    static constexpr uint32_t kSpanPieces = 16;
    static constexpr uint32_t kSpanFrames = kSpanPieces * kMaxFrames;

    // uConfiguration is the element's channel configuration: 0 gives one output, 1 two,
    // 2 six, 3 to 24 that many; anything else none (and nothing is rendered).
    Controller(float fSampleRate, uint32_t uConfiguration);
    ~Controller() override;

    // ---- Clock events.
    void OnTick(const int64_t& iPosition, uint32_t uSampleOffset) override;
    void OnLocate(const int64_t& iPosition, uint32_t uSampleOffset) override;
    void OnStart(uint32_t uSampleOffset) override;
    void OnStop(uint32_t uSampleOffset) override;

    // ---- Transport, patterns and song.
    void SetShuttleState(int32_t iState);
    int32_t GetShuttleState() const { return m_iShuttleState; }
    uint32_t GetCurrentPattern() const { return m_uCurrentPattern; }
    struct PendingPattern
    {
        uint32_t uPattern;
        bool bPending;
    };
    PendingPattern GetPendingPattern() const { return {m_uPendingPattern, m_bPending}; }
    int64_t GetTickInPattern() const { return m_iTickInPattern; }

    void SetPattern(uint32_t uPattern);
    void SetClockMap(uint32_t uIndex);
    uint32_t GetClockMap() const { return m_uClockMap; }
    void SetSongMode(bool bOn) { m_bSongMode = bOn; }
    bool GetSongMode() const { return m_bSongMode; }
    void SetSong(const Song& song);
    void SetSongEntry(uint32_t uIndex, int32_t iPattern);
    void SetSongPosition(int32_t iPosition);
    void SetSongLength(uint32_t uLength);
    int32_t GetSongPosition() const { return m_Song.GetPosition(); }
    const Song& GetSong() const { return m_Song; }

    // ---- Steps.
    // The word goes into the pattern given, at the step its low byte names; a pattern above
    // 99 or a step above 63 is ignored.
    // Steps are written into the channel's own steps. A channel gets them the first time
    // its steps are written: from the command that writes them (GiveSteps), made on the
    // user-interface thread, so that the processing thread never allocates for them; a
    // direct caller whose channel has none (set-up, tests) has them made here.
    void SetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uWord);
    // Pattern list j replaces the first words of pattern j (at most 100 lists of 64 words).
    void SetChannelSteps(uint32_t uChannel, const std::vector<std::vector<uint32_t>>& patterns);
    void SetChannelPattern(uint32_t uChannel, uint32_t uPattern, const std::vector<uint32_t>& steps);
    uint32_t GetStep(uint32_t uChannel, uint32_t uPattern, uint32_t uStep) const;
    // Gives the channel pSteps (fresh defaults) as its own when it has none yet, leaving
    // pSteps empty; otherwise pSteps stays with the caller (to be freed where it was made).
    void GiveSteps(uint32_t uChannel, std::unique_ptr<EngineChannel::Steps>& pSteps);
    // Whether the channel has steps of its own (any thread; once true, it stays true).
    bool HasOwnSteps(uint32_t uChannel) const
    {
        return uChannel < kChannels && m_Channels[uChannel]->m_bOwnSteps.load(std::memory_order_acquire);
    }

    // ---- Channel settings. Out-of-range channels are ignored unless stated.
    void SetChannelMuteSolo(uint32_t uChannel, bool bMute, bool bSolo);
    void SetChannelMixer(uint32_t uChannel, std::optional<bool> mute, std::optional<bool> solo,
                         std::optional<float> pan, std::optional<float> volume);
    void IsolateChannel(uint32_t uChannel);
    void SetChannelNote(uint32_t uChannel, uint8_t uNote);
    void SetChannelChokeGroup(uint32_t uChannel, int32_t iGroup);
    void SetChannelBus(uint32_t uChannel, int32_t iBus);
    // Also out-of-range channels are ignored here (a cheap check on a rare call).
    void SetChannelDecay(uint32_t uChannel, float fDecay);
    void SetChannelPitch(uint32_t uChannel, int32_t iCents);
    void SetChannelBitDepth(uint32_t uChannel, int32_t iIndex);
    void SetChannelFilters(uint32_t uChannel, float fHighPass, float fLowPass);
    // bIsChannel false addresses the preview channel. Voices playing the outgoing sample
    // stop first; a null sample returns the channel's steps and settings to the defaults.
    void SetChannelSample(uint32_t uChannel, bool bIsChannel, const Sample* pSample);
    const Sample* GetChannelSample(uint32_t uChannel) const;

    EngineChannel& GetChannel(uint32_t uChannel) { return *m_Channels[uChannel]; }
    const EngineChannel& GetChannel(uint32_t uChannel) const { return *m_Channels[uChannel]; }
    EngineChannel& GetPreviewChannel() { return *m_pPreview; }

    // Copies the 16 step lights and the 128 channel flashes, then lets both decay.
    void GetMeterData(uint8_t* pLights, uint8_t* pFlashes);

    // ---- Voices.
    void TriggerChannel(uint32_t uChannel, uint8_t uVelocity, uint32_t uSampleOffset);
    void TriggerPreview(uint8_t uVelocity);
    void Choke(int32_t iGroup, int32_t iCountdown);
    // MIDI words (type bits 28-31, channel 24-27, data1 16-23, data2 8-15), each with a
    // sample offset: a note-on with a velocity triggers every channel of that note.
    void HandleMIDI(uint32_t uCount, const uint32_t* pWords, const uint32_t* pOffsets);
    void StopAllVoices();
    const Voice& GetVoice(uint32_t uIndex) const { return m_Voices[uIndex]; }
    uint32_t GetNextVoice() const { return m_uNextVoice; }

    // ---- Rendering.
    // Seven stereo auxiliary pairs (ppBuffers[k][0] left, [k][1] right), whole-block
    // buffers; ignored unless uCount is 7.
    void SetAuxOutputBuffers(uint32_t uCount, float* const* const* ppBuffers);
    // Stems: per sequencer channel c < uCount a pair of whole-block buffers (ppStems[c][0]
    // left, [1] right; a null pair or side is skipped). Every piece writes into them, at
    // its block offset, what each channel adds to its destination (zeros for a channel
    // without a sample or whose bus is dropped), so that one pass over a song gives every
    // channel's own file. uCount 0 ends it.
    void SetStemBuffers(uint32_t uCount, float* const* const* ppStems);
    // Renders one piece of at most 32 frames into ppOutputs (one pointer per output,
    // null for an absent one); uBlockOffset is the piece's offset within the block, at
    // which the auxiliary buffers are written.
    // ppOutputs must hold GetOutputCount() entries.
    void Process(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset);
    // Renders a whole block of any length into ppOutputs (pointers to the block's start),
    // in the pieces Process takes (32 frames, the last one shorter), with the same output
    // bit for bit. Nothing can change a voice between the pieces of one block, so each
    // voice renders its pieces one after another over up to kSpanPieces pieces (one
    // stream through its sample instead of 128 interleaved ones) into per-channel span
    // buffers, over which the chains then run a group of channels at a time, piece after
    // piece.
    void ProcessBlock(uint32_t uFrames, float* const* ppOutputs);

    // The two halves of a piece, in the order Process runs them (after clearing the
    // outputs): the voices render into the cleared render buffers of the channels that
    // hold a sample, then those channels are post-processed and routed.
    void RenderVoices(uint32_t uFrames);
    void PostProcess(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset);

    float GetSampleRate() const { return m_fSampleRate; }
    uint32_t GetOutputCount() const { return m_uOutputs; }

private:
    void SetCurrentPattern(uint32_t uPattern);
    void UpdateSolo();
    // A voice's playback rate and its 32.32 step per output frame (from its channel's pitch).
    struct VoiceStep
    {
        float fRate;
        uint64_t uStep;
    };
    VoiceStep StepOf(const Voice& voice) const;
    // Renders one piece of the voice at its step into pLeft (and pRight, when there are two
    // outputs), the buffers of its channel for the piece. False when it wrote nothing (still
    // waiting for its start, or freed). bReadAhead asks the cache for the frames of the
    // voice's next piece (when 127 other voices render before it). bStore: the voice is the
    // first to write into these buffers, which hold stale data; it writes its frames as
    // 0 + value and zeros into the frames it does not cover (when it writes at all).
    bool RenderVoice(Voice& voice, const VoiceStep& step, uint32_t uFrames, float* pLeft, float* pRight,
                     bool bReadAhead, bool bStore = false);
    EngineChannel& ChannelOf(const Voice& voice)
    {
        return voice.m_bIsChannel ? *m_Channels[static_cast<uint32_t>(voice.m_iChannel)] : *m_pPreview;
    }
    void UpdateActive();
    void BeginOutputs(uint32_t uFrames, float* const* ppOutputs);
    // Fills m_Routes for every active channel: the destination each side adds into, a
    // pointer that appears twice being one destination (kNoRoute for an absent one).
    void RouteChannels(float* const* ppDestinations, uint32_t uDestinations, uint32_t uSides);
    // The piece's chains after its voices: the guard of the outputs beyond two, the replay
    // of silent pieces, the chains of the others.
    void RunChains(uint32_t uSides, uint32_t uFrames, float* const* ppOutputs);
    // A whole block's routing, worked out once: nothing that decides it (the buses, the
    // outputs and auxiliary buffers, the channels that hold a sample) changes within a block.
    void PrepareBlockRoutes(float* const* ppOutputs);
    // The chains and mixes of a span whose voices RenderSpan rendered, at uBlockOffset.
    void ProcessSpan(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset);
    // The outputs of a span's pieces as Process clears them (zeros and the guard), and the
    // guard of the outputs beyond two of the channels on Main.
    void BeginSpanOutputs(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset);
    // Active channels uFirst to uEnd - 1 (whose contributions m_SpanContributions holds) add
    // into their destinations and stems, piece by piece, in channel order.
    // uCounter is the guard's place at the span's start.
    void MixSpanChannels(uint32_t uFirst, uint32_t uEnd, uint32_t uFrames, uint32_t uBlockOffset, uint8_t uCounter,
                         uint32_t* pNextSource);
    void RenderSpan(uint32_t uFrames);
    void WriteStems(uint32_t uSides, uint32_t uFrames, uint32_t uBlockOffset);
    // Every stem's frames from uBlockOffset on cleared (a channel without a route stays silent).
    void ZeroStems(uint32_t uFrames, uint32_t uBlockOffset);
    template <bool StereoSample, bool StereoOut, bool Store>
    void RenderRun(Voice& voice, float* pLeft, float* pRight, uint32_t uCount, uint64_t uStep, float fEnvelope,
                   float fDecayStep);
    // A span of uFrames frames of the voice (the pieces that RenderVoice renders one by one),
    // stored into the pieces whose bit in uWritten is clear; returns the bits of the pieces
    // it wrote. Runs of whole pieces in which nothing but the envelope changes render in one
    // kernel call (RenderPlainPieces: how many, 0 when the first is not one).
    uint32_t RenderVoiceSpan(Voice& voice, const VoiceStep& step, uint32_t uFrames, float* pLeft, float* pRight,
                             uint32_t uWritten);
    uint32_t RenderPlainPieces(Voice& voice, const VoiceStep& step, uint32_t uMaxPieces, float* pLeft, float* pRight,
                               uint32_t uWritten);
    template <bool StereoSample, bool StereoOut>
    void RenderPieces(Voice& voice, float* pLeft, float* pRight, uint64_t uStep, const float* pEnvelopes,
                      uint32_t uPieces, uint32_t uStore);
    template <bool StereoSample>
    VoiceRun RunOf(const Voice& voice, float* pLeft, float* pRight, uint32_t uCount, uint64_t uStep, float fEnvelope,
                   float fDecayStep) const;
    static bool IsWholeSteps(const VoiceRun& run);
    float PlaybackRate(int32_t iCents) const;

    int32_t m_iShuttleState = 0;
    float m_fSampleRate;
    uint32_t m_uConfiguration;
    uint32_t m_uOutputs;
    std::array<float*, kAuxBuffers> m_AuxOutputs{};
    uint32_t m_uCurrentPattern = 0;
    uint32_t m_uPendingPattern = 0;
    bool m_bPending = false;
    std::vector<std::unique_ptr<EngineChannel>> m_Channels;
    std::unique_ptr<EngineChannel> m_pPreview;
    // The steps of every channel without steps of its own (never written).
    std::unique_ptr<EngineChannel::Steps> m_pDefaultSteps;
    // Room for the own steps of every channel, mapped but left untouched: a channel takes
    // its share when its steps are written without a command having brought any (a direct
    // caller: set-up, tests), so that no writer allocates; pages nobody writes cost nothing.
    struct StepReserve
    {
        StepReserve();
        ~StepReserve();
        StepReserve(const StepReserve&) = delete;
        StepReserve& operator=(const StepReserve&) = delete;
        EngineChannel::Steps* pSteps = nullptr;
    };
    StepReserve m_StepReserve;
    // The channel's own steps; taken from the reserve when it has none yet.
    EngineChannel::Steps& OwnSteps(uint32_t uChannel);
    uint32_t m_uClockMap = 0;
    // Per tick of the bar the step the clock map plays there, kNoStep for none.
    static constexpr uint8_t kNoStep = 0xFF;
    std::array<uint8_t, kPatternLength> m_StepAtTick{};
    int64_t m_iTickInPattern = 0;
    std::array<uint8_t, kStepLights> m_StepLights{};
    uint8_t m_uDenormalCounter = 0;
    std::array<float, 128> m_GainTable;
    std::array<Voice, kVoices> m_Voices;
    // One bit per voice that may be busy: set when a voice starts, cleared when rendering
    // finds it free (a voice freed elsewhere keeps its bit until then).
    static constexpr uint32_t kBusyWords = kVoices / 64;
    std::array<uint64_t, kBusyWords> m_uBusy{};
    void MarkBusy(uint32_t uVoice) { m_uBusy[uVoice / 64] |= uint64_t{1} << (uVoice % 64); }
    uint32_t m_uNextVoice = 0;
    bool m_bSongMode = false;
    Song m_Song;
    // Catmull-Rom weights of the samples before, at, after and two after the read
    // position, for 256 fractions.
    alignas(16) std::array<std::array<float, 4>, 256> m_Interpolation;
    int64_t m_iPatternLength = kPatternLength;
    std::array<float, 1200> m_PitchTable; // 2^(k / 1200)
    // The channels that hold a sample, in list order, then the preview channel when it
    // holds one; listed anew after a sample changed.
    std::array<EngineChannel*, kChannels + 1> m_Active{};
    std::array<uint32_t, kChannels + 1> m_ActiveIndex{}; // list index, kChannels for the preview
    uint32_t m_uActive = 0;
    bool m_bActiveChanged = true;
    // Per channel of m_Active the destination index of its two sides (main outputs, then
    // auxiliary buffers; kNoRoute: dropped), the channels whose chains run in the piece,
    // and per destination the contributions it takes.
    static constexpr uint8_t kNoRoute = 0xFF;
    std::array<std::array<uint8_t, 2>, kChannels + 1> m_Routes{};
    std::array<EngineChannel*, kChannels + 1> m_Run{};
    std::array<std::array<const float*, 2 * (kChannels + 1)>, 2 + kAuxBuffers> m_Sources{};
    // The same for a whole block: the destinations' pointers at the block's start, per
    // destination its sources in channel order (2 × active index + side), and per main
    // output whether its first write carries the denormal guard (an output no other output
    // shares), so that it is never zeroed first.
    std::array<float*, 2 + kAuxBuffers> m_BlockDestinations{};
    uint32_t m_uBlockDestinations = 0;
    std::array<uint32_t, 2 + kAuxBuffers> m_BlockSourceCount{};
    std::array<std::array<uint16_t, 2 * (kChannels + 1)>, 2 + kAuxBuffers> m_BlockSources{};
    std::array<bool, 2> m_bGuardOnFirstWrite{};
    // The voices of a span of pieces: per channel (list index; kChannels the preview) two
    // sides of kSpanFrames, and a bit per piece in which a voice wrote in this span (the
    // first voice in a piece writes it whole; the pieces without a bit are never read).
    // Each side's buffer is one cache line longer than the span, so that the same piece of
    // the channels of a group falls into different sets of the first-level cache (at a stride
    // of a power of two they would all compete for a few).
    static constexpr uint32_t kSpanStride = kSpanFrames + 16;
    std::vector<float> m_SpanData;
    std::array<uint32_t, kChannels + 1> m_SpanSounding{};
    float* SpanBuffer(uint32_t uIndex, uint32_t uSide)
    {
        return m_SpanData.data() + (2 * static_cast<size_t>(uIndex) + uSide) * kSpanStride;
    }
    // A span's chains run a group of channels at a time over the whole span, writing each
    // piece's contribution over its voices in the span buffers: per active channel where each
    // piece's contribution of each side lies (there, or a replayed piece). The groups are
    // taken in m_SpanOrder (active indexes: channels with the same destinations together, so
    // that a stretch adds into few of them, mostly all of each one's sources at once),
    // m_SpanPosition its inverse.
    struct SpanContributions
    {
        const float* pPieces[kSpanPieces][2];
    };
    std::vector<SpanContributions> m_SpanContributions;
    std::array<uint8_t, kChannels + 1> m_SpanOrder{};
    std::array<uint8_t, kChannels + 1> m_SpanPosition{};
    void OrderSpanChannels();
    uint32_t m_uStems = 0;
    float* const* const* m_ppStems = nullptr;
};
} // namespace DSP::Drum
