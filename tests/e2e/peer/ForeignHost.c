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
 * the instance and exits 0. Any failure is reported on stderr with exit status 1.
 *
 * Its transport is stopped (state 1) until SIGUSR1 starts it (state 2); SIGUSR2 stops it
 * again. While it plays, its sample and quarter-note positions run on from where it stood.
 * The first block that carries a new state prints "transport playing <frame>" or "transport
 * stopped <frame>", the frame being where that block starts in the recordings below. The
 * environment may add:
 *   FOREIGN_HOST_TEMPO      the host's tempo in beats a minute (120 without it)
 *   FOREIGN_HOST_RATE       the host's sample rate in frames a second (44100 without it)
 *   FOREIGN_HOST_AUX_BUSES  how many auxiliary stereo buses each block hands the core (0 to 16)
 *   FOREIGN_HOST_RECORD     a folder: every block the core rendered is appended to main.f32 and
 *                           aux<N>.f32 (N from 1), 32-bit float stereo interleaved at the
 *                           host's rate, flushed after each block
 *   FOREIGN_HOST_RESTORE    a state file an earlier run wrote: handed to the new instance before
 *                           its first block and before its editor opens, as a host reopens a
 *                           session
 *   FOREIGN_HOST_MIDI       a FIFO: the MIDI bytes a keyboard writes there (note-ons and
 *                           note-offs, running status, real-time bytes between them) are handed
 *                           to the core with the next block, as a host hands its track's notes
 *   FOREIGN_HOST_QUIT_OPEN  "editor" or "instance": at SIGTERM the host writes the state, stops its
 *                           audio thread and exits with the instance still made (and with
 *                           "editor" its editor still open), as a host that quits without
 *                           freeing its plug-ins does
 *
 * SIGHUP closes the session, as a host does that closes a project and opens another: the state
 * goes to STATE-FILE, the editor is closed, processing and the audio thread stop, the instance is
 * freed and the host prints "freed". The next SIGHUP opens it again in the same process: a new
 * instance takes the state from STATE-FILE, plays on the audio thread and opens its editor in
 * the same window, and the host prints "ready <window id>" once more. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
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

enum
{
    kMaxMidiMessages = 256,
};

static volatile sig_atomic_t g_bStop = 0;
static volatile sig_atomic_t g_iSessionSignals = 0;
static volatile sig_atomic_t g_bPlay = 0;
static volatile int g_bProcessing = 1;

enum
{
    kMaxAuxBuses = 16,
};

/* What the environment chose: the tempo, the rate, the auxiliary buses and the recordings. */
static double g_dTempo = 120.0;
static double g_dRate = 44100.0;
static int g_iAuxBuses = 0;
static FILE* g_pMainRecording = NULL;
static FILE* g_apAuxRecordings[kMaxAuxBuses];
static int g_iMidiFd = -1;

/* The MIDI reader's state across blocks: the running status and the data bytes of the message
 * it is reading. */
static int g_iMidiStatus = 0;
static int g_aiMidiData[2];
static int g_iMidiDataCount = 0;

/* Hands the core the whole note messages the keyboard wrote since the last block, each at the
 * block's first frame (operation 16, before the block is processed). */
static void PassMidi(void)
{
    if (g_iMidiFd < 0)
        return;
    uint32_t messages[kMaxMidiMessages], offsets[kMaxMidiMessages];
    uint32_t uCount = 0;
    unsigned char bytes[3 * kMaxMidiMessages];
    const ssize_t lRead = read(g_iMidiFd, bytes, sizeof bytes);
    for (ssize_t i = 0; i < lRead; ++i)
    {
        const int iByte = bytes[i];
        if (iByte >= 0xF8)
            continue; /* clock, active sensing: they may come between a message's bytes */
        if (iByte >= 0x80)
        {
            g_iMidiStatus = iByte;
            g_iMidiDataCount = 0;
            continue;
        }
        if (g_iMidiStatus == 0)
            continue;
        g_aiMidiData[g_iMidiDataCount++] = iByte;
        if (g_iMidiDataCount < 2)
            continue;
        g_iMidiDataCount = 0;
        const int iKind = g_iMidiStatus & 0xF0;
        if ((iKind == 0x80 || iKind == 0x90) && uCount < kMaxMidiMessages)
        {
            messages[uCount] =
                (uint32_t)g_iMidiStatus << 24 | (uint32_t)g_aiMidiData[0] << 16 | (uint32_t)g_aiMidiData[1] << 8;
            offsets[uCount++] = 0;
        }
    }
    if (uCount == 0)
        return;
    MidiEventsRecord record = {uCount, messages, offsets};
    Call(kOpProcessMidi, kLockProcessing, &record);
}

static void OnStop(int iSignal)
{
    (void)iSignal;
    g_bStop = 1;
}

static void OnSession(int iSignal)
{
    (void)iSignal;
    ++g_iSessionSignals;
}

static void OnTransport(int iSignal)
{
    g_bPlay = iSignal == SIGUSR1;
}

static void SleepMs(long lMs)
{
    struct timespec ts = {lMs / 1000, (lMs % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

/* Appends a stereo block, interleaved, and flushes it so that a reader sees whole blocks. */
static void Record(FILE* pFile, const float* pLeft, const float* pRight)
{
    if (!pFile)
        return;
    float frames[2 * kBlock];
    for (int i = 0; i < kBlock; ++i)
    {
        frames[2 * i] = pLeft[i];
        frames[2 * i + 1] = pRight[i];
    }
    fwrite(frames, sizeof frames, 1, pFile);
    fflush(pFile);
}

/* The host's audio thread: one block every 11 ms, its transport as the signals set it. */
static void* Process(void* pUnused)
{
    (void)pUnused;
    static float left[kBlock], right[kBlock];
    static float auxLeft[kMaxAuxBuses][kBlock], auxRight[kMaxAuxBuses][kBlock];
    static float* auxPairs[kMaxAuxBuses][2];
    float* channels[2] = {left, right};
    /* A session opened again goes on from where the one before stopped. */
    static double dPosition = 0.0;
    static long lRecorded = 0;
    int bPlaying = 0;
    for (int k = 0; k < g_iAuxBuses; ++k)
    {
        auxPairs[k][0] = auxLeft[k];
        auxPairs[k][1] = auxRight[k];
    }
    while (g_bProcessing)
    {
        const int bPlay = g_bPlay != 0;
        if (bPlay != bPlaying)
        {
            bPlaying = bPlay;
            printf("transport %s %ld\n", bPlaying ? "playing" : "stopped", lRecorded);
            fflush(stdout);
        }
        HostTimeInfo time;
        memset(&time, 0, sizeof time);
        time.dTempo = g_dTempo;
        time.nTransportState = bPlaying ? 2 : 1;
        time.nTimeSigNumerator = 4;
        time.nTimeSigDenominator = 4;
        time.dSamplePosition = dPosition;
        time.bSamplePositionValid = 1;
        time.dPPQPosition = dPosition / g_dRate * g_dTempo / 60.0;
        time.bPPQPositionValid = 1;
        memset(left, 0, sizeof left);
        memset(right, 0, sizeof right);
        ProcessRecord record;
        memset(&record, 0, sizeof record);
        record.uFrames = kBlock;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        record.uAuxBusCount = (uint32_t)g_iAuxBuses;
        for (int k = 0; k < g_iAuxBuses; ++k)
        {
            memset(auxLeft[k], 0, sizeof auxLeft[k]);
            memset(auxRight[k], 0, sizeof auxRight[k]);
            record.ppAuxBuses[k] = auxPairs[k];
        }
        PassMidi();
        Call(kOpProcess, kLockProcessing, &record);
        Record(g_pMainRecording, left, right);
        for (int k = 0; k < g_iAuxBuses; ++k)
            Record(g_apAuxRecordings[k], auxLeft[k], auxRight[k]);
        lRecorded += kBlock;
        if (bPlaying)
            dPosition += kBlock;
        SleepMs(11);
    }
    return NULL;
}

static int Fail(const char* pszWhat)
{
    fprintf(stderr, "foreign-host: %s\n", pszWhat);
    return 1;
}

/* Hands the instance the state kept in the file (the set-state operation). */
static int RestoreState(const char* pszPath)
{
    FILE* pFile = fopen(pszPath, "rb");
    if (!pFile)
        return Fail("the state to restore cannot be read");
    fseek(pFile, 0, SEEK_END);
    const long lSize = ftell(pFile);
    fseek(pFile, 0, SEEK_SET);
    uint8_t* pState = lSize > 0 ? malloc((size_t)lSize) : NULL;
    const int bRead = pState && fread(pState, 1, (size_t)lSize, pFile) == (size_t)lSize;
    fclose(pFile);
    StateCommandRecord set;
    memset(&set, 0, sizeof set);
    set.uSubOperation = 3;
    set.uSize = (uint32_t)lSize;
    set.pBuffer = pState;
    const int bSet = bRead && Call(kOpStateCommand, kLockUI, &set) == 0 && !set.bFailed;
    free(pState);
    return bSet ? 0 : Fail("the instance did not take the restored state");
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

static pthread_t g_audio;

/* A session: a new instance, initialised, processing on the audio thread, given the state kept
 * in the file (none: the core's own start), its editor open in the window. */
static int OpenSession(const char* pszCore, Window window, const char* pszState)
{
    PluginInstanceArgs* pArgs = NewInstanceArgs(pszCore, 2, (float)g_dRate);
    if (!pArgs || g_pfnEntry(kVersion, kOpCreateInstance, 0, NULL, pArgs) != 0 || !g_pInstance)
        return Fail("no instance");
    free(pArgs);
    Call(kOpInitialize, kLockUI, NULL);
    AudioFormatRecord format = {(float)g_dRate, 0.0f, 0, 1};
    Call(kOpSetAudioFormat, kLockProcessing, &format);
    ProcessingStateRecord start = {1, 0};
    Call(kOpSetProcessingState, kLockProcessing, &start);
    if (pszState && RestoreState(pszState) != 0)
        return 1;
    g_bProcessing = 1;
    if (pthread_create(&g_audio, NULL, Process, NULL) != 0)
        return Fail("no audio thread");

    EditorCommandRecord open;
    memset(&open, 0, sizeof open);
    open.uSubOperation = 0;
    open.hParent = (void*)(uintptr_t)window;
    if (Call(kOpEditorCommand, kLockUI, &open) != 0)
        return Fail("the editor did not open");
    printf("ready %lu\n", (unsigned long)window);
    fflush(stdout);
    return 0;
}

/* Writes the instance's state to the file and stops the audio thread; closes the editor when
 * asked, and frees the instance when asked. The state's result. */
static int CloseSession(const char* pszState, int bCloseEditor, int bFree)
{
    const int iResult = WriteState(pszState);
    if (bCloseEditor)
    {
        EditorCommandRecord closing;
        memset(&closing, 0, sizeof closing);
        closing.uSubOperation = 1;
        Call(kOpEditorCommand, kLockUI, &closing);
    }
    g_bProcessing = 0;
    pthread_join(g_audio, NULL);
    if (!bFree)
        return iResult;
    ProcessingStateRecord stop = {0, 0};
    Call(kOpSetProcessingState, kLockProcessing, &stop);
    g_pfnEntry(kVersion, kOpDestroyInstance, 0, g_pInstance, NULL);
    g_pInstance = NULL;
    return iResult;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: foreign-host CORE.so STATE-FILE");
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);
    signal(SIGUSR1, OnTransport);
    signal(SIGUSR2, OnTransport);
    signal(SIGHUP, OnSession);
    const char* pszTempo = getenv("FOREIGN_HOST_TEMPO");
    if (pszTempo && *pszTempo)
        g_dTempo = strtod(pszTempo, NULL);
    const char* pszRate = getenv("FOREIGN_HOST_RATE");
    if (pszRate && *pszRate)
        g_dRate = strtod(pszRate, NULL);
    if (!(g_dRate >= 8000.0 && g_dRate <= 192000.0))
        return Fail("FOREIGN_HOST_RATE is out of range");
    const char* pszAux = getenv("FOREIGN_HOST_AUX_BUSES");
    if (pszAux && *pszAux)
        g_iAuxBuses = atoi(pszAux);
    if (!(g_dTempo > 0.0) || g_iAuxBuses < 0 || g_iAuxBuses > kMaxAuxBuses)
        return Fail("FOREIGN_HOST_TEMPO or FOREIGN_HOST_AUX_BUSES is out of range");
    const char* pszRecord = getenv("FOREIGN_HOST_RECORD");
    if (pszRecord && *pszRecord)
    {
        char szPath[4096];
        snprintf(szPath, sizeof szPath, "%s/main.f32", pszRecord);
        g_pMainRecording = fopen(szPath, "wb");
        for (int k = 0; k < g_iAuxBuses && g_pMainRecording; ++k)
        {
            snprintf(szPath, sizeof szPath, "%s/aux%d.f32", pszRecord, k + 1);
            if (!(g_apAuxRecordings[k] = fopen(szPath, "wb")))
                return Fail("a recording cannot be written");
        }
        if (!g_pMainRecording)
            return Fail("a recording cannot be written");
    }

    /* Opened for reading without waiting for a writer: until one comes, reads find nothing. */
    const char* pszMidi = getenv("FOREIGN_HOST_MIDI");
    if (pszMidi && *pszMidi && (g_iMidiFd = open(pszMidi, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
        return Fail("the MIDI FIFO cannot be opened");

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
    const char* pszRestore = getenv("FOREIGN_HOST_RESTORE");
    if (OpenSession(argv[1], window, pszRestore && *pszRestore ? pszRestore : NULL) != 0)
        return 1;

    int iSessionSignals = 0;
    while (!g_bStop)
    {
        while (XPending(pDisplay))
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
        }
        if (iSessionSignals != g_iSessionSignals)
        {
            ++iSessionSignals;
            if (g_pInstance)
            {
                if (CloseSession(argv[2], 1, 1) != 0)
                    return 1;
                printf("freed\n");
                fflush(stdout);
            }
            else if (OpenSession(argv[1], window, argv[2]) != 0)
                return 1;
        }
        SleepMs(10);
    }

    /* Quitting with the instance made: the state is kept and the audio stopped, nothing freed. */
    const char* pszQuitOpen = getenv("FOREIGN_HOST_QUIT_OPEN");
    if (pszQuitOpen && *pszQuitOpen)
    {
        if (!g_pInstance)
            return Fail("FOREIGN_HOST_QUIT_OPEN with no instance");
        const int bEditor = strcmp(pszQuitOpen, "editor") == 0;
        if (!bEditor && strcmp(pszQuitOpen, "instance") != 0)
            return Fail("FOREIGN_HOST_QUIT_OPEN is neither editor nor instance");
        return CloseSession(argv[2], !bEditor, 0);
    }
    const int iResult = g_pInstance ? CloseSession(argv[2], 1, 1) : 0;
    XDestroyWindow(pDisplay, window);
    XCloseDisplay(pDisplay);
    if (g_iMidiFd >= 0)
        close(g_iMidiFd);
    if (g_pMainRecording)
        fclose(g_pMainRecording);
    for (int k = 0; k < g_iAuxBuses; ++k)
        if (g_apAuxRecordings[k])
            fclose(g_apAuxRecordings[k]);
    return iResult;
}
