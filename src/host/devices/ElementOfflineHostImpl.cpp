/*
 * Lets an offline render read one version of a clip and build another from it without altering the
 * first. Reads run through Read, while writes and inserts run through Store, which appends the
 * audio to the output file and then records it as a segment edit. The first change makes the
 * output version, and from then on output reads and lengths refer to it rather than to the input.
 * Progress, status and remaining time meet under the text lock, whereas a pause travels through
 * atomics that IsCancelled polls.
 */
#include "host/devices/ElementOfflineHostImpl.h"

#include "host/engine/Clip.h"
#include "host/engine/File.h"

#include "Util/ScopedLock.h"
#include "Util/Thread.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <cmath>

namespace Travik
{
namespace
{
constexpr uint32_t kPauseSleepMs = 100;
}

ElementOfflineHostImpl::ElementOfflineHostImpl(Clip* pClip, uint32_t uInputVersion, uint32_t uOutputVersion,
                                               File* pOutputFile, const SampleRange& selection, const float_range& band,
                                               const std::atomic<bool>* pCancel, OfflineProgressObserver* pObserver,
                                               Clock clock)
    : m_pTextLock(std::make_unique<Util::CriticalSection>("ElementOfflineHostImpl"))
    , m_pClip(pClip)
    , m_pEditList(pClip->GetEditList())
    , m_pOutputFile(pOutputFile)
    , m_selection(selection)
    , m_band(band)
    , m_passThrough(pClip->GetChannelCount(), false)
    , m_resultBand(1.0f, 0.0f)
    , m_pCancel(pCancel)
    , m_pObserver(pObserver)
    , m_uInputVersion(uInputVersion)
    , m_uOutputVersion(uOutputVersion)
    , m_uCurrentVersion(uInputVersion)
    , m_clock(clock)
    , m_uStartTime(clock())
{
    m_pInputReader = m_pClip->CreateReader(uInputVersion);
}

ElementOfflineHostImpl::~ElementOfflineHostImpl()
{
    // Readers go before the clip's edit list; the clip, its versions and the appended audio
    // stay.
    m_pOutputReader.reset();
    m_pInputReader.reset();
}

uint64_t ElementOfflineHostImpl::GetInputLength()
{
    return m_pClip->GetLength(m_uInputVersion);
}

uint64_t ElementOfflineHostImpl::GetOutputLength()
{
    return m_pClip->GetLength(m_pOutputReader ? m_uOutputVersion : m_uInputVersion);
}

void ElementOfflineHostImpl::GetRange(uint64_t* puStart, uint64_t* puLength)
{
    if (!m_selection.IsEmpty())
    {
        *puStart = m_selection.first;
        *puLength = m_selection.GetLength();
        return;
    }
    *puStart = 0;
    *puLength = GetInputLength();
}

bool ElementOfflineHostImpl::GetFrequencyRange(float* pfLow, float* pfHigh)
{
    // The negated test also turns a NaN limit into no band; the two outputs then stay untouched.
    if (!(m_band.lo <= m_band.hi))
        return false;
    *pfLow = m_band.lo;
    *pfHigh = m_band.hi;
    return true;
}

void ElementOfflineHostImpl::SetResultRange(uint64_t uStart, uint64_t uLength)
{
    // The last frame is inclusive: start 10 with length 5 gives 10 to 14. Length 0 gives 11 to 10,
    // which is empty but still holds the position.
    m_resultRange = uLength == 0 ? SampleRange{uStart + 1, uStart} : SampleRange{uStart, uStart + uLength - 1};
    m_bResultRangeSet = true;
}

void ElementOfflineHostImpl::SetResultFrequencyRange(float fLow, float fHigh)
{
    m_resultBand = float_range(fLow, fHigh);
    m_bResultBandSet = true;
}

void ElementOfflineHostImpl::ClearResultFrequencyRange()
{
    m_resultBand = float_range(1.0f, 0.0f);
    m_bResultBandSet = true;
}

void ElementOfflineHostImpl::SetResultValue(uint32_t uValue)
{
    m_uResultValue = uValue;
    m_bResultValueSet = true;
}

void ElementOfflineHostImpl::SetBlockSize(uint32_t uFrames, bool bFixed)
{
    m_uBlockSize = uFrames;
    m_bBlockFixed = bFixed;
    m_bBlockSizeSet = true;
}

bool ElementOfflineHostImpl::Read(EditList::Reader& reader, uint64_t uLength, uint64_t uStart, uint32_t uFrames,
                                  float** ppBuffers)
{
    if (uFrames == 0)
        return true;
    // Comparing with the remaining length avoids a sum that could wrap: of 1000 frames, 200 from
    // 900 on fail because only 100 remain.
    if (uStart > uLength || uFrames > uLength - uStart)
        return false;
    const uint32_t uChannels = m_pEditList->GetChannelCount();
    m_readBuffer.resize(size_t(uFrames) * uChannels);
    reader.Seek(uStart);
    uint32_t uRead = 0;
    if (!m_pClip->ReadFloat(reader, uFrames, m_readBuffer.data(), &uRead, nullptr) || uRead != uFrames)
        return false;
    if (uChannels == 1)
        std::copy_n(m_readBuffer.data(), uFrames, ppBuffers[0]);
    else
        DSP::Vec::DeinterleaveFloat(uChannels, uFrames, m_readBuffer.data(), ppBuffers);
    return true;
}

bool ElementOfflineHostImpl::ReadInput(uint64_t uStart, uint32_t uFrames, float** ppBuffers)
{
    if (!m_pInputReader)
        return uFrames == 0;
    return Read(*m_pInputReader, GetInputLength(), uStart, uFrames, ppBuffers);
}

bool ElementOfflineHostImpl::ReadOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers)
{
    EditList::Reader* pReader = m_pOutputReader ? m_pOutputReader.get() : m_pInputReader.get();
    if (pReader == nullptr)
        return uFrames == 0;
    return Read(*pReader, GetOutputLength(), uStart, uFrames, ppBuffers);
}

bool ElementOfflineHostImpl::WriteOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers)
{
    if (uFrames == 0)
        return true;
    const uint64_t uLength = GetOutputLength();
    if (uStart > uLength || uFrames > uLength - uStart)
        return false;
    return Store(uStart, uFrames, ppBuffers, true);
}

bool ElementOfflineHostImpl::InsertOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers)
{
    if (uFrames == 0)
        return true;
    return Store(uStart, uFrames, ppBuffers, false);
}

void ElementOfflineHostImpl::EnsureOutputVersion()
{
    // The current version tells whether the copy was made, so the two version numbers have to
    // differ; with equal ones the copy would run again on every change.
    if (m_uCurrentVersion != m_uInputVersion)
        return;
    m_pEditList->CopyVersion(m_uOutputVersion, m_uInputVersion);
    m_uCurrentVersion = m_uOutputVersion;
    m_pOutputReader = m_pClip->CreateReader(m_uOutputVersion);
}

bool ElementOfflineHostImpl::Store(uint64_t uStart, uint32_t uFrames, float** ppBuffers, bool bReplace)
{
    // For an insert this is the only range check: a start equal to the length appends, one beyond
    // it fails.
    if (GetOutputLength() < uStart || m_pOutputFile == nullptr)
        return false;
    const uint32_t uChannels = m_pEditList->GetChannelCount();
    // Write takes a 32-bit byte count, so the product is formed in 64 bits: 536870912 stereo
    // frames come to 4294967296 bytes and are refused.
    const uint64_t uBytes = uint64_t(uFrames) * uChannels * sizeof(float);
    if (uChannels == 0 || uBytes > UINT32_MAX)
        return false;

    // Channels passed through take the input's frames where the input has them.
    std::vector<float*> sources(ppBuffers, ppBuffers + uChannels);
    const bool bAnyPassThrough = std::find(m_passThrough.begin(), m_passThrough.end(), true) != m_passThrough.end();
    const uint64_t uInputLength = GetInputLength();
    // The block must lie wholly inside the input; one that reaches past its end is stored entirely
    // from the element's buffers.
    if (bAnyPassThrough && uStart <= uInputLength && uFrames <= uInputLength - uStart)
    {
        // A buffer apart from m_readBuffer, because ReadInput uses that one for the interleaved
        // frames. Each channel gets uFrames consecutive floats here.
        m_writeBuffer.resize(size_t(uFrames) * uChannels);
        std::vector<float*> inputs(uChannels);
        for (uint32_t c = 0; c < uChannels; ++c)
            inputs[c] = m_writeBuffer.data() + size_t(c) * uFrames;
        if (!ReadInput(uStart, uFrames, inputs.data()))
            return false;
        for (uint32_t c = 0; c < uChannels; ++c)
            if (m_passThrough[c])
                sources[c] = inputs[c];
    }

    std::vector<float> interleaved(size_t(uFrames) * uChannels);
    DSP::Vec::InterleaveFloat(uChannels, uFrames, sources.data(), interleaved.data());
    uint64_t uOffset = 0;
    if (!m_pOutputFile->Write(uint32_t(uBytes), interleaved.data(), &uOffset, nullptr))
        return false;

    // Done only after the audio is in the file, so a failed write neither creates the output
    // version nor adds an edit. The offset returned by Write tells the segment where the appended
    // audio begins.
    EnsureOutputVersion();
    m_pEditList->AddSegment(m_uCurrentVersion,
                            EditList::SegmentEdit{uStart, bReplace ? uint64_t(uFrames) : 0, uOffset, uFrames});
    if (!bReplace)
    {
        m_bWholeVersionModified = true;
        return true;
    }
    // Frame counts of 0 were turned away by the callers, so the last frame can't fall below
    // uStart. Replacing 100 to 199 and later 500 to 599 yields 100 to 599, with the untouched gap
    // included.
    const uint64_t uLast = uStart + uFrames - 1;
    if (m_modified.IsEmpty())
        m_modified = SampleRange{uStart, uLast};
    else
        m_modified = SampleRange{std::min(m_modified.first, uStart), std::max(m_modified.last, uLast)};
    return true;
}

bool ElementOfflineHostImpl::DeleteOutput(uint64_t uStart, uint64_t uLength)
{
    if (uLength == 0)
        return true;
    const uint64_t uOutputLength = GetOutputLength();
    if (uStart > uOutputLength || uLength > uOutputLength - uStart)
        return false;
    EnsureOutputVersion();
    // Removing frames needs no audio, so the output file isn't touched and may be null here.
    m_pEditList->AddSegment(m_uCurrentVersion, EditList::SegmentEdit{uStart, uLength, 0, 0});
    m_bWholeVersionModified = true;
    return true;
}

bool ElementOfflineHostImpl::IsCancelled()
{
    // The pausing thread itself passes through, as it would otherwise wait for a resume that it
    // might have to give itself. A cancel is looked at after the pause has ended.
    while (m_bPaused.load(std::memory_order_acquire) &&
           m_pausingThread.load(std::memory_order_acquire) != std::this_thread::get_id())
        Util::Thread::Sleep(kPauseSleepMs);
    if (m_pCancel != nullptr)
        return m_pCancel->load(std::memory_order_acquire);
    if (m_pObserver != nullptr)
        return m_pObserver->IsCancelled();
    return false;
}

void ElementOfflineHostImpl::SetPaused(bool bPaused)
{
    if (bPaused)
    {
        // Stored before the flag, so that a thread that sees the pause also sees who asked for it;
        // resuming goes the other way round.
        m_pausingThread.store(std::this_thread::get_id(), std::memory_order_release);
        m_bPaused.store(true, std::memory_order_release);
        return;
    }
    m_bPaused.store(false, std::memory_order_release);
    m_pausingThread.store(std::thread::id(), std::memory_order_release);
}

String ElementOfflineHostImpl::RemainingTimeText(uint32_t uSeconds)
{
    if (uSeconds < 60)
        return String(":  %1 s remaining").Arg(uSeconds);
    if (uSeconds <= 3599)
        return String(":  %1 min %2 s remaining").Arg(uSeconds / 60).Arg(uSeconds % 60);
    // The hours and the minutes both fill a "%1", the first occurrence first.
    return String(":  %1 h %1 min %2 s remaining").Arg(uSeconds / 3600).Arg(uSeconds % 3600 / 60).Arg(uSeconds % 60);
}

void ElementOfflineHostImpl::SetProgress(float fProgress)
{
    Util::ScopedLock lock(*m_pTextLock);
    const uint32_t uNow = m_clock();
    // Progress 0 restarts the clock even when it repeats the last value, hence the place before
    // the duplicate test.
    if (fProgress == 0.0f)
        m_uStartTime = uNow;
    if (m_bHasProgress && m_fLastProgress == fProgress)
        return;
    m_fLastProgress = fProgress;
    m_bHasProgress = true;
    ++m_uProgressUpdates;
    if (m_pObserver != nullptr)
    {
        m_pObserver->OnProgress(fProgress);
        return;
    }
    // The estimate starts with the third changed value; the lower limit keeps the division away
    // from 0 and also stops NaN.
    if (!m_bRemainingTimeEnabled || m_uProgressUpdates < 3 || !(fProgress > 0.000001f))
        return;
    // The time spent is scaled by the work left over the work done: 10000 ms at 0.25 give 10 *
    // 0.75 / 0.25 = 30 s.
    const float fSeconds = float(uNow - m_uStartTime) * 0.001f * (1.0f - fProgress) / fProgress;
    const float fRounded = std::round(fSeconds);
    uint32_t uSeconds = 0;
    // Converting a float outside the 32-bit range is undefined, so large values are capped;
    // negative ones, from progress above 1, stay 0.
    if (fRounded >= 4294967296.0f)
        uSeconds = UINT32_MAX;
    else if (fRounded > 0.0f)
        uSeconds = uint32_t(fRounded);
    m_strRemaining = RemainingTimeText(uSeconds);
}

void ElementOfflineHostImpl::SetStatusText(const char* szText)
{
    Util::ScopedLock lock(*m_pTextLock);
    m_strStatus = szText != nullptr ? String(szText) : String();
    if (m_pObserver != nullptr)
        m_pObserver->OnStatusText(m_strStatus);
}

String ElementOfflineHostImpl::GetStatusText()
{
    Util::ScopedLock lock(*m_pTextLock);
    return m_strStatus + m_strRemaining;
}

SampleRange ElementOfflineHostImpl::GetModifiedRange()
{
    // Inserts and deletes shift the frames behind them, so ranges noted earlier may no longer name
    // the same frames and the whole version is reported.
    if (m_bWholeVersionModified)
    {
        const uint64_t uLength = m_pClip->GetLength(m_uCurrentVersion);
        return uLength == 0 ? SampleRange{} : SampleRange{0, uLength - 1};
    }
    return m_modified;
}

void ElementOfflineHostImpl::SetChannelPassThrough(uint32_t uChannel, bool bPassThrough)
{
    if (uChannel < m_passThrough.size())
        m_passThrough[uChannel] = bPassThrough;
}
} // namespace Travik
