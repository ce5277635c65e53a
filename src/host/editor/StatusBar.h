#pragma once

#include "UI/Window.h"

namespace UI
{
class SimplePushButton;

// The strip of transport buttons along the bottom of the host's main window, "Status Bar":
// engine running (a toggle), rewind, play, stop, loop (a toggle) and, for one product only,
// process. Each button's click comes out as the bar's own signal; the bar keeps no transport
// state but the down states of its two toggles. Its buttons keep their places whatever size
// the owner gives the bar. UI thread only.
class StatusBar : public Window
{
    TAMBORO_OBJECT(UI::StatusBar, UI::Window,
                   SIGNALS((sigRunning), (sigRewind), (sigPlay), (sigStop), (sigLoop), (sigProcess)))

public:
    static constexpr int32_t kHeight = 28;
    static constexpr Color kTopLineColor = 0xFFFFFFu;

    // Without bProcessButton there is no "Process Button" and sigProcess is never emitted.
    StatusBar(Frame* pFrame, Window* pParent, bool bProcessButton);

    bool IsLoopOn() const;
    bool IsRunning() const;
    // Set a toggle's down state from outside, repainting only on a change; no signal.
    void SetRunning(bool bRunning);
    void SetLoopOn(bool bLoop);

    SimplePushButton* GetProcessButton() const noexcept { return m_pProcessButton; }

    // A white line along the top row, then the buttons; the rest shows what lies below.
    void Paint(DrawContext* pDC) override;

private:
    SimplePushButton* m_pRunningButton = nullptr;
    SimplePushButton* m_pRewindButton = nullptr;
    SimplePushButton* m_pPlayButton = nullptr;
    SimplePushButton* m_pStopButton = nullptr;
    SimplePushButton* m_pLoopButton = nullptr;
    SimplePushButton* m_pProcessButton = nullptr;
};
} // namespace UI
