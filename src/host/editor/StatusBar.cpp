/*
 * Builds a row of push buttons from a table and turns each click into one of the bar's own
 * signals. The constructor does most of the work, walking the table from left to right and placing
 * each button by the rectangle of the one before it. The accessors go straight to the two toggle
 * buttons, so those must exist before any of them is called.
 */
#include "host/editor/StatusBar.h"

#include "UI/DrawContext.h"
#include "host/framework/SimplePushButton.h"

namespace UI
{
namespace
{
constexpr int32_t kTop = 4;
constexpr int32_t kButtonHeight = 20;
constexpr int32_t kRunningWidth = 120;
constexpr int32_t kButtonWidth = 50;
constexpr int32_t kGroupGap = 16; // between the groups: engine | rewind play stop | loop | process
constexpr int32_t kButtonGap = 6;

struct ButtonRow
{
    const char* szName;
    const char* szCaption;
    bool bToggle;
    int32_t iGap; // from the previous button's last column
    const char* szSignal;
};
} // namespace

StatusBar::StatusBar(Frame* pFrame, Window* pParent, bool bProcessButton) : Window(pFrame, pParent, "Status Bar")
{
    SetGeometry(GetRect().left, GetRect().top, 1, kHeight);

    const ButtonRow rows[] = {
        {"Running Button", "Audio Engine Running", true, 0, "2sigRunning()"},
        {"Rewind Button", "Rewind", false, kGroupGap, "2sigRewind()"},
        {"Play Button", "Play", false, kButtonGap, "2sigPlay()"},
        {"Stop Button", "Stop", false, kButtonGap, "2sigStop()"},
        {"Loop Button", "Loop", true, kGroupGap, "2sigLoop()"},
        {"Process Button", "Process", false, kGroupGap, "2sigProcess()"},
    };
    // Runs parallel to rows: entry i receives the button made from row i, so both lists must
    // change together.
    SimplePushButton** const ppButtons[] = {&m_pRunningButton, &m_pRewindButton, &m_pPlayButton,
                                            &m_pStopButton,    &m_pLoopButton,   &m_pProcessButton};
    // Leaving out the last row keeps m_pProcessButton null, so Process must stay last in both
    // lists.
    const size_t nRows = bProcessButton ? std::size(rows) : std::size(rows) - 1;
    const SimplePushButton* pPrevious = nullptr;
    for (size_t i = 0; i < nRows; ++i)
    {
        const ButtonRow& row = rows[i];
        auto* pButton = new SimplePushButton(pFrame, this, row.szName, row.szCaption, String());
        if (row.bToggle)
            pButton->m_iMode = Button::Toggle;
        // The running button covers columns 4 to 123, so Rewind starts at 123 + 16 = 139 and Play
        // at 188 + 6 = 194.
        if (pPrevious)
            pButton->SetGeometry(pPrevious->GetRect().right + row.iGap, kTop, kButtonWidth, kButtonHeight);
        else
            pButton->SetGeometry(kTop, kTop, kRunningWidth, kButtonHeight);
        // The receiving member is itself a signal, so a click is passed on without a slot in
        // between.
        Object::Connect(pButton, "2sigClicked()", this, row.szSignal);
        *ppButtons[i] = pButton;
        pPrevious = pButton;
    }
}

bool StatusBar::IsLoopOn() const
{
    return m_pLoopButton->IsDown();
}

bool StatusBar::IsRunning() const
{
    return m_pRunningButton->IsDown();
}

void StatusBar::SetRunning(bool bRunning)
{
    m_pRunningButton->SetDown(bRunning);
}

void StatusBar::SetLoopOn(bool bLoop)
{
    m_pLoopButton->SetDown(bLoop);
}

void StatusBar::Paint(DrawContext* pDC)
{
    pDC->DrawLine(Point(0, 0), Point(GetWidth() - 1, 0), kTopLineColor, false, GetEffectiveTransparency());
    Window::Paint(pDC);
}
} // namespace UI
