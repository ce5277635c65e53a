#pragma once

#include <memory>

#include "UI/Button.h"
#include "UI/Image.h"

namespace UI
{
class Text;

// The text button: a Momentary Button that keeps a caption for its subclass to draw and may
// carry a label, a Text placed left of it (its right edge three pixels clear of the button,
// centred vertically) that follows the button's geometry and is shown and hidden with it.
// The label is a sibling, not a child: the parent owns and destroys it, and disabling the
// button does not dim it. Every push button starts 100 x 20 at its position. UI thread only.
class PushButton : public Button
{
    TAMBORO_OBJECT(UI::PushButton, UI::Button)

public:
    // An empty strLabel makes no label.
    PushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption,
               const String& strLabel = String());
    ~PushButton() override;

    // Stores the caption and repaints, also when it is unchanged.
    void SetCaption(const String& strCaption);
    String GetCaption() const { return m_strCaption; }

    // Sets the label's text, making the label first when there is none (also for an empty
    // text), then places it again.
    void SetLabelText(const String& strText);
    // Empty without a label.
    String GetLabelText() const;
    // 0 without a label.
    int32_t GetLabelWidth() const;
    Text* GetLabel() const noexcept { return m_pLabel; }

    // With an empty prefix both images are dropped. Otherwise the normal image becomes the
    // resource strPrefix + "Normal.png" (+ "Pressed.png" with bPressedOnly) and the pressed
    // image strPrefix + "Pressed.png". Nothing is repainted: the push button never draws them.
    void LoadImages(const String& strPrefix, bool bPressedOnly);
    const Image* GetNormalImage() const noexcept { return m_pNormalImage.get(); }
    const Image* GetPressedImage() const noexcept { return m_pPressedImage.get(); }

    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;

private:
    void MakeLabel(const String& strText);

    String m_strCaption;
    Text* m_pLabel = nullptr; // owned by the parent
    std::unique_ptr<Image> m_pNormalImage;
    std::unique_ptr<Image> m_pPressedImage;
};
} // namespace UI
