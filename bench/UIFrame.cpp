// Painting and text costs of the UI core, on the headless window system (the copy to the
// fake screen included, as a real frame copies to its window):
//
// - FullRepaint: a 650 x 480 frame holding 100 windows (a panel, 96 pads each with an image
//   and a label, three bars) repainted whole. Reference: filling the whole buffer once with
//   one colour; ratio_vs_fill = repaint time / fill time.
// - PartialRepaint10: ten pads invalidated and repainted. Reference: the full repaint in the
//   same run; ratio_vs_full = partial / full.
// - Labels: a 16-character label drawn with a cold glyph cache (a fresh font per label) and a
//   warm one. Counter labels_per_s; ratio_cold_vs_warm = cold time / warm time.
// - DirtyMerge/N: N invalidations of small scattered rectangles merged into an empty dirty
//   list. Counter us_per_merge (the whole list of N); reference: appending the same N
//   rectangles to a vector, ratio_vs_append.

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Image.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PixelBuffer.h"
#include "UI/PixelOps.h"
#include "UI/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

class Pad : public UI::Window
{
public:
    Pad(UI::Frame* pFrame, UI::Window* pParent, const UI::Image& image, const char* szLabel)
        : UI::Window(pFrame, pParent, "pad")
        , m_image(image)
        , m_strLabel(szLabel)
    {
    }
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, 0x2A2F36, GetEffectiveTransparency());
        pDC->DrawImage(*m_image, Rect(Point(0, 0), m_image.GetSize()), Point(4, 2), GetEffectiveTransparency());
        pDC->DrawText(GetContext()->GetFont(UI::FontRef()), Point(2, GetHeight() - 15), m_strLabel, 0xE0E4EA,
                      GetEffectiveTransparency());
        UI::Window::Paint(pDC);
    }

private:
    UI::Image m_image;
    String m_strLabel;
};

class Box : public UI::Window
{
public:
    Box(UI::Frame* pFrame, UI::Window* pParent, Color colour) : UI::Window(pFrame, pParent, "box") { SetColor(colour); }
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, GetColor(), GetEffectiveTransparency());
        UI::Window::Paint(pDC);
    }
};

// 650 x 480: a panel with 12 x 8 pads (54 x 56 each) and three bars: 100 windows.
struct Scene
{
    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Bench", 1, 0, "", "UI/Layout"};
    UI::Native::HeadlessHost host{system, &context, Rect(Point(0, 0), Size(650, 480)), "Bench"};
    std::vector<UI::Window*> pads;

    Scene()
    {
        UI::Frame* pFrame = host.GetFrame();
        auto* pPanel = new Box(pFrame, nullptr, 0x30363F);
        pPanel->SetGeometry(0, 0, 650, 480);
        for (int i = 0; i < 3; ++i)
        {
            auto* pBar = new Box(pFrame, pPanel, 0x3A414C);
            pBar->SetGeometry(4, 4 + i * 10, 642, 8);
        }
        // A translucent picture, as skin images are.
        UI::Image image(Size(46, 36), 0x40D9534F);
        image->hasTransparency = true;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
            {
                auto* pPad = new Pad(pFrame, pPanel, image, "Pad 12 Vel");
                pPad->SetGeometry(5 + x * 53, 36 + y * 55, 52, 54);
                pads.push_back(pPad);
            }
        host.Pump();
    }

    void RepaintAll()
    {
        UI::Frame* pFrame = host.GetFrame();
        pFrame->InvalidateRect(pFrame->GetRect(), false);
        pFrame->Paint(true);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

template <class F>
double SecondsPerCall(F&& f, int iCalls)
{
    const auto start = Clock::now();
    for (int i = 0; i < iCalls; ++i)
        f();
    return std::chrono::duration<double>(Clock::now() - start).count() / iCalls;
}

void BM_FullRepaint(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.RepaintAll();
    UI::PixelBuffer buffer(Size(650, 480));
    const double dFill = SecondsPerCall(
        [&] {
            UI::FillPixels(buffer.GetData(), buffer.GetStride(), Rect(0, 649, 0, 479), Rect(0, 649, 0, 479), 0x123456);
            benchmark::DoNotOptimize(buffer.GetData());
        },
        200);
    const double dRepaint = SecondsPerCall([&] { scene.RepaintAll(); }, 50);
    state.counters["ms_per_repaint"] = dRepaint * 1e3;
    state.counters["ratio_vs_fill"] = dRepaint / dFill;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_PartialRepaint10(benchmark::State& state)
{
    Scene& scene = TheScene();
    UI::Frame* pFrame = scene.host.GetFrame();
    auto paintTen = [&] {
        for (int i = 0; i < 10; ++i)
            scene.pads[size_t(i * 9 + 3)]->Invalidate();
        pFrame->Paint(true);
    };
    for (auto _ : state)
        paintTen();
    const double dPartial = SecondsPerCall(paintTen, 200);
    const double dFull = SecondsPerCall([&] { scene.RepaintAll(); }, 50);
    state.counters["ms_per_repaint"] = dPartial * 1e3;
    state.counters["ratio_vs_full"] = dPartial / dFull;
}
BENCHMARK(BM_PartialRepaint10)->Unit(benchmark::kMicrosecond);

UI::FontSpec LabelSpec()
{
    UI::FontSpec spec;
    spec.strFace = "Arial";
    spec.fSize = 11.0f;
    spec.iMode = 1;
    return spec;
}

const String kLabel = "Snare 2 Tune -3.5";

void DrawLabel(UI::Font& font, UI::PixelBuffer& buffer)
{
    font.DrawText(Point(2, 2), kLabel, 0x202020, 0, Rect(Point(0, 0), buffer.GetSize()), &buffer);
}

void BM_LabelsWarm(benchmark::State& state)
{
    UI::PixelBuffer buffer(Size(160, 20));
    UI::Font font(LabelSpec());
    DrawLabel(font, buffer);
    for (auto _ : state)
    {
        DrawLabel(font, buffer);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.counters["labels_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsWarm)->Unit(benchmark::kMicrosecond);

void BM_LabelsCold(benchmark::State& state)
{
    UI::PixelBuffer buffer(Size(160, 20));
    double dDrawing = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pFont = std::make_unique<UI::Font>(LabelSpec()); // a fresh, empty glyph cache
        state.ResumeTiming();
        const auto start = Clock::now();
        DrawLabel(*pFont, buffer);
        dDrawing += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(buffer.GetData());
        state.PauseTiming();
        pFont.reset();
        state.ResumeTiming();
    }
    UI::Font warm(LabelSpec());
    DrawLabel(warm, buffer);
    const double dWarm = SecondsPerCall([&] { DrawLabel(warm, buffer); }, 2000);
    const double dCold = dDrawing / double(state.iterations());
    state.counters["labels_per_s"] = 1.0 / dCold;
    state.counters["ratio_cold_vs_warm"] = dCold / dWarm;
}
BENCHMARK(BM_LabelsCold)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DirtyMerge(benchmark::State& state)
{
    const size_t uCount = size_t(state.range(0));
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> x(0, 620);
    std::uniform_int_distribution<int32_t> y(0, 450);
    std::uniform_int_distribution<int32_t> extent(4, 30);
    std::vector<Rect> rects;
    for (size_t i = 0; i < uCount; ++i)
        rects.push_back(Rect(Point(x(random), y(random)), Size(extent(random), extent(random))));
    Scene& scene = TheScene();
    UI::Frame* pFrame = scene.host.GetFrame();
    // Painting to empty the list is not what is measured: time only the merging.
    double dMerging = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        pFrame->SetPaintingEnabled(true);
        pFrame->Paint(true);
        pFrame->SetPaintingEnabled(false); // leave the list alone below
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const Rect& r : rects)
            pFrame->InvalidateRect(r, false);
        dMerging += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(pFrame->GetDirtyRects().data());
    }
    pFrame->SetPaintingEnabled(true);
    std::vector<Rect> list;
    const double dAppend = SecondsPerCall(
        [&] {
            list.clear();
            for (const Rect& r : rects)
                list.push_back(r);
            benchmark::DoNotOptimize(list.data());
        },
        2000);
    const double dPerMerge = dMerging / double(state.iterations());
    state.counters["us_per_merge"] = dPerMerge * 1e6;
    state.counters["rects_after"] = double(pFrame->GetDirtyRects().size());
    state.counters["ratio_vs_append"] = dPerMerge / dAppend;
}
BENCHMARK(BM_DirtyMerge)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(500);
} // namespace
