#pragma once

#include "UI/PushButton.h"

namespace UI
{
// The host's flat push button: no images, a grey outline around a body whose transparency
// shows the pressed look, and the caption centred in white. Clicks, keys, focus, the
// disabled dimming and the label are the push button's. UI thread only.
class SimplePushButton : public PushButton
{
    TAMBORO_OBJECT(UI::SimplePushButton, UI::PushButton)

public:
    static constexpr Color kColor = 0x888888;
    static constexpr Color kCaptionColor = 0xFFFFFF;
    // Added to the window's transparency for the body: at rest, and pressed or latched.
    static constexpr uint8_t kBodyAtRest = 130;
    static constexpr uint8_t kBodyPressed = 20;

    SimplePushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption,
                     const String& strLabel = String());

    // Draws no children.
    void Paint(DrawContext* pDC) override;

    // True while the body shows the pressed look: down, or a push press still held (the
    // capture stays while the pointer is outside, although the down flag follows it).
    bool LooksPressed() const noexcept;
};
} // namespace UI
