// The info panel's combo box on a real X server: its list opens in a window of its own, kept
// 5 pixels inside the screen; a press dragged onto an item and released there chooses it, a
// click alone leaves the list open, and a press outside ends it unseen by the window under it.
#include "ModalInput.h"

#include <X11/keysym.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Native/HostWindow.h"
#include "UI/Native/InPlaceEditor.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/DrumComboBox.h"
#include "drum/UI/Skin.h"
#include "object/Object.h"
#include "BuildPaths.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;
using X11Testing::InputScript;
using X11Testing::RecordingWindow;

namespace X11Testing
{
// The box's user signals as texts, in the order they came.
class ComboChoices : public Object
{
    TAMBORO_OBJECT(X11Testing::ComboChoices, Object, SLOTS((slotChanged), (slotSelected, (uint, uIndex)), (slotValue)))

public:
    explicit ComboChoices(UI::ComboBox* pBox) : Object("Combo Choices")
    {
        EXPECT_TRUE(Connect(pBox, "2sigUserSelectedItemChanged()", this, "1slotChanged()"));
        EXPECT_TRUE(Connect(pBox, "2sigUserItemSelected(uint)", this, "1slotSelected(uint)"));
        EXPECT_TRUE(Connect(pBox, "2sigUserFloatValueChanged()", this, "1slotValue()"));
    }
    std::vector<std::string> events;
    void slotChanged() { events.push_back("Changed"); }
    void slotSelected(uint32_t uIndex) { events.push_back("Selected " + std::to_string(uIndex)); }
    void slotValue() { events.push_back("Value"); }
};

// An editable box whose text area is x 4..63, y 2..17 of its 100 x 20: off the box's middle.
class EditableComboBox : public UI::ComboBox
{
public:
    using UI::ComboBox::ComboBox;
    Rect GetEditRect() const override { return Rect(4, 63, 2, 17); }
};
} // namespace X11Testing

namespace
{
class ComboBoxX11 : public X11Testing::X11Test
{
protected:
    // The panel's host window lies in the screen's bottom-left corner, so a list opened from
    // the box reaches past the left and the bottom edge unless it is held inside.
    static constexpr Rect kPanel = Rect(0, 299, 640, 799);
    static constexpr int32_t kScreenWidth = 1280;
    static constexpr int32_t kScreenHeight = 800;

    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
        m_pSkin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);

        m_pHost = std::make_unique<HostWindow>(m_pContext.get(), "Panel");
        m_pHost->Create(nullptr, "Panel", kPanel, false, true, nullptr, false);
        m_pHost->GetFrame()->SetPaintingEnabled(true);
        m_pContext->m_pMainFrame = m_pHost->GetFrame();
        m_pPanel = new RecordingWindow(m_pHost->GetFrame(), "Panel", 0x1E2430);
        m_pPanel->SetGeometry(0, 0, kPanel.Width(), kPanel.Height());
        m_pHost->GetFrame()->SetMainWindow(m_pPanel);
        m_pBox = new UI::DrumComboBox(m_pHost->GetFrame(), m_pPanel, "Output ComboBox", "InfoPanel", m_pSkin.get());
        m_pBox->SetGeometry(2, 120, 150, 20);
        for (int i = 1; i <= 8; ++i)
            m_pBox->AddItem(String("Output %1").Arg(i));
        m_pChoices = std::make_unique<X11Testing::ComboChoices>(m_pBox);

        // Another window of the program, right of the panel: a press outside the list lands here.
        m_pOther = std::make_unique<HostWindow>(m_pContext.get(), "Other");
        m_pOther->Create(nullptr, "Other", Rect(600, 899, 100, 299), false, true, nullptr, false);
        m_pOther->GetFrame()->SetPaintingEnabled(true);
        m_pOtherWindow = new RecordingWindow(m_pOther->GetFrame(), "Other", 0x808080);
        m_pOtherWindow->SetGeometry(0, 0, 300, 200);
        m_pOther->GetFrame()->SetMainWindow(m_pOtherWindow);
        ASSERT_TRUE(PumpUntil([&] { return m_pHost->IsShown() && m_pOther->IsShown(); }));
        PumpFor(100);
    }

    void TearDown() override
    {
        m_pChoices.reset();
        m_pOther.reset();
        m_pHost.reset();
        m_pSkin.reset();
        X11Test::TearDown();
    }

    Point BoxScreenPoint(const Point& pt) const
    {
        return m_pHost->GetFrame()->GetScreenOrigin() + m_pBox->GetAbsolutePosition() + pt;
    }
    // The middle of item uItem's row on the screen, with the list open.
    Point ItemScreenPoint(uint32_t uItem) const
    {
        UI::ComboBoxPopup* pList = m_pBox->GetPopup();
        const Point origin = m_pBox->GetPopupHostWindow()->GetFrame()->GetScreenOrigin() + pList->GetAbsolutePosition();
        int32_t top = -1;
        int32_t bottom = -1;
        for (int32_t y = 0; y < pList->GetHeight(); ++y)
            if (pList->ItemAt(Point(20, y)) == checked_uint(uItem))
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
        return origin + Point(20, (top + bottom) / 2);
    }
    // The one override-redirect window shown, the list's; an empty rectangle otherwise.
    Rect ShownList() const
    {
        const std::vector<Rect> popups = X11Testing::ShownPopups(m_pClient);
        return popups.size() == 1 ? popups[0] : Rect();
    }
    std::string ScreenshotOf(const std::string& strName, const Rect& rc)
    {
        const std::vector<uint32_t> screen = Grab(DefaultRootWindow(m_pClient), kScreenWidth, kScreenHeight);
        std::vector<uint32_t> area;
        for (int32_t y = rc.top; y <= rc.bottom; ++y)
            for (int32_t x = rc.left; x <= rc.right; ++x)
                area.push_back(screen[size_t(y) * kScreenWidth + size_t(x)]);
        return Screenshot(strName, area, rc.Width(), rc.Height());
    }
    bool PanelHasTheKeyboard() const
    {
        ::Window focus = 0;
        int iRevert = 0;
        XGetInputFocus(m_pClient, &focus, &iRevert);
        return focus == ::Window(X11WindowSystem::ToXWindow(m_pHost->GetNativeWindow()));
    }
    static InputScript::Step Do(std::function<void()> fn)
    {
        return [fn = std::move(fn)] {
            fn();
            return true;
        };
    }
    InputScript::Step WaitForList()
    {
        return [this] { return !ShownList().IsEmpty(); };
    }

    std::unique_ptr<UI::Skin> m_pSkin;
    std::unique_ptr<HostWindow> m_pHost;
    std::unique_ptr<HostWindow> m_pOther;
    RecordingWindow* m_pPanel = nullptr;
    RecordingWindow* m_pOtherWindow = nullptr;
    UI::DrumComboBox* m_pBox = nullptr;
    std::unique_ptr<X11Testing::ComboChoices> m_pChoices;
};

TEST_F(ComboBoxX11, APressDraggedOntoAnItemChoosesItOnReleaseAndTheFocusComesBackToTheBox)
{
    const Point press = BoxScreenPoint(Point(40, 10));
    Rect list;
    std::string strShot;
    InputScript script(m_pClient, {WaitForList(), Do([&] {
                                       list = ShownList();
                                       // Onto item 4 in steps, the button still held.
                                       const Point item = ItemScreenPoint(4);
                                       MoveTo(press.x, press.y + 2);
                                       MoveTo(item.x, (press.y + item.y) / 2);
                                       MoveTo(item.x, item.y);
                                   }),
                                   [&] { return m_pBox->GetPopup()->GetHighlightedItem() == checked_uint(4); }, Do([&] {
                                       PumpFor(100); // the highlight painted
                                       strShot = ScreenshotOf("combo-box-list", Rect(0, 399, 560, 799));
                                       Button(1, false);
                                   })});
    MoveTo(press.x, press.y);
    Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && !m_pBox->IsPopupOpen(); })) << "the list stayed open";
    PumpFor(100);

    // Inside the screen: 5 pixels from the left edge (the box is 2 from it) and held up off
    // the bottom edge the list would have crossed.
    EXPECT_EQ(list.left, 5);
    EXPECT_GE(list.top, 5);
    EXPECT_LE(list.bottom, kScreenHeight - 1 - 5);
    EXPECT_GE(list.bottom, kScreenHeight - 1 - 6);
    EXPECT_EQ(list.GetSize(), m_pBox->GetPopup()->GetParent()->GetSize()) << "the list window covers its scroll view";
    std::printf("Screenshot: %s\n", strShot.c_str());
    EXPECT_FALSE(strShot.empty());

    EXPECT_EQ(m_pChoices->events, (std::vector<std::string>{"Changed", "Selected 4", "Value"}));
    EXPECT_EQ(m_pBox->GetSelectedIndex(), checked_uint(4));
    EXPECT_TRUE(ShownList().IsEmpty()) << "the list's window is unmapped";
    EXPECT_EQ(m_pHost->GetFrame()->GetFocusWindow(), m_pBox);
    EXPECT_TRUE(PumpUntil([&] { return PanelHasTheKeyboard(); }, 2000)) << "the panel has the keyboard again";
    EXPECT_EQ(m_pHost->GetFrame()->GetMouseCapture(), nullptr);
}

TEST_F(ComboBoxX11, AClickLeavesTheListOpenAndAPressOutsideClosesItUnseen)
{
    const Point press = BoxScreenPoint(Point(40, 10));
    const Point outside(700, 200); // on the other window
    bool bOpenAfterClick = false;
    InputScript script(m_pClient, {WaitForList(), Do([&] { Button(1, false); }), [&] {
                                       // The release came and went; the list must still be shown.
                                       PumpFor(200);
                                       bOpenAfterClick = m_pBox->IsPopupOpen() && !ShownList().IsEmpty();
                                       MoveTo(outside.x, outside.y);
                                       Button(1, true);
                                       Button(1, false);
                                       return true;
                                   }});
    MoveTo(press.x, press.y);
    Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && !m_pBox->IsPopupOpen(); })) << "the list stayed open";
    PumpFor(200);

    EXPECT_TRUE(bOpenAfterClick) << "a click alone leaves the list open";
    EXPECT_TRUE(ShownList().IsEmpty());
    EXPECT_TRUE(m_pChoices->events.empty());
    EXPECT_TRUE(m_pOtherWindow->Of("Down").empty()) << "the press that ended the list reached the other window";
    EXPECT_TRUE(m_pOtherWindow->Of("Up").empty()) << "so did its release";
    EXPECT_FALSE(m_pBox->GetSelectedIndex().IsValid());
    // The next press on the other window is its own again.
    // (Away from the last press, which would make this one a double click.)
    MoveTo(outside.x + 60, outside.y + 50);
    Button(1, true);
    Button(1, false);
    EXPECT_TRUE(PumpUntil([&] { return !m_pOtherWindow->Of("Up").empty(); }, 2000));
    EXPECT_EQ(m_pOtherWindow->Of("Down").size(), 1u);
}

TEST_F(ComboBoxX11, APressInTheEditAreaTypesANumberThatIsHeldToTheRange)
{
    auto* pEditable = new X11Testing::EditableComboBox(m_pHost->GetFrame(), m_pPanel, "Tempo", "");
    pEditable->SetGeometry(160, 40, 100, 20);
    for (const char* pszItem : {"1", "2.5", "5"})
        pEditable->AddItem(pszItem);
    pEditable->SetValueRange(1.0f, 5.0f);
    pEditable->SetEditable(true);
    pEditable->SetSelectedIndex(checked_uint(1));
    X11Testing::ComboChoices choices(pEditable);
    std::vector<Rect> shown;
    InputScript script(m_pClient, {[&] { return X11Testing::PointerGrabbedElsewhere(m_pClient); }, Do([&] {
                                       shown = X11Testing::ShownPopups(m_pClient);
                                       Key(XK_7, true);
                                       Key(XK_7, false);
                                       Key(XK_Return, true);
                                       Key(XK_Return, false);
                                   })});
    const Point press = m_pHost->GetFrame()->GetScreenOrigin() + pEditable->GetAbsolutePosition() + Point(30, 10);
    MoveTo(press.x, press.y);
    Button(1, true);
    Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && X11Testing::ShownPopups(m_pClient).empty(); }));
    PumpFor(100);

    // The field lies over the edit area: centred on it, as wide as it.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], UI::Native::InPlaceEditorRect(m_pHost->GetFrame()->GetScreenOrigin(),
                                                      pEditable->GetAbsolutePosition() + Point(34, 10), 60));
    // 7 is above the range: the maximum, item "5", is taken.
    EXPECT_EQ(pEditable->GetSelectedIndex(), checked_uint(2));
    EXPECT_EQ(choices.events, (std::vector<std::string>{"Value"}));
    EXPECT_EQ(m_pPanel->Of("Down").size(), 0u) << "the press went to the box";
}
} // namespace
