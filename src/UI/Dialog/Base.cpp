/*
 * Shows and hides a dialog as chained animations on the frame's animator, started under one key so
 * they can be dropped together. The state goes from hidden through showing to shown, and through
 * hiding back to hidden; a slot fired by the last stage, or called directly when there is nothing
 * to wait for, makes the final step. Later stages wait on the id of a lead animation from an
 * earlier one. The child rectangles set by the layout double as animation targets, so the layout
 * has to be restored before the next show reads them.
 */
#include "UI/Dialog/Base.h"

#include "UI/Box.h"
#include "UI/BracketSet.h"
#include "UI/Frame.h"
#include "UI/Line.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Text.h"

namespace UI::Dialog
{
namespace
{
constexpr Color kDecorationColour = 0x919191;
constexpr Color kInteriorColour = 0x505050;
constexpr uint8_t kInteriorTransparency = 30;
// The mouse must lie inside this area of the frame for a zoom to grow out of it.
constexpr Rect kZoomArea(0, 418, 0, 328);

Rect Shifted(const Rect& r, int32_t iDy)
{
    return Rect(r.left, r.right, r.top + iDy, r.bottom + iDy);
}
Rect TopRow(const Rect& r)
{
    return Rect(r.left, r.right, r.top, r.top);
}
// Edges are inclusive, so a right edge one below the left means no width: (70, 40) gives 70 to 69
// across and 40 to 39 down.
Rect EmptyAt(const Point& pt)
{
    return Rect(pt.x, pt.x - 1, pt.y, pt.y - 1);
}
Rect LeftEnd(const Rect& r)
{
    return Rect(r.left, r.left - 1, r.top, r.bottom);
}
// Id 0 stands for no animation; whatever would have followed it then has nothing to wait for, so
// the chain does not stall.
WindowAnimator::WaitFor After(uint32_t uId)
{
    return uId ? WindowAnimator::WaitFor(uId) : std::nullopt;
}
} // namespace

Base::Base(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption, int32_t iStyle, bool bModal,
           bool bNoCaption)
    : Window(pFrame, pParent, String("Dialog %1").Arg(strName))
    , m_pBorderBox(new Box(pFrame, this, "Border Box", true, 3))
    , m_pBarBox(new Box(pFrame, this, "Top Box", false, 3))
    , m_pInteriorBox(new Box(pFrame, this, "Interior Box", false, 3))
    , m_pCaptionText(new Text(pFrame, this, "Caption Text", strCaption, FontRef(), 3))
    , m_pCaptionLine(new Line(pFrame, this, "Caption Line"))
    , m_strCaption(strCaption)
    , m_iStyle(iStyle)
    , m_bModal(bModal)
    , m_bNoCaption(bNoCaption)
{
    m_pBorderBox->SetColor(kDecorationColour);
    m_pBarBox->SetColor(kDecorationColour);
    m_pInteriorBox->SetColor(kInteriorColour);
    m_pInteriorBox->SetTransparency(kInteriorTransparency);
    m_pCaptionText->SetColor(kDecorationColour);
    m_pCaptionLine->SetColor(kDecorationColour);
    if (bNoCaption || iStyle == SlideDown || iStyle == Unroll)
    {
        m_pCaptionText->Hide();
        m_pCaptionLine->Hide();
    }
    Hide();
    SetGeometry(50, 50, 300, 100);
    m_AnimatedContainers.push_back(this);
}

bool Base::IsDialogControl(const Object* pObject)
{
    // Matched by class name, derived classes included. A child of another class takes no part in
    // the control fade and so cannot complete a show.
    static constexpr const char* kControlClasses[] = {
        "UI::SliderGroup", "UI::PushButton", "UI::CheckBox", "UI::Text", "UI::ListBox",
        "UI::RadioButton", "UI::MultiText",  "UI::Edit",     "UI::Tab",  "UI::BrevanneProperTab",
    };
    for (const char* szClass : kControlClasses)
        if (pObject->Inherits(szClass, true))
            return true;
    return false;
}

void Base::AddAnimatedContainer(Window* pContainer)
{
    // The pointer is kept for the dialog's lifetime and read at each animated show and hide, so
    // the container must stay alive as long as those can run.
    m_AnimatedContainers.push_back(pContainer);
}

void Base::SetInteriorTransparency(uint8_t uLevel)
{
    m_pInteriorBox->SetTransparency(uLevel);
}

void Base::Paint(DrawContext* pDC)
{
    Window::Paint(pDC);
}

void Base::OnGeometryChanged()
{
    const int32_t iW = GetRect().Width();
    const int32_t iH = GetRect().Height();
    m_pBorderBox->SetGeometry(0, 0, iW, iH);
    switch (m_iStyle)
    {
    case SlideUp:
        m_pBarBox->SetGeometry(1, 1, iW - 2, 6);
        m_pInteriorBox->SetGeometry(1, 7, iW - 2, iH - 7);
        break;
    case SlideDown:
        // The bar sits at the bottom edge here: at height 100 the interior takes rows 1 to 92 and
        // the bar rows 93 to 98, which leaves row 99 to the border.
        m_pBarBox->SetGeometry(1, iH - 7, iW - 2, 6);
        m_pInteriorBox->SetGeometry(1, 1, iW - 2, iH - 8);
        break;
    case Unroll:
    case Zoom:
        m_pBarBox->SetGeometry(0, 0, 0, 0);
        m_pInteriorBox->SetGeometry(1, 1, iW - 2, iH - 2);
        break;
    default:
        return;
    }
    // The text keeps its present size and is only moved. The rule below it gets equal margins on
    // both sides: 300 - 2 * 13 = 274 wide in a dialog 300 wide.
    const Rect& caption = m_pCaptionText->GetRect();
    m_pCaptionText->SetGeometry(13, 18, caption.Width(), caption.Height());
    const Rect& placed = m_pCaptionText->GetRect();
    m_pCaptionLine->SetGeometry(placed.left, placed.bottom + 1, iW - 2 * placed.left, 1);
}

Rect Base::HiddenBoxRect(const Rect& shown) const
{
    const int32_t iH = GetRect().Height();
    // Sliding boxes stand one full dialog height away. At height 100 a border at rows 0 to 99 is
    // hidden at 100 to 199 for SlideUp and at -100 to -1 for SlideDown.
    switch (m_iStyle)
    {
    case SlideDown:
        return Shifted(shown, -iH);
    case Unroll:
        return TopRow(shown);
    case Zoom:
        return EmptyAt(m_zoomPoint.value_or(Point(GetRect().Width() / 2, iH / 2)));
    default:
        return Shifted(shown, iH);
    }
}

void Base::ForEachAnimatedChild(const std::function<void(BracketSet*)>& onBrackets,
                                const std::function<void(Window*)>& onControl)
{
    for (Window* pContainer : m_AnimatedContainers)
    {
        const std::vector<Window*> children = pContainer->GetChildren(); // a hook may add windows
        for (Window* pChild : children)
        {
            // The caption is a Text and would count as a control, but it is animated in a stage of
            // its own, so it is left out.
            if (pChild->Inherits("UI::BracketSet", true))
                onBrackets(static_cast<BracketSet*>(pChild));
            else if (onControl && pChild != m_pCaptionText && IsDialogControl(pChild))
                onControl(pChild);
        }
    }
}

// The bar has no size when unrolling and is skipped. The border and the interior must be listed
// for every style, because the show waits on the border's move and the hide completes with the
// interior's.
std::vector<Window*> Base::Boxes() const
{
    if (m_iStyle == Unroll)
        return {m_pBorderBox, m_pInteriorBox};
    return {m_pBorderBox, m_pBarBox, m_pInteriorBox};
}

void Base::slotShowDialog()
{
    if (m_eState == Showing || m_eState == Shown)
        return;
    WindowAnimator& animator = *GetFrame()->GetAnimator();
    const WindowAnimator::Key key = kAnimationKey;
    // The running hide would otherwise go on to complete and hide the dialog again. The layout
    // puts half-moved boxes back, since their rectangles are the targets of the moves below.
    if (m_eState == Hiding)
    {
        animator.RemoveByKey(key);
        OnGeometryChanged();
    }
    m_eState = Showing;
    Show();
    Raise();
    GetFrame()->SetFocus(nullptr);
    GetFrame()->SetActiveDialog(this);
    slotUpdateUI();
    std::vector<Window*> chain;
    GetFocusChain(chain);
    GetFrame()->m_FocusChain = chain;

    // The boxes; the border's move leads.
    const int32_t iH = GetRect().Height();
    if (m_iStyle == Zoom)
    {
        // The point is stored relative to the dialog so that the hide can shrink to the same spot.
        // With the dialog at (50, 50), a mouse at (120, 90) gives (70, 40); a mouse outside the
        // area gives the centre.
        const Point mouse = GetFrame()->GetMousePosition();
        const Point& at = GetAbsolutePosition();
        m_zoomPoint =
            kZoomArea.Contains(mouse) ? Point(mouse.x - at.x, mouse.y - at.y) : Point(GetRect().Width() / 2, iH / 2);
    }
    uint32_t uLead = 0;
    for (Window* pBox : Boxes())
    {
        const Rect to = pBox->GetRect();
        const uint32_t uId = animator.StartMove(key, pBox, kStageMs, HiddenBoxRect(to), to);
        if (pBox == m_pBorderBox)
            uLead = uId;
    }
    m_leadAnimation = uLead ? std::optional<uint32_t>(uLead) : std::nullopt;

    // The caption types itself in, its rule grows, the brackets open.
    const uint32_t uCaptionMs = CaptionStageMs();
    const uint32_t uCaption =
        animator.StartFadeText(key, m_pCaptionText, uCaptionMs, 255, 0, String(), m_strCaption, After(uLead));
    const Rect line = m_pCaptionLine->GetRect();
    animator.StartMove(key, m_pCaptionLine, uCaptionMs, LeftEnd(line), line, After(uLead));
    ForEachAnimatedChild([&](BracketSet* pSet) { pSet->AnimateOpen(key, uCaptionMs, After(uLead)); }, nullptr);

    // The controls fade in; the first one's fade completes the show.
    const uint32_t uAfter = uCaption ? uCaption : uLead;
    AnimateShow(key, kStageMs, After(uAfter));
    bool bControl = false;
    ForEachAnimatedChild([&](BracketSet* pSet) { pSet->FadeInCaption(key, kStageMs, After(uAfter)); },
                         [&](Window* pControl) {
                             // Only the first control reports back, since the fades share their
                             // length and what they wait for, and one call is enough. The levels
                             // are transparencies: 255 is invisible, 0 opaque.
                             animator.StartFade(key, pControl, kStageMs, 255, 0, After(uAfter),
                                                bControl ? nullptr : this, bControl ? nullptr : "1slotFullyVisible()");
                             bControl = true;
                         });
    // Without a control nothing would ever complete the show, and the frame would withhold
    // every key from the dialog: complete it now.
    if (!bControl && m_eState == Showing)
        slotFullyVisible();
    OnShowDialog();
    sigDialogShown();
}

void Base::HideDialog(bool bAnimate)
{
    if (m_eState == Hidden || m_eState == Hiding)
        return;
    WindowAnimator& animator = *GetFrame()->GetAnimator();
    const WindowAnimator::Key key = kAnimationKey;
    // A show cut short is not played backwards: its animations are dropped and the dialog is
    // hidden at once, even when bAnimate is true.
    if (m_eState == Showing)
    {
        animator.RemoveByKey(key);
        slotFullyHidden();
        return;
    }
    if (!bAnimate)
    {
        slotFullyHidden();
        return;
    }
    m_eState = Hiding;
    GetFrame()->SetFocus(nullptr);
    AnimateHide(key, kStageMs, std::nullopt);

    // The controls fade out; the first one's fade leads.
    uint32_t uLead = 0;
    ForEachAnimatedChild([&](BracketSet* pSet) { pSet->FadeOutCaption(key, kStageMs, std::nullopt); },
                         [&](Window* pControl) {
                             const uint32_t uId = animator.StartFade(key, pControl, kStageMs, 0, 255);
                             if (!uLead)
                                 uLead = uId;
                         });
    m_leadAnimation = uLead ? std::optional<uint32_t>(uLead) : std::nullopt;

    // The caption fades, its rule shrinks, the brackets close.
    const uint32_t uCaptionMs = CaptionStageMs();
    const uint32_t uCaption = animator.StartFade(key, m_pCaptionText, uCaptionMs, 0, 255, After(uLead));
    const Rect line = m_pCaptionLine->GetRect();
    animator.StartMove(key, m_pCaptionLine, uCaptionMs, line, LeftEnd(line), After(uLead));
    ForEachAnimatedChild([&](BracketSet* pSet) { pSet->AnimateClose(key, uCaptionMs, After(uLead)); }, nullptr);

    // The boxes leave; the interior's move completes the hide.
    const uint32_t uAfter = uCaption ? uCaption : uLead;
    for (Window* pBox : Boxes())
    {
        // Just one move carries the slot; otherwise sigDialogHidden would be sent once per box.
        const bool bLast = pBox == m_pInteriorBox;
        animator.StartMove(key, pBox, kStageMs, pBox->GetRect(), HiddenBoxRect(pBox->GetRect()), After(uAfter),
                           bLast ? this : nullptr, bLast ? "1slotFullyHidden()" : nullptr);
    }
    // Cleared only after the loop, which reads the point for each box's target; without it the
    // boxes would shrink to the centre.
    if (m_iStyle == Zoom)
        m_zoomPoint.reset();
}

void Base::slotFullyVisible()
{
    m_eState = Shown;
    m_leadAnimation.reset();
    if (!PlaceInitialFocus())
        GetFrame()->FocusFirst();
}

// Reached from the interior's move, or directly when the hide is not animated or interrupts a
// show. The state changes first, so the hook and the signal's receivers already see the dialog as
// hidden.
void Base::slotFullyHidden()
{
    m_eState = Hidden;
    m_leadAnimation.reset();
    OnDialogHidden();
    sigDialogHidden();
    GetFrame()->ClearActiveDialog(this);
    Hide();
    // An animated hide leaves the boxes at their hidden places and the rule without width. The
    // next show takes its targets from these rectangles, so they are laid out afresh here.
    OnGeometryChanged();
    AnimateHidden(kAnimationKey, kStageMs, std::nullopt);
}

bool Base::HandleDialogKey(uint32_t uKey, uint32_t, bool)
{
    if (uKey != Native::kKeyEscape)
        return false;
    const Window* pFocus = GetFrame()->GetFocusWindow();
    if (pFocus && pFocus->WantsEscapeKey())
        return false;
    slotReject();
    return true;
}
} // namespace UI::Dialog
