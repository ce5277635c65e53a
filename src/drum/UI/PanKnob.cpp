/*
 * Draws a knob as a skin picture with an arc laid over it. Picture, colour and radius are fetched
 * from the skin once, at construction; each paint works out the arc anew from the current
 * position.
 */
#include "drum/UI/PanKnob.h"

#include <algorithm>

#include "UI/AlphaMask.h"
#include "drum/UI/DrumImages.h"
#include "drum/UI/Skin.h"

namespace UI
{
PanKnob::PanKnob(Frame* pFrame, Window* pParent, const String& strName, Skin* pSkin)
    : Knob(pFrame, pParent, strName)
    , m_background(pSkin->GetImage("KnobBackgroundImage"))
    , m_arcColour(pSkin->GetColor("ChannelPanKnobArcColor"))
    , m_fArcRadius(pSkin->GetFloat("ChannelPanKnobArcRadius"))
{
    SetSize(DrumImages::Width(m_background), DrumImages::Height(m_background));
    SetAngleRange({kMinAngle, kMaxAngle});
}

void PanKnob::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    DrumImages::Draw(pDC, m_background, Point(0, 0), t);
    if (m_background.IsEmpty())
        return;
    const Size size(m_background->width, m_background->height);
    AlphaMask mask(SharedPtr<String>(new String("Knob Arc")), size);
    const float a = PositionToAngle(GetPosition());
    // The smaller angle goes first on either side of the centre: at the maximum the arc runs from
    // about -0.58 to 1.57.
    mask.DrawArc(float(size.width) * 0.5f, float(size.height) * 0.5f, kArcWidth, m_fArcRadius,
                 std::min(a, kCentreAngle), std::max(a, kCentreAngle));
    mask.ToImage(m_arcColour).DrawTo(*pDC, Point(0, 0), t);
}
} // namespace UI
