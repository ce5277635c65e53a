#pragma once

#include <cstddef>
#include <cstdint>

// The records that cross PluginCoreCallback: plain C structs in the machine's native byte
// order with real 64-bit pointers. Host and core are built separately, so every size and
// offset below is pinned by a static_assert and must never change.

class PluginCore;
struct HostTimeInfo;
struct ParameterDescription;
struct PluginDescription;

// A native window handle as hosts hand it over (opaque to the core's framework).
using WindowRef = void*;

// The host's callback: the same shape as the core's entry point.
using HostCallback = int32_t (*)(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pHostContext,
                                 void* pRecord);

// The interface version that both sides pass.
constexpr int32_t kPluginCoreVersion = 1013;

// Operation numbers of PluginCoreCallback.
enum PluginCoreOperation : uint32_t
{
    kOpDescribePlugin = 0,
    kOpCreateInstance = 1,
    kOpReserved2 = 2,
    kOpReserved3 = 3,
    kOpInitialize = 4,
    kOpUninitialize = 5,
    kOpDestroyInstance = 6,
    kOpGetParameterCount = 7,
    kOpGetParameterInfo = 8,
    kOpGetParameterValue = 9,
    kOpSetParameterValue = 10,
    kOpSetAudioFormat = 11,
    kOpGetLatency = 12,
    kOpSetProcessingState = 13,
    kOpReset = 14,
    kOpProcess = 15,
    kOpProcessMidi = 16,
    kOpTransformQuery = 17,
    kOpTransformSet = 18,
    kOpTransformNotify = 19,
    kOpTransformExchange = 20,
    kOpEditorCommand = 21,
    kOpStateCommand = 22,
    kOpLoadStateChunk = 23,
    kOpDefinitionQuery = 24,
    kOpHostMessage = 25,
    kOpLast = kOpHostMessage,
};

// Result codes of PluginCoreCallback.
enum PluginCoreResult : int32_t
{
    kResultDone = 0,
    kResultWrongVersion = 1,
    kResultLockNotAllowed = 2,
    kResultUnknownOperation = 3,
    kResultNoInstance = 4,
    kResultNoRecord = 5,
    kResultNotHandled = 6,
    kResultEditorNotOpened = 7,
    kResultUnknownParameterKind = 8,
};

// Lock indices: 0 names the processing lock, 1 the user-interface lock.
constexpr uint32_t kLockProcessing = 0;
constexpr uint32_t kLockUI = 1;

// Operation 0.
struct DescribeRequest
{
    char szCoreConfig[1024];
    PluginDescription* pDescription;
};

// Operation 1.
struct PluginInstanceArgs
{
    HostCallback pfnHostCallback;
    void* pHostContext;
    char szResourceFolder[2048];
    char szCoreConfig[1024];
    uint32_t uHostKind; // 0 standalone, 1 DX, 2 VST, 3 RTAS, 4 AS, 5 HTDM, 6 AU, 7 MAS
    PluginCore** ppInstance;
    float fSampleRate;
    float fReservedRate; // not read
    uint32_t uReserved;  // not read
    uint32_t uChannelConfig;
    uint32_t uReserved2; // not read
};

// Operation 7.
struct ParameterCountRecord
{
    uint32_t uCount;
};

// Operation 8.
struct ParameterInfoRequest
{
    uint32_t uCapacity;
    ParameterDescription* pRecords;
};

// Operations 9 and 10.
struct ParameterValueRecord
{
    uint32_t uIndex;
    float fValue;
};

// Operation 11.
struct AudioFormatRecord
{
    float fSampleRate;
    float fSecondRate;
    uint32_t bSecondRateValid;
    uint32_t uChannelConfig;
};

// Operation 12.
struct LatencyRecord
{
    uint32_t uLatency;
};

// Operation 13.
struct ProcessingStateRecord
{
    uint32_t bStart;
    uint32_t bKeep;
};

constexpr uint32_t kMaxAuxBuses = 128;

// Operation 15.
struct ProcessRecord
{
    uint32_t uFrames;
    float** ppChannels;
    const HostTimeInfo* pTimeInfo;
    uint32_t uAuxBusCount;
    float** ppAuxBuses[kMaxAuxBuses];
    uint32_t bFlagA;
    uint32_t bFlagB;
};

// Operation 16. Messages: status in bits 31-24, data bytes in bits 23-16 and 15-8.
struct MidiEventsRecord
{
    uint32_t uCount;
    const uint32_t* pMessages;
    const uint32_t* pOffsets;
};

// Operations 17 and 18.
struct TransformWordRecord
{
    uint32_t uWord;
};

// Operation 20; the buffer passed on by address starts right after the record's words.
struct TransformExchangeRecord
{
    uint32_t auValues[4];
    uint32_t uByAddress;
    uint32_t bFlag;
    uint32_t uResult;
};

// Operation 21.
struct EditorCommandRecord
{
    uint32_t uSubOperation;
    WindowRef hParent; // sub-operation 0
    int32_t iX;        // sub-operations 0 and 8
    int32_t iY;
    int32_t iWidth; // sub-operation 9
    int32_t iHeight;
    uint32_t uWindowMode; // sub-operation 0
    uint8_t aUnused[12];
    void* pCleared;          // set to null by sub-operation 7
    uint32_t bMayClose;      // out, sub-operation 5
    WindowRef hEditorWindow; // out, sub-operation 6
};

// Operation 22.
struct StateCommandRecord
{
    uint32_t uSubOperation;
    uint8_t bFailed; // set to 1 on failure, never cleared by the core
    uint32_t uSize;
    uint8_t* pBuffer;
    float fTolerance;
    uint32_t bEqual;
};

// Operation 23.
struct StateChunkRecord
{
    uint8_t bFailed;
    uint32_t uSize;
    const uint8_t* pData;
};

// Operation 24.
struct DefinitionQueryRecord
{
    uint32_t uSubOperation;
    uint32_t bFailed; // not written by the core
    uint32_t uEntryCount;
    uint32_t uEntryIndex;
    uint32_t uValue;
    char* pText;
    uint8_t* pData;
};

// Operation 25.
struct HostMessageRecord
{
    uint32_t uCode;
    uint32_t bFlag;
    const void* pData;
};

// Host callback operations that the core issues.
enum HostCallbackOperation : uint32_t
{
    kHostOpParameterEdit = 0,
    kHostOpLatencyChanged = 1,
    kHostOpQuery = 3,
};

// The kinds of host callback operation 0: an edit of one parameter begins, gives a new value or
// ends; or every parameter changed at once.
enum HostParameterEditKind : uint32_t
{
    kParameterEditBegins = 0,
    kParameterEditValue = 1,
    kParameterEditEnds = 2,
    kParametersAllChanged = 3,
};

// Host callback operation 0, of a HostParameterEditKind.
struct HostParameterEditRecord
{
    uint32_t uKind;
    uint32_t uIndex;
    float fValue;
};

// Host callback operation 1.
struct HostLatencyRecord
{
    uint32_t uLatency;
};

// Host callback operation 3.
struct HostQueryRecord
{
    uint32_t uCode;
    uint32_t uSize;
    void* pBuffer;
};

static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit pointers");
static_assert(sizeof(DescribeRequest) == 1032 && offsetof(DescribeRequest, pDescription) == 1024);
static_assert(sizeof(PluginInstanceArgs) == 3128 && offsetof(PluginInstanceArgs, pHostContext) == 8 &&
              offsetof(PluginInstanceArgs, szResourceFolder) == 16 &&
              offsetof(PluginInstanceArgs, szCoreConfig) == 2064 && offsetof(PluginInstanceArgs, uHostKind) == 3088 &&
              offsetof(PluginInstanceArgs, ppInstance) == 3096 && offsetof(PluginInstanceArgs, fSampleRate) == 3104 &&
              offsetof(PluginInstanceArgs, fReservedRate) == 3108 && offsetof(PluginInstanceArgs, uReserved) == 3112 &&
              offsetof(PluginInstanceArgs, uChannelConfig) == 3116 && offsetof(PluginInstanceArgs, uReserved2) == 3120);
static_assert(sizeof(ParameterCountRecord) == 4);
static_assert(sizeof(ParameterInfoRequest) == 16 && offsetof(ParameterInfoRequest, pRecords) == 8);
static_assert(sizeof(ParameterValueRecord) == 8 && offsetof(ParameterValueRecord, fValue) == 4);
static_assert(sizeof(AudioFormatRecord) == 16 && offsetof(AudioFormatRecord, fSecondRate) == 4 &&
              offsetof(AudioFormatRecord, bSecondRateValid) == 8 && offsetof(AudioFormatRecord, uChannelConfig) == 12);
static_assert(sizeof(LatencyRecord) == 4);
static_assert(sizeof(ProcessingStateRecord) == 8 && offsetof(ProcessingStateRecord, bKeep) == 4);
static_assert(sizeof(ProcessRecord) == 1064 && offsetof(ProcessRecord, ppChannels) == 8 &&
              offsetof(ProcessRecord, pTimeInfo) == 16 && offsetof(ProcessRecord, uAuxBusCount) == 24 &&
              offsetof(ProcessRecord, ppAuxBuses) == 32 && offsetof(ProcessRecord, bFlagA) == 1056 &&
              offsetof(ProcessRecord, bFlagB) == 1060);
static_assert(sizeof(MidiEventsRecord) == 24 && offsetof(MidiEventsRecord, pMessages) == 8 &&
              offsetof(MidiEventsRecord, pOffsets) == 16);
static_assert(sizeof(TransformWordRecord) == 4);
static_assert(sizeof(TransformExchangeRecord) == 28 && offsetof(TransformExchangeRecord, uByAddress) == 16 &&
              offsetof(TransformExchangeRecord, bFlag) == 20 && offsetof(TransformExchangeRecord, uResult) == 24);
static_assert(sizeof(EditorCommandRecord) == 72 && offsetof(EditorCommandRecord, hParent) == 8 &&
              offsetof(EditorCommandRecord, iX) == 16 && offsetof(EditorCommandRecord, iY) == 20 &&
              offsetof(EditorCommandRecord, iWidth) == 24 && offsetof(EditorCommandRecord, iHeight) == 28 &&
              offsetof(EditorCommandRecord, uWindowMode) == 32 && offsetof(EditorCommandRecord, pCleared) == 48 &&
              offsetof(EditorCommandRecord, bMayClose) == 56 && offsetof(EditorCommandRecord, hEditorWindow) == 64);
static_assert(sizeof(StateCommandRecord) == 32 && offsetof(StateCommandRecord, bFailed) == 4 &&
              offsetof(StateCommandRecord, uSize) == 8 && offsetof(StateCommandRecord, pBuffer) == 16 &&
              offsetof(StateCommandRecord, fTolerance) == 24 && offsetof(StateCommandRecord, bEqual) == 28);
static_assert(sizeof(StateChunkRecord) == 16 && offsetof(StateChunkRecord, uSize) == 4 &&
              offsetof(StateChunkRecord, pData) == 8);
static_assert(sizeof(DefinitionQueryRecord) == 40 && offsetof(DefinitionQueryRecord, bFailed) == 4 &&
              offsetof(DefinitionQueryRecord, uEntryCount) == 8 && offsetof(DefinitionQueryRecord, uEntryIndex) == 12 &&
              offsetof(DefinitionQueryRecord, uValue) == 16 && offsetof(DefinitionQueryRecord, pText) == 24 &&
              offsetof(DefinitionQueryRecord, pData) == 32);
static_assert(sizeof(HostMessageRecord) == 16 && offsetof(HostMessageRecord, bFlag) == 4 &&
              offsetof(HostMessageRecord, pData) == 8);
static_assert(sizeof(HostParameterEditRecord) == 12 && offsetof(HostParameterEditRecord, uIndex) == 4 &&
              offsetof(HostParameterEditRecord, fValue) == 8);
static_assert(sizeof(HostLatencyRecord) == 4);
static_assert(sizeof(HostQueryRecord) == 16 && offsetof(HostQueryRecord, uSize) == 4 &&
              offsetof(HostQueryRecord, pBuffer) == 8);
