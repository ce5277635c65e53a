/* The plug-in interface of the core as a host that is not ours declares it, from the interface
 * alone: the version, the operations, the lock indices and the plain records the test hosts
 * use, with their sizes pinned (64-bit), and the little every such host does the same way. */
#pragma once

#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kVersion = 1013,
    kOpCreateInstance = 1,
    kOpInitialize = 4,
    kOpDestroyInstance = 6,
    kOpSetAudioFormat = 11,
    kOpSetProcessingState = 13,
    kOpProcess = 15,
    kOpProcessMidi = 16,
    kOpEditorCommand = 21,
    kOpStateCommand = 22,
    kLockProcessing = 0,
    kLockUI = 1,
};

typedef int32_t (*HostCallback)(int32_t, uint32_t, uint32_t, void*, void*);
typedef int32_t (*EntryPoint)(int32_t, uint32_t, uint32_t, void*, void*);

typedef struct
{
    HostCallback pfnHostCallback;
    void* pHostContext;
    char szResourceFolder[2048];
    char szCoreConfig[1024];
    uint32_t uHostKind;
    void** ppInstance;
    float fSampleRate;
    float fReservedRate;
    uint32_t uReserved;
    uint32_t uChannelConfig;
    uint32_t uReserved2;
} PluginInstanceArgs;
_Static_assert(sizeof(PluginInstanceArgs) == 3128 && offsetof(PluginInstanceArgs, uHostKind) == 3088 &&
                   offsetof(PluginInstanceArgs, ppInstance) == 3096 &&
                   offsetof(PluginInstanceArgs, fSampleRate) == 3104 &&
                   offsetof(PluginInstanceArgs, uChannelConfig) == 3116,
               "instance record");

typedef struct
{
    float fSampleRate;
    float fSecondRate;
    uint32_t bSecondRateValid;
    uint32_t uChannelConfig;
} AudioFormatRecord;
_Static_assert(sizeof(AudioFormatRecord) == 16, "audio format record");

typedef struct
{
    uint32_t bStart;
    uint32_t bKeep;
} ProcessingStateRecord;
_Static_assert(sizeof(ProcessingStateRecord) == 8, "processing state record");

#pragma pack(push, 4)
typedef struct
{
    double dTempo;
    int32_t nTransportState;
    int32_t nTimeSigNumerator;
    int32_t nTimeSigDenominator;
    double dSamplePosition;
    uint32_t bSamplePositionValid;
    double dPPQPosition;
    uint32_t bPPQPositionValid;
    double adReserved[4];
    uint32_t abReservedValid[4];
    int32_t nReservedFlag;
    uint32_t bReservedFlagValid;
    double adReserved2[2];
    uint32_t abReserved2Valid[2];
} HostTimeInfo;
#pragma pack(pop)
_Static_assert(sizeof(HostTimeInfo) == 124 && offsetof(HostTimeInfo, dSamplePosition) == 20, "time record");

typedef struct
{
    uint32_t uFrames;
    float** ppChannels;
    const HostTimeInfo* pTimeInfo;
    uint32_t uAuxBusCount;
    float** ppAuxBuses[128];
    uint32_t bFlagA;
    uint32_t bFlagB;
} ProcessRecord;
_Static_assert(sizeof(ProcessRecord) == 1064 && offsetof(ProcessRecord, ppAuxBuses) == 32, "process record");

/* The notes of a block (operation 16, before the block's operation 15): each message a word of
 * status << 24 | data 1 << 16 | data 2 << 8, at its frame of the block. */
typedef struct
{
    uint32_t uCount;
    const uint32_t* pMessages;
    const uint32_t* pOffsets;
} MidiEventsRecord;
_Static_assert(sizeof(MidiEventsRecord) == 24 && offsetof(MidiEventsRecord, pMessages) == 8 &&
                   offsetof(MidiEventsRecord, pOffsets) == 16,
               "MIDI record");

/* The time record of a transport playing 4/4 at 120 beats a minute, at the frame of a stream
 * at the rate: both positions valid. */
static inline HostTimeInfo PlayingAt120(double dSamplePosition, double dRate)
{
    HostTimeInfo time;
    memset(&time, 0, sizeof time);
    time.dTempo = 120.0;
    time.nTransportState = 2;
    time.nTimeSigNumerator = 4;
    time.nTimeSigDenominator = 4;
    time.dSamplePosition = dSamplePosition;
    time.bSamplePositionValid = 1;
    time.dPPQPosition = dSamplePosition / dRate * 2.0;
    time.bPPQPositionValid = 1;
    return time;
}

/* The host's side: the core's entry, found with dlsym, and the instance it made. */
static EntryPoint g_pfnEntry = NULL;
static void* g_pInstance = NULL;

/* Answers the core's questions: nothing is known here. */
static inline int32_t HostCallbackOf(int32_t iVersion, uint32_t uOperation, uint32_t uLock, void* pContext,
                                     void* pRecord)
{
    (void)iVersion;
    (void)uOperation;
    (void)uLock;
    (void)pContext;
    (void)pRecord;
    return 1;
}

/* An operation of the instance. */
static inline int32_t Call(uint32_t uOperation, uint32_t uLock, void* pRecord)
{
    return g_pfnEntry(kVersion, uOperation, uLock, g_pInstance, pRecord);
}

/* Loads the core module and finds its entry; NULL, or the reason it failed. */
static inline const char* BindCore(const char* pszCore)
{
    void* pModule = dlopen(pszCore, RTLD_NOW | RTLD_LOCAL);
    if (!pModule)
        return dlerror();
    g_pfnEntry = (EntryPoint)dlsym(pModule, "PluginCoreCallback");
    return g_pfnEntry ? NULL : "PluginCoreCallback is not exported";
}

/* Operation 1's record for a stereo instance at the rate, stored into g_pInstance, with the
 * resources of the bundle the module lies in (Contents/Linux/tamborocore.so beside
 * Contents/Resources/); NULL without memory. The caller frees it. */
static inline PluginInstanceArgs* NewInstanceArgs(const char* pszCore, uint32_t uHostKind, float fRate)
{
    PluginInstanceArgs* pArgs = calloc(1, sizeof(PluginInstanceArgs));
    if (!pArgs)
        return NULL;
    pArgs->pfnHostCallback = HostCallbackOf;
    snprintf(pArgs->szResourceFolder, sizeof pArgs->szResourceFolder, "%.*s/../Resources/",
             (int)(strrchr(pszCore, '/') - pszCore), pszCore);
    pArgs->uHostKind = uHostKind;
    pArgs->ppInstance = &g_pInstance;
    pArgs->fSampleRate = fRate;
    pArgs->fReservedRate = fRate;
    pArgs->uChannelConfig = 1;
    return pArgs;
}
