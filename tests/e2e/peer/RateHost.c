/* A host that is not ours, written in C from the plug-in interface alone (CoreInterface.h),
 * that hands the core the sample rates a careless or hostile host might: it loads
 * tamborocore.so with dlopen and reaches it only through PluginCoreCallback. It opens no
 * window.
 *
 *   rate-host CORE.so CREATE-RATE [FORMAT-RATE ...]
 *
 * Creates an instance at CREATE-RATE and prints "create <result> <instance|none>". With an
 * instance it then asks for each FORMAT-RATE (operation 11) and prints "format <rate>
 * <result>", starts processing, plays two seconds of the host's transport at 120 beats a
 * minute in blocks of 512 frames at 44100 frames a second, and prints "onsets" with the frames
 * where a hit starts in the left output and "output" with a hash of all it played. Rates are
 * read by strtod ("nan", "inf" included). Exits 0 when it got that far, 1 on any failure of
 * its own (reported on stderr). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CoreInterface.h"

enum
{
    kHostKindVst = 2,
    kBlock = 512,
    kPlayRate = 44100,
};

static int Fail(const char* pszWhat)
{
    fprintf(stderr, "rate-host: %s\n", pszWhat);
    return 1;
}

/* Two seconds of a playing transport; prints the frames where the left output starts a hit
 * (a sample above the noise after at least 32 quiet ones), then a hash of every output
 * sample's bits (FNV-1a). */
static void PlayAndPrintOnsets(void)
{
    static float left[kBlock], right[kBlock];
    float* channels[2] = {left, right};
    long lQuiet = 32;
    uint64_t uHash = 14695981039346656037ull;
    printf("onsets");
    for (long lBlock = 0; lBlock < 2L * kPlayRate / kBlock; ++lBlock)
    {
        const HostTimeInfo time = PlayingAt120((double)(lBlock * kBlock), kPlayRate);
        ProcessRecord record;
        memset(&record, 0, sizeof record);
        record.uFrames = kBlock;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        if (Call(kOpProcess, kLockProcessing, &record) != 0)
            printf(" failed");
        for (long i = 0; i < kBlock; ++i)
        {
            uint32_t auBits[2];
            memcpy(&auBits[0], &left[i], 4);
            memcpy(&auBits[1], &right[i], 4);
            for (int k = 0; k < 2; ++k)
                uHash = (uHash ^ auBits[k]) * 1099511628211ull;
            if (fabsf(left[i]) > 1e-3f)
            {
                if (lQuiet >= 32)
                    printf(" %ld", lBlock * kBlock + i);
                lQuiet = 0;
            }
            else
                ++lQuiet;
        }
    }
    printf("\noutput %016llx\n", (unsigned long long)uHash);
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: rate-host CORE.so CREATE-RATE [FORMAT-RATE ...]");
    const char* pszBindFailure = BindCore(argv[1]);
    if (pszBindFailure)
        return Fail(pszBindFailure);
    PluginInstanceArgs* pArgs = NewInstanceArgs(argv[1], kHostKindVst, (float)strtod(argv[2], NULL));
    if (!pArgs)
        return Fail("no memory");
    g_pInstance = (void*)pArgs; /* anything but null: the core must store what it made */
    const int32_t iCreated = g_pfnEntry(kVersion, kOpCreateInstance, kLockUI, NULL, pArgs);
    free(pArgs);
    printf("create %d %s\n", (int)iCreated, g_pInstance ? "instance" : "none");
    fflush(stdout);
    if (iCreated != 0 || !g_pInstance)
        return 0;

    Call(kOpInitialize, kLockUI, NULL);
    for (int i = 3; i < argc; ++i)
    {
        AudioFormatRecord format = {(float)strtod(argv[i], NULL), 0.0f, 0, 1};
        printf("format %s %d\n", argv[i], (int)Call(kOpSetAudioFormat, kLockProcessing, &format));
        fflush(stdout);
    }
    ProcessingStateRecord start = {1, 0};
    Call(kOpSetProcessingState, kLockProcessing, &start);
    PlayAndPrintOnsets();
    ProcessingStateRecord stop = {0, 0};
    Call(kOpSetProcessingState, kLockProcessing, &stop);
    g_pfnEntry(kVersion, kOpDestroyInstance, 0, g_pInstance, NULL);
    return 0;
}
