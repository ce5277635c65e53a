// The plug-in hook's operation wrappers, state and definition reads, host time, thread marks
// and the host callback.

#include "host/app/PluginHook.h"

#include <cmath>
#include <cstring>

namespace
{
// Reads the uIndex-th 32-bit word of an untyped record, so index 1 covers bytes 4 to 7. Copying
// the bytes avoids alignment and aliasing trouble with a pointer whose real type is unknown here.
int32_t Word(const void* pRecord, uint32_t uIndex)
{
    int32_t iWord = 0;
    std::memcpy(&iWord, static_cast<const uint8_t*>(pRecord) + 4 * uIndex, sizeof iWord);
    return iWord;
}

// A secondary rate equals the stored one when both are absent or both hold the same value;
// a NaN never equals anything, so it always counts as a change.
bool SameSecondary(const checked_float& secondary, bool bStored, float fStored)
{
    if (secondary.bValid != bStored)
        return false;
    // Both sides agree on validity by now, so the values matter only when both are present.
    return !secondary.bValid || secondary.fValue == fStored;
}

// The record of a host request: four arguments, the answer word, the output word.
struct HostRequestRecord
{
    int32_t aiArguments[4];
    // With four 4-byte arguments in front, the answer sits at byte 16 and the output word at byte
    // 20. The core shares this layout, so the fields must keep their order and width.
    int32_t iAnswer;
    int32_t iOut;
};

// Operation 20's record with room behind it for what the core writes by address.
struct TransformExchangeArea
{
    TransformExchangeRecord record;
    // Must directly follow the record: TransformExchange reads its third output from the first of
    // these words.
    uint32_t auByAddress[64];
};
} // namespace

int32_t PluginHook::Initialize()
{
    return Call(kOpInitialize, kLockUI, nullptr);
}

int32_t PluginHook::Uninitialize()
{
    return Call(kOpUninitialize, kLockUI, nullptr);
}

// The member is set before the call and keeps its value whatever the core answers; ClearCoreFlag
// mirrors this.
int32_t PluginHook::SetCoreFlag()
{
    m_bCoreFlag = true;
    return Call(kOpReserved2, kLockUI, nullptr);
}

int32_t PluginHook::ClearCoreFlag()
{
    m_bCoreFlag = false;
    return Call(kOpReserved3, kLockUI, nullptr);
}

// A failed call also gives 0, so callers cannot tell it from a plug-in without parameters.
uint32_t PluginHook::GetParameterCount(uint32_t uLock)
{
    ParameterCountRecord record{0};
    return Call(kOpGetParameterCount, uLock, &record) == kResultDone ? record.uCount : 0;
}

// pRecords must point to ParameterDescription records with room for uCapacity of them; the void
// pointer hides that type from the compiler.
int32_t PluginHook::GetParameterInfo(uint32_t uLock, uint32_t uCapacity, void* pRecords)
{
    ParameterInfoRequest request{uCapacity, static_cast<ParameterDescription*>(pRecords)};
    return Call(kOpGetParameterInfo, uLock, &request);
}

// The index travels in and the value comes back in the same record. A failure reads as 0.0, the
// same as a parameter that really is at zero.
float PluginHook::GetParameterValue(uint32_t uLock, uint32_t uIndex)
{
    ParameterValueRecord record{uIndex, 0.0f};
    return Call(kOpGetParameterValue, uLock, &record) == kResultDone ? record.fValue : 0.0f;
}

int32_t PluginHook::SetParameterValue(uint32_t uLock, uint32_t uIndex, float fValue)
{
    ParameterValueRecord record{uIndex, fValue};
    return Call(kOpSetParameterValue, uLock, &record);
}

// Stores the format and its reciprocals, then tells the core. The members are updated before the
// call, so they hold the new format even if the core refuses it.
void PluginHook::SetAudioFormat(uint32_t uLock, float fRate, uint32_t uChannelConfig, checked_float secondaryRate)
{
    // An unchanged format never reaches the core, which makes repeated calls with the same values
    // cheap.
    if (fRate == m_fSampleRate && uChannelConfig == m_settings.uChannelConfig &&
        SameSecondary(secondaryRate, m_bSecondaryRate, m_fSecondaryRate))
        return;
    m_fSampleRate = fRate;
    m_fSampleRateInv = 1.0f / fRate;
    m_bSecondaryRate = secondaryRate.bValid;
    m_fSecondaryRate = secondaryRate.bValid ? secondaryRate.fValue : 0.0f;
    m_bSecondaryRateInv = secondaryRate.bValid;
    m_fSecondaryRateInv = secondaryRate.bValid ? 1.0f / secondaryRate.fValue : 0.0f;
    m_settings.uChannelConfig = uChannelConfig;
    // Without a secondary rate the main one stands in and the flag tells them apart: 48000 alone
    // is sent as 48000, 48000, 0, while 48000 with 96000 is sent as 48000, 96000, 1.
    AudioFormatRecord record{fRate, secondaryRate.bValid ? secondaryRate.fValue : fRate, secondaryRate.bValid ? 1u : 0u,
                             uChannelConfig};
    Call(kOpSetAudioFormat, uLock, &record);
}

uint32_t PluginHook::GetLatency(uint32_t uLock)
{
    LatencyRecord record{0};
    return Call(kOpGetLatency, uLock, &record) == kResultDone ? record.uLatency : 0;
}

// A plain start is sent once: m_bProcessing swallows repeats until StopProcessing clears it. With
// bKeepState the request always goes to the core and the member is left alone, so such a stop and
// start can be nested inside a running session without disturbing it.
int32_t PluginHook::StartProcessing(uint32_t uLock, bool bKeepState)
{
    if (!bKeepState)
    {
        if (m_bProcessing)
            return kResultDone;
        m_bProcessing = true;
    }
    ProcessingStateRecord record{1, bKeepState ? 1u : 0u};
    return Call(kOpSetProcessingState, uLock, &record);
}

// The counterpart of StartProcessing: a plain stop without an earlier plain start returns done
// without a call, and a stop with bKeepState leaves m_bProcessing as it was.
int32_t PluginHook::StopProcessing(uint32_t uLock, bool bKeepState)
{
    if (!bKeepState)
    {
        if (!m_bProcessing)
            return kResultDone;
        m_bProcessing = false;
    }
    ProcessingStateRecord record{0, bKeepState ? 1u : 0u};
    return Call(kOpSetProcessingState, uLock, &record);
}

int32_t PluginHook::Reset()
{
    return Call(kOpReset, kLockProcessing, nullptr);
}

// Both arrays are handed over by pointer and must hold uCount entries, one offset for each MIDI
// word.
int32_t PluginHook::ProcessMidi(uint32_t uCount, const uint32_t* pWords, const uint32_t* pOffsets)
{
    MidiEventsRecord record{uCount, pWords, pOffsets};
    return Call(kOpProcessMidi, kLockProcessing, &record);
}

uint32_t PluginHook::TransformQuery(uint32_t uLock, uint32_t uValue)
{
    TransformWordRecord record{uValue};
    return Call(kOpTransformQuery, uLock, &record) == kResultDone ? record.uWord : 0;
}

int32_t PluginHook::TransformSet(uint32_t uLock, uint32_t uValue)
{
    TransformWordRecord record{uValue};
    return Call(kOpTransformSet, uLock, &record);
}

int32_t PluginHook::TransformNotify(uint32_t uLock)
{
    return Call(kOpTransformNotify, uLock, nullptr);
}

// Each output pointer may be null. On a failed call the outputs stay untouched and the result is
// false, which is also what a successful call gives when the core's result word is 0.
bool PluginHook::TransformExchange(uint32_t uLock, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t* pOut1,
                                   bool* pOut2, uint32_t* pOut3)
{
    // Zeroed so that an output the core leaves unwritten reads as 0 and not as stack contents.
    TransformExchangeArea area{};
    area.record.auValues[0] = a;
    area.record.auValues[1] = b;
    area.record.auValues[2] = c;
    area.record.auValues[3] = d;
    if (Call(kOpTransformExchange, uLock, &area) != kResultDone)
        return false;
    if (pOut1 != nullptr)
        *pOut1 = area.record.uByAddress;
    if (pOut2 != nullptr)
        *pOut2 = area.record.bFlag != 0;
    if (pOut3 != nullptr)
        *pOut3 = area.auByAddress[0];
    return area.record.uResult != 0;
}

int32_t PluginHook::EditorCommand(EditorCommandRecord* pRecord)
{
    return Call(kOpEditorCommand, kLockUI, pRecord);
}

int32_t PluginHook::StateCommand(StateCommandRecord* pRecord)
{
    return Call(kOpStateCommand, kLockUI, pRecord);
}

// Success needs two things: the call itself must be done and the core must not have set bFailed in
// the record. An empty chunk counts as loaded without asking the core.
bool PluginHook::LoadStateChunk(const std::vector<uint8_t>& chunk)
{
    if (chunk.empty())
        return true;
    StateChunkRecord record{};
    record.uSize = static_cast<uint32_t>(chunk.size());
    record.pData = chunk.data();
    return Call(kOpLoadStateChunk, kLockUI, &record) == kResultDone && record.bFailed == 0;
}

uint32_t PluginHook::DefinitionQuery()
{
    DefinitionQueryRecord record{};
    return QueryDefinition(record) ? record.uEntryCount : 0;
}

// uSize is the byte count that goes with pData; the data is passed on by pointer and not copied
// here.
int32_t PluginHook::HostMessage(uint32_t uLock, uint32_t uCode, uint32_t uSize, const void* pData)
{
    HostMessageRecord record{uCode, uSize, pData};
    return Call(kOpHostMessage, uLock, &record);
}

// ---- Saved states

uint32_t PluginHook::GetStateSize()
{
    // Left at its initial sub-operation, the record asks only for the payload size. The header is
    // added so the result matches the blob that ReadState builds.
    StateCommandRecord record{};
    if (StateCommand(&record) != kResultDone || record.bFailed != 0)
        return 0;
    return record.uSize + kStateHeaderSize;
}

bool PluginHook::GetState(std::vector<uint8_t>& blob)
{
    return ReadState(blob, 2, true);
}

bool PluginHook::GetDefaultState(std::vector<uint8_t>& blob)
{
    return ReadState(blob, 1, false);
}

// Asks for the payload size, lays out the blob as header plus payload, then has the core fill the
// part behind the header. When it returns false after the size query, the blob has already been
// replaced, so callers must not use its contents.
bool PluginHook::ReadState(std::vector<uint8_t>& blob, uint32_t uSubOperation, bool bSkipEmpty)
{
    StateCommandRecord sizeRecord{};
    if (StateCommand(&sizeRecord) != kResultDone || sizeRecord.bFailed != 0)
        return false;
    const uint32_t uPayload = sizeRecord.uSize;
    blob.assign(size_t(uPayload) + kStateHeaderSize, 0);
    WriteStateHeader(blob.data(), uPayload);
    // For the current state an empty payload is complete with its header alone. The default state
    // passes false here and still asks the core, with a null buffer.
    if (uPayload == 0 && bSkipEmpty)
        return true;
    StateCommandRecord read{};
    read.uSubOperation = uSubOperation;
    read.uSize = uPayload;
    read.pBuffer = uPayload != 0 ? blob.data() + kStateHeaderSize : nullptr;
    if (StateCommand(&read) != kResultDone)
        return false;
    // The core must report exactly the size it announced, since the header already carries that
    // number.
    return read.bFailed == 0 && read.uSize == uPayload;
}

// ---- Definition entries

bool PluginHook::QueryDefinition(DefinitionQueryRecord& record)
{
    return Call(kOpDefinitionQuery, kLockUI, &record) == kResultDone && record.bFailed == 0;
}

// Works in three steps on one record: sub-operation 1 gives the name length, 2 the data size, and
// 3 fills both buffers. strName changes only if all three succeed, but data is already resized
// when the last one fails.
void PluginHook::GetDefinitionEntry(uint32_t uIndex, String& strName, std::vector<uint8_t>& data)
{
    DefinitionQueryRecord record{};
    record.uEntryIndex = uIndex;
    record.uSubOperation = 1;
    if (!QueryDefinition(record))
        return;
    // Saved now because the next query reuses uValue for the data size.
    const uint32_t uNameLength = record.uValue;
    record.uSubOperation = 2;
    if (!QueryDefinition(record))
        return;
    data.resize(record.uValue);
    std::vector<char> name(size_t(uNameLength) + 1, '\0');
    // The core asks for both buffers even when the data is empty.
    uint8_t uNoData = 0;
    record.uSubOperation = 3;
    record.pText = name.data();
    record.pData = data.empty() ? &uNoData : data.data();
    if (!QueryDefinition(record))
        return;
    // The buffer has one byte more than the name, so a length of 5 gives 6 bytes and the
    // terminator goes to index 5, even if the core wrote there.
    name[uNameLength] = '\0';
    strName = String(name.data());
}

// Sub-operation 4 gives the length and 5 the text. A failure in either step, or a length of zero,
// falls back to "Default".
String PluginHook::GetDefinitionName()
{
    DefinitionQueryRecord record{};
    record.uSubOperation = 4;
    if (!QueryDefinition(record) || record.uValue == 0)
        return "Default";
    const uint32_t uLength = record.uValue;
    std::vector<char> text(size_t(uLength) + 1, '\0');
    record.uSubOperation = 5;
    record.pText = text.data();
    if (!QueryDefinition(record))
        return "Default";
    text[uLength] = '\0';
    return String(text.data());
}

// ---- Host time

void PluginHook::SetHostTempo(double dTempo)
{
    m_timeInfo.dTempo = dTempo;
}

void PluginHook::SetHostTransportState(int32_t iState)
{
    m_timeInfo.nTransportState = iState;
}

void PluginHook::SetHostTimeSignature(int32_t iNumerator, int32_t iDenominator)
{
    m_timeInfo.nTimeSigNumerator = iNumerator;
    m_timeInfo.nTimeSigDenominator = iDenominator;
}

// Marks the position valid as it is stored. None of these setters clears a valid mark again, so a
// value once given stays valid until other code resets it.
void PluginHook::SetHostSamplePosition(double dPosition)
{
    m_timeInfo.dSamplePosition = dPosition;
    m_timeInfo.bSamplePositionValid = 1;
}

void PluginHook::SetHostMusicalPosition(double dQuarters)
{
    m_timeInfo.dPPQPosition = dQuarters;
    m_timeInfo.bPPQPositionValid = 1;
}

void PluginHook::SetHostTimePair1(double dFirst, double dSecond)
{
    m_timeInfo.adReserved[0] = dFirst;
    m_timeInfo.adReserved[1] = dSecond;
    m_timeInfo.abReservedValid[0] = 1;
    m_timeInfo.abReservedValid[1] = 1;
}

// Fills slots 2 and 3 of the array whose first two slots belong to SetHostTimePair1.
void PluginHook::SetHostTimePair2(double dFirst, double dSecond)
{
    m_timeInfo.adReserved[2] = dFirst;
    m_timeInfo.adReserved[3] = dSecond;
    m_timeInfo.abReservedValid[2] = 1;
    m_timeInfo.abReservedValid[3] = 1;
}

void PluginHook::SetHostTimeSwitch(bool bOn)
{
    m_timeInfo.nReservedFlag = bOn ? 1 : 0;
    m_timeInfo.bReservedFlagValid = 1;
}

void PluginHook::SetHostTimePair3(double dFirst, double dSecond)
{
    m_timeInfo.adReserved2[0] = dFirst;
    m_timeInfo.adReserved2[1] = dSecond;
    m_timeInfo.abReserved2Valid[0] = 1;
    m_timeInfo.abReserved2Valid[1] = 1;
}

// ---- Threads

void PluginHook::MarkUIThread()
{
    // The id is stored before the known flag, so a thread that sees the flag set also finds a
    // stored id. MarkProcessThread keeps the same order.
    m_uiThread.store(std::this_thread::get_id());
    m_bUIThreadKnown.store(true);
}

void PluginHook::MarkProcessThread()
{
    m_processThread.store(std::this_thread::get_id());
    m_bProcessThreadKnown.store(true);
}

// False on every thread until MarkUIThread has run; a later mark from another thread moves the
// role there.
bool PluginHook::IsUIThread() const
{
    return m_bUIThreadKnown.load() && m_uiThread.load() == std::this_thread::get_id();
}

bool PluginHook::IsProcessThread() const
{
    return m_bProcessThreadKnown.load() && m_processThread.load() == std::this_thread::get_id();
}

// ---- Requests from the core

int32_t PluginHook::OnHostQuery(uint32_t /*uLockIndex*/, uint32_t /*uCode*/, uint32_t /*uSize*/, void* /*pBuffer*/)
{
    return kResultNoRecord;
}

// A hook that keeps no parameters or latency of its own ignores both reports.
void PluginHook::OnParameterEdit(int32_t /*iKind*/, int32_t /*iIndex*/, float /*fValue*/) {}

// Likewise the latency report.
void PluginHook::OnLatencyChanged(int32_t /*iFrames*/) {}

bool PluginHook::OnHostRequest(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/, int32_t* /*piOut*/)
{
    return false;
}

// The bool from OnHostRequest travels back in the record as 1 or 0. The return value 0 only says
// that the request was delivered, even when the hook declined it.
int32_t PluginHook::DispatchHostRequest(void* pRecord)
{
    auto* pRequest = static_cast<HostRequestRecord*>(pRecord);
    const bool bAnswer = OnHostRequest(pRequest->aiArguments[0], pRequest->aiArguments[1], pRequest->aiArguments[2],
                                       pRequest->aiArguments[3], &pRequest->iOut);
    pRequest->iAnswer = bAnswer ? 1 : 0;
    return 0;
}

// The core's way back into the host: it checks the call, recovers the hook from the context
// pointer and routes the operation to a virtual handler.
int32_t PluginHook::HostCallback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pHostContext,
                                 void* pRecord)
{
    // The host's own codes: they differ from the entry's.
    enum : int32_t
    {
        kWrongVersion = 1,
        kNotHandled = 2,
        kNoContext = 3,
        kNoRecord = 4,
    };
    // Checked first, because the meaning of the operations and records depends on both sides using
    // the same version.
    if (iVersion != kPluginCoreVersion)
        return kWrongVersion;
    // With larger codes refused here, the default case below sees only codes under kHostOpQuery
    // that have no case of their own.
    if (uOperation > kHostOpQuery)
        return kNotHandled;
    // The context must have been passed as a PluginHook pointer; a void pointer made from another
    // type in the hierarchy need not convert back correctly.
    auto* pHook = static_cast<PluginHook*>(pHostContext);
    if (pHook == nullptr)
        return kNoContext;
    if (pRecord == nullptr)
        return kNoRecord;
    switch (uOperation)
    {
    case kHostOpParameterEdit:
    {
        float fValue = 0.0f;
        // The third word, at byte 8, holds a float, so its bits are copied instead of being read
        // as an integer and converted.
        std::memcpy(&fValue, static_cast<const uint8_t*>(pRecord) + 8, sizeof fValue);
        pHook->OnParameterEdit(Word(pRecord, 0), Word(pRecord, 1), fValue);
        return 0;
    }
    case kHostOpLatencyChanged:
        pHook->OnLatencyChanged(Word(pRecord, 0));
        return 0;
    case kHostOpQuery:
    {
        auto* pQuery = static_cast<HostQueryRecord*>(pRecord);
        // Here the handler's own result goes back to the core, so overrides share the number range
        // with the codes above. SAPlugin's 5 and 6 stay clear of 1 to 4.
        return pHook->OnHostQuery(uLockIndex, pQuery->uCode, pQuery->uSize, pQuery->pBuffer);
    }
    default:
        return pHook->DispatchHostRequest(pRecord);
    }
}
