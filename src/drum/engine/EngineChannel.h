#pragma once

#include "drum/engine/DrumLimits.h"
#include "drum/engine/Float4.h"
#include "drum/engine/SettingRanges.h"
#include "drum/engine/StepWord.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace DSP::Drum
{
class Sample;
struct ChainLane;

// One channel of the engine: its sequencer data (note, patterns, mute and solo), its
// sample, its sound settings, and a 32-frame render buffer per output channel into which
// its voices write. After the voices, the channel's post-processing runs a high-pass and a
// low-pass one-pole filter, the bit-depth grid and the volume over the buffers.
//
// Processing thread only (the controller owns the channels).
class EngineChannel
{
public:
    static constexpr uint32_t kPatterns = Limits::kPatterns;
    static constexpr uint32_t kSteps = Limits::kSteps;
    static constexpr uint32_t kMaxFrames = 32;
    static constexpr uint32_t kDefaultStepWord = StepWord::Cleared(0);
    static constexpr uint8_t kDefaultNote = 60;
    static constexpr float kDefaultVolume = 0.8f;
    static constexpr float kDefaultHighPass = HighpassRange.fallback;
    static constexpr float kDefaultLowPass = LowpassRange.fallback;
    static constexpr uint32_t kGroupSize = 16; // channels whose chains run together

    using Pattern = std::array<uint32_t, kSteps>;
    using Steps = std::array<Pattern, kPatterns>;

    // Allocates the render buffers for uOutputs output channels (set-up only).
    EngineChannel(float fSampleRate, uint32_t uOutputs);

    EngineChannel(const EngineChannel&) = delete;
    EngineChannel& operator=(const EngineChannel&) = delete;

    // Mixer and sound settings back to their defaults; filters and steps stay.
    void ResetParameters();
    // Every step of every pattern back to off, velocity 127 (the channel's own steps; the
    // shared defaults are that already).
    void ResetSteps();
    // Steps of a fresh channel, allocated (any thread but the processing thread).
    static std::unique_ptr<Steps> MakeDefaultSteps();
    static void ClearSteps(Steps& steps);
    // Clears the filter histories: the slot's next sound starts from silence, whatever the
    // last one left behind.
    void ResetFilterState();

    // Clamped to -1 … 1 and 0 … 1.
    void SetPan(float fPan);
    void SetVolume(float fVolume);
    // Store the cut-off setting (unclamped) and recompute the coefficients when it changed.
    void SetHighPass(float fSetting);
    void SetLowPass(float fSetting);

    // Whoever writes into render buffers 0 and 1 in a piece calls MarkSounding: buffers of a
    // channel not marked are known to hold the zeros BeginPiece left.
    float* GetRenderBuffer(uint32_t uOutput) { return m_RenderData.data() + uOutput * kMaxFrames; }
    uint32_t GetOutputCount() const { return m_uOutputs; }

    // Post-processing, in the order the controller runs it over a piece.
    // Zeroes the render buffers when anything wrote into them since they were last zeroed,
    // and starts the piece as silent. Runs for every channel in every piece: inline, and
    // nothing but two flags for a channel nothing wrote into.
    void BeginPiece()
    {
        m_bSounding = false;
        if (m_bWritten)
            ZeroRenderBuffers();
    }
    // A voice wrote into render buffers 0 and 1 in this piece.
    void MarkSounding()
    {
        m_bSounding = true;
        m_bWritten = true;
    }
    bool IsSounding() const { return m_bSounding; }
    // A silent piece whose chain ran before from the same state, at the same place of the
    // guard and with the same settings, gives what it gave then: the contributions are
    // taken from that piece and the filter state moves on to where it went. True when it
    // did; false leaves everything as it was. A channel without voices settles into a
    // fixed cycle of the guard's 256 samples within a few time constants of its high-pass
    // (the guard keeps the state from ever reaching zero), so its pieces are replayed from
    // then on and its chain costs nothing.
    bool ReplaySilentPiece(uint32_t uSides, uint32_t uFrames);
    // The chain for render buffers 0 to uSides - 1 of up to kGroupSize channels at once, one
    // channel per SIMD lane: the denormal guard (an alternating ±1e-10 / ±2e-10 offset, so
    // that the filters never see denormal numbers on silent input), high-pass and low-pass,
    // bit depth and volume. Each render buffer becomes the channel's contribution to its
    // destination, and silent pieces are remembered for ReplaySilentPiece. Every lane
    // computes exactly what the scalar chain computes.
    static void RunChainGroup(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uFrames);
    // The chain of up to kGroupSize channels over a span of uFrames frames, piece after piece
    // (kMaxFrames each, the last one possibly shorter), set up once: the lanes' coefficients
    // and states stay transposed between the pieces. In piece p lane l reads side s from
    // ppInputs[l][s] + p × kMaxFrames where bit p of pSounding[l] is set (its voices), from
    // silence where not, and writes its contribution to ppContributions[l][s] + p × kMaxFrames.
    // Each piece computes what RunChainGroup computes for it; silent pieces are remembered.
    static void RunChainSpan(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uFrames,
                             const float* const (*ppInputs)[2], const uint32_t* pSounding,
                             float* const (*ppContributions)[2]);
    // Replays every piece of a span of uFrames frames (as ReplaySilentPiece, piece after
    // piece), piece p's contributions into ppContributions[p]. False when any piece cannot
    // be replayed: then the channel is left as it was.
    bool ReplaySilentSpan(uint32_t uSides, uint32_t uFrames, const float* (*ppContributions)[2]);
    // What the channel adds to the destination of render buffer uSide in this piece (after
    // RunChainGroup or a successful ReplaySilentPiece).
    const float* GetContribution(uint32_t uSide) const { return m_pContribution[uSide]; }
    // Render buffers from uFirst on carry no voice: their guard offset, scaled by the
    // volume, is added into ppDestinations[j] (null skips). Runs before RunChainGroup,
    // which advances the guard's counter.
    // uAhead frames after the guard's place (for a later piece of a span).
    void PostProcessSilentBuffers(uint32_t uFirst, float* const* ppDestinations, uint32_t uFrames, uint32_t uAhead = 0);
    // The nearest step of the bit-depth grid of iIndex (1 = 12 bits, 2 = 8, 3 = 4, other
    // non-zero indexes 12 bits), halves away from zero; index 0 leaves x as it is.
    static float QuantiseToBitDepth(float x, int32_t iIndex);
    // The steps per unit of that grid (for any non-zero index).
    static float BitDepthScale(int32_t iIndex)
    {
        switch (iIndex)
        {
        case 2:
            return 128.0f; // 8 bits
        case 3:
            return 8.0f; // 4 bits
        default:
            return 2048.0f; // 12 bits
        }
    }

    float GetHighPassGain() const { return m_fCoefficients[0]; }
    float GetHighPassCoefficient() const { return m_fCoefficients[1]; }
    float GetLowPassGain() const { return m_fCoefficients[2]; }
    float GetLowPassCoefficient() const { return m_fCoefficients[3]; }

    // Sequencer data.
    bool m_bMute = false;
    bool m_bSolo = false;
    bool m_bSilencedBySolo = false;
    uint8_t m_uNote = kDefaultNote;
    int32_t m_iChokeGroup = 0;
    int32_t m_iOutputBus = 0; // 0 main, 1 to 7 auxiliary pair 1 to 7
    uint8_t m_uFlash = 0;
    uint32_t m_uCurrentPattern = 0;
    // The steps that play: the channel's own once it has any (m_pOwnSteps), until then the
    // owner's shared defaults, which nobody writes. 128 channels of own steps would be
    // 3.3 MB, touched for the first time while the program starts; most never get any.
    const Steps* m_pSteps = nullptr;
    Steps* m_pOwnSteps = nullptr;         // the owner's, or m_pGivenSteps
    std::unique_ptr<Steps> m_pGivenSteps; // own steps a command brought
    // Whether m_pOwnSteps is set: set once by the thread that gives them, read by the
    // user-interface thread to know whether a command must bring steps along.
    std::atomic<bool> m_bOwnSteps{false};
    const Sample* m_pSample = nullptr; // not owned

    // Sound settings.
    float m_fPan = 0.0f;
    float m_fVolume = kDefaultVolume;
    float m_fDecay = 1.0f;   // seconds of linear fade; 1.0 = none
    int32_t m_iPitch = 0;    // cents
    int32_t m_iBitDepth = 0; // 0 off, 1 = 12 bits, 2 = 8 bits, 3 = 4 bits

private:
    // A silent piece as the chain ran it: the key (where the guard stood, the frames, the
    // settings, the filter state at the start), the state at the end, the contributions.
    struct alignas(64) SilentPiece
    {
        bool bValid = false;
        uint8_t uCounter = 0;
        uint32_t uFrames = 0;
        uint32_t uSides = 0;
        int32_t iBitDepth = 0;
        float fVolume = 0.0f;
        alignas(16) float fCoefficients[4] = {};
        alignas(16) float fStart[2][4] = {};
        alignas(16) float fEnd[2][4] = {};
        alignas(16) float fOutput[2][kMaxFrames] = {};
    };
    static constexpr uint32_t kSilentPieces = 256 / kMaxFrames; // one per 32-frame phase of the guard

    // The part of a group's set-up that every chain shares: each lane's settings (its
    // buffers, guard and contributions silent, into pSink), the channels' coefficient and
    // state rows transposed into the lanes (lanes without a channel idle on a zero state).
    // Returns the groups of four lanes in use.
    static uint32_t GatherLanes(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, ChainLane* pLanes,
                                float* pSink, Float4 (*pCoefficientLanes)[4], Float4 (*pHistory)[2][3]);
    // And back: each channel's state rows from the lanes.
    static void ScatterStates(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uGroups,
                              const Float4 (*pHistory)[2][3]);
    void ComputeFilters();
    void ZeroRenderBuffers();
    bool MatchesSilentPiece(const SilentPiece& piece, uint32_t uSides, uint32_t uFrames) const;
    // A silent piece that started at the guard's uCounter from state fStart and ended in
    // state fEnd, its contributions in ppContributions.
    void RememberSilentPiece(uint32_t uSides, uint32_t uFrames, uint8_t uCounter, const float (*fStart)[4],
                             const float (*fEnd)[4], const float* const* ppContributions);

    float m_fSampleRate;
    uint32_t m_uOutputs;
    uint8_t m_uDenormalCounter = 0;
    std::vector<float> m_RenderData; // kMaxFrames floats per output channel
    bool m_bWritten = false;         // a voice wrote into the render buffers since they were zeroed
    bool m_bSounding = false;        // a voice wrote in this piece
    const float* m_pContribution[2] = {};
    // The chain's output, kept apart from the render buffers so that a channel whose chain
    // runs without a voice (a ringing filter) leaves them zeroed.
    alignas(16) float m_fContribution[2][kMaxFrames] = {};
    // The piece in the chain: its state at the start and where the guard stood.
    alignas(16) float m_fPieceStart[2][4] = {};
    uint8_t m_uPieceCounter = 0;
    bool m_bPieceSilent = false;
    std::vector<SilentPiece> m_SilentPieces;

    // Filter histories of render buffers 0 and 1, a row of four per buffer: previous input,
    // previous high-pass output (also the low-pass's previous input), previous low-pass
    // output, and a zero. Rows and coefficients are laid out so that four channels' values
    // become SIMD lanes by one transpose, and a silent piece's state compares as one block.
    alignas(16) float m_fState[2][4] = {};
    // High-pass gain and coefficient, low-pass gain and coefficient.
    alignas(16) float m_fCoefficients[4] = {};

    float m_fHighPass = kDefaultHighPass;
    float m_fLowPass = kDefaultLowPass;
};

// A settled silent channel replays a piece in every piece: inline, so that the check costs
// no call.
inline bool EngineChannel::MatchesSilentPiece(const SilentPiece& piece, uint32_t uSides, uint32_t uFrames) const
{
    // Bit patterns, not values: the same state is the same bits.
    return piece.bValid && piece.uCounter == m_uDenormalCounter && piece.uFrames == uFrames && piece.uSides == uSides &&
           piece.iBitDepth == m_iBitDepth &&
           std::bit_cast<uint32_t>(piece.fVolume) == std::bit_cast<uint32_t>(m_fVolume) &&
           std::memcmp(piece.fCoefficients, m_fCoefficients, sizeof m_fCoefficients) == 0 &&
           std::memcmp(piece.fStart, m_fState, sizeof m_fState) == 0;
}

inline bool EngineChannel::ReplaySilentPiece(uint32_t uSides, uint32_t uFrames)
{
    const SilentPiece& piece = m_SilentPieces[m_uDenormalCounter / kMaxFrames];
    if (!MatchesSilentPiece(piece, uSides, uFrames))
        return false;
    std::memcpy(m_fState, piece.fEnd, sizeof m_fState);
    m_pContribution[0] = piece.fOutput[0];
    m_pContribution[1] = piece.fOutput[1];
    m_uDenormalCounter = static_cast<uint8_t>(m_uDenormalCounter + uFrames);
    return true;
}
} // namespace DSP::Drum
