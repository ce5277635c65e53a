// The file dialog with a 10,000-entry folder (9,990 files and 10 folders, names "take 1.wav" ...):
//
// - List10000: reading, filtering (the open dialog's ".wav" filter) and sorting the folder in
//   natural order, as entering it does. Counter ms_per_listing; the aim is under 100 ms.
// - ScrollRepaintFullList: the dialog's view, headless, scrolled by the wheel from the top to the
//   end of the list (three rows a notch), each notch repainted. Counters ms_per_repaint and
//   ms_whole_scroll (all notches of one pass).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/FileDialogModel.h"
#include "UI/Native/FileDialogWindow.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Window.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& BigFolder()
{
    static const fs::path s_folder = [] {
        const fs::path folder = fs::temp_directory_path() / ("tamboro-bench-dialog-" + std::to_string(getpid()));
        fs::create_directories(folder);
        for (int i = 1; i <= 10; ++i)
            fs::create_directories(folder / ("Folder " + std::to_string(i)));
        for (int i = 1; i <= 9990; ++i)
            std::ofstream(folder / ("take " + std::to_string(i) + ".wav"));
        std::atexit([] { fs::remove_all(BigFolder()); });
        return folder;
    }();
    return s_folder;
}

FolderPath BigFolderPath()
{
    return FolderPath(String(BigFolder().c_str()));
}

void List10000(benchmark::State& state)
{
    const UI::Native::FileDialogState dialogState(BigFolderPath(), checked_uint(), checked_uint(), ".wav");
    UI::Native::FileDialogModel model(UI::Native::FileDialogRequest::Kind::Open, &dialogState, BigFolderPath(), "");
    double dSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        model.Refresh();
        dSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(model.GetEntries().data());
    }
    if (model.GetEntries().size() != 10000)
        state.SkipWithError("the folder did not list whole");
    state.counters["ms_per_listing"] = dSeconds * 1e3 / double(state.iterations());
}
BENCHMARK(List10000)->Unit(benchmark::kMillisecond);

void ScrollRepaintFullList(benchmark::State& state)
{
    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Bench", 1, 0, "", "UI/Layout"};
    const UI::Native::FileDialogState dialogState(BigFolderPath(), checked_uint(), checked_uint(), ".wav");
    UI::Native::FileDialogRequest request;
    request.pState = &dialogState;
    request.startFolder = BigFolderPath();
    UI::Native::HeadlessHost host{system, &context, Rect(Point(0, 0), Size(640, 560)), "Bench"};
    UI::Window* pView = UI::Native::CreateFileDialogView(host.GetFrame(), request);
    host.GetFrame()->SetMainWindow(pView);
    const Point inList(300, 200);
    const int iNotches = 10000 / 3 + 1;
    int64_t iRepaints = 0;
    double dSeconds = 0;
    for (auto _ : state)
    {
        host.Wheel(inList, 10000); // back to the top
        host.Pump();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < iNotches; ++i)
        {
            host.Wheel(inList, -1);
            host.Pump();
        }
        dSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        iRepaints += iNotches;
    }
    state.counters["ms_per_repaint"] = dSeconds * 1e3 / double(iRepaints);
    state.counters["ms_whole_scroll"] = dSeconds * 1e3 / double(state.iterations());
}
BENCHMARK(ScrollRepaintFullList)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
