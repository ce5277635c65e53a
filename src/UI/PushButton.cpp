/*
 * Keeps a button's caption and images, and steers an optional label that is a separate window
 * beside it. The label is made in the constructor or by the first SetLabelText, and each method
 * that uses it copes with its absence. OnGeometryChanged is the one place that positions it.
 */
#include "UI/PushButton.h"

#include "UI/Text.h"

namespace UI
{
namespace
{
// Pixels between the label's right edge and the button.
constexpr int32_t kLabelGap = 3;
} // namespace

PushButton::PushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption,
                       const String& strLabel)
    : Button(pFrame, pParent, strName, Momentary)
    , m_strCaption(strCaption)
{
    // Made before the geometry is set, so that the label already exists when it has to be placed.
    if (!strLabel.IsEmpty())
        MakeLabel(strLabel);
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
}

PushButton::~PushButton() = default;

void PushButton::MakeLabel(const String& strText)
{
    m_pLabel = new Text(GetFrame(), GetParent(), String("%1 Label Text").Arg(GetName()), strText, FontRef(), 3);
}

void PushButton::SetCaption(const String& strCaption)
{
    m_strCaption = strCaption;
    Invalidate();
}

void PushButton::SetLabelText(const String& strText)
{
    if (m_pLabel)
        m_pLabel->SetText(strText);
    else
        MakeLabel(strText);
    // A new text can change the label's width, and its left edge depends on that.
    OnGeometryChanged();
}

String PushButton::GetLabelText() const
{
    return m_pLabel ? m_pLabel->GetText() : String();
}

int32_t PushButton::GetLabelWidth() const
{
    return m_pLabel ? m_pLabel->GetWidth() : 0;
}

void PushButton::LoadImages(const String& strPrefix, bool bPressedOnly)
{
    if (strPrefix.IsEmpty())
    {
        m_pNormalImage.reset();
        m_pPressedImage.reset();
        return;
    }
    m_pNormalImage = std::make_unique<Image>(strPrefix + (bPressedOnly ? "Pressed.png" : "Normal.png"));
    m_pPressedImage = std::make_unique<Image>(strPrefix + "Pressed.png");
}

void PushButton::OnShow()
{
    if (m_pLabel)
        m_pLabel->Show();
}

void PushButton::OnHide()
{
    if (m_pLabel)
        m_pLabel->Hide();
}

void PushButton::OnGeometryChanged()
{
    if (!m_pLabel)
        return;
    const Rect& rect = GetRect();
    const int32_t iWidth = m_pLabel->GetWidth();
    const int32_t iHeight = m_pLabel->GetHeight();
    // With the button at left 200, top 10, height 20 and a 50 x 14 label, the label goes to 200 -
    // 50 - 3 = 147 and 10 + 3 = 13.
    m_pLabel->SetGeometry(rect.left - iWidth - kLabelGap, rect.top + (rect.Height() - iHeight) / 2, iWidth, iHeight);
}
} // namespace UI
