/*
 * Keeps what the host passed at creation and carries calls both ways between host and instance.
 * Outgoing notifications and queries fill a record on the stack and go through CallHost, which
 * adds the interface version and the host's context. Incoming editor and state commands are
 * matched by uSubOperation to a virtual method, whose answers go back into the same record. The
 * dispatchers take no lock themselves, so the caller must already hold the user-interface lock.
 */
#include "plugin/PluginCore.h"

#include "plugin/HostWindowHolder.h"
#include "plugin/PluginFactory.h"
#include "plugin/ThreadController.h"

// Only the definition's address is kept, so the registry's object must outlive the instance.
PluginCore::PluginCore(HostCallback pfnHostCallback, void* pHostContext, const String& strResourceFolder,
                       const String& strCoreConfig, uint32_t uHostKind)
    : m_strCoreConfig(strCoreConfig)
    , m_pDefinition(&PluginFactory::GetDefinitionForKey(strCoreConfig))
    , m_pfnHostCallback(pfnHostCallback)
    , m_pHostContext(pHostContext)
    , m_strResourceFolder(strResourceFolder)
    , m_uHostKind(uHostKind)
    , m_pThreadController(new ThreadController("PluginCore"))
{
}

PluginCore::~PluginCore()
{
    // Derived destructors have already run here; the controller goes while the other members still
    // exist.
    m_pThreadController.reset();
}

bool PluginCore::CompareState(uint32_t, const uint8_t*, float, bool& bEqual)
{
    // This default reads no data: every chunk counts as well formed but different, so
    // sub-operation 4 leaves bFailed alone and stores bEqual 0.
    bEqual = false;
    return true;
}

int32_t PluginCore::CallHost(uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
{
    // A host that gave no callback answers nothing.
    if (!m_pfnHostCallback)
        return kResultNotHandled;
    return m_pfnHostCallback(kPluginCoreVersion, uOperation, uLockIndex, m_pHostContext, pRecord);
}

int32_t PluginCore::NotifyHostParameter(uint32_t uLockIndex, uint32_t uKind, uint32_t uIndex, float fValue)
{
    // The record lives in this stack frame, so its address is valid only until the callback
    // returns.
    HostParameterEditRecord record{uKind, uIndex, fValue};
    return CallHost(kHostOpParameterEdit, uLockIndex, &record);
}

int32_t PluginCore::NotifyHostLatency(uint32_t uLockIndex, uint32_t uLatency)
{
    HostLatencyRecord record{uLatency};
    return CallHost(kHostOpLatencyChanged, uLockIndex, &record);
}

int32_t PluginCore::QueryHost(uint32_t uLockIndex, uint32_t uCode, uint32_t uSize, void* pBuffer)
{
    HostQueryRecord record{uCode, uSize, pBuffer};
    return CallHost(kHostOpQuery, uLockIndex, &record);
}

int32_t PluginCore::DispatchStateCommand(PluginCore* pInstance, StateCommandRecord* pRecord)
{
    if (!pRecord)
        return kResultNoRecord;
    switch (pRecord->uSubOperation)
    {
    case 0:
        pRecord->uSize = pInstance->GetStateSize();
        return kResultDone;
    case 1:
        // Failure shows only in bFailed, while the result stays kResultDone; the caller must clear
        // the flag beforehand to tell the outcomes apart.
        if (!pInstance->GetDefaultState(pRecord->uSize, pRecord->pBuffer))
            pRecord->bFailed = 1;
        return kResultDone;
    case 2:
        if (!pInstance->GetState(pRecord->uSize, pRecord->pBuffer))
            pRecord->bFailed = 1;
        return kResultDone;
    case 3:
        if (!pInstance->SetState(pRecord->uSize, pRecord->pBuffer))
            pRecord->bFailed = 1;
        return kResultDone;
    case 4:
    {
        bool bEqual = false;
        // For a malformed chunk bEqual keeps the caller's old value, so bFailed must be read
        // first.
        if (!pInstance->CompareState(pRecord->uSize, pRecord->pBuffer, pRecord->fTolerance, bEqual))
            pRecord->bFailed = 1;
        else
            pRecord->bEqual = bEqual ? 1 : 0;
        return kResultDone;
    }
    default:
        return kResultNotHandled;
    }
}

int32_t PluginCore::DispatchEditorCommand(PluginCore* pInstance, EditorCommandRecord* pRecord)
{
    if (!pRecord)
        return kResultNoRecord;
    switch (pRecord->uSubOperation)
    {
    case 0:
    {
        // The dispatcher's reference goes at the end of the scope; the holder lives on
        // only when the editor kept one.
        SharedPtr<HostWindowHolder> holder;
        bool bOpened = pInstance->OpenEditor(pRecord->hParent, pRecord->iX, pRecord->iY, pRecord->uWindowMode, holder);
        return bOpened ? kResultDone : kResultEditorNotOpened;
    }
    case 1:
        // A close asked for by the host saves the parameters but does not clear the replies.
        pInstance->CloseEditor(false, true);
        return kResultDone;
    case 2:
        pInstance->EditorCommand2();
        return kResultDone;
    case 3:
        pInstance->EditorCommand3();
        return kResultDone;
    case 4:
        pInstance->InvalidateEditor();
        return kResultDone;
    case 5:
        pRecord->bMayClose = pInstance->ConfirmCloseEditor() ? 1 : 0;
        return kResultDone;
    case 6:
        pRecord->hEditorWindow = pInstance->GetEditorWindow();
        return kResultDone;
    case 7:
        pRecord->pCleared = nullptr;
        return kResultDone;
    case 8:
        pInstance->MoveEditorContent(pRecord->iX, pRecord->iY);
        return kResultDone;
    case 9:
        pInstance->ResizeEditorWindow(pRecord->iWidth, pRecord->iHeight);
        return kResultDone;
    // Sub-operation 10, for example, ends here with result 6 and the record unchanged.
    default:
        return kResultNotHandled;
    }
}
