#pragma once

#include "UI/Window.h"

namespace UI
{
class Text;

// The content of the bounce progress sheet: a caption over an indeterminate bar (diagonal
// stripes that move one step per tick). The bounce renders on the UI thread, so the panel's
// timer does not tick while it runs: the render's progress steps the stripes (StepIfDue)
// instead. UI thread only.
class BounceProgressPanel : public Window
{
    TAMBORO_OBJECT(UI::BounceProgressPanel, UI::Window)

public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 72;
    static constexpr uint32_t kTickMs = 50;

    BounceProgressPanel(Frame* pFrame, const String& strCaption);
    ~BounceProgressPanel() override;

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uId) override;

    // Moves the stripes one step (to be painted) when a tick has passed since the last step,
    // by the UI clock (uNowMs); whether they moved.
    bool StepIfDue(uint32_t uNowMs);

    // The bar's area in the panel's coordinates.
    static Rect BarRect();
    uint32_t GetPhase() const noexcept { return m_uPhase; }

private:
    void Step(uint32_t uNowMs);

    Text* m_pCaption;
    uint32_t m_uTimer = 0;
    uint32_t m_uPhase = 0;
    uint32_t m_uLastStepMs = 0;
};
} // namespace UI
