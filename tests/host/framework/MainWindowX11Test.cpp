// A host main window with one of each of the host's simple widgets on a real X server,
// screenshotted and driven by XTest clicks and keys.
#include "x11/ModalInput.h"

#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UI/Application.h"
#include "support/ContextApplication.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Text.h"
#include "UI/Native/EventLoopTimer.h"
#include "UI/Native/HostWindow.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "host/framework/ApplicationMainWindow.h"
#include "host/framework/CheckBox.h"
#include "host/framework/Edit.h"
#include "host/framework/SimplePushButton.h"
#include "host/framework/SimpleSlider.h"
#include "BuildPaths.h"

namespace
{
using X11Testing::InputScript;

constexpr Color kBackground = 0x1C2026;

// A main window with a dark background, a push button, a check box, an edit field and a
// slider, and a record of their signals.
class WidgetsMainWindow : public UI::ApplicationMainWindow
{
    TAMBORO_OBJECT(WidgetsMainWindow, UI::ApplicationMainWindow,
                   SLOTS((slotPlay), (slotToggled), (slotEdited), (slotValue, (float, fValue))))

public:
    // The widgets are created with this window as parent, and the class itself never deletes them;
    // the pointers are kept for the test to aim at and query.
    WidgetsMainWindow(UI::Context* pContext, UI::Native::HostWindow* pHost) : ApplicationMainWindow(pContext, pHost)
    {
        SetGeometry(0, 0, 360, 160);
        play = new UI::SimplePushButton(GetFrame(), this, "Play Button", "Play", "Transport:");
        play->SetGeometry(90, 20, 50, 20);
        loop = new UI::SimplePushButton(GetFrame(), this, "Loop Button", "Loop");
        loop->SetGeometry(150, 20, 50, 20);
        loop->m_iMode = UI::Button::Toggle;
        // Latched from the start, so the screenshot shows a pressed button next to an unpressed
        // one of the same size.
        loop->SetDown(true);
        mel = new UI::SimpleCheckBox(GetFrame(), this, "Mel Scale CheckBox", "Mel scale");
        mel->SetGeometry(90, 60, 100, 10);
        start = new UI::SimpleEdit(GetFrame(), this, "Time Start Edit", "0.000");
        start->SetGeometry(90, 95, 100, 20);
        opacity = new UI::SimpleSlider(GetFrame(), this, false, "Opacity Slider", "Opacity:", true);
        // Only the position is chosen here; the slider keeps the size it gave itself.
        opacity->SetGeometry(90, 132, opacity->GetWidth(), opacity->GetHeight());
        // Set before the signal is connected, so the starting value cannot appear among the
        // events. It also differs from the 0.50 and 1.00 that the test later reaches.
        opacity->SetValue(0.25f);
        Connect(opacity, "2sigUserValueChanged(float)", this, "1slotValue(float)");
        Connect(play, "2sigClicked()", this, "1slotPlay()");
        Connect(mel, "2sigUserToggled()", this, "1slotToggled()");
        Connect(start, "2sigDialogEdited()", this, "1slotEdited()");
    }
    void Paint(UI::DrawContext* pDC) override
    {
        // The background has to be drawn first, or it would cover what the base class paints.
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, kBackground, 0);
        Window::Paint(pDC);
    }
    void slotPlay() { events.push_back("play"); }
    // Reads the box while the signal is being handled, so the record also shows that the state had
    // changed before the signal went out.
    void slotToggled() { events.push_back(mel->IsChecked() ? "checked" : "unchecked"); }
    void slotEdited() { events.push_back("edited " + std::string(start->GetText().GetCString())); }
    // Two decimals make the record comparable as text: 0.5 becomes "value 0.50", and small
    // rounding differences vanish.
    void slotValue(float fValue)
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "value %.2f", double(fValue));
        events.push_back(sz);
    }

    UI::SimplePushButton* play;
    UI::SimplePushButton* loop;
    UI::SimpleCheckBox* mel;
    UI::SimpleEdit* start;
    UI::SimpleSlider* opacity;
    std::vector<std::string> events;
};

class MainWindowX11 : public X11Testing::X11Test
{
protected:
    // Takes root window coordinates, the ones the at helper in the test returns. The pointer moves
    // first so that the press lands on the target.
    void Click(const Point& pt)
    {
        MoveTo(pt.x, pt.y);
        Button(1, true);
        Button(1, false);
    }
    void Tap(unsigned long keysym)
    {
        Key(keysym, true);
        Key(keysym, false);
    }
    // Wraps an action as a script step that reports itself done after a single run.
    static InputScript::Step Do(std::function<void()> fn)
    {
        return [fn = std::move(fn)] {
            fn();
            return true;
        };
    }
    // This step stays unfinished until a client other than the test's own connection holds the
    // pointer grab. The steps behind it therefore type only once the editor is open.
    InputScript::Step WaitForGrab()
    {
        return [this] { return X11Testing::PointerGrabbedElsewhere(m_pClient); };
    }
};

// Runs as one long session in which later parts rely on earlier ones: the edit leaves "2.5" and
// the focus in the field for the keypad Enter part. The events are cleared between parts so that
// each comparison sees only its own.
TEST_F(MainWindowX11, AMainWindowWithTheSimpleWidgetsIsShownAndAnswersClicksAndKeys)
{
    // The slider's images come from the archive the host bundle carries.
    const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
    // Has to happen before the slider is created.
    ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
    Application application("Tamboro", "Tamboro");
    const TestSupport::ContextApplication inContext(*m_pContext, application);
    UI::Native::HostWindow host(m_pContext.get(), "Tamboro Host Window");
    UI::Native::WindowStyle style;
    style.bResizable = false;
    // The content size matches the 360 by 160 geometry of the widgets window, so the screenshot
    // below covers it exactly.
    UI::ApplicationMainWindow::CreateNativeWindow(&host, m_pContext.get(), Rect(Point(200, 150), Size(360, 160)), false,
                                                  "Tamboro", style, true);
    ASSERT_NE(host.GetNativeWindow(), nullptr);
    EXPECT_EQ(application.GetMainWindow(), host.GetNativeWindow());
    EXPECT_EQ(m_pContext->m_pMainFrame, host.GetFrame());
    EXPECT_EQ(m_pContext->m_pKeyTargetFrame, host.GetFrame());

    WidgetsMainWindow window(m_pContext.get(), &host);
    window.StartTimer(33);
    window.StartTimer(500);
    EXPECT_TRUE(host.GetFrame()->IsPaintingEnabled());
    ASSERT_NE(host.GetTimer(), nullptr);
    EXPECT_EQ(host.GetTimer()->GetInterval(), 33u) << "the first interval stays";
    // Gives the window time to be mapped and painted before the screen is read.
    PumpFor(300);

    const Point origin = host.GetContentOrigin();
    // Turns an offset within a widget into root coordinates. For the play button at (90, 20),
    // offset (10, 10) is the content origin plus (100, 30).
    auto at = [&](const UI::Window* pWindow, const Point& offset) {
        return origin + pWindow->GetAbsolutePosition() + offset;
    };
    const std::vector<uint32_t> pixels = Grab(DefaultRootWindow(m_pClient), 1280, 800);
    std::vector<uint32_t> shot;
    // Cuts the window's content out of the root image, which is 1280 pixels wide, row by row.
    for (int32_t y = origin.y; y < origin.y + 160; ++y)
        for (int32_t x = origin.x; x < origin.x + 360; ++x)
            shot.push_back(pixels[size_t(y) * 1280 + size_t(x)]);
    const std::string strShot = Screenshot("host-main-window", shot, 360, 160);
    EXPECT_FALSE(strShot.empty());
    std::printf("Screenshot: %s\n", strShot.c_str());
    // Takes root coordinates and undoes the origin, since shot starts at the content's corner. The
    // play button's offset (0, 10) is content point (90, 30), index 30 * 360 + 90 = 10890.
    auto pixel = [&](const Point& pt) { return shot[size_t(pt.y - origin.y) * 360 + size_t(pt.x - origin.x)]; };
    EXPECT_EQ(pixel(at(window.play, Point(0, 10))), 0x888888u) << "the outline is opaque grey";
    EXPECT_NE(pixel(at(window.play, Point(2, 2))), pixel(at(window.loop, Point(2, 2))))
        << "a latched button shows a denser body";

    // Clicks: the push button, the check box's label, then its square.
    Click(at(window.play, Point(10, 10)));
    const UI::Window* label = window.mel->GetLabel();
    // The label is a window of its own, and a click on it must toggle the box too. The click on
    // the square then toggles it back, hence "checked" before "unchecked".
    Click(origin + label->GetAbsolutePosition() + Point(3, 3));
    Click(at(window.mel, Point(4, 4)));
    ASSERT_TRUE(PumpUntil([&] { return window.events.size() == 3; }));
    EXPECT_EQ(window.events, (std::vector<std::string>{"play", "checked", "unchecked"}));
    window.events.clear();

    // A click on the edit field opens the editor; typed text and Return replace the text.
    {
        // The script is set up before the click, so it is already waiting when the editor takes
        // the grab.
        InputScript script(m_pClient, {WaitForGrab(), Do([&] {
                                           Tap(XK_End);
                                           // Five backspaces from the end remove exactly the five
                                           // characters of "0.000".
                                           for (int i = 0; i < 5; ++i)
                                               Tap(XK_BackSpace);
                                           Tap(XK_2);
                                           Tap(XK_period);
                                           Tap(XK_5);
                                           Tap(XK_Return);
                                       })});
        Click(at(window.start, Point(10, 10)));
        // Waits for the event as well as the script, because sending Return does not mean the edit
        // has been handled yet.
        ASSERT_TRUE(PumpUntil([&] { return script.Finished() && !window.events.empty(); }));
    }
    EXPECT_EQ(window.events, (std::vector<std::string>{"edited 2.5"}));
    window.events.clear();

    // The field has the focus now: keypad Enter opens the editor again; Escape cancels it.
    {
        InputScript script(m_pClient, {WaitForGrab(), Do([&] {
                                           Tap(XK_9);
                                           Tap(XK_Escape);
                                       })});
        Tap(XK_KP_Enter);
        ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }));
        // An event that must not come cannot be waited for, so a wrongly reported edit gets 100 ms
        // to show up.
        PumpFor(100);
    }
    EXPECT_TRUE(window.events.empty());
    EXPECT_EQ(window.start->GetText(), "2.5");

    // A press in the slider's track jumps to it; dragging past the right end reaches the maximum.
    const UI::SimpleSlider* slider = window.opacity;
    // The base slider's maximum serves as a pixel distance along the track: if it were 100, the
    // press would land at x = 50 and report 0.50.
    const uint32_t uMiddle = slider->Slider::GetMaximum() / 2;
    MoveTo(at(slider, Point(int32_t(uMiddle), 5)).x, at(slider, Point(0, 5)).y);
    Button(1, true);
    // The press must be reported before the drag starts, so that the first event is the jump to
    // the middle. It also guarantees that back() below has an element to return.
    ASSERT_TRUE(PumpUntil([&] { return !window.events.empty(); }));
    // Ends 30 pixels beyond the widget, so the value must be held at the maximum and the slider
    // must keep following the pointer outside its bounds.
    MoveTo(at(slider, Point(slider->GetWidth() + 30, 5)).x, at(slider, Point(0, 5)).y);
    Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return window.events.back() == "value 1.00"; }));
    EXPECT_EQ(window.events.front(), "value 0.50");
    EXPECT_EQ(slider->GetReadoutText(), "1.0");
}
} // namespace
