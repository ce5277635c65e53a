// The master view's MIDI drag on an X server: a press in the drag area drags the pattern's
// MIDI file out to another X client speaking XDND 5, which plays a file manager's window on
// a thread with a connection of its own and drops the drag at once.
// The drum headers come before Xlib, whose macros (Bool, None) would break them.
#include "EditorBench.h"
#include "UI/Native/FileDrop.h"
#include "UI/Native/HostWindow.h"
#include "drum/UI/MasterView.h"

#include "x11/X11Fixture.h"
#include "x11/XdndTarget.h"

#include <filesystem>
#include <thread>

namespace
{
// A target over the given screen area: it accepts the first position and releases the
// mouse button there.
class DropTarget : public X11Testing::XdndTarget
{
public:
    using XdndTarget::XdndTarget;

protected:
    void OnPosition(const Point&) override
    {
        if (m_bReleased)
            return;
        Accept();
        ClickButton();
        m_bReleased = true;
    }

private:
    bool m_bReleased = false;
};

// The suite starts a thread (the target): "Threads" gives it the label the race checker runs.
class MasterViewX11Threads : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        // Tests before these in the program may have found no display and given up on it.
        Platform::X11::CloseDisplay();
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env.Set("XDG_DATA_HOME", m_config.Str() + "/data");
        Plugin::SetAutomaticPulse(false);
        ASSERT_TRUE(EditorBench::LoadBundleResources());
        m_pSkin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
        m_pInstance = EditorBench::CreateDrumInstance(2, nullptr, nullptr);
        ASSERT_NE(m_pInstance, nullptr);
        m_pPlugin = static_cast<Plugin*>(m_pInstance);
        m_pFrame = new UI::PluginFrame(m_pContext.get(), nullptr, nullptr, Point(0, 0), m_pPlugin,
                                       "MainPluginWindow Frame", Rect(0, 649, 0, 479), nullptr);
        m_pHost = std::make_unique<UI::Native::HostWindow>(m_pContext.get(), "Main Window HostWindow", m_pFrame);
        m_pHost->Create(nullptr, "Tamboro", Rect(Point(100, 100), Size(650, 480)), false, true, nullptr, false);
        m_pView = new UI::MasterView(m_pFrame, m_pSkin.get());
    }
    void TearDown() override
    {
        delete m_pView;
        m_pHost.reset(); // deletes the frame
        if (m_pInstance)
            PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, m_pInstance, nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
        m_pSkin.reset();
        Plugin::SetAutomaticPulse(true);
        X11Test::TearDown();
    }
    DSP::Drum::DrumState& State() const
    {
        return *static_cast<DSP::Transform*>(m_pPlugin->GetTransform())->GetDrum()->GetDrumState();
    }
    // Presses at the point of the drag area with a target under it; the drag path.
    std::string PressInDragArea(DropTarget*& pTarget, std::thread& serving)
    {
        const Rect drag = m_pSkin->GetRect("MasterMidiDragRect");
        const Point pt(drag.left + 3, drag.top + 3);
        const Point origin = m_pFrame->GetScreenOrigin();
        const Point screen(origin.x + m_pView->GetAbsolutePosition().x + pt.x,
                           origin.y + m_pView->GetAbsolutePosition().y + pt.y);
        pTarget = new DropTarget(m_pServer->Display(), Rect(Point(screen.x - 50, screen.y - 50), Size(100, 100)));
        MoveTo(screen.x, screen.y);
        serving = std::thread([pTarget] { pTarget->Serve(5000); });
        Button(1, true); // the press the view is told of; the target releases it
        EXPECT_TRUE(m_pView->OnMouseDown(pt, 0));
        return State().GetMIDIDragPath().GetString().GetCString();
    }

    std::unique_ptr<UI::Skin> m_pSkin;
    PluginCore* m_pInstance = nullptr;
    Plugin* m_pPlugin = nullptr;
    UI::PluginFrame* m_pFrame = nullptr;
    std::unique_ptr<UI::Native::HostWindow> m_pHost;
    UI::MasterView* m_pView = nullptr;
};

TEST_F(MasterViewX11Threads, APressInTheDragAreaDragsThePatternFileToTheTarget)
{
    State().SetPattern(41, false);
    std::filesystem::remove_all(State().GetMIDIDragPath().GetString().GetCString());
    DropTarget* pTarget = nullptr;
    std::thread serving;
    const std::string strPath = PressInDragArea(pTarget, serving);
    serving.join();
    EXPECT_TRUE(std::filesystem::is_regular_file(strPath));
    EXPECT_TRUE(pTarget->bDone) << "dropped";
    const std::vector<String> paths = UI::Native::PathsFromUriList(pTarget->strList, UI::Native::LocalHostName());
    ASSERT_EQ(paths.size(), 1u) << pTarget->strList;
    EXPECT_EQ(std::string(paths[0].GetCString()), strPath);
    delete pTarget;
    std::filesystem::remove(strPath);
}

TEST_F(MasterViewX11Threads, AFailedExportDragsNothingOutEvenWhenSomethingIsAtThePath)
{
    State().SetPattern(42, false);
    const std::filesystem::path stale(State().GetMIDIDragPath().GetString().GetCString());
    std::filesystem::remove_all(stale);
    // The user's own folder for drags, as the first drag of a session makes it, and in it
    // something at the file's path that writing cannot replace.
    std::filesystem::create_directory(stale.parent_path());
    std::filesystem::permissions(stale.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ASSERT_TRUE(std::filesystem::create_directory(stale));
    DropTarget* pTarget = nullptr;
    std::thread serving;
    PressInDragArea(pTarget, serving);
    pTarget->bDone = true; // the press has returned: no drag is running
    serving.join();
    Button(1, false);
    EXPECT_EQ(pTarget->iMessages.load(), 0) << "no XDND message reached the target";
    EXPECT_TRUE(pTarget->strList.empty());
    delete pTarget;
    std::filesystem::remove_all(stale);
}
} // namespace
