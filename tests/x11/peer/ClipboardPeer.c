/* A second X client for the clipboard tests: it reads the CLIPBOARD selection as another
 * program would, or offers bytes on it.
 *
 *   ClipboardPeer get TARGET OUTFILE    converts the selection to TARGET; writes the bytes to
 *                                       OUTFILE and the type's name to OUTFILE.type.
 *                                       Exit 0, 2 when the owner refused, 3 on time-out.
 *   ClipboardPeer put TARGET INFILE     owns the selection with INFILE's bytes under TARGET
 *                                       (and TARGETS) until another client takes it or 30 s
 *                                       have passed. Exit 0.
 *   ClipboardPeer put32 TARGET INFILE   the same, but answers with 32-bit items (a malformed
 *                                       answer for a byte flavour).
 *   ClipboardPeer putincr TARGET INFILE the same, but sends the bytes incrementally (INCR) in
 *                                       chunks of 4000, as owners of large data do.
 *   ClipboardPeer putslow TARGET INFILE INCR as well, but one byte a chunk, each 1.9 s after
 *                                       the requestor asked for it (an owner that drags on).
 *   ClipboardPeer putheld TARGET INFILE INCR as well, one byte a chunk: once the requestor
 *                                       has taken the size it writes the file INFILE.asked
 *                                       and holds the first chunk back until SIGUSR1 (an
 *                                       owner busy elsewhere, which answers no other request
 *                                       meanwhile); then every chunk goes as soon as it is
 *                                       asked for.
 *   ClipboardPeer putbig TARGET MEGABYTES  answers with a property of that many megabytes
 *                                       (above 8 rounded up to a multiple of 8; bytes 0x5A), built in pieces as no
 *                                       single request could carry it.
 *
 * The display is $DISPLAY. Exit 1 for a usage, file or connection error. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static int WaitForEvent(Display* pDisplay, XEvent* pEvent, int iType, double dSeconds)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;)
    {
        while (XPending(pDisplay))
        {
            XNextEvent(pDisplay, pEvent);
            if (pEvent->type == iType)
                return 1;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double dElapsed = (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
        if (dElapsed > dSeconds)
            return 0;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(pDisplay), &fds);
        struct timeval tv = {0, 50000};
        select(ConnectionNumber(pDisplay) + 1, &fds, NULL, NULL, &tv);
    }
}

static int Get(Display* pDisplay, Window window, Atom target, const char* pszOut)
{
    const Atom clipboard = XInternAtom(pDisplay, "CLIPBOARD", False);
    const Atom property = XInternAtom(pDisplay, "PEER_TRANSFER", False);
    XConvertSelection(pDisplay, clipboard, target, property, window, CurrentTime);
    XFlush(pDisplay);
    XEvent event;
    if (!WaitForEvent(pDisplay, &event, SelectionNotify, 10.0))
        return 3;
    if (event.xselection.property == None)
        return 2;
    Atom type = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = NULL;
    if (XGetWindowProperty(pDisplay, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &iFormat, &uItems,
                           &uAfter, &pData) != Success)
        return 1;
    FILE* pFile = fopen(pszOut, "wb");
    if (!pFile)
        return 1;
    const size_t uItemBytes = iFormat == 32 ? sizeof(long) : (size_t)(iFormat / 8);
    if (pData && uItems)
        fwrite(pData, uItemBytes, uItems, pFile);
    fclose(pFile);
    if (pData)
        XFree(pData);

    char szTypePath[4096];
    snprintf(szTypePath, sizeof(szTypePath), "%s.type", pszOut);
    pFile = fopen(szTypePath, "w");
    if (!pFile)
        return 1;
    char* pszType = type != None ? XGetAtomName(pDisplay, type) : NULL;
    fputs(pszType ? pszType : "None", pFile);
    fclose(pFile);
    if (pszType)
        XFree(pszType);
    return 0;
}

/* How an INCR transfer is paced. */
enum Pace
{
    kPaceAtOnce, /* chunks of 4000 bytes as soon as they are asked for */
    kPaceSlow,   /* chunks of one byte, each 1.9 s after it was asked for */
    kPaceHeld,   /* chunks of one byte, the first held until SIGUSR1 */
};

static volatile sig_atomic_t g_bReleased = 0;

static void OnRelease(int iSignal)
{
    (void)iSignal;
    g_bReleased = 1;
}

/* Holds the first chunk of a held transfer: says it is asked for (the file), then waits for
 * SIGUSR1, 30 s at most. Requests that come meanwhile stay queued, and are never answered. */
static int HoldFirstChunk(const char* pszAsked)
{
    FILE* pFile = fopen(pszAsked, "w");
    if (!pFile)
        return 0;
    fclose(pFile);
    for (int iWaited = 0; !g_bReleased; iWaited += 10)
    {
        if (iWaited >= 30000)
            return 0;
        const struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    return 1;
}

/* Sends the bytes to the requestor's property as an INCR transfer: the size first, then a
 * chunk each time the requestor has deleted the property, then an empty chunk. Requests that
 * come meanwhile are never answered. */
static void SendIncrementally(Display* pDisplay, const XSelectionRequestEvent* pRequest, const XSelectionEvent* pReply,
                              const unsigned char* pBytes, size_t uSize, enum Pace ePace, const char* pszAsked)
{
    const Atom incr = XInternAtom(pDisplay, "INCR", False);
    XSelectInput(pDisplay, pRequest->requestor, PropertyChangeMask);
    const long lSize = (long)uSize;
    XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, incr, 32, PropModeReplace,
                    (const unsigned char*)&lSize, 1);
    XSendEvent(pDisplay, pRequest->requestor, False, NoEventMask, (XEvent*)pReply);
    XFlush(pDisplay);
    size_t uSent = 0;
    for (;;)
    {
        XEvent event;
        if (!WaitForEvent(pDisplay, &event, PropertyNotify, 5.0))
            break;
        if (event.xproperty.window != pRequest->requestor || event.xproperty.atom != pRequest->property ||
            event.xproperty.state != PropertyDelete)
            continue;
        if (ePace == kPaceHeld && uSent == 0 && !HoldFirstChunk(pszAsked))
            break;
        const int bSlow = ePace == kPaceSlow;
        const size_t uMaxChunk = ePace == kPaceAtOnce ? 4000 : 1;
        const size_t uChunk = uSize - uSent < uMaxChunk ? uSize - uSent : uMaxChunk;
        if (bSlow)
        {
            const struct timespec pause = {1, 900000000};
            nanosleep(&pause, NULL);
        }
        XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, pRequest->target, 8, PropModeReplace,
                        pBytes + uSent, (int)uChunk);
        XFlush(pDisplay);
        if (uChunk == 0)
            break;
        uSent += uChunk;
    }
    XSelectInput(pDisplay, pRequest->requestor, NoEventMask);
    XFlush(pDisplay);
}

static int Put(Display* pDisplay, Window window, Atom target, const char* pszIn, int bWide, int bIncremental,
               enum Pace ePace, long lMegabytes)
{
    static unsigned char bytes[1 << 20];
    size_t uSize = 0;
    if (lMegabytes <= 0)
    {
        FILE* pFile = fopen(pszIn, "rb");
        if (!pFile)
            return 1;
        uSize = fread(bytes, 1, sizeof(bytes), pFile);
        fclose(pFile);
    }

    char szAsked[4096];
    snprintf(szAsked, sizeof(szAsked), "%s.asked", pszIn ? pszIn : "");

    const Atom clipboard = XInternAtom(pDisplay, "CLIPBOARD", False);
    const Atom targets = XInternAtom(pDisplay, "TARGETS", False);
    XSetSelectionOwner(pDisplay, clipboard, window, CurrentTime);
    XFlush(pDisplay);
    if (XGetSelectionOwner(pDisplay, clipboard) != window)
        return 1;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;)
    {
        XEvent event;
        if (!WaitForEvent(pDisplay, &event, SelectionRequest, 1.0))
        {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 30 || XGetSelectionOwner(pDisplay, clipboard) != window)
                return 0;
            continue;
        }
        const XSelectionRequestEvent* pRequest = &event.xselectionrequest;
        XSelectionEvent reply;
        memset(&reply, 0, sizeof(reply));
        reply.type = SelectionNotify;
        reply.requestor = pRequest->requestor;
        reply.selection = pRequest->selection;
        reply.target = pRequest->target;
        reply.time = pRequest->time;
        reply.property = None;
        if (pRequest->target == targets)
        {
            const Atom offered[2] = {targets, target};
            XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)offered, 2);
            reply.property = pRequest->property;
        }
        else if (pRequest->target == target)
        {
            if (bIncremental)
            {
                reply.property = pRequest->property;
                SendIncrementally(pDisplay, pRequest, &reply, bytes, uSize, ePace, szAsked);
                continue;
            }
            if (bWide)
            {
                long items[4] = {1, 2, 3, 4};
                XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, target, 32, PropModeReplace,
                                (const unsigned char*)items, 4);
            }
            else if (lMegabytes > 0)
            {
                /* Pieces of 8 MB: one request carries at most 16 MB, and each append copies the
                 * property so far. */
                const size_t uPiece = (size_t)(lMegabytes < 8 ? lMegabytes : 8) << 20;
                unsigned char* pPiece = malloc(uPiece);
                if (!pPiece)
                    return 1;
                memset(pPiece, 0x5A, uPiece);
                for (long l = 0; l < (lMegabytes + 7) / 8 || (l == 0 && lMegabytes < 8); ++l)
                    XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, target, 8,
                                    l == 0 ? PropModeReplace : PropModeAppend, pPiece, (int)uPiece);
                free(pPiece);
            }
            else
                XChangeProperty(pDisplay, pRequest->requestor, pRequest->property, target, 8, PropModeReplace, bytes,
                                (int)uSize);
            reply.property = pRequest->property;
        }
        XSendEvent(pDisplay, pRequest->requestor, False, NoEventMask, (XEvent*)&reply);
        XFlush(pDisplay);
    }
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: %s get|put|put32|putincr|putslow|putheld|putbig TARGET FILE|MEGABYTES\n", argv[0]);
        return 1;
    }
    signal(SIGUSR1, OnRelease);
    Display* pDisplay = XOpenDisplay(NULL);
    if (!pDisplay)
        return 1;
    const Window window = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 1, 1, 0, 0, 0);
    const Atom target = XInternAtom(pDisplay, argv[2], False);
    int iResult = 1;
    if (strcmp(argv[1], "get") == 0)
        iResult = Get(pDisplay, window, target, argv[3]);
    else if (strcmp(argv[1], "put") == 0 || strcmp(argv[1], "put32") == 0)
        iResult = Put(pDisplay, window, target, argv[3], strcmp(argv[1], "put32") == 0, 0, kPaceAtOnce, 0);
    else if (strcmp(argv[1], "putincr") == 0 || strcmp(argv[1], "putslow") == 0 || strcmp(argv[1], "putheld") == 0)
        iResult = Put(pDisplay, window, target, argv[3], 0, 1,
                      strcmp(argv[1], "putslow") == 0   ? kPaceSlow
                      : strcmp(argv[1], "putheld") == 0 ? kPaceHeld
                                                        : kPaceAtOnce,
                      0);
    else if (strcmp(argv[1], "putbig") == 0)
        iResult = Put(pDisplay, window, target, NULL, 0, 0, kPaceAtOnce, atol(argv[3]));
    XCloseDisplay(pDisplay);
    return iResult;
}
