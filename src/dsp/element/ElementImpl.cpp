#include "dsp/element/ElementImpl.h"

#include "Util/ScopedLock.h"
#include "dsp/element/CopyText.h"
#include "dsp/element/ElementCommand.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementMetadataImpl.h"
#include "dsp/element/ElementOfflineHost.h"
#include "dsp/element/OfflineRender.h"
#include "dsp/element/StandaloneElementHost.h"
#include "dsp/DataTail.h"

#include <algorithm>

namespace DSP
{
namespace
{
constexpr uint32_t kFifoCapacity = 128;

// Runs one side of a command; a command that throws ends its work like one that declined,
// so the exception never leaves a drain and the command is still reported done.
bool RunSide(ElementCommand* pCommand, bool bUI) noexcept
{
    try
    {
        return bUI ? pCommand->ExecuteUI() : pCommand->Execute();
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

ElementImpl::ElementImpl(ElementHost* pHost, const String& strName, float fSampleRate, uint32_t uChannelConfig)
    : m_pOwnHost(pHost == nullptr ? std::make_unique<StandaloneElementHost>() : nullptr)
    , m_pHost(pHost != nullptr ? pHost : m_pOwnHost.get())
    , m_pMetadata(std::make_unique<ElementMetadataImpl>())
    , m_strName(strName)
    , m_fSampleRate(fSampleRate)
    , m_fSamplePeriod(1.0f / fSampleRate)
    , m_uChannelConfig(uChannelConfig)
    , m_uChannelCount(ChannelCountOf(uChannelConfig))
    , m_processFifo(String("%1 Process FIFO").Arg(strName), kFifoCapacity, true)
    , m_uiFifo(String("%1 UI FIFO").Arg(strName), kFifoCapacity, true)
    , m_channelPointers(m_uChannelCount, nullptr)
{
    m_blockAdapter.Configure(0, m_uChannelCount, m_uChannelCount);
}

ElementImpl::~ElementImpl()
{
    // Queued commands are reported done before they go, so that the host does not keep
    // pointers to freed commands in its list of outstanding ones.
    DiscardQueued(m_processFifo);
    DiscardQueued(m_uiFifo);
}

void ElementImpl::DiscardQueued(CommandFifo& fifo)
{
    ElementCommand* pCommand = nullptr;
    while (fifo.Pop(pCommand))
        Finish(pCommand);
}

void ElementImpl::Release()
{
    delete this;
}

void ElementImpl::GetName(uint32_t uMaxLength, char* szName)
{
    CopyText(m_strName, uMaxLength, szName);
}

ElementMetadata* ElementImpl::GetMetadata()
{
    return m_pMetadata.get();
}

void ElementImpl::Finish(ElementCommand* pCommand)
{
    --m_uOutstanding;
    m_pHost->OnCommandDone(pCommand);
    delete pCommand;
}

bool ElementImpl::RunBothSides(ElementCommand* pCommand)
{
    if (pCommand->bActive && !RunSide(pCommand, false))
        pCommand->bActive = false;
    if (pCommand->bActive && !RunSide(pCommand, true))
        pCommand->bActive = false;
    if (pCommand->bActive)
        return true;
    Finish(pCommand);
    return false;
}

void ElementImpl::PostCommand(ElementCommand* pCommand)
{
    m_pHost->OnCommandPosted(pCommand);
    ++m_uOutstanding;
    if (m_pHost->IsProcessing())
    {
        // Room in the UI FIFO for every command on its way, made here where allocating is
        // allowed: the processing side then never finds it full and executes everything
        // queued in its next block, however fast commands come. Otherwise it would drain
        // only what one pulse completes (127 commands) and a faster poster would pile up
        // commands, and the memory they hold, in the process FIFO while the host plays.
        m_uiFifo.Reserve(m_uOutstanding);
        m_processFifo.Push(pCommand);
        return;
    }
    Util::ScopedLock processingLock(*m_pHost->GetProcessingLock());
    // Commands queued while the host was processing execute first: otherwise one that is
    // still waiting would run after this newer one and, say, set a parameter back.
    RunProcessCommands();
    pCommand->bActive = true; // a new command always starts its first pass
    if (RunBothSides(pCommand))
        m_processFifo.Push(pCommand);
}

void ElementImpl::RunProcessCommands()
{
    RunProcessCommands(true);
}

void ElementImpl::RunProcessCommands(bool bMayGrowReplies) noexcept
{
    // The only producer of the UI FIFO is the thread that holds the processing lock, so
    // room seen here is still there at the push. On the processing thread the UI FIFO never
    // grows, and its write lock is held for the whole pass without waiting: while PostCommand
    // reserves room on the other side, the commands wait for the next block. The room was
    // reserved for every command on its way, so the full FIFO is only a safety net.
    if (!bMayGrowReplies && !m_uiFifo.TryHoldWriter())
        return;
    ElementCommand* pCommand = nullptr;
    while ((bMayGrowReplies || !m_uiFifo.IsFull()) && m_processFifo.Pop(pCommand))
    {
        if (pCommand->bActive && !RunSide(pCommand, false))
            pCommand->bActive = false;
        if (bMayGrowReplies)
            m_uiFifo.Push(pCommand);
        else
            m_uiFifo.PushWithoutGrowing(pCommand);
    }
    if (!bMayGrowReplies)
        m_uiFifo.ReleaseWriter();
}

void ElementImpl::RunUICommands()
{
    ElementCommand* pCommand = nullptr;
    while (m_uiFifo.Pop(pCommand))
    {
        if (pCommand->bActive && !RunSide(pCommand, true))
            pCommand->bActive = false;
        if (pCommand->bActive)
            m_processFifo.Push(pCommand);
        else
            Finish(pCommand);
    }

    if (!m_pHost->IsProcessing())
    {
        // One pass per call for commands that want more: they wait in a list until the
        // FIFO is empty, then go back in their order.
        Util::ScopedLock processingLock(*m_pHost->GetProcessingLock());
        m_continuing.clear();
        while (m_processFifo.Pop(pCommand))
            if (RunBothSides(pCommand))
                m_continuing.push_back(pCommand);
        for (ElementCommand* pContinuing : m_continuing)
            m_processFifo.Push(pContinuing);
        m_continuing.clear();
    }

    for (ElementImpl* pChild : m_children)
        pChild->RunUICommands();
}

void ElementImpl::SetAudioFormat(float fSampleRate, uint32_t uChannelConfig)
{
    if (!CanChangeAudioFormat())
        return;
    if (fSampleRate == m_fSampleRate && uChannelConfig == m_uChannelConfig)
        return;
    m_fSampleRate = fSampleRate;
    m_fSamplePeriod = 1.0f / fSampleRate;
    m_uChannelConfig = uChannelConfig;
    m_uChannelCount = ChannelCountOf(uChannelConfig);
    // The adapter and the channel-pointer list follow the channel count.
    if (m_channelPointers.size() != m_uChannelCount)
    {
        m_channelPointers.assign(m_uChannelCount, nullptr);
        m_blockAdapter.Configure(m_blockAdapter.GetBlockSize(), m_uChannelCount, m_uChannelCount);
    }
    OnAudioFormatChanged(fSampleRate, uChannelConfig);
}

// Hooks of a derived element; the base has no format-dependent state and no audio or MIDI of
// its own.
void ElementImpl::OnAudioFormatChanged(float, uint32_t) {}

uint32_t ElementImpl::GetLatency()
{
    return GetElementLatency() + m_blockAdapter.GetLatency();
}

uint32_t ElementImpl::GetSecondaryLatency()
{
    return GetElementSecondaryLatency() + m_blockAdapter.GetLatency();
}

uint32_t ElementImpl::GetTail()
{
    return GetElementTail();
}

void ElementImpl::Reset()
{
    m_blockAdapter.Reset();
    SetValidRange(0, false, 0, false);
    OnReset();
}

void ElementImpl::SetValidRange(uint32_t uFirst, bool bFirstSet, uint32_t uCount, bool bCountSet)
{
    m_uValidFirst = uFirst;
    m_bValidFirstSet = bFirstSet;
    m_uValidCount = uCount;
    m_bValidCountSet = bCountSet;
}

void ElementImpl::Process(uint32_t uFrames, float** ppBuffers) noexcept
{
    if (!ProcessesCommandsItself())
        RunProcessCommands(false);
    if (uFrames == 0 || ppBuffers == nullptr)
        return;

    // A call flagged as carrying no valid input says so for this call only; the stored
    // range comes back afterwards.
    const bool bInvalid = m_pHost->IsInputInvalid();
    const uint32_t uStoredFirst = m_uValidFirst, uStoredCount = m_uValidCount;
    const bool bStoredFirstSet = m_bValidFirstSet, bStoredCountSet = m_bValidCountSet;
    if (bInvalid)
        SetValidRange(0, true, 0, true);
    else
        SetValidRange(uStoredFirst, bStoredFirstSet, uStoredCount, bStoredCountSet);

    m_blockAdapter.BeginProcess(uFrames, ppBuffers, nullptr, m_uValidFirst, m_bValidFirstSet, m_uValidCount,
                                m_bValidCountSet);
    const uint32_t uMaxPiece = GetMaxBlockSize();
    const uint32_t uChannels = std::min<uint32_t>(uint32_t(m_channelPointers.size()), kMaxChannels);
    float* pieces[kMaxChannels];
    uint32_t uBlockFrames = 0;
    while (m_blockAdapter.NextBlock(&uBlockFrames, m_channelPointers.data(), nullptr, &m_uBlockFirstValid,
                                    &m_uBlockValidEnd))
    {
        m_uPieceOffset = 0;
        while (m_uPieceOffset < uBlockFrames)
        {
            uint32_t uPiece = uBlockFrames - m_uPieceOffset;
            if (uMaxPiece != 0)
                uPiece = std::min(uPiece, uMaxPiece);
            for (uint32_t c = 0; c < uChannels; ++c)
                pieces[c] = m_channelPointers[c] != nullptr ? m_channelPointers[c] + m_uPieceOffset : nullptr;
            OnProcess(uPiece, pieces);
            m_uPieceOffset += uPiece;
        }
    }
    m_uPieceOffset = 0;
    m_blockAdapter.EndProcess(false);

    if (bInvalid)
    {
        m_uValidFirst = uStoredFirst;
        m_bValidFirstSet = bStoredFirstSet;
        m_uValidCount = uStoredCount;
        m_bValidCountSet = bStoredCountSet;
    }
}

// Pass-through: the audio stays as it came.
void ElementImpl::OnProcess(uint32_t, float**) noexcept {}

void ElementImpl::ProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept
{
    OnProcessMidi(uCount, pEvents, pOffsets);
}

// An element without MIDI input ignores the events.
void ElementImpl::OnProcessMidi(uint32_t, const uint32_t*, const uint32_t*) noexcept {}

void ElementImpl::SetFixedBlockSize(uint32_t uBlockSize)
{
    m_blockAdapter.Configure(uBlockSize, m_uChannelCount, m_uChannelCount);
}

void ElementImpl::GetBlockValidRange(uint32_t* puFirst, uint32_t* puEnd) const
{
    *puFirst = m_uBlockFirstValid;
    *puEnd = m_uBlockValidEnd;
}

void ElementImpl::GetOfflineBlockSize(uint32_t* puFrames, bool* pbFixed)
{
    *puFrames = 32;
    *pbFixed = true;
}

bool ElementImpl::RunOffline(ElementOfflineHost* pHost)
{
    {
        Util::ScopedLock processingLock(*m_pHost->GetProcessingLock());
        RunProcessCommands();
    }
    uint32_t uFrames = 0;
    bool bFixed = false;
    GetOfflineBlockSize(&uFrames, &bFixed);
    pHost->SetBlockSize(uFrames, bFixed);
    return RenderOffline(pHost);
}

bool ElementImpl::RenderOffline(ElementOfflineHost* pHost)
{
    OfflineRender render(*this, *pHost);
    return render.Run();
}

bool ElementImpl::ReadOfflineRange(uint32_t uMargin, DataTail& tail, ElementOfflineHost* pHost, uint64_t& uStart,
                                   uint64_t& uLength)
{
    pHost->GetRange(&uStart, &uLength);
    const uint64_t uFrames = uLength + 2 * uint64_t(uMargin);
    if (uFrames > uint64_t(INT32_MAX))
        return false; // more than one buffer can hold
    tail.Allocate(int32_t(m_uChannelCount), int32_t(m_fSampleRate), int32_t(uFrames), 0, true);
    const uint64_t uSourceLength = pHost->GetInputLength();
    uint64_t uFrom = 0, uInto = 0;
    if (uStart >= uMargin)
        uFrom = uStart - uMargin;
    else
        uInto = uMargin - uStart;
    const uint64_t uLeft = uSourceLength > uFrom ? uSourceLength - uFrom : 0;
    const uint64_t uCount = std::min(uFrames - uInto, uLeft);
    if (uCount == 0)
        return true;
    return pHost->ReadInput(uFrom, uint32_t(uCount), tail.GetChannelPointers(int32_t(uInto)));
}

bool ElementImpl::WriteOfflineRange(uint64_t uStart, uint64_t uLength, uint32_t uMargin, float** ppBuffers,
                                    ElementOfflineHost* pHost)
{
    const uint64_t uFrames = uLength + 2 * uint64_t(uMargin);
    const uint64_t uDestinationLength = pHost->GetOutputLength();
    uint64_t uTo = 0, uSkip = 0;
    if (uStart >= uMargin)
        uTo = uStart - uMargin;
    else
        uSkip = uMargin - uStart;
    const uint64_t uLeft = uDestinationLength > uTo ? uDestinationLength - uTo : 0;
    const uint64_t uCount = std::min({uFrames - std::min(uSkip, uFrames), uLeft, uint64_t(UINT32_MAX)});
    std::vector<float*> buffers(m_uChannelCount);
    for (uint32_t c = 0; c < m_uChannelCount; ++c)
        buffers[c] = ppBuffers[c] + uSkip;
    return pHost->WriteOutput(uTo, uint32_t(uCount), buffers.data());
}
} // namespace DSP
