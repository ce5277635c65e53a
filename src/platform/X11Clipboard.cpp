#include "platform/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/EventLoop.h"
#include "platform/X11Connection.h"

namespace Platform::Clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;

// What the process puts on the clipboard, and the hidden window that owns the selection.
// The loop's thread serves requests from it while the UI thread may replace it: one mutex.
struct State
{
    std::mutex mutex;
    std::map<uint32_t, std::vector<uint8_t>> flavours;
    std::string strText;
    // Data under targets named by type ("image/png"), put beside or instead of the flavours.
    std::map<std::string, std::vector<uint8_t>> named;
    bool bHasContents = false; // the process put something (and, with a display, owns the selection)
    Window window = 0;
    // The transfers being read, innermost last: a paste may start while another waits (a
    // menu opened during a paste), so each has its own property and its own answer.
    struct Transfer
    {
        Atom property = 0;
        Atom target = 0;
        bool bNotified = false;
        Atom notifiedProperty = 0;
        uint64_t uPropertyChanges = 0;
        // When the transfer and its current step give up. A transfer that starts and ends
        // while this one waits moves both on by its own duration, so it does not eat their time.
        Clock::time_point started;
        Clock::time_point end;
        Clock::time_point stepEnd;
    };
    std::vector<Transfer*> transfers;
    uint32_t uNextTransfer = 0;
};

State& TheState()
{
    static State s_state;
    return s_state;
}

constexpr const char* kTransferProperty = "TAMBORO_CLIPBOARD";
// A whole paste, however its owner paces it, ends within this time.
constexpr int kTransferLimitMs = 10000;

Atom AtomOf(const char* pszName)
{
    return static_cast<Atom>(X11::GetAtom(pszName));
}

void HandleEvent(void* pData, const XEvent& event);

void OnXEvent(void* pData, const _XEvent& event)
{
    HandleEvent(pData, event);
}

// The hidden window, made on first need; 0 without a display. Called with the mutex held.
Window WindowLocked(Display* pDisplay)
{
    State& state = TheState();
    if (state.window || !pDisplay)
        return state.window;
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    state.window = XCreateWindow(pDisplay, DefaultRootWindow(pDisplay), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
    if (!state.window)
        return 0;
    EventTarget target;
    target.pfnXEvent = &OnXEvent;
    EventLoop::Instance().AddTarget(state.window, target);
    return state.window;
}

// The bytes of a target we offer; false when we do not offer it. Called with the mutex held.
bool ContentsOf(Atom target, std::vector<uint8_t>& bytes)
{
    State& state = TheState();
    if (target == AtomOf("UTF8_STRING") || target == AtomOf("text/plain;charset=utf-8"))
    {
        if (state.strText.empty())
            return false;
        bytes.assign(state.strText.begin(), state.strText.end());
        return true;
    }
    for (const auto& [uFlavour, data] : state.flavours)
    {
        if (target == AtomOf(FlavourTarget(uFlavour).c_str()))
        {
            bytes = data;
            return true;
        }
    }
    for (const auto& [strTarget, data] : state.named)
    {
        if (target == AtomOf(strTarget.c_str()))
        {
            bytes = data;
            return true;
        }
    }
    return false;
}

// Answers another client's request for our selection.
void Serve(Display* pDisplay, const XSelectionRequestEvent& request)
{
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete clients name no property: the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    // The largest property one request can carry, with room for the request itself.
    const size_t uMaxBytes =
        size_t(XExtendedMaxRequestSize(pDisplay) ? XExtendedMaxRequestSize(pDisplay) : XMaxRequestSize(pDisplay)) * 4 -
        64;
    {
        State& state = TheState();
        std::lock_guard<std::mutex> guard(state.mutex);
        if (state.bHasContents && request.selection == AtomOf("CLIPBOARD") && request.owner == state.window)
        {
            if (request.target == AtomOf("TARGETS"))
            {
                std::vector<Atom> targets{AtomOf("TARGETS"), AtomOf("TIMESTAMP")};
                for (const auto& entry : state.flavours)
                    targets.push_back(AtomOf(FlavourTarget(entry.first).c_str()));
                for (const auto& entry : state.named)
                    targets.push_back(AtomOf(entry.first.c_str()));
                if (!state.strText.empty())
                {
                    targets.push_back(AtomOf("UTF8_STRING"));
                    targets.push_back(AtomOf("text/plain;charset=utf-8"));
                }
                XChangeProperty(pDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
                reply.property = property;
            }
            else if (request.target == AtomOf("TIMESTAMP"))
            {
                // The selection was taken at CurrentTime, so the time it is known by is 0.
                const long lTime = 0;
                XChangeProperty(pDisplay, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&lTime), 1);
                reply.property = property;
            }
            else
            {
                std::vector<uint8_t> bytes;
                if (ContentsOf(request.target, bytes) && bytes.size() <= uMaxBytes)
                {
                    XChangeProperty(pDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                                    bytes.data(), int(bytes.size()));
                    reply.property = property;
                }
            }
        }
    }
    XSendEvent(pDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    X11::Flush();
}

void HandleEvent(void* /*pData*/, const XEvent& event)
{
    Display* pDisplay = X11::GetOpenDisplay();
    if (!pDisplay)
        return;
    State& state = TheState();
    switch (event.type)
    {
    case SelectionRequest:
        Serve(pDisplay, event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == AtomOf("CLIPBOARD"))
        {
            // Another client took the clipboard: what we put is no longer on it.
            std::lock_guard<std::mutex> guard(state.mutex);
            state.bHasContents = false;
            state.flavours.clear();
            state.named.clear();
            state.strText.clear();
        }
        break;
    case SelectionNotify:
    {
        if (event.xselection.selection != AtomOf("CLIPBOARD"))
            break;
        std::lock_guard<std::mutex> guard(state.mutex);
        // The answer names the transfer's property; a refusal names none, and then goes to the
        // oldest waiting transfer of that target (owners answer in order).
        for (State::Transfer* pTransfer : state.transfers)
        {
            const bool bMine = event.xselection.property != None ? event.xselection.property == pTransfer->property
                                                                 : event.xselection.target == pTransfer->target;
            if (bMine && !pTransfer->bNotified)
            {
                pTransfer->bNotified = true;
                pTransfer->notifiedProperty = event.xselection.property;
                break;
            }
        }
        break;
    }
    case PropertyNotify:
        if (event.xproperty.state == PropertyNewValue)
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            for (State::Transfer* pTransfer : state.transfers)
                if (event.xproperty.atom == pTransfer->property)
                    ++pTransfer->uPropertyChanges;
        }
        break;
    default:
        break;
    }
}

// Runs the loop until fnDone holds or the time is up (one step's time, and no later than the
// transfer's end); false on time-out or quit.
bool WaitFor(const std::function<bool()>& fnDone, State::Transfer& transfer)
{
    State& state = TheState();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        transfer.stepEnd = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    }
    bool bTimedOut = false;
    EventLoop::Instance().RunModal([&] {
        if (fnDone())
            return true;
        std::lock_guard<std::mutex> guard(state.mutex);
        bTimedOut = Clock::now() > std::min(transfer.stepEnd, transfer.end);
        return bTimedOut;
    });
    return !bTimedOut && fnDone();
}

struct Property
{
    Atom type = None;
    int iFormat = 0;
    std::vector<uint8_t> bytes;
};

// Reads and deletes the transfer property; nothing when it cannot be read. A property larger
// than uMaxBytes is deleted unread and comes back with bTooLarge set.
struct Taken
{
    std::optional<Property> property;
    bool bTooLarge = false;
};
Taken TakeProperty(Display* pDisplay, Window window, Atom atom, size_t uMaxBytes)
{
    Atom type = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = nullptr;
    // First its size alone: a 50 MB answer to a paste of at most 10,000 bytes is never fetched.
    if (XGetWindowProperty(pDisplay, window, atom, 0, 0, False, AnyPropertyType, &type, &iFormat, &uItems, &uAfter,
                           &pData) != Success)
        return {};
    if (pData)
        XFree(pData);
    pData = nullptr;
    // An INCR header is a single 32-bit item, whatever the limit.
    if (type != AtomOf("INCR") && uAfter > uMaxBytes)
    {
        XDeleteProperty(pDisplay, window, atom);
        return {std::nullopt, true};
    }
    if (XGetWindowProperty(pDisplay, window, atom, 0, long((uAfter + 3) / 4), True, AnyPropertyType, &type, &iFormat,
                           &uItems, &uAfter, &pData) != Success)
        return {};
    Property property;
    property.type = type;
    property.iFormat = iFormat;
    if (pData)
    {
        // Xlib hands 32-bit items as longs.
        const size_t uItemBytes = iFormat == 32 ? sizeof(long) : size_t(iFormat / 8);
        property.bytes.assign(pData, pData + uItems * uItemBytes);
        XFree(pData);
    }
    if (uAfter != 0)
        return {};
    return {std::move(property), false};
}

enum class Fetch
{
    Done,
    NoOwner,
    Refused,
    TooLarge,
    Failed,
};

// Converts the clipboard to the target and reads the answer (whole or incremental), at
// most uMaxBytes, within kTransferLimitMs in all.
Fetch FetchTarget(Display* pDisplay, Atom target, size_t uMaxBytes, Property& result)
{
    State& state = TheState();
    State::Transfer transfer;
    transfer.target = target;
    transfer.started = Clock::now();
    transfer.end = transfer.started + std::chrono::milliseconds(kTransferLimitMs);
    Window window = 0;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        window = WindowLocked(pDisplay);
        const std::string strProperty =
            std::string(kTransferProperty) + "_" + std::to_string(state.uNextTransfer++ % 8);
        transfer.property = AtomOf(strProperty.c_str());
        for (const State::Transfer* pOther : state.transfers)
            if (pOther->property == transfer.property) // eight nested pastes: give up rather than mix them
                return Fetch::Failed;
        state.transfers.push_back(&transfer);
    }
    struct Unregister
    {
        State& state;
        State::Transfer* pTransfer;
        ~Unregister()
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            state.transfers.erase(std::remove(state.transfers.begin(), state.transfers.end(), pTransfer),
                                  state.transfers.end());
            // The transfers this one ran inside get its time back.
            const Clock::duration took = Clock::now() - pTransfer->started;
            for (State::Transfer* pOuter : state.transfers)
            {
                pOuter->end += took;
                pOuter->stepEnd += took;
            }
        }
    } unregister{state, &transfer};
    if (!window || XGetSelectionOwner(pDisplay, AtomOf("CLIPBOARD")) == None)
        return Fetch::NoOwner;
    XDeleteProperty(pDisplay, window, transfer.property);
    XConvertSelection(pDisplay, AtomOf("CLIPBOARD"), target, transfer.property, window, CurrentTime);
    X11::Flush();
    auto notified = [&] {
        std::lock_guard<std::mutex> guard(state.mutex);
        return transfer.bNotified;
    };
    const bool bAnswered = WaitFor(notified, transfer);
    Atom property = None;
    uint64_t uChangesSeen = 0;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        property = transfer.notifiedProperty;
        uChangesSeen = transfer.uPropertyChanges;
    }
    if (!bAnswered)
        return Fetch::Failed;
    if (property == None)
        return Fetch::Refused;
    Taken first = TakeProperty(pDisplay, window, transfer.property, uMaxBytes);
    if (first.bTooLarge)
        return Fetch::TooLarge;
    if (!first.property)
        return Fetch::Failed;
    if (first.property->type != AtomOf("INCR"))
    {
        result = std::move(*first.property);
        return Fetch::Done;
    }
    // Incremental: the first property gives a lower bound of the size; each chunk comes as
    // a new value of the property after we deleted the last; an empty chunk ends it.
    if (first.property->bytes.size() >= sizeof(long))
    {
        long lBound = 0;
        std::copy(first.property->bytes.begin(), first.property->bytes.begin() + sizeof(long),
                  reinterpret_cast<uint8_t*>(&lBound));
        if (lBound > 0 && size_t(lBound) > uMaxBytes)
            return Fetch::TooLarge;
    }
    X11::Flush();
    result = Property();
    while (true)
    {
        const uint64_t uAfter = uChangesSeen;
        auto changed = [&] {
            std::lock_guard<std::mutex> guard(state.mutex);
            return transfer.uPropertyChanges > uAfter;
        };
        if (!WaitFor(changed, transfer))
            return Fetch::Failed;
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            uChangesSeen = transfer.uPropertyChanges;
        }
        Taken chunk = TakeProperty(pDisplay, window, transfer.property, uMaxBytes - result.bytes.size());
        X11::Flush();
        if (chunk.bTooLarge)
            return Fetch::TooLarge;
        if (!chunk.property)
            return Fetch::Failed;
        if (chunk.property->bytes.empty())
            return Fetch::Done;
        result.type = chunk.property->type;
        result.iFormat = chunk.property->iFormat;
        result.bytes.insert(result.bytes.end(), chunk.property->bytes.begin(), chunk.property->bytes.end());
    }
}

// What we put, when we still own it; nothing otherwise. Another client may have taken the
// selection before the loop delivered our SelectionClear: the server is asked.
template <class Fn>
auto WithOwnContents(Fn&& fn) -> std::optional<decltype(fn())>
{
    State& state = TheState();
    Window window = 0;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        if (!state.bHasContents)
            return std::nullopt;
        window = state.window;
    }
    Display* pDisplay = X11::GetOpenDisplay();
    if (pDisplay && window && XGetSelectionOwner(pDisplay, AtomOf("CLIPBOARD")) != window)
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.bHasContents = false;
        state.flavours.clear();
        state.named.clear();
        state.strText.clear();
        return std::nullopt;
    }
    std::lock_guard<std::mutex> guard(state.mutex);
    if (!state.bHasContents)
        return std::nullopt;
    return fn();
}
} // namespace

std::string FlavourTarget(uint32_t uFlavour)
{
    char szName[64];
    std::snprintf(szName, sizeof(szName), "application/x-tamboro-flavour-%08x", uFlavour);
    return szName;
}

void Put(const std::map<uint32_t, std::vector<uint8_t>>& flavours, const std::string& strText)
{
    PutAll(flavours, {}, strText);
}

void PutNamed(const std::string& strTarget, const std::vector<uint8_t>& bytes)
{
    PutAll({}, {{strTarget, bytes}}, std::string());
}

void PutAll(const std::map<uint32_t, std::vector<uint8_t>>& flavours,
            const std::map<std::string, std::vector<uint8_t>>& named, const std::string& strText)
{
    Display* pDisplay = X11::GetDisplay();
    State& state = TheState();
    Window window = 0;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.named.clear();
        for (const auto& [strTarget, bytes] : named)
            if (!bytes.empty() && !strTarget.empty())
                state.named[strTarget] = bytes;
        state.flavours.clear();
        for (const auto& [uFlavour, bytes] : flavours)
            if (!bytes.empty())
                state.flavours[uFlavour] = bytes;
        state.strText = strText;
        state.bHasContents = true;
        window = WindowLocked(pDisplay);
    }
    if (!pDisplay || !window)
        return;
    // Taking the selection empties the clipboard of every other client's data, also when
    // we put nothing.
    XSetSelectionOwner(pDisplay, AtomOf("CLIPBOARD"), window, CurrentTime);
    const bool bOwner = XGetSelectionOwner(pDisplay, AtomOf("CLIPBOARD")) == window;
    X11::Flush();
    if (!bOwner)
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.bHasContents = false;
        state.flavours.clear();
        state.named.clear();
        state.strText.clear();
    }
}

ReadResult ReadFlavour(uint32_t uFlavour, std::vector<uint8_t>& out, size_t uMaxBytes)
{
    const std::optional<ReadResult> own = WithOwnContents([&] {
        const auto it = TheState().flavours.find(uFlavour);
        if (it == TheState().flavours.end() || it->second.empty())
            return ReadResult::Missing;
        if (it->second.size() > uMaxBytes)
            return ReadResult::TooLarge;
        out = it->second;
        return ReadResult::Read;
    });
    if (own)
        return *own;
    Display* pDisplay = X11::GetDisplay();
    if (!pDisplay)
        return ReadResult::Missing;
    Property property;
    switch (FetchTarget(pDisplay, AtomOf(FlavourTarget(uFlavour).c_str()), uMaxBytes, property))
    {
    case Fetch::Done:
        if (property.bytes.empty())
            return ReadResult::Missing;
        // Only bytes: a peer that answers with items of another size is not trusted.
        if (property.iFormat != 8)
            return ReadResult::Failed;
        out = std::move(property.bytes);
        return ReadResult::Read;
    case Fetch::TooLarge:
        return ReadResult::TooLarge;
    case Fetch::Failed:
        return ReadResult::Failed;
    default:
        return ReadResult::Missing;
    }
}

std::string ReadText(size_t uMaxBytes)
{
    const std::optional<std::string> own = WithOwnContents([&] {
        const std::string& str = TheState().strText;
        return str.size() <= uMaxBytes ? str : std::string();
    });
    if (own)
        return *own;
    Display* pDisplay = X11::GetDisplay();
    if (!pDisplay)
        return std::string();
    Property property;
    if (FetchTarget(pDisplay, AtomOf("UTF8_STRING"), uMaxBytes, property) != Fetch::Done || property.iFormat != 8)
        return std::string();
    return std::string(property.bytes.begin(), property.bytes.end());
}

bool HasFlavour(uint32_t uFlavour)
{
    const std::optional<bool> own = WithOwnContents([&] {
        const auto it = TheState().flavours.find(uFlavour);
        return it != TheState().flavours.end() && !it->second.empty();
    });
    if (own)
        return *own;
    Display* pDisplay = X11::GetDisplay();
    if (!pDisplay)
        return false;
    Property property;
    // A list of atoms is small; a few thousand targets are more than any owner offers.
    if (FetchTarget(pDisplay, AtomOf("TARGETS"), 64 * 1024, property) != Fetch::Done || property.iFormat != 32)
        return false;
    const Atom wanted = AtomOf(FlavourTarget(uFlavour).c_str());
    const size_t uCount = property.bytes.size() / sizeof(long);
    for (size_t u = 0; u < uCount; ++u)
    {
        long lAtom = 0;
        std::copy(property.bytes.begin() + long(u * sizeof(long)),
                  property.bytes.begin() + long((u + 1) * sizeof(long)), reinterpret_cast<uint8_t*>(&lAtom));
        if (Atom(lAtom) == wanted)
            return true;
    }
    return false;
}

bool OwnsSelection()
{
    Display* pDisplay = X11::GetOpenDisplay();
    State& state = TheState();
    std::lock_guard<std::mutex> guard(state.mutex);
    return pDisplay && state.window && state.bHasContents &&
           XGetSelectionOwner(pDisplay, AtomOf("CLIPBOARD")) == state.window;
}

void OnDisplayClosing()
{
    State& state = TheState();
    Window window = 0;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        window = state.window;
        state.window = 0;
        // The selection goes with the connection.
        state.bHasContents = false;
        state.flavours.clear();
        state.named.clear();
        state.strText.clear();
    }
    if (window)
        EventLoop::Instance().RemoveTarget(window);
}
} // namespace Platform::Clipboard
