/*
 * Draws a still picture and, while running, copies of a second one shifted by a tick counter.
 * Start registers a frame timer, OnTimer advances the counter and asks for a repaint, and Paint
 * turns the counter into an offset.
 */
#include "drum/UI/MarqueeBar.h"

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/ImageCache.h"

namespace UI
{
namespace
{
constexpr const char* kResourceFolder = "mac_resources";
} // namespace

MarqueeBar::MarqueeBar(Frame* pFrame, Window* pParent, const String& strName, Skin* /*pSkin*/)
    : Window(pFrame, pParent, strName)
    , m_activeImage(LoadImage(String("%1/InfoPanelMarqueeActiveImage.png").Arg(String(kResourceFolder))))
    , m_backgroundImage(LoadImage(String("%1/InfoPanelMarqueeBackgroundImage.png").Arg(String(kResourceFolder))))
{
}

MarqueeBar::~MarqueeBar()
{
    // The frame holds this bar as the timer's target, so a running timer must not outlive it.
    if (m_bRunning)
        GetFrame()->StopTimer(m_uTimerId);
}

void MarqueeBar::Start()
{
    if (m_bRunning)
        return;
    m_uTicks = 0;
    m_uTimerId = GetFrame()->StartTimer(this, kTickMs, false);
    m_bRunning = true;
    Invalidate();
}

void MarqueeBar::Stop()
{
    if (!m_bRunning)
        return;
    GetFrame()->StopTimer(m_uTimerId);
    m_bRunning = false;
    Invalidate();
}

void MarqueeBar::OnTimer(uint32_t /*uTimerId*/)
{
    ++m_uTicks;
    Invalidate();
}

void MarqueeBar::Paint(DrawContext* pDC)
{
    const uint8_t uTransparency = GetEffectiveTransparency();
    m_backgroundImage.DrawTo(*pDC, Point(0, 0), uTransparency);
    if (!m_bRunning || m_activeImage.IsEmpty() || m_activeImage->width < 1)
        return;
    // Tiles from between -w and -1 across the whole bar; the context clips them to it.
    const int32_t w = m_activeImage->width;
    // A bar of 100 with w = 30 takes 5 tiles: at phase 0 they span -30 to 120, at phase 29 they
    // start at -1.
    const int32_t iTiles = GetWidth() / w + 2;
    const int32_t iPhase = int32_t(m_uTicks % uint32_t(w));
    for (int32_t k = 0; k < iTiles; ++k)
        m_activeImage.DrawTo(*pDC, Point(iPhase + (k - 1) * w, 0), uTransparency);
}
} // namespace UI
