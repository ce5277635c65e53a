// Costs of an open menu by its length. The kit name's menu lists every kit of its folder and a
// channel's sample menu every file of the sample's folder, so a menu may have tens of
// thousands of entries, of which one screenful shows. Each menu here is 800 pixels tall (the
// stand-in screen's height, so every length scrolls) and scrolled to the middle of its entries.
//
// - Paint/N: the menu's window painted whole, as after every key, wheel notch or highlight
//   change. Counters ms_per_paint and ratio_vs_100.
// - HitTest/N: the entry under the pointer at 16 points down the window, as every pointer
//   move asks. Counters us_per_hit and ratio_vs_100.
// Reference, measured in the same run: the same operation on a menu of 100 entries;
// ratio_vs_100 = the operation's time / the reference's. Work that grows with the rows shown
// and not with the menu's length keeps it near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "UI/MemoryDrawContext.h"
#include "UI/Native/MenuView.h"
#include "UI/Native/MenuWindow.h"
#include "UI/Native/PopupMenu.h"

namespace
{
using Clock = std::chrono::steady_clock;
using UI::Native::MenuLayout;
using UI::Native::MenuView;
using UI::Native::PopupMenu;

constexpr int32_t kWindowHeight = 800;
constexpr int kHitPoints = 16;

// A menu of iEntries kits ("kit-00001" ...), its view in the middle of them and a surface to
// paint it on.
struct OpenMenu
{
    explicit OpenMenu(int iEntries)
    {
        for (int i = 1; i <= iEntries; ++i)
            menu.AddItem(String("kit-%1").Arg(i, 10, checked_uint(5u)));
        pView = std::make_unique<MenuView>(menu, Size(MenuLayout::Width(menu), kWindowHeight));
        pView->ScrollTo(pView->GetMaxScroll() / 2);
        dc.SetSize(pView->GetSize());
        // The entry in the middle of the window is highlighted, as the keys leave it.
        const std::optional<uint32_t> entry = pView->EntryAt(Point(20, kWindowHeight / 2));
        iHighlight = entry ? int32_t(*entry) : -1;
    }

    void Paint() { pView->Paint(dc, iHighlight); }
    // The entries under kHitPoints points from the top of the window to its bottom.
    uint64_t HitTest() const
    {
        uint64_t uSum = 0;
        for (int i = 0; i < kHitPoints; ++i)
        {
            const std::optional<uint32_t> entry = pView->EntryAt(Point(20, i * (kWindowHeight - 1) / (kHitPoints - 1)));
            uSum += entry ? *entry : 0;
        }
        return uSum;
    }

    PopupMenu menu;
    std::unique_ptr<MenuView> pView;
    int32_t iHighlight = -1;
    UI::MemoryDrawContext dc{SharedPtr<String>(new String("Menu"))};
};

// The seconds one call of f takes, over at least a tenth of a second.
template <class F>
double SecondsPerCall(F&& f)
{
    int iCalls = 0;
    const Clock::time_point start = Clock::now();
    double dSeconds = 0;
    do
    {
        f();
        ++iCalls;
        dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (dSeconds < 0.1);
    return dSeconds / iCalls;
}

// The seconds one call of f takes, over the benchmark's iterations.
template <class F>
double SecondsPerIteration(benchmark::State& state, F&& f)
{
    double dSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        f();
        dSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return dSeconds / double(state.iterations());
}

void Paint(benchmark::State& state)
{
    OpenMenu reference(100);
    OpenMenu open(int(state.range(0)));
    const double dPaint = SecondsPerIteration(state, [&] {
        open.Paint();
        benchmark::DoNotOptimize(open.dc.GetBuffer().Get());
    });
    state.counters["ms_per_paint"] = dPaint * 1e3;
    state.counters["ratio_vs_100"] = dPaint / SecondsPerCall([&] { reference.Paint(); });
}
BENCHMARK(Paint)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void HitTest(benchmark::State& state)
{
    OpenMenu reference(100);
    OpenMenu open(int(state.range(0)));
    const double dHit = SecondsPerIteration(state, [&] { benchmark::DoNotOptimize(open.HitTest()); }) / kHitPoints;
    state.counters["us_per_hit"] = dHit * 1e6;
    state.counters["ratio_vs_100"] =
        dHit / (SecondsPerCall([&] { benchmark::DoNotOptimize(reference.HitTest()); }) / kHitPoints);
}
BENCHMARK(HitTest)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
} // namespace
