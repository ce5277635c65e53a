#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "UI/Point.h"
#include "UI/Window.h"
#include "UI/WindowAnimator.h"

namespace UI
{
class Box;
class BracketSet;
class Line;
class Text;
} // namespace UI

namespace UI::Dialog
{
// The base of captioned dialogs shown inside a frame, over the other windows. The dialog
// paints nothing itself: a border, a six-pixel bar, a dark translucent interior, a caption
// and the rule under it are child windows. Showing runs three stages on the frame's window
// animator (key 1, 155 ms each): the boxes slide, unroll or zoom into place; the caption
// types itself in while its rule grows and the bracket sets open; the controls fade in.
// Hiding runs them the other way round. Escape rejects. Subclasses add the controls, the
// focus chain and the work of accepting and rejecting. UI thread only.
class Base : public Window
{
    TAMBORO_OBJECT(UI::Dialog::Base, UI::Window,
                   SIGNALS((sigDialogShown), (sigDialogHidden), (sigLaunchHelp, (uint, uHelp))),
                   SLOTS((slotAccept), (slotReject), (slotShowDialog), (slotUpdateUI), (slotFullyVisible),
                         (slotFullyHidden)))

public:
    enum State : int32_t
    {
        Hidden = 0,
        Showing = 1,
        Shown = 2,
        Hiding = 3,
    };
    enum Style : int32_t
    {
        SlideUp = 0,
        SlideDown = 1,
        Unroll = 2,
        Zoom = 3,
    };
    static constexpr uint32_t kStageMs = 155;
    static constexpr int32_t kAnimationKey = 1;

    // The window is named "Dialog <name>"; it starts hidden at (50, 50), 300 x 100.
    Base(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption, int32_t iStyle, bool bModal,
         bool bNoCaption);

    State GetDialogState() const noexcept { return m_eState; }
    int32_t GetStyle() const noexcept { return m_iStyle; }
    bool IsModal() const noexcept { return m_bModal; }
    Box* GetBorderBox() const noexcept { return m_pBorderBox; }
    Box* GetBarBox() const noexcept { return m_pBarBox; }
    Box* GetInteriorBox() const noexcept { return m_pInteriorBox; }
    Text* GetCaptionText() const noexcept { return m_pCaptionText; }
    Line* GetCaptionLine() const noexcept { return m_pCaptionLine; }

    // The children that fade in and out with the control stage.
    static bool IsDialogControl(const Object* pObject);
    // A window whose children take part in the control and bracket stages, after the dialog.
    void AddAnimatedContainer(Window* pContainer);
    void SetInteriorTransparency(uint8_t uLevel);

    // For dialogs whose controls depend on each other; the base has none.
    virtual void slotUpdateUI() {}
    // Fills the windows that Tab cycles through, in order; none here.
    virtual void GetFocusChain(std::vector<Window*>& /*chain*/) {}
    // Escape rejects the dialog unless the frame's focus window wants Escape.
    virtual bool HandleDialogKey(uint32_t uKey, uint32_t uModifiers, bool bRepeat);
    virtual bool HandleDialogKeyUp(uint32_t /*uKey*/, uint32_t /*uModifiers*/) { return false; }
    virtual void slotAccept() { HideDialog(true); }
    virtual void slotReject() { HideDialog(true); }
    // Around showing and hiding, for subclasses; the base does nothing.
    virtual void OnShowDialog() {}
    virtual void OnDialogHidden() {}
    // False lets the frame focus the first window of the focus chain.
    virtual bool PlaceInitialFocus() { return false; }
    // Hooks for a subclass's own animations during the show, the hide and after it.
    virtual void AnimateShow(const WindowAnimator::Key& /*key*/, uint32_t /*uMs*/,
                             const WindowAnimator::WaitFor& /*after*/)
    {
    }
    virtual void AnimateHide(const WindowAnimator::Key& /*key*/, uint32_t /*uMs*/,
                             const WindowAnimator::WaitFor& /*after*/)
    {
    }
    virtual void AnimateHidden(const WindowAnimator::Key& /*key*/, uint32_t /*uMs*/,
                               const WindowAnimator::WaitFor& /*after*/)
    {
    }

    void slotShowDialog();
    void HideDialog(bool bAnimate);
    void slotFullyVisible();
    void slotFullyHidden();

    void Paint(DrawContext* pDC) override;
    void OnGeometryChanged() override;
    bool OnMouseDown(const Point&, uint32_t) override { return true; }
    bool OnMouseUp(const Point&, uint32_t) override { return true; }
    bool OnMouseDoubleClick(const Point&, uint32_t) override { return true; }
    bool OnRightMouseDown(const Point&, uint32_t) override { return true; }
    bool OnRightMouseUp(const Point&, uint32_t) override { return true; }
    bool OnRightMouseDoubleClick(const Point&, uint32_t) override { return true; }
    bool OnMouseMove(const Point&, uint32_t) override { return true; }
    bool OnMouseWheel(const Point&, int32_t, uint32_t) override { return true; }

private:
    uint32_t CaptionStageMs() const noexcept { return m_iStyle == SlideDown ? 0 : kStageMs; }
    std::vector<Window*> Boxes() const;
    // Where a box stands before the show and after the hide, by style.
    Rect HiddenBoxRect(const Rect& shown) const;
    // The bracket sets and the fading controls among the animated containers' children.
    void ForEachAnimatedChild(const std::function<void(BracketSet*)>& onBrackets,
                              const std::function<void(Window*)>& onControl);

    Box* m_pBorderBox;
    Box* m_pBarBox;
    Box* m_pInteriorBox;
    Text* m_pCaptionText;
    Line* m_pCaptionLine;
    String m_strCaption;
    int32_t m_iStyle;
    bool m_bModal;
    bool m_bNoCaption;
    State m_eState = Hidden;
    std::optional<Point> m_zoomPoint;
    std::optional<uint32_t> m_leadAnimation;
    std::vector<Window*> m_AnimatedContainers;
};
} // namespace UI::Dialog
