/*
 * Keeps a string and the child text that shows it in step, and hands clicks and two keys to a
 * modal editor. After construction the text changes only through SetText, which stores it, passes
 * it to the label and lays the label out again; SetNumber and a confirmed OpenEditor both end
 * there. Colour and transparency changes are forwarded to the label, and SimpleEdit adds an
 * outline under the base painting.
 */
#include "host/framework/Edit.h"

#include <algorithm>
#include <cmath>

#include "UI/Cursor.h"
#include "UI/DrawContext.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Text.h"
#include "host/framework/TextColor.h"

namespace UI
{
namespace
{
// Where the text starts inside the field.
constexpr int32_t kTextInset = 3;
// The in-place editor is this much wider than the field.
constexpr float kEditorWidthFactor = 1.2f;
// Added to the transparency of the field and its text while disabled.
constexpr uint8_t kDisabledDimming = 120;
} // namespace

Edit::Edit(Frame* pFrame, Window* pParent, const String& strName, const String& strText)
    : Window(pFrame, pParent, strName)
    , m_strText(strText)
    , m_pLabel(new Text(pFrame, this, "Edit Text", strText, FontRef(), 3))
{
    SetCursor(Cursor(Cursor::IBeam));
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
}

void Edit::SetText(const String& strText)
{
    m_strText = strText;
    m_pLabel->SetText(strText);
    // The label's width depends on the text as well as on the field, so new text needs a new
    // layout even when the field keeps its size.
    OnGeometryChanged();
}

void Edit::SetNumber(float fValue)
{
    SetText(String("%1").Arg(fValue, 1));
}

Color Edit::GetTextColor() const
{
    return m_pLabel->GetColor();
}

void Edit::SetTextColor(const std::optional<Color>& colour)
{
    UI::SetTextColor(m_pLabel, colour);
}

Point Edit::GetEditorCentre() const
{
    const Point& origin = GetAbsolutePosition();
    return Point(origin.x + GetWidth() / 2, origin.y + GetHeight() / 2);
}

int32_t Edit::GetEditorWidth() const
{
    return int32_t(std::lround(float(GetWidth()) * kEditorWidthFactor));
}

bool Edit::OpenEditor()
{
    // The editor works on a copy, so returning early on a cancelled edit leaves m_strText and the
    // label as they were.
    String strEdited = m_strText;
    if (!Native::EditValueInPlace(GetFrame(), GetEditorCentre(), strEdited, GetEditorWidth(), m_refused))
        return false;
    SetText(strEdited);
    sigDialogEdited();
    return true;
}

void Edit::OnEnabledChanged()
{
    SetPropagatedTransparency(IsEnabled() ? 0 : kDisabledDimming);
}

void Edit::OnGeometryChanged()
{
    // The text keeps its natural width up to the field's inner width; beyond it, it elides.
    const Size natural = Text::MeasureText(GetFrame(), m_strText, m_pLabel->GetFontRef());
    // A field 100 wide leaves 94 for the text: a text of 60 keeps 60, one of 120 gets 94. The
    // inner max keeps a field narrower than both insets from giving a negative width.
    const int32_t iWidth = std::min(natural.width, std::max(0, GetWidth() - 2 * kTextInset));
    m_pLabel->SetSize(iWidth, natural.height);
    m_pLabel->SetGeometry(kTextInset, GetHeight() / 2 - natural.height / 2, iWidth, natural.height);
}

void Edit::OnColorChanged()
{
    m_pLabel->SetColor(GetColor());
}

void Edit::OnTransparencyChanged()
{
    m_pLabel->SetTransparency(GetTransparency());
}

bool Edit::OnMouseDown(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    slotSetFocus();
    OpenEditor();
    return true;
}

bool Edit::OnKeyDown(uint32_t uKey, uint32_t /*uModifiers*/, bool /*bRepeat*/)
{
    if (uKey != Native::kKeyKeypadEnter && uKey != Native::kKeyF1 + 1)
        return false;
    OpenEditor();
    return true;
}

void SimpleEdit::Paint(DrawContext* pDC)
{
    // Rect takes left, right, top, bottom with inclusive ends, hence the - 1 on width and height.
    pDC->DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), DrawContext::Outline, kOutlineColor,
                  GetEffectiveTransparency());
    Window::Paint(pDC);
}
} // namespace UI
