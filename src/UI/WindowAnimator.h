#pragma once

namespace UI
{
class Frame;
class Window;

// STAND-IN until the window animator exists: the frame's hooks (tick, forgetting a window,
// whether glides are enabled) with no animations behind them.
class WindowAnimator
{
public:
    explicit WindowAnimator(Frame* pFrame) : m_pFrame(pFrame) {}

    Frame* GetFrame() const noexcept { return m_pFrame; }
    bool AreAnimationsEnabled() const noexcept { return m_bEnabled; }
    void SetAnimationsEnabled(bool bEnabled) noexcept { m_bEnabled = bEnabled; }
    // Advances the running animations; none here.
    void Tick() {}
    // Ends the window's animations; none here.
    void RemoveWindow(Window*) {}

private:
    Frame* m_pFrame;
    bool m_bEnabled = true;
};
} // namespace UI
