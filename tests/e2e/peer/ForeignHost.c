/* A host that is not ours, written in C from the plug-in interface alone, as a third party
 * would: it loads tamborocore.so with dlopen, reaches it only through PluginCoreCallback and
 * the plain records of the interface (declared again in CoreInterface.h and here), opens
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

#include "CoreInterface.h"

enum
{
    kEditorWidth = 650,
    kEditorHeight = 480,
    kBlock = 512,
};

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

static void OnStop(int iSignal)
{
    (void)iSignal;
    g_bStop = 1;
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
    /* A window manager may hold the map for a while, or never grant it: wait 20 s at most. */
    int bMapped = 0;
    for (int iWaited = 0; !bMapped && iWaited < 20000 && !g_bStop; iWaited += 10)
    {
        while (!bMapped && XPending(pDisplay))
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            bMapped = event.type == MapNotify && event.xmap.window == window;
        }
        if (!bMapped)
            SleepMs(10);
    }
    if (!bMapped)
        return Fail("the host's window was not mapped within 20 seconds (no window manager granted the map)");

    const char* pszBindFailure = BindCore(argv[1]);
    if (pszBindFailure)
        return Fail(pszBindFailure);
    PluginInstanceArgs* pArgs = NewInstanceArgs(argv[1], 2, 44100.0f);
    if (!pArgs || g_pfnEntry(kVersion, kOpCreateInstance, 0, NULL, pArgs) != 0 || !g_pInstance)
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
