/*
 * Runs timed changes of window transparency, geometry, text and a float value. The public start
 * functions fill one record and hand it to Start, which either stores it under a small id or ends
 * it on the spot. Tick then computes each running record's progress from the clock, writes the
 * values for that moment to the window, and finishes the records that reached their end. Finish
 * releases or cancels the records waiting for the one that ends, then calls its slot. Windows and
 * slots can call back into this class, so records are found again by id and serial after such
 * calls.
 */
#include "UI/WindowAnimator.h"

#include <cmath>
#include <vector>

#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "object/ObjectInvokeImpl.h"

namespace UI
{
namespace
{
// Elapsed times below half the clock's range count as "started"; a start "later than now"
// reads as a huge elapsed time after the subtraction wraps.
constexpr uint32_t kNotYetStarted = 0x80000000u;

// Halves go away from zero, so 7.5 becomes 8 and -2.5 becomes -3.
int32_t RoundHalfAway(float f)
{
    return int32_t(std::lround(f));
}

int32_t Lerp(int32_t from, int32_t to, float t)
{
    return RoundHalfAway(float(from) + t * float(to - from));
}

// Moves the rectangle first and resizes it second. Right and bottom are the last column and row
// inside, hence the -1. From left 0, right 99 to left 100, right 149 at t = 0.5: left becomes 50
// and right shifts to 149, then the width goes from 100 to 75, so right ends at 124.
Rect InterpolateGeometry(const Rect& from, const Rect& to, float t)
{
    Rect r = from;
    if (from.left != to.left)
    {
        const int32_t left = Lerp(from.left, to.left, t);
        // The opposite edge shifts by the same amount, which keeps the size when only the position
        // changes.
        r.right += left - r.left;
        r.left = left;
    }
    if (from.top != to.top)
    {
        const int32_t top = Lerp(from.top, to.top, t);
        r.bottom += top - r.top;
        r.top = top;
    }
    if (from.Width() != to.Width())
        r.right = r.left + Lerp(from.Width(), to.Width(), t) - 1;
    if (from.Height() != to.Height())
        r.bottom = r.top + Lerp(from.Height(), to.Height(), t) - 1;
    return r;
}

void ApplyGeometry(Window* pWindow, const Rect& r)
{
    pWindow->SetGeometry(r.left, r.top, r.Width(), r.Height());
}

void ApplyValue(Window* pWindow, float fValue)
{
    // The value is stored before the notification, so the window's handler already reads the new
    // one.
    pWindow->SetAnimatedValue(fValue);
    pWindow->OnAnimatedValueChanged();
}
} // namespace

WindowAnimator::WindowAnimator(Frame* pFrame) : m_pFrame(pFrame) {}

WindowAnimator::Animation WindowAnimator::Prepared(Key key, Window* pWindow, uint32_t uDurationMs, WaitFor waitFor,
                                                   Object* pReceiver, const char* szSlot)
{
    Animation a;
    a.key = key;
    // Unset and 0 both mean "wait for nothing". Any other id is taken as it is, without checking
    // that it exists.
    a.uWaitFor = waitFor.value_or(0);
    a.uDuration = uDurationMs;
    a.pWindow = pWindow;
    // Receiver and slot name are kept as plain pointers, so both must stay valid until the record
    // is gone.
    a.pReceiver = pReceiver;
    a.szSlot = szSlot;
    return a;
}

// ---- Starting

uint32_t WindowAnimator::StartFade(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo,
                                   WaitFor waitFor, Object* pReceiver, const char* szSlot)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bTransparency = true;
    a.uTransparencyFrom = uFrom;
    a.uTransparencyTo = uTo;
    return Start(std::move(a), false);
}

uint32_t WindowAnimator::StartMove(Key key, Window* pWindow, uint32_t uDurationMs, const Rect& from, const Rect& to,
                                   WaitFor waitFor, Object* pReceiver, const char* szSlot, bool bForce)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bGeometry = true;
    a.geometryFrom = from;
    a.geometryTo = to;
    // Only moves and float animations let the caller override a disabled animator; the other
    // starts pass false.
    return Start(std::move(a), bForce);
}

uint32_t WindowAnimator::StartFadeMove(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo,
                                       const Rect& from, const Rect& to, WaitFor waitFor, Object* pReceiver,
                                       const char* szSlot)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bTransparency = true;
    a.uTransparencyFrom = uFrom;
    a.uTransparencyTo = uTo;
    a.bGeometry = true;
    a.geometryFrom = from;
    a.geometryTo = to;
    return Start(std::move(a), false);
}

uint32_t WindowAnimator::StartText(Key key, Window* pWindow, uint32_t uDurationMs, const String& strFrom,
                                   const String& strTo, WaitFor waitFor, Object* pReceiver, const char* szSlot)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bText = true;
    a.strTextFrom = strFrom;
    a.strTextTo = strTo;
    return Start(std::move(a), false);
}

uint32_t WindowAnimator::StartFadeText(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo,
                                       const String& strFrom, const String& strTo, WaitFor waitFor, Object* pReceiver,
                                       const char* szSlot)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bTransparency = true;
    a.uTransparencyFrom = uFrom;
    a.uTransparencyTo = uTo;
    a.bText = true;
    a.strTextFrom = strFrom;
    a.strTextTo = strTo;
    return Start(std::move(a), false);
}

uint32_t WindowAnimator::StartFloat(Key key, Window* pWindow, uint32_t uDurationMs, float fFrom, float fTo,
                                    WaitFor waitFor, Object* pReceiver, const char* szSlot, bool bForce)
{
    Animation a = Prepared(key, pWindow, uDurationMs, waitFor, pReceiver, szSlot);
    a.bValue = true;
    a.fValueFrom = fFrom;
    a.fValueTo = fTo;
    return Start(std::move(a), bForce);
}

// Last step of every start function. The immediate end does not look at uWaitFor, so such an
// animation does not wait for its predecessor.
uint32_t WindowAnimator::Start(Animation&& animation, bool bForce)
{
    if ((!m_bEnabled && !bForce) || animation.uDuration == 0)
    {
        ApplyEnd(animation);
        InvokeCompletion(animation.pReceiver, animation.szSlot);
        return 0;
    }
    // Runs before an id is chosen: the value notification may itself start animations, and an id
    // picked earlier could be taken by then. A waiting animation shows its start state from here
    // on too.
    ApplyStart(animation);
    const uint32_t uId = LowestFreeId();
    // For a waiting animation this time is provisional; Finish sets it again on release.
    animation.uStart = Native::GetTimeMs();
    animation.uSerial = m_uNextSerial++;
    m_animations[uId] = std::move(animation);
    return uId;
}

uint32_t WindowAnimator::LowestFreeId() const
{
    // Works because the map is sorted by id. With 1, 2 and 4 in use the candidate grows to 3, then
    // 4 is larger and ends the search. Ids begin at 1 because 0 stands for "not waiting" and
    // "ended at once".
    uint32_t uCandidate = 1;
    for (const auto& [uId, animation] : m_animations)
    {
        if (uId == uCandidate)
            ++uCandidate;
        else if (uId > uCandidate)
            break;
    }
    return uCandidate;
}

// ---- Applying

void WindowAnimator::ApplyStart(const Animation& a)
{
    // Without a window nothing is applied, yet the record still runs its time and calls its slot,
    // unless it animates text.
    if (!a.pWindow)
        return;
    if (a.bTransparency)
        a.pWindow->SetTransparency(a.uTransparencyFrom);
    if (a.bGeometry)
        ApplyGeometry(a.pWindow, a.geometryFrom);
    if (a.bText)
        a.pWindow->SetShownText(a.strTextFrom);
    if (a.bValue)
        ApplyValue(a.pWindow, a.fValueFrom);
}

// Used only for animations that end inside Start; running ones reach their end values through
// Advance with t = 1.
void WindowAnimator::ApplyEnd(const Animation& a)
{
    if (!a.pWindow)
        return;
    if (a.bTransparency)
        a.pWindow->SetTransparency(a.uTransparencyTo);
    if (a.bGeometry)
        ApplyGeometry(a.pWindow, a.geometryTo);
    if (a.bText)
        a.pWindow->SetShownText(a.strTextTo);
    if (a.bValue)
        ApplyValue(a.pWindow, a.fValueTo);
}

void WindowAnimator::InvokeCompletion(Object* pReceiver, const char* szSlot)
{
    if (pReceiver && szSlot)
        Util::ObjectInvokeImpl::Invoke(pReceiver, szSlot);
}

// One step of a running animation; false when it may not end by itself (a text animation
// on a window that shows no text).
bool WindowAnimator::Advance(const Animation& a, uint32_t uElapsed) const
{
    // Stays within 0 to 1 however late the tick comes: 250 of 1000 ms gives 0.25, 1200 of 1000
    // gives 1.
    const float t = uElapsed >= a.uDuration ? 1.0f : float(uElapsed) / float(a.uDuration);
    Window* pWindow = a.pWindow;
    if (a.bTransparency && pWindow)
    {
        const int32_t level = Lerp(a.uTransparencyFrom, a.uTransparencyTo, t);
        pWindow->SetTransparency(uint8_t(level < 0 ? 0 : level > 255 ? 255 : level));
    }
    if (a.bGeometry && pWindow)
        ApplyGeometry(pWindow, InterpolateGeometry(a.geometryFrom, a.geometryTo, t));
    if (a.bText)
    {
        const int32_t iFrom = int32_t(a.strTextFrom.GetLength());
        const int32_t iTo = int32_t(a.strTextTo.GetLength());
        // The length is what gets interpolated. Growing from 0 to 10 characters at t = 0.25 gives
        // 2.5, so 3 characters of the target. Shrinking from 10 to 4 at t = 0.5 gives 7, still cut
        // from the old text. With equal lengths the whole target shows from the first step.
        const int32_t n = iFrom == iTo ? iFrom : Lerp(iFrom, iTo, t);
        // A prefix of the target; while shrinking past it, of the text it shrinks from.
        const String& strSource = n <= iTo ? a.strTextTo : a.strTextFrom;
        if (!pWindow || !pWindow->SetShownText(strSource.Left(uint32_t(n < 0 ? 0 : n))))
            return false;
    }
    if (a.bValue && pWindow)
        ApplyValue(pWindow, a.fValueFrom + t * (a.fValueTo - a.fValueFrom));
    return true;
}

// ---- Running and ending

void WindowAnimator::Tick()
{
    if (m_animations.empty())
        return;
    // One reading serves the whole walk, so animations with the same start and duration stay in
    // step.
    const uint32_t uNow = Native::GetTimeMs();

    // Applying values calls into windows, which may start or remove animations: the walk
    // goes by id and serial, looking each record up again.
    std::vector<std::pair<uint32_t, uint64_t>> order;
    order.reserve(m_animations.size());
    // Animations started during the walk are not in this list and get their first step on the next
    // tick.
    for (const auto& [uId, animation] : m_animations)
        order.emplace_back(uId, animation.uSerial);

    // Finishing waits until the whole list has advanced, so slots run after every window got its
    // values for this tick.
    std::vector<std::pair<uint32_t, uint64_t>> finished;
    for (const auto& [uId, uSerial] : order)
    {
        auto it = m_animations.find(uId);
        if (it == m_animations.end() || it->second.uSerial != uSerial || it->second.IsWaiting())
            continue;
        // Unsigned subtraction survives the clock's wrap: start 0xFFFFFFF0 and now 0x10 give 32
        // ms.
        const uint32_t uElapsed = uNow - it->second.uStart;
        // A callback earlier in this walk may have released a waiting record with a start later
        // than uNow. 5 ms later gives 0xFFFFFFFB, which must not pass for a finished animation.
        if (uElapsed >= kNotYetStarted)
            continue;
        const Animation snapshot = it->second; // the record may go while values are applied
        // Advance has to come first in the condition, since it also applies the last values when
        // the time is up.
        if (Advance(snapshot, uElapsed) && uElapsed >= snapshot.uDuration)
            finished.emplace_back(uId, uSerial);
    }
    // A completion slot may have removed a finished record and a new start may have taken its
    // id: only the record that ended is finished.
    for (const auto& [uId, uSerial] : finished)
    {
        const auto it = m_animations.find(uId);
        if (it != m_animations.end() && it->second.uSerial == uSerial)
            Finish(uId, false);
    }
}

// Removes everything waiting for uId, directly or through others: if 2 waits for 1 and 3 for 2,
// cancelling from 1 removes both. The record of uId itself is left to the caller.
void WindowAnimator::CancelChain(uint32_t uId)
{
    // Ids are collected first because erasing inside the loop over the map would invalidate its
    // iterator.
    std::vector<uint32_t> waiting;
    for (const auto& [uOther, animation] : m_animations)
        if (animation.uWaitFor == uId && uOther != uId)
            waiting.push_back(uOther);
    for (uint32_t uOther : waiting)
    {
        // A chain that loops back is cut where it was already removed.
        if (m_animations.erase(uOther) != 0)
            CancelChain(uOther);
    }
}

void WindowAnimator::Finish(uint32_t uId, bool bCancelChained)
{
    // Running records hold 0 in uWaitFor, so id 0 would match all of them and restart or cancel
    // them.
    if (uId == 0)
        return;
    if (bCancelChained)
        CancelChain(uId);
    else
    {
        const uint32_t uNow = Native::GetTimeMs();
        for (auto& [uOther, animation] : m_animations)
            if (animation.uWaitFor == uId)
            {
                animation.uWaitFor = 0;
                // Time spent waiting must not count: a 500 ms animation created at 1000 and
                // released at 1500 would otherwise be over at once.
                animation.uStart = uNow;
            }
    }
    // Looked up only after the chain is handled, since cancelling a chain that loops back can
    // remove this record as well.
    const auto it = m_animations.find(uId);
    if (it == m_animations.end())
        return;
    const uint64_t uSerial = it->second.uSerial;
    // The record stays in the map while the slot runs, so its id is not given to a new animation
    // unless the slot removes it first.
    InvokeCompletion(it->second.pReceiver, it->second.szSlot);
    // The slot may have removed this record and a new start may have taken its id.
    const auto after = m_animations.find(uId);
    if (after != m_animations.end() && after->second.uSerial == uSerial)
        m_animations.erase(after);
}

void WindowAnimator::RemoveByKey(Key key)
{
    std::erase_if(m_animations, [&key](const auto& entry) { return entry.second.key == key; });
}

void WindowAnimator::RemoveWindow(Window* pWindow)
{
    // Chains are cancelled in a second pass, because CancelChain erases from the same map and
    // could invalidate the iterator held here. It needs only the ids, so the records may already
    // be gone, and it may remove animations of other windows.
    std::vector<uint32_t> removed;
    for (auto it = m_animations.begin(); it != m_animations.end();)
    {
        if (it->second.pWindow == pWindow)
        {
            removed.push_back(it->first);
            it = m_animations.erase(it);
        }
        else
            ++it;
    }
    for (uint32_t uId : removed)
        CancelChain(uId);
}

// Returns a copy, which stays usable after the record changes or goes; without a match the record
// is a default one.
std::pair<bool, WindowAnimator::Animation> WindowAnimator::FindByKey(Key key) const
{
    for (const auto& [uId, animation] : m_animations)
        if (animation.key == key)
            return {true, animation};
    return {false, Animation{}};
}
} // namespace UI
