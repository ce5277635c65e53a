// The X11 native layer under an Xvfb of its own: what presenting a full 650 x 480 frame
// costs (our XPutImage path, and XShmPutImage for comparison), what an exposed 100 x 100
// area costs against an exposure of the whole window (repainted and copied), and the
// latency from an XTest click to the presented pixels. Each figure is also given as a
// ratio against a memcpy of the same frame measured in the same run.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/NativeEvent.h"
#include "UI/Native/WindowBlit.h"
#include "UI/Native/X11WindowSystem.h"
#include "UI/Window.h"
#include "platform/EventLoop.h"
#include "platform/X11Connection.h"
#include "support/XvfbServer.h"

namespace
{
constexpr int kWidth = 650;
constexpr int kHeight = 480;
using Clock = std::chrono::steady_clock;

// Nanoseconds per memcpy of one frame, the reference of every ratio.
double MemcpyNs()
{
    static const double s_dNs = [] {
        std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x123456);
        std::vector<uint32_t> to(from.size());
        constexpr int kRounds = 2000;
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i)
        {
            from[size_t(i) % from.size()] = uint32_t(i);
            std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
            benchmark::DoNotOptimize(to.data());
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRounds;
    }();
    return s_dNs;
}

// A window that paints one colour and changes it on every click.
class ClickWindow : public UI::Window
{
public:
    explicit ClickWindow(UI::Frame* pFrame) : UI::Window(pFrame, nullptr, "Click") {}
    std::atomic<uint32_t> colour{0x102030};
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, colour.load(), 0);
    }
    bool OnMouseDown(const Point&, uint32_t) override
    {
        colour = colour.load() == 0x102030 ? 0xE0C040 : 0x102030;
        Invalidate();
        return true;
    }
};

struct Stage
{
    std::unique_ptr<UI::Context> pContext;
    std::unique_ptr<UI::Native::HostWindow> pWindow;
    ClickWindow* pClick = nullptr;
};

std::unique_ptr<Stage> s_pStage;

Stage& TheStage()
{
    if (s_pStage)
        return *s_pStage;
    s_pStage = std::make_unique<Stage>([] {
        Stage stage;
        Platform::EventLoop::Instance().DeclareProgramLoop();
        UI::Native::X11WindowSystem::Install();
        stage.pContext = std::make_unique<UI::Context>("Bench", 1, 0, "", "UI/Layout");
        stage.pWindow = std::make_unique<UI::Native::HostWindow>(stage.pContext.get(), "Bench");
        stage.pWindow->Create(nullptr, "Bench", Rect(Point(0, 0), Size(kWidth, kHeight)), false, true, nullptr, false);
        stage.pWindow->GetFrame()->SetPaintingEnabled(true);
        stage.pClick = new ClickWindow(stage.pWindow->GetFrame());
        stage.pWindow->GetFrame()->SetMainWindow(stage.pClick);
        const auto end = Clock::now() + std::chrono::seconds(5);
        Platform::EventLoop::Instance().RunModal(
            [&] { return Clock::now() > end || stage.pWindow->GetFrame()->GetDirtyRects().empty(); });
        return stage;
    }());
    return *s_pStage;
}

// One copy of the whole frame through our copy function, drawn by the server.
void PresentFullFrameOnce(const std::vector<uint32_t>& frame)
{
    UI::Native::GetWindowBlitFunction()(TheStage().pWindow->GetNativeWindow(), frame.data(), kWidth,
                                        Rect(0, kWidth - 1, 0, kHeight - 1));
    XSync(Platform::X11::GetDisplay(), False);
}

// Nanoseconds per full present, the reference of the exposed area's x_full_present.
double FullPresentNs()
{
    static const double s_dNs = [] {
        const std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0x446688);
        for (int i = 0; i < 20; ++i)
            PresentFullFrameOnce(frame);
        constexpr int kRounds = 300;
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i)
            PresentFullFrameOnce(frame);
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRounds;
    }();
    return s_dNs;
}

// Our copy to the window (MIT-SHM when the server is local, else XPutImage), drawn.
void BM_PresentFullFrame(benchmark::State& state)
{
    TheStage();
    const std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0x336699);
    const auto start = Clock::now();
    for (auto _ : state)
        PresentFullFrameOnce(frame);
    const double dNs =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    state.counters["x_memcpy"] = dNs / MemcpyNs();
    state.counters["shared_memory"] = UI::Native::X11WindowSystem::GetInstalled()->UsesSharedMemory() ? 1 : 0;
}
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond);

// The same through the socket alone (XPutImage), the path without a local server.
void BM_PresentFullFrameXPutImage(benchmark::State& state)
{
    Stage& stage = TheStage();
    Display* pDisplay = Platform::X11::GetDisplay();
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0x663399);
    XImage image;
    UI::Native::X11WindowSystem::DescribeBufferImage(image, frame.data(), kWidth, Size(kWidth, kHeight));
    GC gc = XCreateGC(pDisplay, DefaultRootWindow(pDisplay), 0, nullptr);
    const Window xid = UI::Native::X11WindowSystem::ToXWindow(stage.pWindow->GetNativeWindow());
    const auto start = Clock::now();
    for (auto _ : state)
    {
        XPutImage(pDisplay, xid, gc, &image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(pDisplay, False);
    }
    const double dNs =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    state.counters["x_memcpy"] = dNs / MemcpyNs();
    XFreeGC(pDisplay, gc);
}
BENCHMARK(BM_PresentFullFrameXPutImage)->Unit(benchmark::kMicrosecond);

// The window system reports an area as exposed (an empty area: the whole window, as every
// exposure was handled before); the frame repaints it and copies it, and the server draws it.
void ExposeOnce(const Rect& area)
{
    Stage& stage = TheStage();
    UI::Native::NativeEvent event;
    event.eKind = UI::Native::NativeEvent::Kind::DrawContent;
    event.rcExposed = area;
    stage.pWindow->HandleEvent(event);
    XSync(Platform::X11::GetDisplay(), False);
}

double ExposeNs(const Rect& area, int iRounds)
{
    const auto start = Clock::now();
    for (int i = 0; i < iRounds; ++i)
        ExposeOnce(area);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / iRounds;
}

const Rect kExposedArea(Point(200, 150), Size(100, 100));

// The whole window exposed: the reference of the exposed area's x_whole_window.
double WholeWindowExposeNs()
{
    static const double s_dNs = [] {
        ExposeNs(Rect(), 20); // warm
        return ExposeNs(Rect(), 300);
    }();
    return s_dNs;
}

void BM_ExposeWholeWindow(benchmark::State& state)
{
    TheStage();
    const auto start = Clock::now();
    for (auto _ : state)
        ExposeOnce(Rect());
    const double dNs =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    state.counters["x_memcpy"] = dNs / MemcpyNs();
}
BENCHMARK(BM_ExposeWholeWindow)->Unit(benchmark::kMicrosecond);

void BM_ExposeArea100x100(benchmark::State& state)
{
    Stage& stage = TheStage();
    const double dWholeNs = WholeWindowExposeNs();
    const double dFullPresentNs = FullPresentNs();
    const UI::Native::X11WindowSystem::PresentCount before =
        UI::Native::X11WindowSystem::GetInstalled()->GetPresentCount(stage.pWindow->GetNativeWindow());
    const auto start = Clock::now();
    for (auto _ : state)
        ExposeOnce(kExposedArea);
    const double dNs =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    const UI::Native::X11WindowSystem::PresentCount after =
        UI::Native::X11WindowSystem::GetInstalled()->GetPresentCount(stage.pWindow->GetNativeWindow());
    state.counters["x_memcpy"] = dNs / MemcpyNs();
    state.counters["x_whole_window"] = dNs / dWholeNs;
    state.counters["x_full_present"] = dNs / dFullPresentNs;
    state.counters["pixels_per_expose"] = double(after.uPixels - before.uPixels) / double(state.iterations());
}
BENCHMARK(BM_ExposeArea100x100)->Unit(benchmark::kMicrosecond);

// A second client clicks with XTest and reads one pixel back until the new colour shows;
// the program's thread runs the event loop meanwhile.
void BM_ClickToPresentedPixels(benchmark::State& state)
{
    Stage& stage = TheStage();
    Display* pUser = XOpenDisplay(nullptr);
    const Window xid = UI::Native::X11WindowSystem::ToXWindow(stage.pWindow->GetNativeWindow());
    XTestFakeMotionEvent(pUser, -1, 100, 100, CurrentTime);
    XSync(pUser, False);
    std::atomic<bool> bClicking{true};
    std::atomic<int64_t> iTotalNs{0};
    std::atomic<int64_t> iClicks{0};
    const auto ReadPixel = [&] {
        XImage* pImage = XGetImage(pUser, xid, 100, 100, 1, 1, AllPlanes, ZPixmap);
        const uint32_t u = pImage ? uint32_t(XGetPixel(pImage, 0, 0)) & 0xFFFFFF : 0;
        if (pImage)
            XDestroyImage(pImage);
        return u;
    };
    std::atomic<int> iWanted{0};
    std::thread user([&] {
        while (bClicking.load())
        {
            if (iWanted.load() == 0)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const uint32_t uBefore = ReadPixel();
            const auto start = Clock::now();
            XTestFakeButtonEvent(pUser, 1, True, CurrentTime);
            XTestFakeButtonEvent(pUser, 1, False, CurrentTime);
            XFlush(pUser);
            while (ReadPixel() == uBefore && Clock::now() - start < std::chrono::seconds(2))
            {
            }
            iTotalNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            ++iClicks;
            // Clicks further apart than a double click.
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            --iWanted;
        }
    });
    for (auto _ : state)
    {
        const int64_t iBefore = iTotalNs.load();
        iWanted = 1;
        Platform::EventLoop::Instance().RunModal([&] { return iWanted.load() == 0; });
        state.SetIterationTime(double(iTotalNs.load() - iBefore) * 1e-9);
    }
    bClicking = false;
    user.join();
    XCloseDisplay(pUser);
    if (iClicks.load() > 0)
        state.counters["x_memcpy"] = double(iTotalNs.load()) / double(iClicks.load()) / MemcpyNs();
}
BENCHMARK(BM_ClickToPresentedPixels)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    TestSupport::XvfbServer server(1024, 768);
    if (!server.IsRunning())
    {
        std::fprintf(stderr, "bench_X11Present needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    benchmark::Initialize(&argc, argv);
    std::printf("memcpy of one 650 x 480 frame: %.1f us (the reference of x_memcpy)\n", MemcpyNs() / 1000.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Windows and the connection go before the server does.
    if (s_pStage)
    {
        s_pStage->pWindow.reset();
        s_pStage->pContext.reset();
        s_pStage.reset();
    }
    UI::Native::X11WindowSystem::Uninstall();
    return 0;
}
