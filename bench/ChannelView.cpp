// Costs of the drum editor's channel view on a real drum instance with the built-in skin and
// a kit of 128 channels, on the headless window system:
//
// - Build128: constructing the view (128 strips) and destroying it, with the skin that the
//   earlier builds used (its images decoded already). Counter ms_per_build.
// - Build128FreshSkin: the same with a skin loaded just before, as an editor that opens
//   loads its own: every image the view uses is decoded during the build. Counter
//   ms_per_build (the skin's loading included); images_decoded and images_shared, the
//   skin's own count of files decoded and of look-ups served from its cache.
// - Repaint128: repainting the whole 650 x 412 view (the list shows the strips in sight).
//   Counter ms_per_repaint.
// - MeterUpdate128: one meter pass as the 30 ms tick delivers it while all 128 channels
//   play: new step lights and a new activity level for every channel, then the repaint of
//   what that invalidated. Counter us_per_update.
// - KitChange128: a kit of 128 channels applied over the open view's 128 (the drum state
//   drops the old strips and the view builds 128 new ones), then the repaint. Counters
//   ms_per_change; ms_without_view, the same change with no view open (the drum state's
//   own work, the samples' decoding among it); ms_view, the difference: the view's share;
//   cpu_ms_view, the same share in this thread's processor time.
// Reference for all four, measured in the same run: filling the view's 650 x 412 area of
// the frame buffer once with one colour; ratio_vs_fill = the operation's time / fill time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "UI/Context.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PixelBuffer.h"
#include "UI/PixelOps.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/ChannelView.h"
#include "drum/UI/Skin.h"
#include "drum/engine/Drum.h"
#include "drum/plugin/Transform.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginFactoryImpl.h"
#include "plugin/PluginFrame.h"
#include "support/WavFile.h"

namespace
{
using Clock = std::chrono::steady_clock;

template <class F>
double SecondsPerCall(F&& f, int iCalls)
{
    const auto start = Clock::now();
    for (int i = 0; i < iCalls; ++i)
        f();
    return std::chrono::duration<double>(Clock::now() - start).count() / iCalls;
}

// The processor time of this thread, which the load of other programs leaves alone.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <class F>
double ThreadSecondsPerCall(F&& f)
{
    const double dStart = ThreadSeconds();
    f();
    return ThreadSeconds() - dStart;
}

// A drum instance with 128 channels in a plug-in frame of 650 x 412.
struct Scene
{
    std::filesystem::path home;
    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Bench", 1, 0, "", "UI/Layout"};
    UI::MemoryDrawContext dc{SharedPtr<String>(new String("Bench DrawContext"))};
    PluginCore* pInstance = nullptr;
    Plugin* pPlugin = nullptr;
    std::unique_ptr<UI::Skin> pSkin;
    std::unique_ptr<UI::PluginFrame> pFrame;

    Scene()
    {
        home = std::filesystem::temp_directory_path() / ("tamboro-bench-chanview-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        Plugin::SetAutomaticPulse(false);
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
        if (!Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())))
            std::fprintf(stderr, "no resource archive in %s\n", bundle.c_str());
        pSkin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);

        PluginFactoryImpl::SetTransformMaker(
            [](Plugin* p) -> std::unique_ptr<DSP::TransformBase> { return std::make_unique<DSP::Transform>(p); });
        auto pArgs = std::make_unique<PluginInstanceArgs>();
        std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
        std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "bench");
        pArgs->uHostKind = 2;
        pArgs->ppInstance = &pInstance;
        pArgs->fSampleRate = 44100.0f;
        pArgs->uChannelConfig = 1;
        PluginCoreCallback(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, pArgs.get());
        pPlugin = static_cast<Plugin*>(pInstance);
        UI::Native::PlatformWindow* pWindow = system.CreateWindow(Rect(0, 649, 0, 411));
        pFrame = std::make_unique<UI::PluginFrame>(&context, pWindow, &dc, Point(0, 0), pPlugin, "Bench Frame",
                                                   Rect(0, 649, 0, 411), nullptr);
        pFrame->SetPaintingEnabled(true);

        DSP::Drum::DrumState& state = State();
        for (uint32_t i = 0; i < 128; ++i)
        {
            const std::string strPath = (home / ("sample" + std::to_string(i) + ".wav")).string();
            TestSupport::WriteConstantWav(strPath, 256, 0.5f);
            state.AddChannel(FilePath(strPath.c_str()), false, checked_uint(i));
        }
    }
    ~Scene()
    {
        pFrame.reset();
        PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, pInstance, nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
        pSkin.reset();
        std::filesystem::remove_all(home);
    }
    DSP::Drum::DrumState& State() const
    {
        return *static_cast<DSP::Transform*>(pPlugin->GetTransform())->GetDrum()->GetDrumState();
    }
    std::unique_ptr<UI::ChannelView> MakeView() { return std::make_unique<UI::ChannelView>(pFrame.get(), pSkin.get()); }
    void RepaintAll()
    {
        pFrame->InvalidateRect(Rect(0, 649, 0, 411), false);
        pFrame->Paint(true);
    }
    double FillSeconds()
    {
        UI::PixelBuffer buffer(Size(650, 412));
        return SecondsPerCall(
            [&] {
                UI::FillPixels(buffer.GetData(), buffer.GetStride(), Rect(0, 649, 0, 411), Rect(0, 649, 0, 411),
                               0x123456);
                benchmark::DoNotOptimize(buffer.GetData());
            },
            500);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_Build128(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        auto pView = scene.MakeView();
        benchmark::DoNotOptimize(pView.get());
    }
    const double dBuild = SecondsPerCall([&] { scene.MakeView(); }, 5);
    state.counters["ms_per_build"] = dBuild * 1e3;
    state.counters["ratio_vs_fill"] = dBuild / scene.FillSeconds();
}
BENCHMARK(BM_Build128)->Unit(benchmark::kMillisecond);

void BM_Build128FreshSkin(benchmark::State& state)
{
    Scene& scene = TheScene();
    UI::Skin::ImageCacheStats images;
    auto build = [&] {
        UI::Skin skin(UI::Skin::GetDefaultResourceName(), true);
        UI::ChannelView view(scene.pFrame.get(), &skin);
        benchmark::DoNotOptimize(&view);
        images = skin.GetImageCacheStats();
    };
    for (auto _ : state)
        build();
    const double dBuild = SecondsPerCall(build, 5);
    state.counters["ms_per_build"] = dBuild * 1e3;
    state.counters["ratio_vs_fill"] = dBuild / scene.FillSeconds();
    state.counters["images_decoded"] = images.uDecoded;
    state.counters["images_shared"] = images.uShared;
}
BENCHMARK(BM_Build128FreshSkin)->Unit(benchmark::kMillisecond);

void BM_Repaint128(benchmark::State& state)
{
    Scene& scene = TheScene();
    auto pView = scene.MakeView();
    scene.RepaintAll();
    for (auto _ : state)
        scene.RepaintAll();
    const double dRepaint = SecondsPerCall([&] { scene.RepaintAll(); }, 20);
    state.counters["ms_per_repaint"] = dRepaint * 1e3;
    state.counters["ratio_vs_fill"] = dRepaint / scene.FillSeconds();
}
BENCHMARK(BM_Repaint128)->Unit(benchmark::kMillisecond);

void BM_MeterUpdate128(benchmark::State& state)
{
    Scene& scene = TheScene();
    auto pView = scene.MakeView();
    scene.RepaintAll();
    std::vector<uint8_t> lights(16, 0), flashes(128, 0);
    uint32_t uTick = 0;
    // Every channel's activity changes on every tick, and the lit step moves on.
    auto update = [&] {
        ++uTick;
        for (uint32_t i = 0; i < 16; ++i)
            lights[i] = i == uTick % 16 ? 255 : uint8_t(lights[i] > 30 ? lights[i] - 30 : 0);
        for (uint32_t c = 0; c < 128; ++c)
            flashes[c] = uint8_t(1 + (uTick + c) % 127);
        pView->slotMeterData(lights, flashes);
        scene.pFrame->Paint(true);
    };
    for (auto _ : state)
        update();
    const double dUpdate = SecondsPerCall(update, 200);
    state.counters["us_per_update"] = dUpdate * 1e6;
    state.counters["ratio_vs_fill"] = dUpdate / scene.FillSeconds();
}
BENCHMARK(BM_MeterUpdate128)->Unit(benchmark::kMicrosecond);

void BM_KitChange128(benchmark::State& state)
{
    Scene& scene = TheScene();
    DSP::Drum::DrumState& drum = scene.State();
    std::vector<uint8_t> kit(drum.GetStateSize());
    if (!drum.SerializeKit(uint32_t(kit.size()), kit.data()))
    {
        state.SkipWithError("the kit does not serialise");
        return;
    }
    auto change = [&] {
        drum.ParseKit(false, uint32_t(kit.size()), kit.data(), {}, false);
        scene.pFrame->Paint(true);
    };
    // Each figure is the least of several, with and without the view taken in turn, so that
    // the load of a shared machine falls on neither side alone.
    double dWithoutView = 1e9, dChange = 1e9, dCpuWithoutView = 1e9, dCpuChange = 1e9;
    std::unique_ptr<UI::ChannelView> pView;
    for (int iRound = 0; iRound < 5; ++iRound)
    {
        pView.reset();
        dWithoutView = std::min(dWithoutView, SecondsPerCall(change, 1));
        dCpuWithoutView = std::min(dCpuWithoutView, ThreadSecondsPerCall(change));
        pView = scene.MakeView();
        scene.RepaintAll();
        dChange = std::min(dChange, SecondsPerCall(change, 1));
        dCpuChange = std::min(dCpuChange, ThreadSecondsPerCall(change));
    }
    for (auto _ : state)
        change();
    if (pView->GetChannelCount() != 128)
        state.SkipWithError("the view does not show the kit");
    state.counters["ms_per_change"] = dChange * 1e3;
    state.counters["ms_without_view"] = dWithoutView * 1e3;
    state.counters["ms_view"] = (dChange - dWithoutView) * 1e3;
    state.counters["cpu_ms_view"] = (dCpuChange - dCpuWithoutView) * 1e3;
    state.counters["ratio_vs_fill"] = (dChange - dWithoutView) / scene.FillSeconds();
}
BENCHMARK(BM_KitChange128)->Unit(benchmark::kMillisecond);
} // namespace
