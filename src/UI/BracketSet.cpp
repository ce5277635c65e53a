/*
 * Draws a captioned pair of brackets whose open or closed state lives in a hidden child window
 * rather than in the set. Animations move and fade that child, its change hooks invalidate the
 * set, and Paint rebuilds the rectangles from the child's current geometry. The caption is a
 * separate sibling, so the set passes its own visibility, colour and position on to it by hand.
 */
#include "UI/BracketSet.h"

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Text.h"

namespace UI
{
BracketSetWindow::BracketSetWindow(Frame* pFrame, BracketSet* pOwner)
    : Window(pFrame, pOwner, "Bracket Window")
    , m_pOwner(pOwner)
{
}

void BracketSetWindow::OnGeometryChanged()
{
    m_pOwner->Invalidate();
}

void BracketSetWindow::OnTransparencyChanged()
{
    m_pOwner->Invalidate();
}

BracketSet::BracketSet(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption)
    : Window(pFrame, pParent, strName)
{
    SetDesignRole(1);
    // Both helper windows must exist before SetColor and SetGeometry below, because the change
    // hooks use the two pointers unchecked.
    m_pBracketWindow = new BracketSetWindow(pFrame, this);
    m_pBracketWindow->Hide();
    m_pCaption = new Text(pFrame, pParent, "Caption Text", strCaption, FontRef(1), 3);
    SetColor(kDefaultColour);
    OnColorChanged(); // also when the window already had that colour
    const Rect& rect = GetRect();
    SetGeometry(rect.left, rect.top, 100, 100);
    OnGeometryChanged(); // also when it already had that size
}

void BracketSet::SetCaption(const String& strCaption)
{
    m_pCaption->SetText(strCaption);
    OnGeometryChanged();
}

String BracketSet::GetCaption() const
{
    return m_pCaption->GetText();
}

std::vector<Rect> BracketSet::GetBracketRects() const
{
    // R is one past the right edge, while B is the bottom row itself. A 100 x 100 window at 0, 0
    // gives R = 100 and B = 99: bars in columns 0-5 and 94-99, serifs in columns 6-19 and 80-93 on
    // rows 0 and 99.
    const Rect& b = m_pBracketWindow->GetRect();
    const int32_t X = b.left;
    const int32_t Y = b.top;
    const int32_t R = X + b.Width();
    const int32_t B = Y + b.Height() - 1;
    return {Rect(X, X + 5, Y, B),      Rect(R - 6, R - 1, Y, B),  Rect(X + 6, X + 19, Y, Y),
            Rect(X + 6, X + 19, B, B), Rect(R - 20, R - 7, Y, Y), Rect(R - 20, R - 7, B, B)};
}

void BracketSet::Paint(DrawContext* pDC)
{
    const uint8_t t = m_pBracketWindow->GetEffectiveTransparency();
    for (const Rect& rect : GetBracketRects())
        pDC->DrawRect(rect, DrawContext::Fill, GetColor(), t);
    Window::Paint(pDC);
}

void BracketSet::OnShow()
{
    m_pCaption->Show();
}

void BracketSet::OnHide()
{
    m_pCaption->Hide();
}

void BracketSet::OnGeometryChanged()
{
    const Rect& rect = GetRect();
    const int32_t W = rect.Width();
    const int32_t H = rect.Height();
    m_pBracketWindow->SetGeometry(0, 0, W, H);
    const Rect caption = m_pCaption->GetRect();
    const int32_t w = caption.Width();
    const int32_t h = caption.Height();
    // The caption is placed in the parent's coordinates, hence rect.left and rect.top. With a set
    // at left 10, 100 wide, and a 31 x 15 caption, x is 10 + 50 - 15 = 45 and the caption starts 7
    // rows above the top edge.
    const int32_t x = rect.left + W / 2 - w / 2;
    m_pCaption->SetGeometry(x, caption.top, w, h);
    m_pCaption->SetGeometry(x, rect.top + (-h) / 2, w, h);
}

void BracketSet::OnColorChanged()
{
    m_pCaption->SetColor(GetColor());
}

namespace
{
Rect CentreColumn(const Rect& set)
{
    // One pixel wide and full height, in the set's coordinates like the bracket window: width 100
    // gives column 50.
    const int32_t iMiddle = set.Width() / 2;
    return Rect(iMiddle, iMiddle, 0, set.Height() - 1);
}
Rect Whole(const Rect& set)
{
    return Rect(0, set.Width() - 1, 0, set.Height() - 1);
}
} // namespace

uint32_t BracketSet::AnimateOpen(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after)
{
    return GetFrame()->GetAnimator()->StartFadeMove(key, m_pBracketWindow, uMs, 255, 0, CentreColumn(GetRect()),
                                                    Whole(GetRect()), after);
}

uint32_t BracketSet::AnimateClose(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after)
{
    return GetFrame()->GetAnimator()->StartFadeMove(key, m_pBracketWindow, uMs, 0, 255, Whole(GetRect()),
                                                    CentreColumn(GetRect()), after);
}

uint32_t BracketSet::FadeInCaption(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after)
{
    return GetFrame()->GetAnimator()->StartFade(key, m_pCaption, uMs, 255, 0, after);
}

uint32_t BracketSet::FadeOutCaption(const WindowAnimator::Key& key, uint32_t uMs, const WindowAnimator::WaitFor& after)
{
    return GetFrame()->GetAnimator()->StartFade(key, m_pCaption, uMs, 0, 255, after);
}
} // namespace UI
