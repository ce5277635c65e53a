#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "UI/Rect.h"
#include "Util/String.h"

class Object;

namespace UI
{
class Frame;
class Window;

// Changes window properties smoothly over time: the transparency, the geometry, the text of a
// text window and the animated value every window holds. Each frame owns one; the frame ticks
// it first on every frame tick and tells it when a window leaves the frame.
//
// An animation may wait for another (a chain): it starts when that one finishes and is
// cancelled with it. Start operations apply the start state at once and return the new id
// (the lowest free positive one), or 0 when the animation ended at once (duration 0, or the
// animator disabled and the start not forced): then the end state is applied and the
// completion slot ("1slotX()" of the receiver, no arguments) runs before the call returns.
//
// Completion slots run synchronously inside Tick, Finish or a start, and may start, finish or
// remove animations (also their own, also by reusing the id just freed): the animator never
// holds an iterator across a call out. Times are the UI clock, compared by elapsed time so
// animations survive the 32-bit wrap. UI thread only.
class WindowAnimator
{
public:
    using Key = std::optional<int32_t>;
    using WaitFor = std::optional<uint32_t>;

    struct Animation
    {
        Key key;
        uint32_t uWaitFor = 0; // 0: running
        uint32_t uStart = 0;
        uint32_t uDuration = 0;
        Window* pWindow = nullptr;
        bool bTransparency = false;
        bool bGeometry = false;
        bool bText = false;
        bool bValue = false;
        uint8_t uTransparencyFrom = 0;
        uint8_t uTransparencyTo = 0;
        Rect geometryFrom;
        Rect geometryTo;
        String strTextFrom;
        String strTextTo;
        float fValueFrom = 0.0f;
        float fValueTo = 0.0f;
        Object* pReceiver = nullptr;
        const char* szSlot = nullptr;
        uint64_t uSerial = 0; // tells a record from a later one under the same id

        bool IsWaiting() const noexcept { return uWaitFor != 0; }
    };

    explicit WindowAnimator(Frame* pFrame);
    WindowAnimator(const WindowAnimator&) = delete;
    WindowAnimator& operator=(const WindowAnimator&) = delete;

    Frame* GetFrame() const noexcept { return m_pFrame; }
    bool AreAnimationsEnabled() const noexcept { return m_bEnabled; }
    void SetAnimationsEnabled(bool bEnabled) noexcept { m_bEnabled = bEnabled; }
    // Read by the focus indicator: glide to a new place while set, jump otherwise.
    bool IsSmoothFocus() const noexcept { return m_bSmoothFocus; }
    void SetSmoothFocus(bool bSmooth) noexcept { m_bSmoothFocus = bSmooth; }

    // ---- Starting

    uint32_t StartFade(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo,
                       WaitFor waitFor = std::nullopt, Object* pReceiver = nullptr, const char* szSlot = nullptr);
    uint32_t StartMove(Key key, Window* pWindow, uint32_t uDurationMs, const Rect& from, const Rect& to,
                       WaitFor waitFor = std::nullopt, Object* pReceiver = nullptr, const char* szSlot = nullptr,
                       bool bForce = false);
    uint32_t StartFadeMove(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo, const Rect& from,
                           const Rect& to, WaitFor waitFor = std::nullopt, Object* pReceiver = nullptr,
                           const char* szSlot = nullptr);
    // The window shows a growing or shrinking prefix of strTo (Window::SetShownText).
    uint32_t StartText(Key key, Window* pWindow, uint32_t uDurationMs, const String& strFrom, const String& strTo,
                       WaitFor waitFor = std::nullopt, Object* pReceiver = nullptr, const char* szSlot = nullptr);
    uint32_t StartFadeText(Key key, Window* pWindow, uint32_t uDurationMs, uint8_t uFrom, uint8_t uTo,
                           const String& strFrom, const String& strTo, WaitFor waitFor = std::nullopt,
                           Object* pReceiver = nullptr, const char* szSlot = nullptr);
    uint32_t StartFloat(Key key, Window* pWindow, uint32_t uDurationMs, float fFrom, float fTo,
                        WaitFor waitFor = std::nullopt, Object* pReceiver = nullptr, const char* szSlot = nullptr,
                        bool bForce = false);

    // ---- Running and ending

    // Advances every running animation to now; those at their end get their end values and
    // are finished (completion slots, chained successors released).
    void Tick();
    // Ends an animation now without applying its end state: its chained successors are
    // released (start now) or, with bCancelChained, removed with theirs; then its completion
    // slot runs and it is removed. An unknown id still releases or cancels its successors.
    void Finish(uint32_t uId, bool bCancelChained);
    // Removes the animations with an equal key (two unset keys are equal); no completion
    // slots, their successors keep waiting.
    void RemoveByKey(Key key);
    // Removes the window's animations and cancels those chained to them; no completion slots,
    // nothing applied to the window.
    void RemoveWindow(Window* pWindow);
    // The first animation, in id order, with an equal key.
    std::pair<bool, Animation> FindByKey(Key key) const;

    const std::map<uint32_t, Animation>& GetAnimations() const noexcept { return m_animations; }

private:
    // An animation with the fields every start sets.
    static Animation Prepared(Key key, Window* pWindow, uint32_t uDurationMs, WaitFor waitFor, Object* pReceiver,
                              const char* szSlot);
    uint32_t Start(Animation&& animation, bool bForce);
    uint32_t LowestFreeId() const;
    void CancelChain(uint32_t uId);
    bool Advance(const Animation& animation, uint32_t uElapsed) const;
    static void ApplyStart(const Animation& animation);
    static void ApplyEnd(const Animation& animation);
    static void InvokeCompletion(Object* pReceiver, const char* szSlot);

    Frame* m_pFrame;
    bool m_bEnabled = true;
    bool m_bSmoothFocus = true;
    uint64_t m_uNextSerial = 1;
    std::map<uint32_t, Animation> m_animations;
};
} // namespace UI
