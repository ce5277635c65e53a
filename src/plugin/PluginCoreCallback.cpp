#include "plugin/PluginCoreCallback.h"

#include "Audio/SampleRates.h"
#include "Util/ScopedLock.h"
#include "Util/String.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCore.h"
#include "plugin/PluginDescriptionWriter.h"
#include "plugin/ThreadController.h"

namespace
{
enum class LockRule
{
    ZeroOrOne,
    ProcessingOnly,
    UIOnly,
    Any,
};

LockRule RuleOf(uint32_t uOperation)
{
    if (uOperation >= kOpReset && uOperation <= kOpProcessMidi)
        return LockRule::ProcessingOnly;
    if (uOperation >= kOpTransformQuery && uOperation <= kOpTransformExchange)
        return LockRule::Any;
    if (uOperation >= kOpEditorCommand && uOperation <= kOpLoadStateChunk)
        return LockRule::UIOnly;
    return LockRule::ZeroOrOne;
}

bool LockAllowed(LockRule rule, uint32_t uLockIndex)
{
    switch (rule)
    {
    case LockRule::ZeroOrOne:
        return uLockIndex <= 1;
    case LockRule::ProcessingOnly:
        return uLockIndex == 0;
    case LockRule::UIOnly:
        return uLockIndex == 1;
    default:
        return true;
    }
}

// Which locks the entry point holds around an operation.
enum class LockSet
{
    Named,            // the lock the caller names
    UI,               // the UI lock, whichever the caller names: the operation works on the document
    UIThenProcessing, // both, in the instance's one lock order
};

// Initialisation and the host message open documents, which belong to the user-interface
// side: they run under the UI lock (and take the processing lock, in order, only for as long
// as they run a command at once). The format change rebuilds the elements under both locks.
LockSet LockSetOf(uint32_t uOperation)
{
    if (uOperation == kOpInitialize || uOperation == kOpHostMessage)
        return LockSet::UI;
    if (uOperation == kOpSetAudioFormat)
        return LockSet::UIThenProcessing;
    return LockSet::Named;
}

// Operations whose record is checked before the lock is taken.
bool NeedsRecordFirst(uint32_t uOperation)
{
    return (uOperation >= kOpGetParameterCount && uOperation <= kOpSetProcessingState) ||
           uOperation >= kOpEditorCommand;
}

int32_t CreateInstance(PluginInstanceArgs* pArgs)
{
    // Without a place to store it the host could never reach or free the instance.
    if (!pArgs || !pArgs->ppInstance)
        return kResultNoRecord;
    // An unusable rate makes no instance (Audio::IsUsableHostRate): the host is told it was
    // not handled, and finds no instance where it asked for one.
    if (!Audio::IsUsableHostRate(pArgs->fSampleRate))
    {
        *pArgs->ppInstance = nullptr;
        return kResultNotHandled;
    }
    pArgs->szResourceFolder[sizeof(pArgs->szResourceFolder) - 1] = 0;
    pArgs->szCoreConfig[sizeof(pArgs->szCoreConfig) - 1] = 0;
    std::unique_ptr<Plugin> pPlugin =
        Plugin::Create(pArgs->pfnHostCallback, pArgs->pHostContext, String(pArgs->szResourceFolder),
                       String(pArgs->szCoreConfig), pArgs->uHostKind, pArgs->fSampleRate, pArgs->uChannelConfig);
    // The host owns the instance from here on; operation 6 deletes it.
    *pArgs->ppInstance = pPlugin.release();
    return kResultDone;
}

// The work of one instance operation; the caller holds the lock.
int32_t Work(uint32_t uOperation, uint32_t uLockIndex, PluginCore* pInstance, void* pRecord)
{
    switch (uOperation)
    {
    case kOpReserved2:
    case kOpReserved3:
        return kResultDone;
    case kOpInitialize:
        pInstance->Initialize();
        return kResultDone;
    case kOpUninitialize:
        pInstance->Uninitialize();
        return kResultDone;
    case kOpGetParameterCount:
        return pInstance->GetParameterCount(&static_cast<ParameterCountRecord*>(pRecord)->uCount);
    case kOpGetParameterInfo:
    {
        auto* pRequest = static_cast<ParameterInfoRequest*>(pRecord);
        return pInstance->GetParameterInfo(pRequest->uCapacity, pRequest->pRecords);
    }
    case kOpGetParameterValue:
        return pInstance->GetParameterValue(uLockIndex, static_cast<ParameterValueRecord*>(pRecord));
    case kOpSetParameterValue:
        return pInstance->SetParameterValue(uLockIndex, static_cast<ParameterValueRecord*>(pRecord));
    case kOpSetAudioFormat:
    {
        auto* pFormat = static_cast<AudioFormatRecord*>(pRecord);
        // Refused before anything changes: the instance keeps its elements at its last good rate.
        if (!Audio::IsUsableHostRate(pFormat->fSampleRate))
            return kResultNotHandled;
        bool bSecondValid = pFormat->bSecondRateValid != 0;
        pInstance->SetAudioFormat(uLockIndex, pFormat->fSampleRate, pFormat->uChannelConfig,
                                  bSecondValid ? pFormat->fSecondRate : 0.0f, bSecondValid);
        return kResultDone;
    }
    case kOpGetLatency:
        static_cast<LatencyRecord*>(pRecord)->uLatency = pInstance->GetLatency(uLockIndex);
        return kResultDone;
    case kOpSetProcessingState:
    {
        auto* pState = static_cast<ProcessingStateRecord*>(pRecord);
        pInstance->SetProcessingState(uLockIndex, pState->bStart != 0, pState->bKeep != 0);
        return kResultDone;
    }
    case kOpReset:
        pInstance->Reset();
        return kResultDone;
    case kOpProcess:
    {
        auto* pProcess = static_cast<ProcessRecord*>(pRecord);
        if (!pProcess)
            return kResultNoRecord;
        if (pProcess->uFrames == 0)
            return kResultDone;
        pInstance->BeginProcess(pProcess->uAuxBusCount, pProcess->ppAuxBuses);
        pInstance->Process(pProcess->uFrames, pProcess->ppChannels, pProcess->pTimeInfo, pProcess->bFlagA != 0,
                           pProcess->bFlagB != 0);
        pInstance->EndProcess();
        return kResultDone;
    }
    case kOpProcessMidi:
    {
        auto* pMidi = static_cast<MidiEventsRecord*>(pRecord);
        if (!pMidi)
            return kResultNoRecord;
        if (pMidi->uCount > 0)
            pInstance->ProcessMidi(pMidi->uCount, pMidi->pMessages, pMidi->pOffsets);
        return kResultDone;
    }
    case kOpTransformQuery:
    {
        auto* pWord = static_cast<TransformWordRecord*>(pRecord);
        if (!pWord)
            return kResultNoRecord;
        pWord->uWord = pInstance->TransformQuery(pWord->uWord);
        return kResultDone;
    }
    case kOpTransformSet:
    {
        auto* pWord = static_cast<TransformWordRecord*>(pRecord);
        if (!pWord)
            return kResultNoRecord;
        pInstance->TransformSet(pWord->uWord);
        return kResultDone;
    }
    case kOpTransformNotify:
        pInstance->TransformNotify();
        return kResultDone;
    case kOpTransformExchange:
    {
        auto* pExchange = static_cast<TransformExchangeRecord*>(pRecord);
        if (!pExchange)
            return kResultNoRecord;
        bool bFlag = pExchange->bFlag != 0;
        uint8_t* pBuffer = reinterpret_cast<uint8_t*>(pExchange) + sizeof(TransformExchangeRecord);
        uint8_t uResult =
            pInstance->TransformExchange(pExchange->auValues[0], pExchange->auValues[1], pExchange->auValues[2],
                                         pExchange->auValues[3], &pExchange->uByAddress, &bFlag, pBuffer);
        pExchange->bFlag = bFlag ? 1 : 0;
        pExchange->uResult = uResult;
        return kResultDone;
    }
    case kOpEditorCommand:
        return PluginCore::DispatchEditorCommand(pInstance, static_cast<EditorCommandRecord*>(pRecord));
    case kOpStateCommand:
        return PluginCore::DispatchStateCommand(pInstance, static_cast<StateCommandRecord*>(pRecord));
    case kOpLoadStateChunk:
    {
        auto* pChunk = static_cast<StateChunkRecord*>(pRecord);
        if (!pInstance->LoadStateChunk(pChunk->uSize, pChunk->pData))
            pChunk->bFailed = 1;
        return kResultDone;
    }
    case kOpDefinitionQuery:
        return PluginDescriptionWriter::DefinitionQuery(pInstance, static_cast<DefinitionQueryRecord*>(pRecord));
    case kOpHostMessage:
    {
        auto* pMessage = static_cast<HostMessageRecord*>(pRecord);
        return pInstance->HostMessage(uLockIndex, pMessage->uCode, pMessage->bFlag, pMessage->pData);
    }
    default:
        return kResultUnknownOperation;
    }
}
} // namespace

extern "C" int32_t PluginCoreCallback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, PluginCore* pInstance,
                                      void* pRecord)
{
    if (iVersion != kPluginCoreVersion)
        return kResultWrongVersion;
    if (uOperation > kOpLast)
        return kResultUnknownOperation;
    if (uOperation == kOpDescribePlugin)
        return PluginDescriptionWriter::DescribePlugin(static_cast<DescribeRequest*>(pRecord));
    if (uOperation == kOpCreateInstance)
        return CreateInstance(static_cast<PluginInstanceArgs*>(pRecord));
    if (!pInstance)
        return kResultNoInstance;
    if (NeedsRecordFirst(uOperation) && !pRecord)
        return kResultNoRecord;
    if (uOperation == kOpDestroyInstance)
    {
        delete pInstance;
        return kResultDone;
    }
    if (!LockAllowed(RuleOf(uOperation), uLockIndex))
        return kResultLockNotAllowed;

    // One order for the two locks: the UI lock first, then the processing lock. An operation
    // that may hold both takes the UI lock first, whatever lock it names; otherwise a format
    // change named with lock 0 on one thread and a state load or a processing-state change
    // under lock 1 on another would wait for each other for good.
    ThreadController& controller = pInstance->GetThreadController();
    const LockSet locks = LockSetOf(uOperation);
    Util::ScopedLock firstLock(locks == LockSet::Named ? controller.GetLock(uLockIndex) : controller.GetUILock());
    if (locks == LockSet::UIThenProcessing)
    {
        Util::ScopedLock processingLock(controller.GetProcessingLock());
        return Work(uOperation, uLockIndex, pInstance, pRecord);
    }
    return Work(uOperation, uLockIndex, pInstance, pRecord);
}
