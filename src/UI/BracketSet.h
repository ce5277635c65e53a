#pragma once

#include "UI/Window.h"
#include "UI/WindowAnimator.h"

namespace UI
{
class BracketSet;
class Text;

// The hidden child of a bracket set that carries the brackets' rectangle and transparency;
// every change of either repaints the set.
class BracketSetWindow : public Window
{
    TAMBORO_OBJECT(UI::BracketSetWindow, UI::Window)

public:
    BracketSetWindow(Frame* pFrame, BracketSet* pOwner);

    void OnGeometryChanged() override;
    void OnTransparencyChanged() override;

private:
    BracketSet* m_pOwner;
};

// A pair of square brackets at the left and right edges of an area, with a caption centred
// on its top edge. The brackets are drawn at the edges of the hidden bracket window's
// rectangle with its transparency (so that moving and fading that window opens and closes
// them); the caption is a sibling in font 1 that follows the set's visibility and colour.
// Grey by default. UI thread only.
class BracketSet : public Window
{
    TAMBORO_OBJECT(UI::BracketSet, UI::Window)

public:
    static constexpr Color kDefaultColour = 0x808080;

    // Starts 100 x 100 at its position.
    BracketSet(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption);

    // Sets the caption's text and centres it again.
    void SetCaption(const String& strCaption);
    String GetCaption() const;
    Text* GetCaptionText() const noexcept { return m_pCaption; }
    BracketSetWindow* GetBracketWindow() const noexcept { return m_pBracketWindow; }
    // The six filled rectangles of the brackets, in the set's coordinates, in drawing order:
    // the bars, then the left bracket's serifs, then the right's.
    std::vector<Rect> GetBracketRects() const;

    // Animations on the frame's animator; each answers the animation's id, or 0 when the end
    // state was applied at once. The brackets open out of the centre column while they fade
    // in, and close back into it while they fade out; the caption fades on its own.
    uint32_t AnimateOpen(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after);
    uint32_t AnimateClose(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after);
    uint32_t FadeInCaption(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after);
    uint32_t FadeOutCaption(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after);

    void Paint(DrawContext* pDC) override;
    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;
    void OnColorChanged() override;

private:
    BracketSetWindow* m_pBracketWindow;
    Text* m_pCaption; // owned by the parent
};
} // namespace UI
