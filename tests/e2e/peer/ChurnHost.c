/* A host that is not ours, written in C from the plug-in interface alone (CoreInterface.h), that
 * makes and frees instances one after another as a host does that scans its plug-ins, reloads
 * a session or replaces the instrument of a track: it loads tamborocore.so with dlopen, reaches
 * it only through PluginCoreCallback, opens no window and runs no event loop of the core's.
 *
 *   churn-host CORE.so THREADS INSTANCES [SEED]
 *
 * Each of THREADS host threads makes, initialises, runs (starts processing, plays a few blocks
 * of a playing transport, stops) and frees INSTANCES instances one after the other, pausing
 * between a free and the next make for a time drawn anew each time (0 to 100 microseconds, or
 * none, or a yield), from a generator seeded by SEED (1 without it) and the thread's number.
 * Every thread prints "thread <n> made <count>" when it is through, then the program prints
 * "churned <total>" and exits 0. Any failure of the core is reported on stderr with exit
 * status 1; a host thread that never comes back leaves the program running (its caller
 * judges by a deadline). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "CoreInterface.h"

enum
{
    kHostKindVst = 2,
    kBlock = 256,
    kBlocksPerRun = 4,
    kMaxThreads = 64,
};

typedef struct
{
    const char* pszCore;
    int iThread;
    long lInstances;
    uint64_t uRandom;
    long lMade;
    int iFailed;
} HostThread;

/* xorshift64*: the pauses of one thread, the same for the same seed. */
static uint64_t NextRandom(uint64_t* pState)
{
    uint64_t x = *pState;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *pState = x;
    return x * 2685821657736338717ull;
}

/* Between a free and the next make: nothing, a yield, or 1 to 100 microseconds of waiting,
 * sleeping or spinning, so that the next make falls at every point of whatever the core does
 * after an instance went. */
static void Pause(uint64_t* pRandom)
{
    const uint64_t uDraw = NextRandom(pRandom);
    const long lMicros = 1 + (long)((uDraw >> 8) % 100);
    switch (uDraw % 4)
    {
    case 0:
        break;
    case 1:
        sched_yield();
        break;
    case 2:
    {
        struct timespec pause = {0, lMicros * 1000};
        nanosleep(&pause, NULL);
        break;
    }
    default:
    {
        struct timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        do
            clock_gettime(CLOCK_MONOTONIC, &now);
        while ((now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000 < lMicros);
        break;
    }
    }
}

static int32_t CallOn(void* pInstance, uint32_t uOperation, uint32_t uLock, void* pRecord)
{
    return g_pfnEntry(kVersion, uOperation, uLock, pInstance, pRecord);
}

/* One instance's life: made, initialised, a few blocks played, freed. 0 when every step did. */
static int OneInstance(const char* pszCore, long lIndex)
{
    PluginInstanceArgs* pArgs = NewInstanceArgs(pszCore, kHostKindVst, 44100.0f);
    if (!pArgs)
        return 1;
    void* pInstance = NULL;
    pArgs->ppInstance = &pInstance;
    const int32_t iCreated = g_pfnEntry(kVersion, kOpCreateInstance, kLockUI, NULL, pArgs);
    free(pArgs);
    if (iCreated != 0 || !pInstance)
    {
        fprintf(stderr, "churn-host: create gave %d\n", (int)iCreated);
        return 1;
    }
    int iFailed = CallOn(pInstance, kOpInitialize, kLockUI, NULL) != 0;
    ProcessingStateRecord start = {1, 0};
    iFailed |= CallOn(pInstance, kOpSetProcessingState, kLockProcessing, &start) != 0;
    static __thread float left[kBlock], right[kBlock];
    float* channels[2] = {left, right};
    for (long lBlock = 0; lBlock < kBlocksPerRun; ++lBlock)
    {
        const HostTimeInfo time = PlayingAt120((double)((lIndex * kBlocksPerRun + lBlock) * kBlock), 44100.0);
        ProcessRecord record;
        memset(&record, 0, sizeof record);
        record.uFrames = kBlock;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        iFailed |= CallOn(pInstance, kOpProcess, kLockProcessing, &record) != 0;
    }
    ProcessingStateRecord stop = {0, 0};
    iFailed |= CallOn(pInstance, kOpSetProcessingState, kLockProcessing, &stop) != 0;
    iFailed |= g_pfnEntry(kVersion, kOpDestroyInstance, 0, pInstance, NULL) != 0;
    if (iFailed)
        fprintf(stderr, "churn-host: an operation of instance %ld failed\n", lIndex);
    return iFailed;
}

static void* RunHostThread(void* pData)
{
    HostThread* pThread = pData;
    for (long i = 0; i < pThread->lInstances && !pThread->iFailed; ++i)
    {
        pThread->iFailed = OneInstance(pThread->pszCore, i);
        if (!pThread->iFailed)
            ++pThread->lMade;
        Pause(&pThread->uRandom);
    }
    printf("thread %d made %ld\n", pThread->iThread, pThread->lMade);
    fflush(stdout);
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf(stderr, "usage: churn-host CORE.so THREADS INSTANCES [SEED]\n");
        return 1;
    }
    const int iThreads = atoi(argv[2]);
    const long lInstances = atol(argv[3]);
    const uint64_t uSeed = argc > 4 ? strtoull(argv[4], NULL, 10) : 1;
    if (iThreads < 1 || iThreads > kMaxThreads || lInstances < 1)
    {
        fprintf(stderr, "churn-host: 1 to %d threads and at least one instance\n", kMaxThreads);
        return 1;
    }
    const char* pszBindFailure = BindCore(argv[1]);
    if (pszBindFailure)
    {
        fprintf(stderr, "churn-host: %s\n", pszBindFailure);
        return 1;
    }
    static HostThread threads[kMaxThreads];
    static pthread_t handles[kMaxThreads];
    for (int t = 0; t < iThreads; ++t)
    {
        threads[t].pszCore = argv[1];
        threads[t].iThread = t;
        threads[t].lInstances = lInstances;
        threads[t].uRandom = (uSeed * 0x9E3779B97F4A7C15ull) ^ (uint64_t)(t + 1) * 0xD1B54A32D192ED03ull;
        if (threads[t].uRandom == 0)
            threads[t].uRandom = 1;
        if (pthread_create(&handles[t], NULL, RunHostThread, &threads[t]) != 0)
        {
            fprintf(stderr, "churn-host: no thread\n");
            return 1;
        }
    }
    long lTotal = 0;
    int iFailed = 0;
    for (int t = 0; t < iThreads; ++t)
    {
        pthread_join(handles[t], NULL);
        lTotal += threads[t].lMade;
        iFailed |= threads[t].iFailed;
    }
    printf("churned %ld\n", lTotal);
    return iFailed ? 1 : 0;
}
