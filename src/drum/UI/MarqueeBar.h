#pragma once

#include <cstdint>

#include "UI/Image.h"
#include "UI/Window.h"

namespace UI
{
class Skin;

// The thin activity bar of the info panel: a still background, over which stripes run one
// pixel to the right per 20 ms tick while the owner has started it. Both pictures come from
// the resource archive, so every skin shows the same bar. The owner sets its geometry.
// UI thread only.
class MarqueeBar : public Window
{
    TAMBORO_OBJECT(UI::MarqueeBar, UI::Window)

public:
    static constexpr uint32_t kTickMs = 20;

    // The skin is not read: the images are the archive's.
    MarqueeBar(Frame* pFrame, Window* pParent, const String& strName, Skin* pSkin);
    ~MarqueeBar() override;

    // Starts the stripes at phase 0; nothing while running.
    void Start();
    // Back to the still background; nothing while idle.
    void Stop();
    bool IsRunning() const noexcept { return m_bRunning; }
    uint32_t GetTickCount() const noexcept { return m_uTicks; }
    const Image& GetActiveImage() const noexcept { return m_activeImage; }
    const Image& GetBackgroundImage() const noexcept { return m_backgroundImage; }

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uTimerId) override;

private:
    Image m_activeImage;
    Image m_backgroundImage;
    uint32_t m_uTimerId = 0;
    uint32_t m_uTicks = 0;
    bool m_bRunning = false;
};
} // namespace UI
