#include "X11Fixture.h"

#include <thread>

#include "UI/Native/HostWindow.h"
#include "Util/CriticalSection.h"
#include "platform/X11Connection.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;
using X11Testing::RecordingWindow;

namespace
{
// A host that is not ours: it calls the core's editor operations under the instance's UI
// lock and never runs our loop, so the platform layer's own thread paints and delivers input.
class ForeignHostX11 : public X11Testing::X11Test
{
protected:
    bool ProgramRunsLoop() const override { return false; }

    // Waits, without running the loop, until the condition holds (read under the UI lock).
    bool WaitUnderLock(Util::CriticalSection& lock, const std::function<bool()>& fnCondition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;)
        {
            lock.Lock();
            const bool bDone = fnCondition();
            lock.Unlock();
            if (bDone)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};
} // namespace

TEST_F(ForeignHostX11, TheEditorPaintsAndTakesInputOnTheLoopsOwnThreadUnderTheUILock)
{
    Util::CriticalSection uiLock("Editor UI CritSec");
    m_pContext->m_pUILock = &uiLock;

    uiLock.Lock(); // the host's "open editor" operation
    auto pEditor = std::make_unique<HostWindow>(m_pContext.get(), "Editor");
    pEditor->Create(nullptr, "Editor", Rect(Point(200, 150), Size(300, 200)), false, true, nullptr, false);
    UI::Frame* pFrame = pEditor->GetFrame();
    pFrame->SetPaintingEnabled(true);
    auto* pRecorder = new RecordingWindow(pFrame, "Editor View", 0x8040A0);
    pFrame->SetMainWindow(pRecorder);
    const unsigned long xid = X11WindowSystem::ToXWindow(pEditor->GetNativeWindow());
    uiLock.Unlock();

    EXPECT_TRUE(Platform::EventLoop::Instance().HasOwnThread());
    // Painted by the loop's thread once the window is exposed.
    bool bPainted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!bPainted && std::chrono::steady_clock::now() < end)
    {
        bPainted = Grab(xid, 300, 200)[100 * 300 + 150] == 0x8040A0u;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(bPainted);

    MoveTo(250, 200);
    Button(1, true);
    Button(1, false);
    EXPECT_TRUE(WaitUnderLock(uiLock, [&] { return !pRecorder->Of("Up").empty(); }));
    uiLock.Lock();
    ASSERT_FALSE(pRecorder->Of("Down").empty());
    EXPECT_EQ(pRecorder->Of("Down")[0].pt, Point(50, 50));
    uiLock.Unlock();

    uiLock.Lock(); // the host's "close editor" operation
    pEditor.reset();
    uiLock.Unlock();
    EXPECT_TRUE(WaitUnderLock(uiLock, [] { return !Platform::EventLoop::Instance().HasOwnThread(); }))
        << "the loop's thread ends with the last window";
    m_pContext->m_pUILock = nullptr;
}

// The server goes away under a foreign host: the process is the host's, so it lives on; the
// editor's windows no longer show, the loop's thread keeps the timers going, and the host can
// still close the editor.
TEST_F(ForeignHostX11, LosingTheServerNeverEndsTheHostsProcess)
{
    Util::CriticalSection uiLock("Editor UI CritSec");
    m_pContext->m_pUILock = &uiLock;
    uiLock.Lock();
    auto pEditor = std::make_unique<HostWindow>(m_pContext.get(), "Editor");
    pEditor->Create(nullptr, "Editor", Rect(Point(200, 150), Size(300, 200)), false, true, nullptr, false);
    int iTicks = 0;
    pEditor->SetIdleCallback([](void* pData) { ++*static_cast<int*>(pData); }, &iTicks);
    pEditor->StartTimer(10);
    uiLock.Unlock();
    ASSERT_TRUE(WaitUnderLock(uiLock, [&] { return iTicks > 0; }));

    XCloseDisplay(m_pClient);
    m_pClient = nullptr;
    m_pServer->Stop();
    EXPECT_TRUE(WaitUnderLock(uiLock, [] { return Platform::X11::IsConnectionLost(); })) << "the loss is noticed";
    uiLock.Lock();
    const int iTicksThen = iTicks;
    uiLock.Unlock();
    EXPECT_TRUE(WaitUnderLock(uiLock, [&] { return iTicks > iTicksThen + 3; })) << "the timers go on";

    uiLock.Lock(); // the host's "close editor" operation
    pEditor.reset();
    uiLock.Unlock();
    m_pContext->m_pUILock = nullptr;
}
