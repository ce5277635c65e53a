/*
 * Builds an instance around its transform and runs it: format changes, block processing, latency
 * and the pulse, with other requests passed straight to the transform. Latency, pulse work and
 * parameter sync walk the elements of the transform's DSP set, so the transform must exist first.
 * A format change saves the state, rebuilds the elements and restores the state, all under the UI
 * lock and then the processing lock. Process leaves a flag and a time stamp in atomics, from which
 * other threads tell whether audio is running.
 */
#include "plugin/Plugin.h"

#include "UI/Context.h"
#include "Util/FolderPath.h"
#include "Util/GetTimeMs.h"
#include "Util/Preferences.h"
#include "Util/ResourceArchive.h"
#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementImpl.h"
#include "plugin/EditorEventQueue.h"
#include "plugin/EditorPreparation.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/MainPluginWindow.h"
#include "plugin/PluginCoreDSPSet.h"
#include "plugin/PluginDefinition.h"
#include "plugin/PluginFactory.h"
#include "plugin/ThreadController.h"
#include "plugin/TransformBase.h"
#include "platform/EventLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
std::atomic<Plugin::Clock> s_clock{&Util::GetTimeMs};
std::atomic<bool> s_bAutomaticPulse{true};

// The pulse timer's tick, on the event loop, which holds the instance's UI lock around it.
void PulseTick(void* pPlugin)
{
    static_cast<Plugin*>(pPlugin)->RunPulse();
}

// How long after the start of its last block an instance still counts as processing.
constexpr uint32_t kProcessingGraceMs = 2500;
} // namespace

void Plugin::SetClock(Clock pfnClock)
{
    // Null puts the default clock back, so the pointer is never null and Now can call it untested.
    s_clock.store(pfnClock ? pfnClock : &Util::GetTimeMs);
}

uint32_t Plugin::Now()
{
    return s_clock.load(std::memory_order_relaxed)();
}

uint32_t Plugin::ChannelCountOf(uint32_t uChannelConfig)
{
    return DSP::Element::ChannelCountOf(uChannelConfig);
}

std::unique_ptr<Plugin> Plugin::Create(HostCallback pfnHostCallback, void* pHostContext,
                                       const String& strResourceFolder, const String& strCoreConfig, uint32_t uHostKind,
                                       float fSampleRate, uint32_t uChannelConfig)
{
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Plugin>(new Plugin(pfnHostCallback, pHostContext, strResourceFolder, strCoreConfig,
                                              uHostKind, fSampleRate, uChannelConfig));
}

Plugin::Plugin(HostCallback pfnHostCallback, void* pHostContext, const String& strResourceFolder,
               const String& strCoreConfig, uint32_t uHostKind, float fSampleRate, uint32_t uChannelConfig)
    : PluginCore(pfnHostCallback, pHostContext, strResourceFolder, strCoreConfig, uHostKind)
    , m_fSampleRate(fSampleRate)
    , m_uChannelConfig(uChannelConfig)
    , m_uChannelCount(ChannelCountOf(uChannelConfig))
{
    // The bundle whose resources this instance uses; the result is not checked (an empty
    // text names no folder).
    if (!strResourceFolder.IsEmpty())
        Util::ResourceArchive::Get().Load(FolderPath(strResourceFolder));
    // The standalone host opens the editor of the instance it makes, soon: what the editor
    // can prepare without the instance (it reads only the resources just loaded) runs beside
    // the rest of the construction. Another host may make instances it never opens.
    if (uHostKind == kStandaloneHost)
        m_pEditorPreparation = PluginFactory::GetFactory(strCoreConfig).PrepareEditor(this);

    PluginDefinition& definition = GetDefinition();
    m_pPreferences.reset(
        new Util::Preferences(String("%1.%2").Arg(definition.GetIdentifierPrefix()).Arg(definition.GetProductName())));
    m_bDelayCompensation = m_pPreferences->GetBool("DelayCompensationEnable", true);
    // The default of -1 stands for no frozen value. A stored 0 is a valid one and freezes the
    // latency at zero.
    int32_t iFrozen = m_pPreferences->GetInt("FrozenSystemDelay", -1);
    m_bFrozenSystemDelayValid = iFrozen >= 0;
    m_nFrozenSystemDelay = m_bFrozenSystemDelayValid ? iFrozen : 0;

    // The latency below is summed over the transform's elements, so the transform has to be made
    // first.
    m_pTransform = PluginFactory::GetFactory(strCoreConfig).CreateTransform(this);

    // Stored without telling the host; UpdateLatency compares against this value and notifies only
    // on a difference.
    m_uLatency = ComputeLatency(kLockUI);
    BuildParameterMap();
    LoadParametersFromPreferences();
    // Last, once the instance is whole: the pulse may tick on another thread from now on.
    if (const uint32_t uInterval = GetPulseInterval(); uInterval != 0 && s_bAutomaticPulse.load())
        m_uPulseTimer = Platform::EventLoop::Instance().AddTimer(uInterval, &PulseTick, this,
                                                                 GetThreadController().GetUILock().GetNativeHandle());
}

Plugin::~Plugin()
{
    // First, so that no tick runs while the instance comes apart.
    if (m_uPulseTimer != 0)
        Platform::EventLoop::Instance().RemoveTimer(m_uPulseTimer);
    // An editor that never opened leaves its preparation here: waited for.
    m_pEditorPreparation.reset();
    // Saving needs both the elements and the preferences, so it comes before either is released.
    SaveParametersToPreferences();
    m_pUpdateTarget.store(nullptr);
    if (m_pMainWindow)
    {
        // Queued events for the window are dropped while it still exists, so none is delivered to
        // a destroyed one.
        EditorEventQueue::GetMain().Discard(m_pMainWindow.get());
        DestroyMainWindow();
        m_hEditorWindow = nullptr;
    }
    m_pTransform.reset();
    m_pendingCommands.clear();
    m_pPreferences.reset();
}

std::unique_ptr<EditorPreparation> Plugin::TakeEditorPreparation()
{
    return std::move(m_pEditorPreparation);
}

DSP::PluginCoreDSPSet* Plugin::GetDSPSet() const
{
    return m_pTransform->GetDSPSet();
}

void Plugin::Initialize()
{
    m_pTransform->Initialize();
    // Set after the transform's own initialization, because the pulse starts running commands and
    // idle work once it reads true.
    m_bInitialized = true;
}

void Plugin::Uninitialize()
{
    m_pTransform->Uninitialize();
}

void Plugin::Reset()
{
    m_pTransform->ResetElements();
}

void Plugin::SetAudioFormat(uint32_t, float fSampleRate, uint32_t uChannelConfig, float fSecondRate,
                            bool bSecondRateValid)
{
    ApplyAudioFormat(fSampleRate, uChannelConfig, fSecondRate, bSecondRateValid, false);
}

void Plugin::ReapplyAudioFormat(bool)
{
    // The values passed are the stored ones, so without the force flag the call would return at
    // the comparison.
    ApplyAudioFormat(m_fSampleRate, m_uChannelConfig, m_fSecondRate, m_bSecondRateValid, true);
}

void Plugin::ApplyAudioFormat(float fSampleRate, uint32_t uChannelConfig, float fSecondRate, bool bSecondRateValid,
                              bool bForce)
{
    // The second rate counts only while it is valid: two formats that both lack one are equal
    // whatever number is left in the field.
    if (!bForce && fSampleRate == m_fSampleRate && uChannelConfig == m_uChannelConfig &&
        bSecondRateValid == m_bSecondRateValid && (!bSecondRateValid || fSecondRate == m_fSecondRate))
        return;

    // The one lock order of the instance: the UI lock, then the processing lock.
    Util::ScopedLock uiLock(GetThreadController().GetUILock());
    Util::ScopedLock processingLock(GetThreadController().GetProcessingLock());

    // The elements are about to be replaced, so their state is copied out first. If that fails,
    // the empty snapshot makes the restore below a no-op and the new elements keep what the
    // preferences gave them.
    std::vector<uint8_t> snapshot(GetStateSize(), 0);
    if (!GetState(static_cast<uint32_t>(snapshot.size()), snapshot.data()))
        snapshot.clear();
    SaveParametersToPreferences();
    m_pTransform->OnBeforeFormatChange();

    bool bEditorWasOpen = m_pMainWindow != nullptr;
    WindowRef hParent = nullptr;
    int32_t iX = 0;
    int32_t iY = 0;
    uint32_t uWindowMode = 0;
    SharedPtr<HostWindowHolder> holder;
    if (bEditorWasOpen)
    {
        // Everything needed to reopen the editor is read before it closes. The shared pointer
        // keeps the host window's holder alive in between.
        hParent = m_pMainWindow->GetParentWindow();
        m_pMainWindow->GetFrameOrigin(iX, iY);
        uWindowMode = m_pMainWindow->GetHostWindowMode();
        holder = m_pMainWindow->GetHostWindowHolder();
        // The second argument is false because the parameters were already saved above.
        CloseEditor(true, false);
    }

    m_fSampleRate = fSampleRate;
    m_fSecondRate = fSecondRate;
    m_bSecondRateValid = bSecondRateValid;
    m_uChannelConfig = uChannelConfig;
    m_uChannelCount = ChannelCountOf(uChannelConfig);
    m_pTransform->CreateElements(fSampleRate, uChannelConfig);
    // Preferences first, snapshot second: where both hold a value, the snapshot's is applied last.
    LoadParametersFromPreferences();
    if (!snapshot.empty())
        SetState(static_cast<uint32_t>(snapshot.size()), snapshot.data());
    m_pTransform->OnAfterFormatChange();

    if (bEditorWasOpen)
        OpenEditor(hParent, iX, iY, uWindowMode, holder);
}

// Switched-off compensation gives 0 and outranks a frozen value, which outranks the sum. Otherwise
// the latencies of the active elements add up: 64 and 128 active with 32 inactive give 192.
uint32_t Plugin::ComputeLatency(uint32_t uLockIndex)
{
    if (!m_bDelayCompensation)
        return 0;
    if (m_bFrozenSystemDelayValid)
        return static_cast<uint32_t>(m_nFrozenSystemDelay);
    uint32_t uLatency = 0;
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t i = 0; i < pSet->GetElementCount(); ++i)
        if (m_pTransform->IsElementActive(uLockIndex, i))
            uLatency += pSet->GetElement(i)->GetLatency();
    return uLatency;
}

uint32_t Plugin::GetLatency(uint32_t uLockIndex)
{
    return ComputeLatency(uLockIndex);
}

void Plugin::UpdateLatency(bool bUILock)
{
    // The member is assigned only when CreateTransform has returned, so a call made by an element
    // during that creation finds null here.
    if (!m_pTransform)
        return;
    uint32_t uLockIndex = bUILock ? kLockUI : kLockProcessing;
    uint32_t uLatency = ComputeLatency(uLockIndex);
    if (uLatency == m_uLatency)
        return;
    // Stored before the host is told, so an update triggered from within the notification finds no
    // difference and does not notify again.
    m_uLatency = uLatency;
    NotifyHostLatency(uLockIndex, uLatency);
}

void Plugin::SetProcessingState(uint32_t uLockIndex, bool bStart, bool bKeep)
{
    // The reset must not overlap a running block. On the processing index it runs without taking
    // the lock; any other index takes the processing lock around it.
    if (bStart && !bKeep)
    {
        if (uLockIndex == kLockProcessing)
            Reset();
        else
        {
            Util::ScopedLock lock(GetThreadController().GetProcessingLock());
            Reset();
        }
    }
    else if (!bStart && !bKeep)
    {
        // Clearing the stamp along with the flag makes IsProcessing false at once, instead of
        // after the grace time.
        m_bProcessing.store(false);
        m_uProcessStamp.store(0);
    }

    // The processing index informs the transform; any other index informs the editor, if one is
    // open.
    if (uLockIndex == kLockProcessing)
        m_pTransform->SetProcessingState(bStart);
    else if (m_pMainWindow)
        m_pMainWindow->OnProcessingStateChanged(bStart, bKeep);
}

void Plugin::Process(uint32_t uFrames, float** ppChannels, const HostTimeInfo* pTimeInfo, bool bFlagA,
                     bool bFlagB) noexcept
{
    m_bProcessFlagA = bFlagA;
    m_bProcessFlagB = bFlagB;
    m_uProcessStamp.store(Now(), std::memory_order_relaxed);
    m_bProcessing.store(true, std::memory_order_relaxed);
    m_pHostTimeInfo = pTimeInfo;

    float* chunk[DSP::Element::kMaxChannels] = {};
    // Limited to the size of the pointer array on the stack.
    uint32_t uChannels = std::min<uint32_t>(m_uChannelCount, DSP::Element::kMaxChannels);
    if (!ppChannels)
        uChannels = 0;
    // A later chunk of a long block sees the host's time moved on by the frames already
    // processed; otherwise the clock would take the block's start for the chunk's start
    // and relocate.
    HostTimeInfo chunkTime{};
    // With a maximum of 512, a block of 1000 frames runs as 512 and then 488. A block of 0 frames
    // runs no chunk but still renews the stamp.
    for (uint32_t uDone = 0; uDone < uFrames;)
    {
        uint32_t uChunk = std::min(uFrames - uDone, DSP::GetMaxProcessFrames());
        // A null channel stays null, since adding the offset would turn it into a bad non-null
        // pointer.
        for (uint32_t c = 0; c < uChannels; ++c)
            chunk[c] = ppChannels[c] ? ppChannels[c] + uDone : nullptr;
        if (uDone != 0 && pTimeInfo != nullptr)
        {
            // Copied anew from the host's record each time, because uDone counts from the start of
            // the block, not from the previous chunk.
            chunkTime = *pTimeInfo;
            chunkTime.dSamplePosition += uDone;
            // Frames to seconds to minutes to quarter notes: 512 frames at 48000 Hz and tempo 120
            // move the position by about 0.0213.
            if (chunkTime.dTempo > 0.0 && m_fSampleRate > 0.0f)
                chunkTime.dPPQPosition += uDone / double(m_fSampleRate) / 60.0 * chunkTime.dTempo;
            m_pHostTimeInfo = &chunkTime;
        }
        m_pTransform->Process(uChunk, chunk);
        uDone += uChunk;
    }

    // Only the flag falls; the stamp stays, so the instance still counts as processing between
    // blocks.
    m_bProcessing.store(false, std::memory_order_relaxed);
    // The host's record is valid only during its call.
    m_pHostTimeInfo = nullptr;
    m_bProcessFlagA = false;
    m_bProcessFlagB = false;
}

// True during a block and for under 2500 ms after its start. A stamp of 4294967000 read at 500
// gives a difference of 796, so still true. Stamp 0 means stopped or never run.
bool Plugin::IsProcessing()
{
    if (m_bProcessing.load(std::memory_order_relaxed))
        return true;
    uint32_t uStamp = m_uProcessStamp.load(std::memory_order_relaxed);
    // The difference stays right across the clock's wrap at 2^32 ms.
    return uStamp != 0 && Now() - uStamp < kProcessingGraceMs;
}

Util::CriticalSection* Plugin::GetProcessingLock()
{
    return &GetThreadController().GetProcessingLock();
}

void Plugin::BeginProcess(uint32_t uAuxBusCount, float** const* ppAuxBuses) noexcept
{
    m_pTransform->BeginProcess(uAuxBusCount, ppAuxBuses);
}

void Plugin::EndProcess() noexcept
{
    m_pTransform->EndProcess();
}

void Plugin::ProcessMidi(uint32_t uCount, const uint32_t* pMessages, const uint32_t* pOffsets) noexcept
{
    m_pTransform->ProcessMidi(uCount, pMessages, pOffsets);
}

uint32_t Plugin::TransformQuery(uint32_t uWord)
{
    return m_pTransform->TransformQuery(uWord);
}

void Plugin::TransformSet(uint32_t uWord)
{
    m_pTransform->TransformSet(uWord);
}

void Plugin::TransformNotify()
{
    m_pTransform->TransformNotify();
}

uint8_t Plugin::TransformExchange(uint32_t uA, uint32_t uB, uint32_t uC, uint32_t uD, uint32_t* pWord, bool* pbFlag,
                                  uint8_t* pBuffer)
{
    return m_pTransform->TransformExchange(uA, uB, uC, uD, pWord, pbFlag, pBuffer) ? 1 : 0;
}

int32_t Plugin::HostMessage(uint32_t uLockIndex, uint32_t uCode, uint32_t uFlag, const void* pData)
{
    return m_pTransform->HostMessage(uLockIndex, uCode, uFlag, pData) ? kResultDone : kResultNotHandled;
}

bool Plugin::LoadStateChunk(uint32_t uSize, const uint8_t* pData)
{
    return m_pTransform->LoadStateChunk(uSize, pData);
}

void Plugin::OnCommandPosted(DSP::ElementCommand* pCommand)
{
    m_pendingCommands.push_back(pCommand);
}

void Plugin::OnCommandDone(DSP::ElementCommand* pCommand)
{
    // Removes every occurrence of the pointer; one that is not in the list changes nothing. The
    // command itself is not deleted.
    m_pendingCommands.erase(std::remove(m_pendingCommands.begin(), m_pendingCommands.end(), pCommand),
                            m_pendingCommands.end());
}

uint32_t Plugin::GetPulseInterval() const
{
    return GetDefinition().GetPulseInterval();
}

void Plugin::SetAutomaticPulse(bool bOn)
{
    s_bAutomaticPulse.store(bOn);
}

void Plugin::RunPulse()
{
    // The event loop already holds this lock around a timer tick, so there it is taken a second
    // time by the same thread; a direct caller first gets it here.
    Util::ScopedLock lock(GetThreadController().GetUILock());
    // Comes before the initialization test, so a failed help opener is noticed in an uninitialized
    // instance too.
    m_helpOpening.Check(m_pMainWindow.get(), Now());
    if (!m_bInitialized)
        return;
    RunElementUICommands();
    m_pTransform->DoIdleWork();
}

void Plugin::RunElementUICommands()
{
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    for (uint32_t i = 0; i < pSet->GetElementCount(); ++i)
        pSet->GetElement(i)->RunUICommands();
}

void Plugin::SyncElementParameters()
{
    DSP::PluginCoreDSPSet* pSet = GetDSPSet();
    // Elements that are not an ElementImpl are skipped.
    for (uint32_t i = 0; i < pSet->GetElementCount(); ++i)
        if (auto* pImpl = dynamic_cast<DSP::ElementImpl*>(pSet->GetElement(i)))
            pImpl->SyncParameters();
}
