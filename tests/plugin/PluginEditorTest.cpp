/*
 * Opens, drives and closes the editor window through operation 21 and watches what reaches it. A
 * parameter change or loaded state posts an update to the process-wide EditorEventQueue, and the
 * window sees it when the test calls DispatchPending. Ticks come from OnHostWindowTick, called by
 * hand against a fake clock, or in EditorClosingThreads from the real timer on another thread.
 * Closing has to drop a pending update and end the ticks before the window goes. The queue and the
 * plugin's clock are shared by all instances, so tests that count events depend on nothing being
 * left in them.
 */
#include "PluginTestSupport.h"

#include "support/FakeClock.h"
#include "support/ProgramLoopGuard.h"

#include "support/TestSupport.h"

#include "Util/Preferences.h"
#include "Util/ScopedLock.h"
#include "UI/Native/HostWindow.h"
#include "plugin/EditorEventQueue.h"
#include "platform/EventLoop.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/MainPluginWindow.h"
#include "plugin/ThreadController.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace PluginTest;

namespace
{
// Base for the editor tests: wraps the sub-operations of operation 21 and gives access to the fake
// window behind them. Time stands still unless a test moves it.
class Editor : public PluginFixture
{
protected:
    void SetUp() override
    {
        // The clock is set through a static function of Plugin, so it is in place before a test
        // makes its instance.
        TestSupport::FakeClock::Set(10000);
        Plugin::SetClock(&TestSupport::FakeClock::Now);
    }
    // Sends sub-operation 0 under the UI lock, index 1. The answer is 0 when the editor opened and
    // 7 when it did not.
    int32_t Open(WindowRef hParent, int32_t iX = 5, int32_t iY = 6, uint32_t uMode = 1)
    {
        EditorCommandRecord editor{};
        editor.uSubOperation = 0;
        editor.hParent = hParent;
        editor.iX = iX;
        editor.iY = iY;
        editor.uWindowMode = uMode;
        return Call(21, 1, &editor);
    }
    // Takes the record by reference because answers such as hEditorWindow and bMayClose come back
    // in it. Fields a test set earlier stay as they are for the next call.
    int32_t Sub(uint32_t uSub, EditorCommandRecord& editor)
    {
        editor.uSubOperation = uSub;
        return Call(21, 1, &editor);
    }
    // Null while no editor is open. Ask again after anything that may close or rebuild the editor,
    // as a pointer kept from before may be stale.
    FakeMainWindow* Window() const { return static_cast<FakeMainWindow*>(m_pPlugin->GetMainWindow()); }
    // Only its address matters: it serves as the host's window handle and is compared, never drawn
    // in.
    int m_iParent = 0;
};

// The test's thread stands for the program's, which runs the event loop: the editor's timers
// and the instance's pulse do not tick on a thread of the loop's own meanwhile.
class EditorThreads : public Editor
{
protected:
    EditorThreads() { Platform::EventLoop::Instance().DeclareProgramLoop(true); }
    // Members are built before the constructor's body runs, so the guard already exists when the
    // declaration is made.
    TestSupport::ProgramLoopGuard m_loop;
};

// Nobody runs the event loop here, as in a foreign host: the editor's timer ticks on the loop's
// own thread, with the real clock, so that every tick reaches the product's OnTick.
class EditorClosingThreads : public Editor, public ::testing::WithParamInterface<bool>
{
protected:
    // Replaces Editor::SetUp altogether and removes a fake clock that an earlier test may have
    // left. With a clock that stands still, the 30 ms limit would let the first tick through and
    // no second one, and the wait for two ticks would fail.
    void SetUp() override { Plugin::SetClock(nullptr); }
    // The timer thread counts the ticks, so the count is read under the UI lock. Needs an open
    // editor, since Window() is used without a check.
    uint32_t Ticks()
    {
        Util::ScopedLock lock(m_pPlugin->GetThreadController().GetUILock());
        return Window()->uTicks;
    }
};
} // namespace

TEST_F(Editor, OpensOnceInTheHostsWindow)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    FakeMainWindow* pFirst = Window();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->uContent, 1u);
    EXPECT_EQ(pFirst->uUpdates, 1u);
    EXPECT_EQ(pFirst->uOpened, 1u);
    EXPECT_EQ(pFirst->GetWidth(), 650);
    EXPECT_EQ(pFirst->GetHeight(), 480);
    EXPECT_EQ(pFirst->GetHostWindowMode(), 1u);
    EditorCommandRecord editor{};
    EXPECT_EQ(Sub(6, editor), 0);
    EXPECT_EQ(editor.hEditorWindow, &m_iParent);

    // A second opening is refused, and its parent and mode 2 are dropped: the first window keeps
    // mode 1 and is not filled again.
    EXPECT_EQ(Open(nullptr, 0, 0, 2), 7);
    EXPECT_EQ(Window(), pFirst);
    EXPECT_EQ(pFirst->GetHostWindowMode(), 1u);
    EXPECT_EQ(pFirst->uContent, 1u);

    EXPECT_EQ(Sub(1, editor), 0);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(Sub(6, editor), 0);
    EXPECT_EQ(editor.hEditorWindow, nullptr);
    // The one-editor rule holds only while a window is open.
    EXPECT_EQ(Open(&m_iParent), 0) << "closing allows the next opening";
}

TEST_F(Editor, SubOperationsReachTheOpenWindow)
{
    Make();
    ASSERT_EQ(Open(&m_iParent, 5, 6), 0);
    EditorCommandRecord editor{};
    editor.iX = 40;
    editor.iY = 50;
    EXPECT_EQ(Sub(8, editor), 0);
    int32_t iX = 0, iY = 0;
    Window()->GetFrameOrigin(iX, iY);
    EXPECT_EQ(iX, 40);
    EXPECT_EQ(iY, 50);
    editor.iWidth = 800;
    // One side of 0 cancels the whole change: the width stays 650 although 800 was asked for.
    editor.iHeight = 0;
    EXPECT_EQ(Sub(9, editor), 0);
    EXPECT_EQ(Window()->GetWidth(), 650) << "a side of 0 changes nothing";
    editor.iHeight = 600;
    EXPECT_EQ(Sub(9, editor), 0);
    // The window changes size where it has a native window (a display); the X11 test of the
    // editor shows it on the screen.
    if (Window()->GetHostWindow() && Window()->GetHostWindow()->GetNativeWindow())
    {
        EXPECT_EQ(Window()->GetWidth(), 800);
        EXPECT_EQ(Window()->GetHeight(), 600);
    }

    // The fake window's own answer to whether it may close. The record starts at 9, so the 0 must
    // have been written by sub-operation 5.
    Window()->bMayClose = false;
    editor.bMayClose = 9;
    EXPECT_EQ(Sub(5, editor), 0);
    EXPECT_EQ(editor.bMayClose, 0u);
    Window()->bMayClose = true;
    EXPECT_EQ(Sub(5, editor), 0);
    EXPECT_EQ(editor.bMayClose, 1u);
    uint32_t uUpdates = Window()->uUpdates;
    EXPECT_EQ(Sub(4, editor), 0);
    EXPECT_EQ(Window()->uUpdates, uUpdates + 1);
}

TEST_F(Editor, ClosingStoresThePreferenceParametersOnlyWithAnEditor)
{
    std::string strKey = NewKey();
    MakeWithKey(strKey);
    // The plugin keeps its preferences under its key followed by the product name. The values read
    // below fall back to -1 when nothing was stored.
    Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
    EditorCommandRecord editor{};
    Element().SetFloat(true, 1, 0.25f);
    // Answers 0 like a real close, but with no editor open the changed width is not saved.
    EXPECT_EQ(Sub(1, editor), 0);
    EXPECT_EQ(prefs.GetFloat("Params.Fake::Element.Float.Width", -1.0f), -1.0f);
    ASSERT_EQ(Open(&m_iParent), 0);
    EXPECT_EQ(Sub(1, editor), 0);
    EXPECT_EQ(prefs.GetFloat("Params.Fake::Element.Float.Width", -1.0f), 0.25f);
}

TEST_F(Editor, ParameterChangesPostOneUpdateUntilItIsHandled)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    EditorEventQueue& queue = EditorEventQueue::GetMain();
    // Clears events that opening may have left, so the counts below belong to the parameter
    // changes alone.
    queue.DispatchPending();
    uint32_t uUpdates = Window()->uUpdates;
    ParameterValueRecord value{0, 0.1f};
    EXPECT_EQ(Call(10, 1, &value), 0);
    value.fValue = 0.2f;
    // The second change finds an update already pending and posts no other; one dispatch covers
    // both values.
    EXPECT_EQ(Call(10, 1, &value), 0);
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    EXPECT_EQ(queue.DispatchPending(), 1u);
    EXPECT_EQ(Window()->uUpdates, uUpdates + 1);
    EXPECT_FALSE(m_pPlugin->IsEditorUpdatePending());

    // From the processing thread the change waits for the editor's timer.
    value.fValue = 0.3f;
    // Lock index 0 makes this a change from the processing side, which leaves the queue alone. The
    // next tick of the window notices it and posts the update.
    EXPECT_EQ(Call(10, 0, &value), 0);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    Window()->OnHostWindowTick();
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    queue.DispatchPending();
    EXPECT_EQ(Window()->uUpdates, uUpdates + 2);
    EXPECT_EQ(Element().GetFloat(true, 0), 0.3f) << "the update brings the processing side over";

    // A loaded state posts one as well; closing drops a pending one.
    std::vector<uint8_t> chunk(m_pPlugin->GetStateSize());
    ASSERT_TRUE(m_pPlugin->GetState(static_cast<uint32_t>(chunk.size()), chunk.data()));
    m_pPlugin->SetState(static_cast<uint32_t>(chunk.size()), chunk.data());
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    // Closes with the state's update still queued; both the event and the pending mark have to go,
    // or the next editor would never get an update posted.
    m_pPlugin->CloseEditor(false, false);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    EXPECT_FALSE(m_pPlugin->IsEditorUpdatePending());
}

// Another thread posts updates all along while the editor opens and closes: an open editor
// gets them, and none is ever left queued for a window that closed.
TEST_F(EditorThreads, UpdatesPostedWhileTheEditorOpensAndClosesReachOnlyAnOpenEditor)
{
    Make();
    EditorEventQueue& queue = EditorEventQueue::GetMain();
    queue.DispatchPending();
    std::atomic<bool> bStop{false};
    std::thread poster([&] {
        while (!bStop.load())
        {
            // Two ways of posting run against the opening and closing: a plain code and the update
            // that is held to one at a time.
            m_pPlugin->PostEditorUpdate(77);
            m_pPlugin->TriggerEditorUpdate();
        }
    });
    uint32_t uReached = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs at least 100 rounds, then goes on for up to ten seconds if no update has got through
    // yet, so slow thread scheduling alone does not fail the final check.
    for (int i = 0; i < 100 || (uReached == 0 && std::chrono::steady_clock::now() < deadline); ++i)
    {
        ASSERT_EQ(Open(&m_iParent), 0);
        std::this_thread::yield();
        uReached += queue.DispatchPending();
        EditorCommandRecord editor{};
        ASSERT_EQ(Sub(1, editor), 0);
        // The poster is still running here, so this covers more than events dropped by the close:
        // those posted after it must be turned away too.
        ASSERT_EQ(queue.GetPendingCount(), 0u) << "after closing " << i;
    }
    bStop.store(true);
    poster.join();
    EXPECT_GT(uReached, 0u);
}

TEST_F(Editor, UpdateEventCodes)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    uint32_t uUpdates = Window()->uUpdates;
    // Codes 1 and 2 are taken by the window itself and do not reach the product, whose last code
    // stays 0. Code 77 is passed on, and an event of another kind is left unhandled.
    EXPECT_TRUE(Window()->HandleCustomEvent(EditorEventQueue::kUpdateEventKind, 1));
    EXPECT_TRUE(Window()->HandleCustomEvent(EditorEventQueue::kUpdateEventKind, 2));
    EXPECT_EQ(Window()->uUpdates, uUpdates);
    EXPECT_EQ(Window()->lastCustomCode, 0u);
    EXPECT_TRUE(Window()->HandleCustomEvent(EditorEventQueue::kUpdateEventKind, 77));
    EXPECT_EQ(Window()->lastCustomCode, 77u);
    EXPECT_FALSE(Window()->HandleCustomEvent(12, 0));
    EXPECT_EQ(Window()->uUpdates, uUpdates);
}

TEST_F(Editor, TheTimerTicksTheProductAtMostEvery30Ms)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    TestSupport::FakeClock::Set(20000);
    Window()->OnHostWindowTick();
    EXPECT_EQ(Window()->uTicks, 1u) << "the first tick after opening";
    // Only 29 ms after the tick at 20000, so it is held back. The one at 20030 passes because the
    // 30 ms run from the last tick that got through, not from the last attempt.
    TestSupport::FakeClock::Set(20029);
    Window()->OnHostWindowTick();
    EXPECT_EQ(Window()->uTicks, 1u);
    TestSupport::FakeClock::Set(20030);
    Window()->OnHostWindowTick();
    EXPECT_EQ(Window()->uTicks, 2u);
}

TEST_F(Editor, AKeyTheProductUsesIsConsumed)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    // The result tells the caller whether the key was used: the fake window takes the space and
    // leaves 'a' to others.
    EXPECT_TRUE(Window()->HandleKeyboardMessage(false, 49, ' ', 0, false));
    EXPECT_FALSE(Window()->HandleKeyboardMessage(false, 50, 'a', 0, false));
}

TEST_F(Editor, AFormatChangeBringsTheEditorBackWhereItWas)
{
    Make();
    ASSERT_EQ(Open(&m_iParent, 5, 6, 2), 0);
    EditorCommandRecord editor{};
    editor.iX = 11;
    editor.iY = 12;
    // Moved away from the opening position 5, 6, so the check below shows that the editor returns
    // to where it last stood.
    EXPECT_EQ(Sub(8, editor), 0);
    FakeMainWindow* pBefore = Window();
    // Taken before the format change, after which pBefore may no longer be valid. Holding a
    // reference also keeps the holder alive, so the comparison below cannot match a new one at the
    // same address.
    SharedPtr<HostWindowHolder> holder = pBefore->GetHostWindowHolder();
    AudioFormatRecord format{48000.0f, 0.0f, 0, 1};
    EXPECT_EQ(Call(11, 1, &format), 0);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->GetParentWindow(), &m_iParent);
    EXPECT_EQ(Window()->GetHostWindowMode(), 2u);
    int32_t iX = 0, iY = 0;
    Window()->GetFrameOrigin(iX, iY);
    EXPECT_EQ(iX, 11);
    EXPECT_EQ(iY, 12);
    EXPECT_EQ(Window()->GetHostWindowHolder(), holder) << "the host window survives in its holder";
    EXPECT_EQ(Sub(6, editor), 0);
    EXPECT_EQ(editor.hEditorWindow, &m_iParent);
}

TEST_F(Editor, AnUnknownWindowModeIsNotStored)
{
    Make();
    // Mode 9 does not stop the editor from opening; the window reports mode 0 instead, and still
    // does after the format change has brought it back.
    ASSERT_EQ(Open(&m_iParent, 0, 0, 9), 0);
    EXPECT_EQ(Window()->GetHostWindowMode(), 0u);
    AudioFormatRecord format{48000.0f, 0.0f, 0, 1};
    EXPECT_EQ(Call(11, 1, &format), 0);
    EXPECT_EQ(Window()->GetHostWindowMode(), 0u);
}

TEST_F(Editor, DestroyingTheInstanceWithTheEditorOpenFreesIt)
{
    Make();
    ASSERT_EQ(Open(&m_iParent), 0);
    ParameterValueRecord value{0, 0.9f};
    // Leaves an update queued on purpose, so the instance is destroyed with an event still waiting
    // for its window.
    EXPECT_EQ(Call(10, 1, &value), 0);
    EXPECT_EQ(EditorEventQueue::GetMain().GetPendingCount(), 1u);
    EXPECT_EQ(PluginCoreCallback(1013, 6, 0, m_pPlugin, nullptr), 0);
    m_instances.clear();
    EXPECT_EQ(EditorEventQueue::GetMain().GetPendingCount(), 0u) << "no event may reach a window that is gone";
}

// The editor goes (closed, or with its instance) while its timer ticks on the loop's own thread:
// no tick may reach the product's window once its own part is being taken apart
// (ThreadSanitizer reads the window's destruction against the ticks).
TEST_P(EditorClosingThreads, NoTickReachesTheProductsWindowWhileItIsTakenApart)
{
    const bool bDestroyInstance = GetParam();
    // Repeated because a clash between the closing and a tick depends on timing and may not show
    // in one round.
    for (int i = 0; i < 5; ++i)
    {
        Make();
        ASSERT_EQ(Open(&m_iParent), 0);
        // Two ticks prove that the timer is running. The look takes the UI lock, which puts the
        // two threads in order; the sleep after it outlasts a timer period, so that later ticks
        // are not covered by that order.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Ticks() >= 2; }));
        // Ticks go on after the last look under the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(UI::MainPluginWindow::kTickMs + 10));
        if (bDestroyInstance)
        {
            EXPECT_EQ(PluginCoreCallback(1013, 6, 0, m_pPlugin, nullptr), 0);
            // The instance is already gone, so the fixture must not find it in its list.
            m_instances.clear();
        }
        else
            m_pPlugin->CloseEditor(false, false);
    }
}

INSTANTIATE_TEST_SUITE_P(ClosedOrDestroyed, EditorClosingThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Becomes the end of the test's name, where GoogleTest wants letters,
                             // digits and underscores, and a different text for each value.
                             return param.param ? "WithItsInstance" : "ClosedAlone";
                         });
