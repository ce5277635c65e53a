#pragma once

#include "UI/Image.h"
#include "UI/Knob.h"

namespace UI
{
class Skin;

// The pan control of a channel strip: the skin's knob image with an antialiased arc on top
// that runs from straight up (the centre position) to the angle of the position, growing
// to the left below the centre and to the right above it. The angle range is
// pi/2 + 2.15 at the minimum to pi/2 - 2.15 at the maximum; the position range stays the
// knob's -10000..10000. Focus changes only repaint. UI thread only.
class PanKnob : public Knob
{
    TAMBORO_OBJECT(UI::PanKnob, UI::Knob)

public:
    static constexpr float kMinAngle = 1.5707964f + 2.15f;
    static constexpr float kMaxAngle = 1.5707964f - 2.15f;
    static constexpr float kCentreAngle = 1.5707964f;
    static constexpr float kArcWidth = 2.0f;

    // Skin image KnobBackgroundImage, colour ChannelPanKnobArcColor, float
    // ChannelPanKnobArcRadius; a missing key throws InvalidSkin out of the constructor.
    PanKnob(Frame* pFrame, Window* pParent, const String& strName, Skin* pSkin);

    void Paint(DrawContext* pDC) override;
    void OnFocusIn() override { Invalidate(); }
    void OnFocusOut() override { Invalidate(); }

private:
    Image m_background;
    Color m_arcColour;
    float m_fArcRadius;
};
} // namespace UI
