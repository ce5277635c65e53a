#pragma once

#include "UI/Window.h"

namespace UI
{
class Text;

// The content of the bounce progress sheet: a caption over an indeterminate bar (diagonal
// stripes that move one step per timer tick while the event loop runs). The bounce itself
// runs on the UI thread, so the sheet is painted once when it is shown. UI thread only.
class BounceProgressPanel : public Window
{
    TAMBORO_OBJECT(UI::BounceProgressPanel, UI::Window)

public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 72;

    BounceProgressPanel(Frame* pFrame, const String& strCaption);
    ~BounceProgressPanel() override;

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uId) override;

    // The bar's area in the panel's coordinates.
    static Rect BarRect();
    uint32_t GetPhase() const noexcept { return m_uPhase; }

private:
    Text* m_pCaption;
    uint32_t m_uTimer = 0;
    uint32_t m_uPhase = 0;
};
} // namespace UI
