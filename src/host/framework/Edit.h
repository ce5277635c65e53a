#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "UI/Color.h"
#include "UI/Window.h"

namespace UI
{
class Text;

// The host's one-line text field: shows its text in a child text (elided when too long)
// and, on a click or on Enter or F2, opens the in-place editor over itself, 1.2 times its
// width; a confirmed edit replaces the text and emits sigDialogEdited (also when the text
// is unchanged), a cancelled one changes nothing. Characters in the refused list are kept
// out by the editor. UI thread only.
class Edit : public Window
{
    TAMBORO_OBJECT(UI::Edit, UI::Window, SIGNALS((sigDialogEdited), (sigAltClicked)))

public:
    Edit(Frame* pFrame, Window* pParent, const String& strName, const String& strText);

    const String& GetText() const noexcept { return m_strText; }
    // Neither emits a signal.
    void SetText(const String& strText);
    // The number with one decimal.
    void SetNumber(float fValue);
    Color GetTextColor() const;
    // Unset: the frame's default text colour.
    void SetTextColor(const std::optional<Color>& colour);
    // Characters the editor refuses to take; none by default.
    void SetRefusedCharacters(const std::vector<uint8_t>& refused) { m_refused = refused; }
    Text* GetLabel() const noexcept { return m_pLabel; }

    // Runs the in-place editor modally; true when the edit was confirmed.
    bool OpenEditor();
    // The editor's centre (frame coordinates, the field's middle) and width (1.2 times the
    // field's).
    Point GetEditorCentre() const;
    int32_t GetEditorWidth() const;

    bool WantsEscapeKey() const override { return true; }
    void OnEnabledChanged() override;
    void OnGeometryChanged() override;
    void OnColorChanged() override;
    void OnTransparencyChanged() override;
    // Focus, then the editor; Option-click too. Always handled.
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    // Enter and F2 open the editor; Return and every other key go on to the parent.
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;

private:
    String m_strText;
    Text* m_pLabel; // a child
    std::vector<uint8_t> m_refused;
};

// The edit field with a grey outline.
class SimpleEdit : public Edit
{
    TAMBORO_OBJECT(UI::SimpleEdit, UI::Edit)

public:
    static constexpr Color kOutlineColor = 0x888888;

    using Edit::Edit;
    void Paint(DrawContext* pDC) override;
};
} // namespace UI
