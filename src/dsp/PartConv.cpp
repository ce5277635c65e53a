/*
 * Convolves each input channel with a long impulse response by FFT. The start of the response, the
 * head, is applied on every call, either as equal partitions or as one piece; when the response is
 * long enough, the rest goes to a nested instance that runs on blocks twice as long and may nest
 * again. Plan derives every size and buffer from the block size, channel count and response, so a
 * response and Init can come in either order. Process feeds the nested level first, then writes
 * the head's output and adds the tail that the delay holds ready. In staged operation the
 * outermost level also spreads the deepest level's work over many calls.
 */
#include "dsp/PartConv.h"

#include "dsp/FFT.h"
#include "dsp/Vec.h"

#include <algorithm>

namespace DSP
{
namespace
{
int32_t NextPowerOfTwo(int32_t n)
{
    int32_t nSize = 2;
    while (nSize < n)
        nSize *= 2;
    return nSize;
}

// Rounds up, and is exact for the powers of two that NextPowerOfTwo returns: 8192 gives 13.
int32_t Log2(int32_t n)
{
    int32_t nOrder = 0;
    while ((1 << nOrder) < n)
        ++nOrder;
    return nOrder;
}

// acc += a * b over n complex values, each product rounded before it is added.
void ComplexMultiplyAdd(int32_t n, const float* pA, const float* pB, float* pAcc)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const float ar = pA[2 * k], ai = pA[2 * k + 1];
        const float br = pB[2 * k], bi = pB[2 * k + 1];
        pAcc[2 * k] += ar * br - ai * bi;
        pAcc[2 * k + 1] += ar * bi + ai * br;
    }
}
} // namespace

void PartConv::FFTDeleter::operator()(IPP::FFTState_Float* pState) const
{
    IPP::FFTFreeFloat(pState);
}

PartConv::PartConv()
{
    // Gives Plan a valid block size when a response is set before Init.
    m_nBlockSize = 4096;
}

PartConv::~PartConv()
{
    m_pNested.reset();
}

// Inputs beyond the last response channel share it: with two responses, inputs 1, 2 and 3 all use
// response 1, and a single response serves every input.
int32_t PartConv::ResponseChannelOf(int32_t iChannel) const
{
    return std::min(iChannel, m_nResponseChannels - 1);
}

// Spectra lie channel by channel, then slot by slot, in one array; with 4 partitions, slot 2 of
// channel 1 is the spectrum at index 6. ResponseSlot uses the same layout.
float* PartConv::RingSlot(int32_t iChannel, int32_t iSlot)
{
    return m_inputRing.data() + (size_t(iChannel) * m_nPartitions + iSlot) * SpectrumSize();
}

const float* PartConv::ResponseSlot(int32_t iChannel, int32_t iPartition) const
{
    return m_responseSpectra.data() + (size_t(iChannel) * m_nPartitions + iPartition) * SpectrumSize();
}

// Copies the response, so the caller's arrays are needed only during the call. All pointers are
// checked before anything changes, so a rejected call leaves the present response in place.
void PartConv::SetImpulseResponse(const float* const* ppResponses, int32_t nLength, int32_t nChannels)
{
    if (ppResponses == nullptr || nLength < 1 || nChannels < 1)
        return;
    for (int32_t c = 0; c < nChannels; ++c)
    {
        if (ppResponses[c] == nullptr)
            return;
    }

    if (!ResponseHeld() || nLength != m_nResponseLength || nChannels != m_nResponseChannels || m_nFFTSize == 0)
    {
        Release();
        m_response.clear();
        m_nHeadLength = nLength;
        m_nResponseLength = nLength;
        m_nResponseChannels = nChannels;
        for (int32_t c = 0; c < nChannels; ++c)
            m_response.emplace_back(ppResponses[c], ppResponses[c] + nLength);
        Plan(); // computes the response spectra
    }
    else
    {
        // With an unchanged shape the plan stays valid: only the samples and their spectra are
        // replaced, and the input history and overlaps carry on without a reset.
        for (int32_t c = 0; c < nChannels; ++c)
            std::copy(ppResponses[c], ppResponses[c] + nLength, m_response[c].begin());
        ComputeResponseSpectra();
    }
    // Comes after planning, because the store is sized from the transform and head lengths.
    SizeSpectrumStore(m_nBlockSize);
}

void PartConv::Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize)
{
    // A repeated Init with the same layout only clears the signal state. Otherwise everything is
    // planned afresh, and a response set earlier is used again because Release does not touch it.
    if (nInputs == m_nInputs && nOutputs == m_nOutputs && nBlockSize == m_nBlockSize && m_nFFTSize != 0)
    {
        Reset();
        return;
    }
    Release();
    AudioProcessor::Init(std::max(nInputs, 0), nOutputs, std::max(nBlockSize, 1));
    Plan();
    SizeSpectrumStore(m_nBlockSize);
}

// Returns to the unplanned state, which a transform size of 0 marks. The response samples stay.
// The pointer to the deepest level is cleared with the nested chain it points into.
void PartConv::Release()
{
    m_pNested.reset();
    m_bNested = false;
    m_pDeepest = nullptr;
    m_nCycleLength = 0;
    m_nDeepestPartitions = 0;
    m_nHeadMultiple = 2;
    m_pFFT.reset();
    m_nFFTSize = 0;
    m_nPartitions = 0;
    m_nOverlapLength = 0;
    m_inputAccumulator = DataTail();
    m_tailDelay = DataTail();
    m_work = {};
    m_accumulator = {};
    m_inputRing = {};
    m_responseSpectra = {};
    m_overlap = {};
    m_stagedOutputs = {};
    m_stagedInputs = {};
    m_stagedAccumulators = {};
}

// Splits the response between this level and a nested one and sizes all buffers. For B = 64 and
// 4096 response samples, if the head limit allows it, 512 < 4032 gives m = 1: the head is 64
// samples and the other 4032 go to a level with blocks of 128. A nested block is complete one call
// after it begins, so its output is due at once for m = 1 and one call later for m = 2.
void PartConv::Plan()
{
    const int32_t B = m_nBlockSize;
    const int32_t nChannels = m_nInputs;
    const int64_t nLength = m_nResponseLength;

    // A head of one block when the response is long enough for the tail to start early.
    int32_t m = 2;
    if (8LL * B <= m_nHeadLimit && 8LL * B < nLength - B)
        m = 1;
    m_nHeadMultiple = m;

    if (m_bNesting && 4LL * B <= m_nHeadLimit && 4LL * B < nLength)
    {
        m_bNested = true;
        m_pNested = std::make_unique<PartConv>();
        // Both flags must be set before the nested Init, whose plan decides by them whether to
        // allocate staging buffers. Only the outermost level schedules work.
        m_pNested->m_bTopLevel = false;
        // Every level of a chain agrees on staging: the parent of the deepest level stages
        // its block only when the top level schedules the rest of the work.
        m_pNested->m_bStaged = m_bStaged;
        m_pNested->Init(nChannels, m_nOutputs, 2 * B);
        m_nHeadLength = m * B;
        // Two blocks of this level make one nested block. The tail delay holds the two blocks of
        // nested output and, for m = 2, one more in front that is still to be played.
        m_inputAccumulator.Allocate(nChannels, m_nOutputs, 0, 2 * B, true);
        m_inputAccumulator.SetWritePosition(0);
        m_tailDelay.Allocate(nChannels, m_nOutputs, 0, (m + 1) * B, true);
        // Channel pointer lists are sized here so that processing never grows them.
        m_inputAccumulator.GetChannelPointers(0);
        m_tailDelay.GetChannelPointers(0);
    }
    else
    {
        m_nHeadLength = m_nResponseLength;
    }

    // A head of exactly one block, as with m = 1, needs no partitions and takes the other branch.
    if (m_bPartitioned && m_nHeadLength > B)
    {
        m_bPartitionedMode = true;
        m_nPartitionLength = B;
        // A block and a partition of B samples each convolve to 2B - 1 samples, so a transform of
        // at least 2B does not wrap around. For B = 48, N is 128 and 80 samples carry over to
        // later blocks.
        m_nFFTSize = NextPowerOfTwo(2 * B);
        m_nPartitions = (m_nHeadLength + B - 1) / B;
        m_nOverlapLength = m_nFFTSize - B;
    }
    else
    {
        m_bPartitionedMode = false;
        m_nPartitionLength = m_nHeadLength;
        m_nFFTSize = NextPowerOfTwo(2 * m_nHeadLength);
        m_nPartitions = 1;
        // Room for the output of one block plus the H samples that the head rings on after it.
        m_nOverlapLength = B + m_nHeadLength;
    }

    IPP::FFTState_Float* pState = nullptr;
    IPP::FFTInitAllocFloat(&pState, Log2(m_nFFTSize));
    m_pFFT.reset(pState);

    const size_t nSpectrum = size_t(SpectrumSize());
    m_work.assign(nSpectrum, 0.0f);
    m_accumulator.assign(nSpectrum, 0.0f);
    // Only a level with nothing nested below it is run in stages, so only that one needs
    // per-channel copies of its input and its running products.
    if (m_bStaged && !m_bNested)
    {
        m_stagedOutputs.assign(size_t(nChannels), nullptr);
        m_stagedInputs.assign(size_t(nChannels) * nSpectrum, 0.0f);
        m_stagedAccumulators.assign(size_t(nChannels) * nSpectrum, 0.0f);
    }
    m_overlap.assign(size_t(nChannels) * m_nOverlapLength, 0.0f);
    m_inputRing.assign(size_t(nChannels) * m_nPartitions * nSpectrum, 0.0f);
    // Zero until a response arrives, so processing before that yields silence.
    m_responseSpectra.assign(size_t(m_nResponseChannels) * m_nPartitions * nSpectrum, 0.0f);

    if (ResponseHeld())
        ComputeResponseSpectra();
    else if (m_bNested && m_bStaged && m_bTopLevel)
        FindDeepestLevel();
    Reset();
}

// Walks down the chain to the last level and counts how many calls of the outermost level fill one
// of its blocks. Levels of 128, 256, 512 and 1024 below an outermost 64 give D = 16. The pointer
// does not own the level and must be found again whenever the chain is rebuilt.
void PartConv::FindDeepestLevel()
{
    m_pDeepest = nullptr;
    m_nCycleLength = 0;
    m_nDeepestPartitions = 0;
    if (!m_bNested || !m_bStaged || !m_bTopLevel)
        return;
    PartConv* pLevel = m_pNested.get();
    int32_t D = 2;
    while (pLevel->m_bNested)
    {
        pLevel = pLevel->m_pNested.get();
        D *= 2;
    }
    m_pDeepest = pLevel;
    m_nCycleLength = D;
    m_nDeepestPartitions = pLevel->m_nPartitions;
}

// Transforms each partition of the head, zero-padded to N. The last one may be short: a head of
// 2624 samples in partitions of 1024 gives 1024, 1024 and 576.
void PartConv::ComputeResponseSpectra()
{
    if (m_nFFTSize == 0 || !ResponseHeld())
        return;
    const int32_t N = m_nFFTSize;
    for (int32_t c = 0; c < m_nResponseChannels; ++c)
    {
        for (int32_t p = 0; p < m_nPartitions; ++p)
        {
            const int32_t nStart = p * m_nPartitionLength;
            const int32_t nCount = std::clamp(m_nHeadLength - nStart, 0, m_nPartitionLength);
            Vec::CopyFloat(uint32_t(nCount), m_response[c].data() + nStart, m_work.data());
            Vec::ZeroFloat(uint32_t(N - nCount), m_work.data() + nCount);
            IPP::FFTForwardFloat(m_work.data(), const_cast<float*>(ResponseSlot(c, p)), m_pFFT.get());
        }
    }
    if (m_bNested)
    {
        // The tail starts where the head ends. The nested level copies it, may then replan its own
        // chain for the new length, and so the deepest level is looked up only afterwards.
        const int32_t nOffset = m_nHeadMultiple * m_nBlockSize;
        std::vector<const float*> tails(static_cast<size_t>(m_nResponseChannels));
        for (int32_t c = 0; c < m_nResponseChannels; ++c)
            tails[c] = m_response[c].data() + nOffset;
        m_pNested->SetImpulseResponse(tails.data(), m_nResponseLength - nOffset, m_nResponseChannels);
        FindDeepestLevel();
    }
}

// Makes room for the spectrum of every chunk of a block, each in a slot of 2N + 2 floats, the
// stride that the readers and writers of the store use too. With H = 1000, N = 2048 and a block of
// 4096, chunks of 1048 samples make 4 slots. The store grows as needed and does not shrink.
// Partitioned heads do not use it.
void PartConv::SizeSpectrumStore(int32_t nFrames)
{
    if (!m_bStoreInputSpectra || m_nInputs <= 0 || m_nFFTSize == 0 || m_bPartitionedMode)
        return;
    const int32_t nChunk = m_nFFTSize - m_nHeadLength;
    const int32_t nChunks = (std::max(nFrames, 1) + nChunk - 1) / nChunk;
    const int32_t nNeeded = nChunks * (2 * m_nFFTSize + 2);
    if (m_spectrumStore.GetChannelCount() != m_nInputs || m_spectrumStore.GetLength() < nNeeded)
        m_spectrumStore.Allocate(m_nInputs, 0, nNeeded, 0, true);
}

void PartConv::SetStoreInputSpectra(bool bStore)
{
    m_bStoreInputSpectra = bStore;
    SizeSpectrumStore(m_nBlockSize);
}

// The source is not owned and must outlive its use here. Its spectra are taken as they stand, so
// it has to process the same input block before this instance does. Naming itself as source means
// no source.
void PartConv::SetSharedSpectraSource(PartConv* pSource)
{
    m_pSpectrumSource = pSource == this ? nullptr : pSource;
}

// Clears all signal history down the nested chain and keeps the plan and response. The staged
// products need no clearing here, because RunStages zeroes them when it starts at stage 1.
void PartConv::Reset()
{
    std::fill(m_overlap.begin(), m_overlap.end(), 0.0f);
    std::fill(m_inputRing.begin(), m_inputRing.end(), 0.0f);
    m_nRingPosition = 0;
    if (m_bNested)
    {
        m_inputAccumulator.Reset();
        m_inputAccumulator.SetWritePosition(0);
        m_tailDelay.Reset();
        m_tailDelay.SetWritePosition(0);
        m_pNested->Reset();
    }
    m_bFirstCycle = true;
    m_nCycleCounter = 0;
    m_nStage = 1;
}

void PartConv::Process(float* const* ppIn, int32_t nFrames, float* const* ppOut)
{
    // A null output means processing in place.
    if (ppOut == nullptr)
        ppOut = ppIn;
    AudioProcessor::Process(ppIn, nFrames, ppOut);
    if (nFrames <= 0 || m_nInputs <= 0)
        return;
    // Partition sizes and the nested block depend on the block size, so a call of another length
    // plans again for it and starts from cleared history.
    if ((m_bPartitionedMode || m_bNested) && nFrames != m_nBlockSize)
        Init(m_nInputs, m_nOutputs, nFrames);

    // Has to read the input before the head writes its output, since both may be the same buffers.
    if (m_bNested)
        RunNestedTail(ppIn, nFrames);
    if (m_bPartitionedMode)
        ProcessPartitionedHead(ppIn, nFrames, ppOut);
    else
        ProcessChunkedHead(ppIn, nFrames, ppOut);
    // Follows the head, which overwrites the output instead of adding to it.
    if (m_bNested)
        AddTail(nFrames, ppOut);
}

// Emits the first nFrames of the N convolved samples plus what earlier blocks carried over, and
// keeps the rest. With B = 48 and N = 128, 48 samples go out and 80 are added to the overlap,
// whose own 32 unplayed samples have first moved to the front.
void PartConv::OverlapAdd(int32_t iChannel, const float* pWork, int32_t nFrames, float* pOut)
{
    float* pOverlap = Overlap(iChannel);
    const int32_t nOverlap = m_nOverlapLength;
    const int32_t nCarried = std::min(nFrames, nOverlap);
    Vec::CopyFloat(uint32_t(nCarried), pOverlap, pOut);
    Vec::ZeroFloat(uint32_t(nFrames - nCarried), pOut + nCarried);
    if (nFrames < nOverlap)
        Vec::MoveFloat(uint32_t(nOverlap - nFrames), pOverlap + nFrames, pOverlap);
    Vec::ZeroFloat(uint32_t(nCarried), pOverlap + nOverlap - nCarried);
    Vec::AddFloat(uint32_t(nFrames), pWork, pOut);
    Vec::AddFloat(uint32_t(nOverlap), pWork + nFrames, pOverlap);
}

// Keeps the spectra of the last P input blocks in a ring and multiplies partition p with the input
// of p blocks ago. The products are summed as spectra, so a channel costs one forward and one
// inverse transform per block however many partitions there are.
void PartConv::ProcessPartitionedHead(float* const* ppIn, int32_t nFrames, float* const* ppOut)
{
    const int32_t N = m_nFFTSize;
    const int32_t nBins = N / 2 + 1;
    for (int32_t i = 0; i < m_nInputs; ++i)
    {
        const int32_t r = ResponseChannelOf(i);
        Vec::CopyFloat(uint32_t(nFrames), ppIn[i], m_work.data());
        Vec::ZeroFloat(uint32_t(N - nFrames), m_work.data() + nFrames);
        IPP::FFTForwardFloat(m_work.data(), RingSlot(i, m_nRingPosition), m_pFFT.get());

        Vec::ZeroFloat(uint32_t(N + 2), m_accumulator.data());
        for (int32_t p = 0; p < m_nPartitions; ++p)
        {
            // The ring position steps down by one per block. With P = 3 it goes 0, 2, 1: at
            // position 2, partition 1 reads slot 0, which the previous block wrote.
            const int32_t nSlot = (p + m_nRingPosition) % m_nPartitions;
            ComplexMultiplyAdd(nBins, RingSlot(i, nSlot), ResponseSlot(r, p), m_accumulator.data());
        }
        IPP::FFTInverseFloat(m_accumulator.data(), m_work.data(), m_pFFT.get());
        OverlapAdd(i, m_work.data(), nFrames, ppOut[i]);
    }
    // Slot (p + ring position) mod P now holds the input of p blocks ago.
    m_nRingPosition = m_nRingPosition == 0 ? m_nPartitions - 1 : m_nRingPosition - 1;
}

// Returns the source's spectrum of this chunk, or null when the caller must compute its own.
// Transform and head length must both match, since their difference sets where chunks begin.
const float* PartConv::SharedSpectrum(int32_t iChannel, int32_t iChunk) const
{
    const PartConv* pSource = m_pSpectrumSource;
    if (pSource == nullptr || !pSource->m_bStoreInputSpectra || pSource->m_bPartitionedMode ||
        pSource->m_nFFTSize != m_nFFTSize || pSource->m_nHeadLength != m_nHeadLength ||
        iChannel >= pSource->m_spectrumStore.GetChannelCount())
        return nullptr;
    const int32_t nOffset = iChunk * (2 * m_nFFTSize + 2);
    if (nOffset + SpectrumSize() > pSource->m_spectrumStore.GetLength())
        return nullptr;
    return pSource->m_spectrumStore.GetChannel(iChannel) + nOffset;
}

// Cuts the block into chunks of N - H samples, each of which convolves with the head inside one
// transform without wrapping. With H = 1000, N = 2048 and 4096 frames, chunks start at 0, 1048,
// 2096 and 3144, and the last has 952 samples.
void PartConv::ProcessChunkedHead(float* const* ppIn, int32_t nFrames, float* const* ppOut)
{
    const int32_t N = m_nFFTSize;
    const int32_t H = m_nHeadLength;
    const int32_t L = N - H;
    const int32_t nBins = N / 2 + 1;
    if (m_bStoreInputSpectra)
        SizeSpectrumStore(nFrames);

    for (int32_t i = 0; i < m_nInputs; ++i)
    {
        const int32_t r = ResponseChannelOf(i);
        float* pOverlap = Overlap(i);
        for (int32_t j = 0, d = 0; d < nFrames; ++j, d += L)
        {
            const int32_t c = std::min(L, nFrames - d);
            const float* pSpectrum = SharedSpectrum(i, j);
            if (pSpectrum == nullptr)
            {
                // When spectra are not stored, the single ring slot serves as scratch space.
                float* pTarget =
                    m_bStoreInputSpectra ? m_spectrumStore.GetChannel(i) + size_t(j) * (2 * N + 2) : RingSlot(i, 0);
                Vec::CopyFloat(uint32_t(c), ppIn[i] + d, m_work.data());
                Vec::ZeroFloat(uint32_t(N - c), m_work.data() + c);
                IPP::FFTForwardFloat(m_work.data(), pTarget, m_pFFT.get());
                pSpectrum = pTarget;
            }
            Vec::ComplexMultiplyFloatTo(uint32_t(nBins), pSpectrum, ResponseSlot(r, 0), m_accumulator.data());
            IPP::FFTInverseFloat(m_accumulator.data(), m_work.data(), m_pFFT.get());
            // The first H samples overlap the ringing of the previous chunk or block and are
            // added. Earlier output ends at d + H, so the samples from there on are simply
            // written.
            Vec::AddFloat(uint32_t(H), m_work.data(), pOverlap + d);
            Vec::CopyFloat(uint32_t(c), m_work.data() + H, pOverlap + d + H);
        }
        Vec::CopyFloat(uint32_t(nFrames), pOverlap, ppOut[i]);
        // The H samples after the block are what the next one adds to; the space behind them is
        // cleared.
        Vec::MoveFloat(uint32_t(H), pOverlap + nFrames, pOverlap);
        Vec::ZeroFloat(uint32_t(m_nOverlapLength - H), pOverlap + H);
    }
}

// Gathers two blocks and hands them to the nested level on every second call; the calls between
// only accumulate.
void PartConv::RunNestedTail(float* const* ppIn, int32_t nFrames)
{
    const int32_t B = m_nBlockSize;
    const int32_t m = m_nHeadMultiple;
    // Runs first, so that a block staged in the previous cycle is finished before new input
    // reaches the nested levels.
    if (m_bStaged && m_bTopLevel)
        ScheduleStep();

    m_inputAccumulator.Append(ppIn, nFrames);
    if (m_inputAccumulator.GetWritePosition() < 2 * B)
        return;
    float** ppAccumulated = m_inputAccumulator.GetChannelPointers(0);
    if (m_bStaged && !m_pNested->m_bNested)
    {
        // The deepest level stages the block now and transforms it in a later call, after
        // the tail delay has moved by one block: its output pointers are the delay's front.
        const int32_t nTarget = m_pNested->m_nPartitions + (m == 2 ? 1 : 3);
        m_pNested->RunStages(ppAccumulated, 2 * B, m_tailDelay.GetChannelPointers(0), nTarget);
    }
    else
    {
        // For m = 2 the output goes in behind the first block of the delay, which this call still
        // has to play. For m = 1 it goes to the front and is played at once.
        m_pNested->Process(ppAccumulated, 2 * B, m_tailDelay.GetChannelPointers((m - 1) * B));
    }
    m_inputAccumulator.SetWritePosition(0);
    m_tailDelay.SetWritePosition((m + 1) * B);
}

// Plays the front block of the delay and then moves the next one up. The last block stays until
// new nested output arrives, so for m = 1 the write position goes 2B, B, B and back to 2B. Before
// the first nested output the delay holds zeros.
void PartConv::AddTail(int32_t nFrames, float* const* ppOut)
{
    for (int32_t i = 0; i < m_nInputs; ++i)
        Vec::AddFloat(uint32_t(nFrames), m_tailDelay.GetChannel(i), ppOut[i]);
    if (m_tailDelay.GetWritePosition() >= 2 * m_nBlockSize)
        m_tailDelay.Discard(m_nBlockSize);
}

// Advances the deepest level by a share of its partitions on each call, so that its cost does not
// fall on one call. With D = 16, the counts 0, 7 and 15 are left out, which leaves D - 3 = 13
// calls. For P = 40 each takes 40 / 13 + 1 = 4 partitions and the work is done after 10 of them.
// For D = 2 the remainder test fails every time, so the division by D - 3 is not reached.
void PartConv::ScheduleStep()
{
    PartConv* pDeepest = m_pDeepest;
    if (pDeepest == nullptr)
        return;
    const int32_t D = m_nCycleLength;
    const int32_t P = m_nDeepestPartitions;
    const int32_t c = m_nCycleCounter;
    const int32_t nDeepBlock = pDeepest->m_nBlockSize;

    // Partition work of the next deep block, spread over the calls between the parent's.
    if (pDeepest->m_nStage < P && c > 0 && (c + 1) % (D / 2) != 0)
        pDeepest->RunStages(nullptr, nDeepBlock, nullptr, std::min(P, pDeepest->m_nStage + P / (D - 3) + 1));

    // The transforms and the output of the block staged at the end of the previous cycle.
    if (c == 0)
    {
        // In the first cycle after a reset no block has been staged yet. Later, a stage above P
        // shows that one is waiting for its transforms.
        if (m_bFirstCycle)
            m_bFirstCycle = false;
        else if (pDeepest->m_nStage > P)
            pDeepest->RunStages(nullptr, nDeepBlock, nullptr, P + 3);
    }

    m_nCycleCounter = c + 1 == D ? 0 : c + 1;
}

// Carries one block through numbered stages and stops at nTarget, so the work can be split between
// calls. Stages 1 to P - 1 name the next partition to multiply, P waits for input, P + 1 holds a
// copy of it and P + 2 holds the finished product; then the count returns to 1. With P = 3, a
// target of 4 stops once the input is copied and a target of 6 runs to the output. The input is
// read only when it is copied, so calls for partition work alone may pass null.
void PartConv::RunStages(float* const* ppIn, int32_t nFrames, float* const* ppOut, int32_t nTarget)
{
    const int32_t N = m_nFFTSize;
    const int32_t nBins = N / 2 + 1;
    const size_t nSpectrum = size_t(SpectrumSize());
    const int32_t P = m_nPartitions;

    if (m_nStage <= 1)
    {
        AudioProcessor::Process(ppIn, nFrames, ppOut);
        if (nFrames != m_nBlockSize)
            Init(m_nInputs, m_nOutputs, nFrames);
        // A new block starts its sums from zero.
        std::fill(m_stagedAccumulators.begin(), m_stagedAccumulators.end(), 0.0f);
    }

    // Partitions 1 ... P - 1 use only older input spectra: they run before the block arrives.
    if (m_nStage < P)
    {
        const int32_t nEnd = std::min(P, nTarget);
        for (int32_t i = 0; i < m_nInputs; ++i)
        {
            const int32_t r = ResponseChannelOf(i);
            float* pAccumulator = m_stagedAccumulators.data() + i * nSpectrum;
            for (int32_t p = m_nStage; p < nEnd; ++p)
                ComplexMultiplyAdd(nBins, RingSlot(i, (p + m_nRingPosition) % P), ResponseSlot(r, p), pAccumulator);
        }
        // Keeps a low target from moving the stage backwards.
        m_nStage = std::max(m_nStage, nEnd);
    }

    if (m_nStage == P && P < nTarget)
    {
        // The input is copied because the caller refills its buffer before the transform runs.
        // Only the addresses of the output are kept, so they must stay valid until the last stage
        // writes through them.
        float* const* ppTarget = ppOut != nullptr ? ppOut : ppIn;
        for (int32_t i = 0; i < m_nInputs; ++i)
        {
            float* pCopy = m_stagedInputs.data() + i * nSpectrum;
            m_stagedOutputs[i] = ppTarget[i];
            Vec::CopyFloat(uint32_t(nFrames), ppIn[i], pCopy);
            Vec::ZeroFloat(uint32_t(N - nFrames), pCopy + nFrames);
        }
        m_nStage = P + 1;
    }

    if (m_nStage == P + 1 && P + 1 < nTarget)
    {
        for (int32_t i = 0; i < m_nInputs; ++i)
        {
            // The new spectrum enters the ring here, and partition 0, the only one that needs it,
            // completes the sum.
            float* pSlot = RingSlot(i, m_nRingPosition);
            IPP::FFTForwardFloat(m_stagedInputs.data() + i * nSpectrum, pSlot, m_pFFT.get());
            ComplexMultiplyAdd(nBins, pSlot, ResponseSlot(ResponseChannelOf(i), 0),
                               m_stagedAccumulators.data() + i * nSpectrum);
        }
        m_nStage = P + 2;
    }

    if (m_nStage == P + 2 && P + 2 < nTarget)
    {
        for (int32_t i = 0; i < m_nInputs; ++i)
        {
            IPP::FFTInverseFloat(m_stagedAccumulators.data() + i * nSpectrum, m_work.data(), m_pFFT.get());
            OverlapAdd(i, m_work.data(), m_nBlockSize, m_stagedOutputs[i]);
        }
        // Steps the ring as ProcessPartitionedHead does, so the block just finished is the one
        // that partition 1 reads next.
        m_nRingPosition = m_nRingPosition == 0 ? P - 1 : m_nRingPosition - 1;
        m_nStage = 1;
    }
}
} // namespace DSP
