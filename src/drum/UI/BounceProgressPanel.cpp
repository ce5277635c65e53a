#include "drum/UI/BounceProgressPanel.h"

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"

namespace UI
{
namespace
{
constexpr Color kBackground = 0x2A2D33;
constexpr Color kCaption = 0xE8E8E8;
constexpr Color kTrack = 0x15171B;
constexpr Color kStripeLight = 0xE0A030;
constexpr Color kStripeDark = 0x9A6A18;
constexpr int32_t kStripe = 8; // width of one stripe, measured along a row
} // namespace

BounceProgressPanel::BounceProgressPanel(Frame* pFrame, const String& strCaption)
    : Window(pFrame, nullptr, "Bounce Progress Panel")
    , m_pCaption(new Text(pFrame, this, "Bounce Progress Caption", strCaption, FontRef(), 3, Point(16, 12), kCaption))
{
    SetGeometry(0, 0, kWidth, kHeight);
    m_uTimer = pFrame->StartTimer(this, kTickMs, false);
}

BounceProgressPanel::~BounceProgressPanel()
{
    if (m_uTimer)
        GetFrame()->StopTimer(m_uTimer);
}

Rect BounceProgressPanel::BarRect()
{
    return Rect(16, kWidth - 17, kHeight - 28, kHeight - 17);
}

void BounceProgressPanel::Paint(DrawContext* pDC)
{
    pDC->DrawRect(Rect(Point(0, 0), GetSize()), DrawContext::Fill, kBackground, 0);
    const Rect bar = BarRect();
    pDC->DrawRect(bar, DrawContext::Fill, kTrack, 0);
    // Diagonal stripes: a pixel's stripe follows x + y, shifted by the phase.
    for (int32_t y = bar.top + 1; y < bar.bottom; ++y)
        for (int32_t x = bar.left + 1; x < bar.right; ++x)
        {
            const bool bLight = ((x + y + int32_t(m_uPhase)) / kStripe) % 2 == 0;
            pDC->DrawRect(Rect(x, x, y, y), DrawContext::Fill, bLight ? kStripeLight : kStripeDark, 0);
        }
    Window::Paint(pDC);
}

void BounceProgressPanel::OnTimer(uint32_t)
{
    Step(Native::GetTimeMs());
}

bool BounceProgressPanel::StepIfDue(uint32_t uNowMs)
{
    // Compared by their unsigned difference: the UI clock wraps.
    if (uNowMs - m_uLastStepMs < kTickMs)
        return false;
    Step(uNowMs);
    return true;
}

void BounceProgressPanel::Step(uint32_t uNowMs)
{
    m_uLastStepMs = uNowMs;
    m_uPhase = (m_uPhase + 1) % (2 * kStripe);
    Invalidate();
}
} // namespace UI
