/* A host that is not ours, written in C from the plug-in interface alone, as a third party
 * would: it loads tamborocore.so with dlopen, reaches it only through PluginCoreCallback and
 * the plain records of the interface (declared here again, with their sizes pinned), opens
 * the editor in an X window of its own and plays blocks on a thread of its own, like a real
 * host's audio thread. It never runs the core's event loop: the core's platform layer does.
 *
 *   foreign-host CORE.so STATE-FILE
 *
 * Prints "ready <window id>" once the editor is open and runs until SIGTERM or SIGINT; then it
 * writes the instance's state (the state operation) to STATE-FILE, closes the editor, destroys
 * the instance and exits 0. Any failure is reported on stderr with exit status 1. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum
{
    kVersion = 1013,
    kOpCreateInstance = 1,
    kOpInitialize = 4,
    kOpDestroyInstance = 6,
    kOpSetAudioFormat = 11,
    kOpSetProcessingState = 13,
    kOpProcess = 15,
    kOpEditorCommand = 21,
    kOpStateCommand = 22,
    kLockProcessing = 0,
    kLockUI = 1,
    kEditorWidth = 650,
    kEditorHeight = 480,
    kBlock = 512,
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

typedef struct
{
    uint32_t uSubOperation;
    void* hParent;
    int32_t iX;
    int32_t iY;
    int32_t iWidth;
    int32_t iHeight;
    uint32_t uWindowMode;
    uint8_t aUnused[12];
    void* pCleared;
    uint32_t bMayClose;
    void* hEditorWindow;
} EditorCommandRecord;
_Static_assert(sizeof(EditorCommandRecord) == 72 && offsetof(EditorCommandRecord, hParent) == 8 &&
                   offsetof(EditorCommandRecord, uWindowMode) == 32 &&
                   offsetof(EditorCommandRecord, hEditorWindow) == 64,
               "editor record");

typedef struct
{
    uint32_t uSubOperation;
    uint8_t bFailed;
    uint32_t uSize;
    uint8_t* pBuffer;
    float fTolerance;
    uint32_t bEqual;
} StateCommandRecord;
_Static_assert(sizeof(StateCommandRecord) == 32 && offsetof(StateCommandRecord, pBuffer) == 16, "state record");

static volatile sig_atomic_t g_bStop = 0;
static volatile int g_bProcessing = 1;
static EntryPoint g_pfnEntry = NULL;
static void* g_pInstance = NULL;

static void OnStop(int iSignal)
{
    (void)iSignal;
    g_bStop = 1;
}

/* Answers the core's questions: nothing is known here. */
static int32_t HostCallbackOf(int32_t iVersion, uint32_t uOperation, uint32_t uLock, void* pContext, void* pRecord)
{
    (void)iVersion;
    (void)uOperation;
    (void)uLock;
    (void)pContext;
    (void)pRecord;
    return 1;
}

static int32_t Call(uint32_t uOperation, uint32_t uLock, void* pRecord)
{
    return g_pfnEntry(kVersion, uOperation, uLock, g_pInstance, pRecord);
}

static void SleepMs(long lMs)
{
    struct timespec ts = {lMs / 1000, (lMs % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

/* The host's audio thread: stopped transport, one block every 11 ms. */
static void* Process(void* pUnused)
{
    (void)pUnused;
    static float left[kBlock], right[kBlock];
    float* channels[2] = {left, right};
    double dPosition = 0.0;
    while (g_bProcessing)
    {
        HostTimeInfo time;
        memset(&time, 0, sizeof time);
        time.dTempo = 120.0;
        time.nTransportState = 1;
        time.nTimeSigNumerator = 4;
        time.nTimeSigDenominator = 4;
        time.dSamplePosition = dPosition;
        time.bSamplePositionValid = 1;
        ProcessRecord record;
        memset(&record, 0, sizeof record);
        record.uFrames = kBlock;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        Call(kOpProcess, kLockProcessing, &record);
        SleepMs(11);
    }
    return NULL;
}

static int Fail(const char* pszWhat)
{
    fprintf(stderr, "foreign-host: %s\n", pszWhat);
    return 1;
}

static int WriteState(const char* pszPath)
{
    StateCommandRecord size;
    memset(&size, 0, sizeof size);
    if (Call(kOpStateCommand, kLockUI, &size) != 0 || size.uSize == 0)
        return Fail("the state's size cannot be read");
    uint8_t* pState = calloc(size.uSize, 1);
    StateCommandRecord get;
    memset(&get, 0, sizeof get);
    get.uSubOperation = 2;
    get.uSize = size.uSize;
    get.pBuffer = pState;
    if (!pState || Call(kOpStateCommand, kLockUI, &get) != 0 || get.bFailed)
    {
        free(pState);
        return Fail("the state cannot be read");
    }
    FILE* pFile = fopen(pszPath, "wb");
    const int bWritten = pFile && fwrite(pState, 1, size.uSize, pFile) == size.uSize;
    if (pFile)
        fclose(pFile);
    free(pState);
    return bWritten ? 0 : Fail("the state file cannot be written");
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: foreign-host CORE.so STATE-FILE");
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);

    Display* pDisplay = XOpenDisplay(NULL);
    if (!pDisplay)
        return Fail("no display");
    const int iScreen = DefaultScreen(pDisplay);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.background_pixel = 0x303030;
    attributes.event_mask = StructureNotifyMask;
    const Window window =
        XCreateWindow(pDisplay, RootWindow(pDisplay, iScreen), 0, 0, kEditorWidth, kEditorHeight, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(pDisplay, window, "Foreign Host");
    XMapWindow(pDisplay, window);
    for (;;)
    {
        XEvent event;
        XNextEvent(pDisplay, &event);
        if (event.type == MapNotify && event.xmap.window == window)
            break;
    }

    /* The bundle's layout: Contents/Linux/tamborocore.so beside Contents/Resources/. */
    void* pModule = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!pModule)
        return Fail(dlerror());
    g_pfnEntry = (EntryPoint)dlsym(pModule, "PluginCoreCallback");
    if (!g_pfnEntry)
        return Fail("PluginCoreCallback is not exported");
    PluginInstanceArgs* pArgs = calloc(1, sizeof(PluginInstanceArgs));
    pArgs->pfnHostCallback = HostCallbackOf;
    snprintf(pArgs->szResourceFolder, sizeof pArgs->szResourceFolder, "%.*s/../Resources/",
             (int)(strrchr(argv[1], '/') - argv[1]), argv[1]);
    pArgs->uHostKind = 2;
    pArgs->ppInstance = &g_pInstance;
    pArgs->fSampleRate = 44100.0f;
    pArgs->uChannelConfig = 1;
    if (g_pfnEntry(kVersion, kOpCreateInstance, 0, NULL, pArgs) != 0 || !g_pInstance)
        return Fail("no instance");
    free(pArgs);
    Call(kOpInitialize, kLockUI, NULL);
    AudioFormatRecord format = {44100.0f, 0.0f, 0, 1};
    Call(kOpSetAudioFormat, kLockProcessing, &format);
    ProcessingStateRecord start = {1, 0};
    Call(kOpSetProcessingState, kLockProcessing, &start);
    pthread_t audio;
    if (pthread_create(&audio, NULL, Process, NULL) != 0)
        return Fail("no audio thread");

    EditorCommandRecord open;
    memset(&open, 0, sizeof open);
    open.uSubOperation = 0;
    open.hParent = (void*)(uintptr_t)window;
    if (Call(kOpEditorCommand, kLockUI, &open) != 0)
        return Fail("the editor did not open");
    printf("ready %lu\n", (unsigned long)window);
    fflush(stdout);

    while (!g_bStop)
    {
        while (XPending(pDisplay))
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
        }
        SleepMs(10);
    }

    const int iResult = WriteState(argv[2]);
    EditorCommandRecord close;
    memset(&close, 0, sizeof close);
    close.uSubOperation = 1;
    Call(kOpEditorCommand, kLockUI, &close);
    g_bProcessing = 0;
    pthread_join(audio, NULL);
    ProcessingStateRecord stop = {0, 0};
    Call(kOpSetProcessingState, kLockProcessing, &stop);
    g_pfnEntry(kVersion, kOpDestroyInstance, 0, g_pInstance, NULL);
    XDestroyWindow(pDisplay, window);
    XCloseDisplay(pDisplay);
    return iResult;
}
