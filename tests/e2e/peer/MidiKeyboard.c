/* A MIDI keyboard for the shipped program where there is none: a shared library that the test
 * preloads (LD_PRELOAD) into tamborohost, whose PortMidi calls it answers in place of the real
 * library. It offers one input device, "E2E Keyboard", whose bytes come from the FIFO that
 * E2E_MIDI_KEYBOARD_FIFO names: the test writes them as a keyboard puts them on the wire.
 *
 * What Pm_Read hands the program is what PortMidi's reader hands it from such a device: on
 * Linux the bytes reach PortMidi through the ALSA sequencer, whose decoder expands running
 * status, so every channel message arrives whole (status, data 1, data 2; a note-on of
 * velocity 0 stays a note-on). A real-time byte (0xF8 to 0xFF) arrives at once as a message of
 * its own, also between the data bytes of another message, which it leaves alone. PortMidi's
 * input filter then drops what it is set to drop: by default active sensing (0xFE) only.
 * System common messages end running status; system exclusive is not sent by this keyboard,
 * and its bytes up to 0xF7 are passed over.
 *
 * The FIFO is opened when the program opens the input, for reading and without blocking, so a
 * writer's open (O_WRONLY | O_NONBLOCK) fails with ENXIO until then: the test's sign that the
 * input is open. Pm_Read never blocks. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <portmidi.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum
{
    kMaxPending = 1024,
};

/* The one input; a stream is a pointer to it. */
typedef struct
{
    int iFd;
    /* The decoder: the running status (0 when none), the data bytes it has of the message
     * under way and how many that message takes; whether system exclusive is under way. */
    unsigned char uStatus;
    unsigned char acData[2];
    int iHave;
    int iNeeds;
    int bSysex;
    /* PortMidi's input filter and channel mask. */
    int32_t iFilters;
    int iChannelMask;
    /* Whole messages decoded and not yet read. */
    PmMessage aPending[kMaxPending];
    size_t uFirst;
    size_t uCount;
} Keyboard;

static Keyboard g_keyboard = {.iFd = -1};
static PmDeviceInfo g_info = {1, "E2E", "E2E Keyboard", 1, 0, 0};

static const char* FifoPath(void)
{
    const char* pszPath = getenv("E2E_MIDI_KEYBOARD_FIFO");
    return pszPath != NULL && pszPath[0] != '\0' ? pszPath : NULL;
}

/* The data bytes a message of the status takes. */
static int DataBytes(unsigned char uStatus)
{
    switch (uStatus & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        return uStatus == 0xF2 ? 2 : (uStatus == 0xF1 || uStatus == 0xF3) ? 1 : 0;
    default:
        return 2;
    }
}

/* A whole message, unless PortMidi's filter or channel mask drops it. */
static void Deliver(Keyboard* pKeyboard, unsigned char uStatus, unsigned char uData1, unsigned char uData2)
{
    const int iBit = (uStatus & 0xF0) == 0xF0 ? (uStatus & 0x0F) : ((uStatus >> 4) + 0x10);
    if (pKeyboard->iFilters & (1 << iBit))
        return;
    if ((uStatus & 0xF0) != 0xF0 && !(pKeyboard->iChannelMask & Pm_Channel(uStatus & 0x0F)))
        return;
    if (pKeyboard->uCount == kMaxPending)
        return;
    pKeyboard->aPending[(pKeyboard->uFirst + pKeyboard->uCount) % kMaxPending] = Pm_Message(uStatus, uData1, uData2);
    ++pKeyboard->uCount;
}

/* One byte off the wire. */
static void Decode(Keyboard* pKeyboard, unsigned char c)
{
    if (c >= 0xF8)
    {
        Deliver(pKeyboard, c, 0, 0);
        return;
    }
    if (c & 0x80)
    {
        /* A new status; system exclusive and its end take none. */
        pKeyboard->bSysex = c == 0xF0;
        pKeyboard->iHave = 0;
        pKeyboard->uStatus = c == 0xF0 || c == 0xF7 ? 0 : c;
        pKeyboard->iNeeds = DataBytes(c);
        if (pKeyboard->uStatus != 0 && pKeyboard->iNeeds == 0)
        {
            Deliver(pKeyboard, c, 0, 0);
            pKeyboard->uStatus = 0;
        }
        return;
    }
    if (pKeyboard->bSysex || pKeyboard->uStatus == 0)
        return;
    pKeyboard->acData[pKeyboard->iHave++] = c;
    if (pKeyboard->iHave < pKeyboard->iNeeds)
        return;
    Deliver(pKeyboard, pKeyboard->uStatus, pKeyboard->acData[0], pKeyboard->iNeeds == 2 ? pKeyboard->acData[1] : 0);
    pKeyboard->iHave = 0;
    /* A system common message takes no running status. */
    if (pKeyboard->uStatus >= 0xF0)
        pKeyboard->uStatus = 0;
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
    const int iFd = open(FifoPath(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (iFd < 0)
        return pmHostError;
    memset(&g_keyboard, 0, sizeof g_keyboard);
    g_keyboard.iFd = iFd;
    /* PortMidi's defaults: active sensing filtered, every channel let through. */
    g_keyboard.iFilters = PM_FILT_ACTIVE;
    g_keyboard.iChannelMask = 0xFFFF;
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

PmError Pm_SetFilter(PortMidiStream* pStream, int32_t iFilters)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0)
        return pmBadPtr;
    g_keyboard.iFilters = iFilters;
    return pmNoError;
}

PmError Pm_SetChannelMask(PortMidiStream* pStream, int iMask)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0)
        return pmBadPtr;
    g_keyboard.iChannelMask = iMask;
    return pmNoError;
}

PmError Pm_Close(PortMidiStream* pStream)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0)
        return pmBadPtr;
    close(g_keyboard.iFd);
    g_keyboard.iFd = -1;
    g_keyboard.uCount = 0;
    g_info.opened = 0;
    return pmNoError;
}

/* The whole messages that have come, at most iLength of them; the bytes of a message that has
 * not come whole wait in the decoder for the rest. */
int Pm_Read(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength)
{
    if (pStream != &g_keyboard || g_keyboard.iFd < 0 || pBuffer == NULL)
        return pmBadPtr;
    if (iLength <= 0)
        return 0;
    /* Each byte makes at most one message: never read more than there is room for. */
    unsigned char acBytes[kMaxPending];
    const size_t uRoom = kMaxPending - g_keyboard.uCount;
    if (uRoom > 0)
    {
        const ssize_t iRead = read(g_keyboard.iFd, acBytes, uRoom);
        for (ssize_t i = 0; i < iRead; ++i)
            Decode(&g_keyboard, acBytes[i]);
    }
    int iEvents = 0;
    while (iEvents < iLength && g_keyboard.uCount > 0)
    {
        pBuffer[iEvents].message = g_keyboard.aPending[g_keyboard.uFirst];
        pBuffer[iEvents].timestamp = 0;
        g_keyboard.uFirst = (g_keyboard.uFirst + 1) % kMaxPending;
        --g_keyboard.uCount;
        ++iEvents;
    }
    return iEvents;
}

PmError Pm_Write(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength)
{
    (void)pStream;
    (void)pBuffer;
    (void)iLength;
    return pmBadPtr;
}
