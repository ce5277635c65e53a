/*
 * Holds a spectrogram display's settings and passes accepted changes to the calculator's job. A
 * setter stores a value only if it differs, updates the matching scale where there is one, then
 * sends the whole record through PushSettings. Notes travel the other way: the callback set by
 * ConnectNotes posts a message from the pass's thread, and OnPosted receives it under the UI lock.
 * The target id made in the constructor links the two ends until the destructor removes it.
 */
#include "host/display/Spectrogram.h"

#include "UI/Context.h"
#include "Util/CriticalSection.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/SpectrogramCalculator.h"
#include "platform/EventLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace UI
{
namespace
{
constexpr uint32_t kOutOfMemoryNote = 1;

std::atomic<Spectrogram::NoteHandler> g_pfnNoteHandler{nullptr};

// Returns whether the field changed. It writes as it tests, so callers must check the range first.
template <typename T>
bool Store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Floats compare exactly, so a NaN always counts as a change.
bool StoreFloat(float& field, float value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool InRange(int32_t i, int32_t iCount)
{
    return i >= 0 && i < iCount;
}
} // namespace

Spectrogram::Spectrogram(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                         TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale,
                         AudioUpdater* pUpdater)
    : AudioDisplay(pCanvas, pFrame, pParent, strName, pTimeScale, pAmpScale, pFreqScale, pMagScale, pUpdater)
{
    // Calls the base by name: this class's own setter would find the mode equal to the stored one
    // and return before reaching the scale.
    AudioDisplay::SetFrequencyScaleMode(m_settings.iFreqScaleMode);
    Platform::EventLoop& loop = Platform::EventLoop::Instance();
    m_uTargetId = loop.NewTargetId();
    Platform::EventTarget target;
    target.pData = this;
    target.pfnPosted = &Spectrogram::OnPosted;
    // Notes are delivered under the UI lock, as the window's own events are.
    if (Context* pContext = GetContext(); pContext != nullptr && pContext->m_pUILock != nullptr)
        target.pLock = pContext->m_pUILock->GetNativeHandle();
    loop.AddTarget(m_uTargetId, target);
}

// The event target holds a bare pointer to this display, so it has to be removed before the object
// goes.
Spectrogram::~Spectrogram()
{
    // No note reaches this display any more; the base removes the job.
    Platform::EventLoop::Instance().RemoveTarget(m_uTargetId);
}

void Spectrogram::SetNoteHandler(NoteHandler pfnHandler)
{
    g_pfnNoteHandler.store(pfnHandler);
}

void Spectrogram::OnPosted(void* pData, const Platform::Message& message)
{
    auto* pThis = static_cast<Spectrogram*>(pData);
    if (message.uKind != kOutOfMemoryNote || message.pAddressee != pThis)
        return;
    // Counted before the handler runs, because the handler returns only once the user has closed
    // the note.
    ++pThis->m_uNotesShown;
    const String strCaption(SpectrogramCalculator::kOutOfMemoryCaption);
    const String strText(SpectrogramCalculator::kOutOfMemoryText);
    // Loaded once into a local, so the pointer tested is the pointer called even if SetNoteHandler
    // stores another meanwhile.
    if (NoteHandler pfn = g_pfnNoteHandler.load())
        pfn(strCaption, strText);
    else
        std::fprintf(stderr, "%s: %s\n", SpectrogramCalculator::kOutOfMemoryCaption,
                     SpectrogramCalculator::kOutOfMemoryText);
}

std::unique_ptr<AudioCalculator> Spectrogram::CreateCalculator(AudioDisplaySource* pSource)
{
    auto pCalculator = std::make_unique<SpectrogramCalculator>(pSource, m_settings);
    // Connected before the calculator is handed out, so the notice is in place before a pass can
    // need it.
    ConnectNotes(*pCalculator);
    return pCalculator;
}

void Spectrogram::ConnectNotes(SpectrogramCalculator& calculator) const
{
    // Runs on the pass's thread: only posts, so that the pass returns at once. A note for
    // a display removed meanwhile is dropped with its target.
    const uint64_t uTarget = m_uTargetId;
    const void* pAddressee = this;
    // Captures the id and the address by value and never follows the address, since the display
    // may be gone when a pass calls this.
    calculator.SetOutOfMemoryNotice([uTarget, pAddressee](const String&, const String&) {
        Platform::Message message;
        message.uKind = kOutOfMemoryNote;
        message.pAddressee = pAddressee;
        Platform::EventLoop::Instance().Post(uTarget, message);
    });
}

void Spectrogram::PushSettings()
{
    const std::vector<uint8_t> bytes = m_settings.ToBytes();
    AudioDisplay::PushSettings(uint32_t(bytes.size()), bytes.data());
}

void Spectrogram::SetType(int32_t iType)
{
    // The range test must stand first: in the other order a bad index would be stored even though
    // nothing was pushed.
    if (InRange(iType, SpectrogramSettings::kTypeCount) && Store(m_settings.iType, iType))
        PushSettings();
}

void Spectrogram::SetBilinearInterpolation(bool bBilinear)
{
    if (Store(m_settings.bBilinear, bBilinear))
        PushSettings();
}

void Spectrogram::SetReassignment(bool bReassignment)
{
    if (Store(m_settings.bReassignment, bReassignment))
        PushSettings();
}

void Spectrogram::SetAutoResolution(bool bAuto)
{
    if (Store(m_settings.bAutoResolution, bAuto))
        PushSettings();
}

void Spectrogram::SetAmpRange(float fLow, float fHigh)
{
    // Refuses only a forward range under 1 dB: -60 to -59.5 is ignored, -60 to -59 is taken, and
    // so is a reversed range such as 0 to -90.
    if (fHigh >= fLow && fHigh - fLow < 1.0f)
        return;
    // Two separate statements, because joining the calls with || would skip storing the high end
    // whenever the low end had changed.
    const bool bLow = StoreFloat(m_settings.fAmpLow, fLow);
    const bool bHigh = StoreFloat(m_settings.fAmpHigh, fHigh);
    if (!bLow && !bHigh)
        return;
    SetMagnitudeRange(float_range{fLow, fHigh});
    PushSettings();
}

void Spectrogram::SetFrequencyScaleMode(int32_t iMode)
{
    if (!InRange(iMode, SpectrogramSettings::kFreqScaleModeCount) || !Store(m_settings.iFreqScaleMode, iMode))
        return;
    // Without the qualifier this would call itself, find the mode already stored and return,
    // leaving the scale on the old mode.
    AudioDisplay::SetFrequencyScaleMode(iMode);
    PushSettings();
}

void Spectrogram::SetFFTSize(int32_t iIndex)
{
    // An index, not a length: CreateFFTs adds it to an order of 5, so for type 0 without padding
    // index 0 gives 32 points and each step doubles that.
    if (InRange(iIndex, SpectrogramSettings::kFFTSizeCount) && Store(m_settings.iFFTSize, iIndex))
        PushSettings();
}

void Spectrogram::SetFFTZeroPadding(int32_t iIndex)
{
    // Added to the same transform order as the size index, so each step doubles the transform
    // length again.
    if (InRange(iIndex, SpectrogramSettings::kFactorCount) && Store(m_settings.iZeroPadding, iIndex))
        PushSettings();
}

void Spectrogram::SetFFTOverlap(int32_t iIndex)
{
    if (InRange(iIndex, SpectrogramSettings::kFactorCount) && Store(m_settings.iOverlap, iIndex))
        PushSettings();
}

void Spectrogram::SetFFTWindow(int32_t iIndex)
{
    if (InRange(iIndex, SpectrogramSettings::kWindowCount) && Store(m_settings.iWindow, iIndex))
        PushSettings();
}

void Spectrogram::SetMemoryBudget(float fBudget)
{
    // The finite test is needed beside the sign test, as positive infinity is also greater than
    // zero.
    if (std::isfinite(fBudget) && fBudget > 0.0f && StoreFloat(m_settings.fBudget, fBudget))
        PushSettings();
}

void Spectrogram::SetPreviewThreshold(float fSeconds)
{
    if (StoreFloat(m_settings.fPreviewThreshold, fSeconds))
        PushSettings();
}

void Spectrogram::SetColorMap(uint32_t uMap)
{
    // Compared while still unsigned, so a huge value is refused before the cast could turn it
    // negative.
    if (uMap >= uint32_t(SpectrogramSettings::kColorMapCount) || !Store(m_settings.iColorMap, int32_t(uMap)))
        return;
    // The calculator colours from a table that initColorMap builds out of the record, not from
    // this scale, so both need the new map.
    GetMagScale()->SetColorMap(uMap);
    PushSettings();
    // Emitted last, so a listener finds the record and the scale already changed; setting the same
    // map again emits nothing.
    sigUserChangedColorMap();
}
} // namespace UI
