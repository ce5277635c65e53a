#pragma once

#include "UI/Image.h"
#include "UI/PushButton.h"

namespace UI
{
class Skin;

// The skinned text button of the info panel: a push button whose face is drawn from three
// resource images (left end, a one-pixel tile, right end) in the normal, pressed or
// disabled set, with the caption centred on it in the skin's "<prefix>ButtonCaptionColor".
// Its height is that of the normal left image whatever the owner asks, and a press leaves
// the keyboard focus where it is. A missing colour throws InvalidSkin out of the
// constructor. UI thread only.
class DrumPushButton : public PushButton
{
    TAMBORO_OBJECT(UI::DrumPushButton, UI::PushButton)

public:
    DrumPushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix, Skin* pSkin,
                   const String& strCaption);

    Color GetCaptionColour() const noexcept { return m_captionColour; }

    void Paint(DrawContext* pDC) override;

private:
    struct Face
    {
        Image left;
        Image right;
        Image tile;
    };
    static Face LoadFace(const String& strPrefix, const char* pszState);

    Face m_normal;
    Face m_pressed;
    Face m_disabled;
    Color m_captionColour;
};
} // namespace UI
