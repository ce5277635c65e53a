/* A MIDI keyboard for the shipped program where there is none: a shared library that the test
 * preloads (LD_PRELOAD) into tamborohost, whose PortMidi calls it answers in place of the real
 * library. It offers one input device, "E2E Keyboard", whose messages come from the FIFO that
 * E2E_MIDI_KEYBOARD_FIFO names: the test writes each message as three bytes (status, data 1,
 * data 2). The FIFO is opened when the program opens the input, for reading and without
 * blocking, so a writer's open (O_WRONLY | O_NONBLOCK) fails with ENXIO until then: the test's
 * sign that the input is open. Pm_Read never blocks. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <portmidi.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum
{
    kMessageBytes = 3,
    kMaxPending = 3 * 256,
};

/* The one input; a stream is a pointer to it. */
typedef struct
{
    int iFd;
    unsigned char acPending[kMaxPending];
    size_t uPending;
} Keyboard;

static Keyboard g_keyboard = {-1, {0}, 0};
static PmDeviceInfo g_info = {1, "E2E", "E2E Keyboard", 1, 0, 0};

static const char* FifoPath(void)
{
    const char* pszPath = getenv("E2E_MIDI_KEYBOARD_FIFO");
    return pszPath != NULL && pszPath[0] != '\0' ? pszPath : NULL;
}

PmError Pm_Initialize(void)
{
    return pmNoError;
}

PmError Pm_Terminate(void)
{
    return pmNoError;
}

/* The keyboard is there only where the test named its FIFO. */
int Pm_CountDevices(void)
{
    return FifoPath() != NULL ? 1 : 0;
}

const PmDeviceInfo* Pm_GetDeviceInfo(PmDeviceID id)
{
    return id == 0 && FifoPath() != NULL ? &g_info : NULL;
}

PmError Pm_OpenInput(PortMidiStream** ppStream, PmDeviceID id, void* pDriverInfo, int32_t iBufferSize,
                     PmTimeProcPtr pTimeProc, void* pTimeInfo)
{
    (void)pDriverInfo;
    (void)iBufferSize;
    (void)pTimeProc;
    (void)pTimeInfo;
    if (ppStream == NULL)
        return pmBadPtr;
    *ppStream = NULL;
    if (id != 0 || FifoPath() == NULL)
        return pmInvalidDeviceId;
    if (g_keyboard.iFd >= 0)
        return pmInvalidDeviceId;
    g_keyboard.iFd = open(FifoPath(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (g_keyboard.iFd < 0)
        return pmHostError;
    g_keyboard.uPending = 0;
    g_info.opened = 1;
    *ppStream = &g_keyboard;
    return pmNoError;
}

/* The keyboard has no output. */
PmError Pm_OpenOutput(PortMidiStream** ppStream, PmDeviceID id, void* pDriverInfo, int32_t iBufferSize,
                      PmTimeProcPtr pTimeProc, void* pTimeInfo, int32_t iLatency)
{
    (void)id;
    (void)pDriverInfo;
    (void)iBufferSize;
    (void)pTimeProc;
    (void)pTimeInfo;
    (void)iLatency;
    if (ppStream != NULL)
        *ppStream = NULL;
    return pmInvalidDeviceId;
}

PmError Pm_Close(PortMidiStream* pStream)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0)
        return pmBadPtr;
    close(g_keyboard.iFd);
    g_keyboard.iFd = -1;
    g_keyboard.uPending = 0;
    g_info.opened = 0;
    return pmNoError;
}

/* The whole messages that have come, at most iLength of them; the bytes of a message that has
 * not come whole wait for the next read. */
int Pm_Read(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0 || pBuffer == NULL)
        return pmBadPtr;
    if (iLength <= 0)
        return 0;
    const size_t uWanted = (size_t)iLength * kMessageBytes;
    const size_t uLimit = uWanted < kMaxPending ? uWanted : kMaxPending;
    if (uLimit > g_keyboard.uPending)
    {
        const ssize_t iRead =
            read(g_keyboard.iFd, g_keyboard.acPending + g_keyboard.uPending, uLimit - g_keyboard.uPending);
        if (iRead > 0)
            g_keyboard.uPending += (size_t)iRead;
    }
    int iEvents = 0;
    while (iEvents < iLength && (size_t)(iEvents + 1) * kMessageBytes <= g_keyboard.uPending)
    {
        const unsigned char* pMessage = g_keyboard.acPending + (size_t)iEvents * kMessageBytes;
        pBuffer[iEvents].message = Pm_Message(pMessage[0], pMessage[1], pMessage[2]);
        pBuffer[iEvents].timestamp = 0;
        ++iEvents;
    }
    const size_t uTaken = (size_t)iEvents * kMessageBytes;
    memmove(g_keyboard.acPending, g_keyboard.acPending + uTaken, g_keyboard.uPending - uTaken);
    g_keyboard.uPending -= uTaken;
    return iEvents;
}

PmError Pm_Write(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength)
{
    (void)pStream;
    (void)pBuffer;
    (void)iLength;
    return pmBadPtr;
}
