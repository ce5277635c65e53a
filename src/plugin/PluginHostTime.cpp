// Host time accessors, host queries and the editor update event.

#include "plugin/Plugin.h"

#include "plugin/EditorEventQueue.h"
#include "plugin/HostTimeInfo.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kQueryValue = 0x807B5009;
constexpr uint32_t kQueryString = 0x800086A7;
constexpr uint32_t kQueryStringSize = 1024;
} // namespace

// Gives 1 to 4 as the host reported it. Any other number becomes 0, the same answer as when there
// is no time info at all.
int32_t Plugin::GetHostTransportState() const
{
    if (!m_pHostTimeInfo)
        return 0;
    int32_t iState = m_pHostTimeInfo->nTransportState;
    return iState >= 1 && iState <= 4 ? iState : 0;
}

// The range test is written as a negated less-than so that NaN, which fails every comparison, is
// refused too. The limit lies just under 2^63, about 9.22e18, so llround cannot overflow. Halves
// round away from zero: 100.5 gives 101.
HostValue<int64_t> Plugin::GetHostSamplePosition() const
{
    if (!m_pHostTimeInfo || !m_pHostTimeInfo->bSamplePositionValid)
        return {};
    double dPosition = m_pHostTimeInfo->dSamplePosition;
    // A position no 64-bit frame count can hold is no position.
    if (!(std::fabs(dPosition) < 9.2e18))
        return {};
    return {static_cast<int64_t>(std::llround(dPosition)), true};
}

HostValue<double> Plugin::GetHostPPQPosition() const
{
    if (!m_pHostTimeInfo || !m_pHostTimeInfo->bPPQPositionValid)
        return {};
    return {m_pHostTimeInfo->dPPQPosition, true};
}

void Plugin::GetHostTimeSignature(HostValue<int32_t>& numerator, HostValue<int32_t>& denominator) const
{
    // Both results are cleared first, so a caller that reuses its variables never keeps an old
    // signature. A zero in either half invalidates both.
    numerator = {};
    denominator = {};
    if (!m_pHostTimeInfo || m_pHostTimeInfo->nTimeSigNumerator == 0 || m_pHostTimeInfo->nTimeSigDenominator == 0)
        return;
    numerator = {m_pHostTimeInfo->nTimeSigNumerator, true};
    denominator = {m_pHostTimeInfo->nTimeSigDenominator, true};
}

HostValue<double> Plugin::GetHostTempo() const
{
    // The negated comparison turns away NaN along with zero and negative tempos.
    if (!m_pHostTimeInfo || !(m_pHostTimeInfo->dTempo > 0.0))
        return {};
    return {m_pHostTimeInfo->dTempo, true};
}

// A failed query and a host that answers 0 look the same to the caller.
int32_t Plugin::QueryHostValue()
{
    int32_t iValue = 0;
    if (QueryHost(kLockUI, kQueryValue, sizeof(iValue), &iValue) != 0)
        return 0;
    return iValue;
}

String Plugin::QueryHostString(uint32_t uIndex)
{
    // One buffer carries the question out and the answer back: the index goes into its first four
    // bytes in native byte order, and the text is read from the start.
    char buffer[kQueryStringSize] = {};
    std::memcpy(buffer, &uIndex, sizeof(uIndex));
    if (QueryHost(kLockUI, kQueryString, kQueryStringSize, buffer) != 0)
        return String();
    // A host that fills the whole buffer gets its text cut before the last byte.
    buffer[kQueryStringSize - 1] = 0;
    return String(buffer);
}

void Plugin::PostEditorUpdate(uint32_t uValue)
{
    // With no queue the update is dropped silently.
    if (EditorEventQueue* pQueue = m_pEventQueue.load())
        pQueue->PostTo(m_pUpdateTarget, EditorEventQueue::kUpdateEventKind, uValue);
}

void Plugin::TriggerEditorUpdate()
{
    if (!m_pUpdateTarget.load())
        return;
    // Only the caller that flips the flag from false to true posts an event. The others return
    // until the flag is lowered again, so a burst of changes costs one event.
    bool bExpected = false;
    if (!m_bUpdatePosted.compare_exchange_strong(bExpected, true))
        return;
    PostEditorUpdate(0);
}

void Plugin::PostProcessParameterUpdate()
{
    // The exchange reads and clears in one step, so a change recorded by another thread meanwhile
    // is not wiped unseen. Many changes during one process call end in a single update request.
    if (m_bParameterChangedInProcess.exchange(false))
        TriggerEditorUpdate();
}
