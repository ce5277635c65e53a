// The shipped program's start-up: from exec of tamborohost.app/Contents/Linux/tamborohost (with
// the real core bundle beside it) to its first painted editor, judged from outside by a second
// X client on an Xvfb of the benchmark's own. Each run is a fresh user (home and XDG folders)
// whose start-up kit is the factory kit, playing through the null device (no sound card here).
//
// The observer sees the top-level window map (SubstructureNotify on the root) and then reads
// rows of the window's pixels until the editor shows: the window's background is black, the
// editor's skin is not, and it has many colours. The program's own breakdown line ("tamborohost:
// start-up: bind=... first-poll=...") is read from its standard output.
//
// TAMBORO_STARTUP_REFERENCE=<path to another tamborohost.app> (its tamborocore.bundle beside
// it, as in a build tree) runs that build and this one alternately, TAMBORO_STARTUP_RUNS times
// each (default 10), and reports the medians and the ratio new/reference; without it, only
// this build is measured. TAMBORO_STARTUP_SHOT=<file.ppm> keeps the window as the observer
// first judged it painted (the last run's), to check the judgement by eye.

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/XRequests.h"
#include "support/XvfbServer.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The rows of the window the observer reads on each look, spread over its height.
constexpr int kSampledRows = 12;
// The editor shows once this share of the sampled pixels is not the black background and
// they have at least this many colours (an unpainted window has one).
constexpr double kPaintedShare = 0.9;
constexpr size_t kPaintedColours = 8;
constexpr auto kRunLimit = 15s;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start of the program.
struct StartFigures
{
    bool bOk = false;
    std::string strError;
    double dMapMs = 0.0;   // exec to the top-level window mapped
    double dPaintMs = 0.0; // exec to the editor's pixels on the screen
    // The program's own line: step name to milliseconds from its entry, in its order.
    std::vector<std::pair<std::string, double>> steps;
};

// The second X client: sees top-level windows map, reads their pixels.
class Observer
{
public:
    explicit Observer(const std::string& strDisplay)
    {
        m_pDisplay = XOpenDisplay(strDisplay.c_str());
        if (m_pDisplay == nullptr)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows vanish under us
        m_root = DefaultRootWindow(m_pDisplay);
        XSelectInput(m_pDisplay, m_root, SubstructureNotifyMask);
        XSync(m_pDisplay, False);
    }
    ~Observer()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }

    // Forgets the events of earlier runs.
    void Drain()
    {
        XSync(m_pDisplay, False);
        while (XPending(m_pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
        }
    }

    // The next top-level window that maps (not an override-redirect one), 0 when none did
    // before the deadline.
    ::Window WaitForMap(Clock::time_point deadline)
    {
        while (Clock::now() < deadline)
        {
            while (XPending(m_pDisplay) > 0)
            {
                XEvent event;
                XNextEvent(m_pDisplay, &event);
                if (event.type == MapNotify && event.xmap.event == m_root && !event.xmap.override_redirect)
                    return event.xmap.window;
            }
            pollfd fd{ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return 0;
    }

    // Whether the window's rows show a painted editor now.
    bool ShowsEditor(::Window window)
    {
        const TestSupport::WindowArea area = TestSupport::ContentArea(m_pDisplay, window);
        if (area.width < 8 || area.height < 8)
            return false;
        size_t uPixels = 0, uLit = 0;
        std::set<unsigned long> colours;
        for (int r = 0; r < kSampledRows; ++r)
        {
            const int iRow = area.y + (area.height * (2 * r + 1)) / (2 * kSampledRows);
            XImage* pImage = XGetImage(m_pDisplay, m_root, area.x, iRow, unsigned(area.width), 1, AllPlanes, ZPixmap);
            if (pImage == nullptr)
                return false;
            for (int i = 0; i < area.width; ++i)
            {
                const unsigned long uPixel = XGetPixel(pImage, i, 0) & 0xFFFFFFul;
                ++uPixels;
                uLit += uPixel != 0 ? 1 : 0;
                if (colours.size() < kPaintedColours)
                    colours.insert(uPixel);
            }
            XDestroyImage(pImage);
        }
        return colours.size() >= kPaintedColours && double(uLit) >= kPaintedShare * double(uPixels);
    }

    // Writes the window as the screen shows it now as a binary PPM, for a person to look at.
    void SaveWindow(::Window window, const fs::path& path)
    {
        const TestSupport::WindowArea area = TestSupport::ContentArea(m_pDisplay, window);
        XImage* pImage = area.width > 0 && area.height > 0
                             ? XGetImage(m_pDisplay, m_root, area.x, area.y, unsigned(area.width),
                                         unsigned(area.height), AllPlanes, ZPixmap)
                             : nullptr;
        if (pImage == nullptr)
            return;
        std::FILE* pFile = std::fopen(path.c_str(), "wb");
        if (pFile != nullptr)
        {
            std::fprintf(pFile, "P6\n%d %d\n255\n", area.width, area.height);
            for (int yy = 0; yy < area.height; ++yy)
                for (int xx = 0; xx < area.width; ++xx)
                {
                    const unsigned long uPixel = XGetPixel(pImage, xx, yy);
                    const unsigned char acRgb[3] = {static_cast<unsigned char>(uPixel >> 16),
                                                    static_cast<unsigned char>(uPixel >> 8),
                                                    static_cast<unsigned char>(uPixel)};
                    std::fwrite(acRgb, 1, 3, pFile);
                }
            std::fclose(pFile);
        }
        XDestroyImage(pImage);
    }

    void SendDeleteWindow(::Window window) { TestSupport::SendDeleteWindow(m_pDisplay, window); }

private:
    Display* m_pDisplay = nullptr;
    ::Window m_root = 0;
};

// "tamborohost: start-up: bind=1ms instance=44ms ..." as steps, empty when the line is missing.
std::vector<std::pair<std::string, double>> ParseStartupLine(const std::string& strOut)
{
    std::vector<std::pair<std::string, double>> steps;
    const std::string strTag = "tamborohost: start-up: ";
    const size_t uAt = strOut.find(strTag);
    if (uAt == std::string::npos)
        return steps;
    const size_t uEnd = strOut.find('\n', uAt);
    std::istringstream words(strOut.substr(uAt + strTag.size(), uEnd - uAt - strTag.size()));
    std::string strWord;
    while (words >> strWord)
    {
        const size_t uEq = strWord.find('=');
        if (uEq != std::string::npos)
            steps.emplace_back(strWord.substr(0, uEq), std::atof(strWord.c_str() + uEq + 1));
    }
    return steps;
}

// Starts the program of the bundle for a fresh user on the observer's display and measures it.
StartFigures StartOnce(const fs::path& app, const std::string& strDisplay, Observer& observer)
{
    StartFigures figures;
    TestSupport::TempDir root;
    const fs::path home = root.Path() / "home";
    for (const char* pszFolder : {"home/.config", "home/.local/share/Tamboro/Kits", "home/.cache", "tmp"})
        fs::create_directories(root.Path() / pszFolder);
    fs::copy(fs::path(TAMBORO_BINARY_DIR) / "generated/factory/Kits/default.tamboro",
             home / ".local/share/Tamboro/Kits/default.tamboro", fs::copy_options::recursive);
    const TestSupport::Environment environment = {{"HOME", home.string()},
                                                  {"XDG_CONFIG_HOME", (home / ".config").string()},
                                                  {"XDG_DATA_HOME", (home / ".local/share").string()},
                                                  {"XDG_CACHE_HOME", (home / ".cache").string()},
                                                  {"XDG_CONFIG_DIRS", (root.Path() / "etc-xdg").string()},
                                                  {"XDG_DATA_DIRS", (root.Path() / "usr-share").string()},
                                                  {"TMPDIR", (root.Path() / "tmp").string()},
                                                  {"DISPLAY", strDisplay},
                                                  {"TAMBORO_HOST_RENDER_LOG", ""},
                                                  {"TAMBORO_HOST_SCREENSHOT", ""}};

    observer.Drain();
    const Clock::time_point start = Clock::now();
    TestSupport::ChildProcess program(app / "Contents/Linux/tamborohost", {}, environment, root.Path() / "run");
    const Clock::time_point deadline = start + kRunLimit;
    const ::Window window = observer.WaitForMap(deadline);
    if (window == 0)
    {
        figures.strError = "no window mapped: " + program.Err();
        return figures;
    }
    figures.dMapMs = MsSince(start);
    while (!observer.ShowsEditor(window))
    {
        if (Clock::now() > deadline)
        {
            figures.strError = "the editor never showed: " + program.Err();
            return figures;
        }
        std::this_thread::sleep_for(200us);
    }
    figures.dPaintMs = MsSince(start);
    if (const char* psz = std::getenv("TAMBORO_STARTUP_SHOT"); psz != nullptr && *psz != 0)
        observer.SaveWindow(window, psz);
    TestSupport::WaitUntil([&] { return !ParseStartupLine(program.Out()).empty(); }, 5000ms);
    figures.steps = ParseStartupLine(program.Out());
    observer.SendDeleteWindow(window);
    if (program.Wait(5000ms) < 0)
        program.Signal(SIGKILL);
    figures.bOk = true;
    return figures;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The runs of one build: medians of each figure.
struct BuildSeries
{
    std::string strName;
    fs::path app;
    std::vector<StartFigures> runs;

    double MedianOf(double StartFigures::*pField) const
    {
        std::vector<double> values;
        for (const StartFigures& run : runs)
            values.push_back(run.*pField);
        return Median(values);
    }
    // The program's steps in the order it gave them, each with its median.
    std::vector<std::pair<std::string, double>> StepMedians() const
    {
        std::vector<std::string> names;
        std::map<std::string, std::vector<double>> values;
        for (const StartFigures& run : runs)
            for (const auto& [strStep, dMs] : run.steps)
            {
                if (values.find(strStep) == values.end())
                    names.push_back(strStep);
                values[strStep].push_back(dMs);
            }
        std::vector<std::pair<std::string, double>> medians;
        for (const std::string& strStep : names)
            medians.emplace_back(strStep, Median(values[strStep]));
        return medians;
    }
    void Print() const
    {
        std::printf("%-10s exec->map %6.1f ms  exec->painted editor %6.1f ms  (median of %zu)\n", strName.c_str(),
                    MedianOf(&StartFigures::dMapMs), MedianOf(&StartFigures::dPaintMs), runs.size());
        std::printf("%-10s its own line:", "");
        for (const auto& [strStep, dMs] : StepMedians())
            std::printf(" %s=%.0fms", strStep.c_str(), dMs);
        std::printf("\n%-10s each run (painted):", "");
        for (const StartFigures& run : runs)
            std::printf(" %.0f", run.dPaintMs);
        std::printf("\n");
    }
};

int RunsPerBuild()
{
    const char* psz = std::getenv("TAMBORO_STARTUP_RUNS");
    return psz != nullptr && std::atoi(psz) > 0 ? std::atoi(psz) : 10;
}

std::string s_strDisplay;

void BM_ExecToPaintedEditor(benchmark::State& state)
{
    std::vector<BuildSeries> builds;
    builds.push_back({"new", fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app", {}});
    if (const char* psz = std::getenv("TAMBORO_STARTUP_REFERENCE"); psz != nullptr && *psz != 0)
        builds.insert(builds.begin(), {"reference", fs::path(psz), {}});
    for (const BuildSeries& build : builds)
        if (!fs::exists(build.app / "Contents/Linux/tamborohost"))
        {
            state.SkipWithError(("no program in " + build.app.string()).c_str());
            return;
        }
    Observer observer(s_strDisplay);
    if (!observer.IsOpen())
    {
        state.SkipWithError("cannot open the benchmark's display");
        return;
    }
    const int iRuns = RunsPerBuild();
    for (auto _ : state)
    {
        // One start of each build in turn, so that both see the same machine.
        for (int i = 0; i < iRuns; ++i)
            for (BuildSeries& build : builds)
            {
                StartFigures figures = StartOnce(build.app, s_strDisplay, observer);
                if (!figures.bOk)
                {
                    state.SkipWithError((build.strName + ": " + figures.strError).c_str());
                    return;
                }
                build.runs.push_back(std::move(figures));
            }
        state.SetIterationTime(builds.back().MedianOf(&StartFigures::dPaintMs) / 1000.0);
    }
    std::printf("\n");
    for (const BuildSeries& build : builds)
        build.Print();
    const double dNew = builds.back().MedianOf(&StartFigures::dPaintMs);
    state.counters["painted_ms"] = dNew;
    state.counters["mapped_ms"] = builds.back().MedianOf(&StartFigures::dMapMs);
    if (builds.size() == 2)
    {
        const double dReference = builds.front().MedianOf(&StartFigures::dPaintMs);
        state.counters["reference_painted_ms"] = dReference;
        state.counters["new_to_reference"] = dReference > 0.0 ? dNew / dReference : 0.0;
        std::printf("new/reference (exec->painted editor): %.2f\n", dReference > 0.0 ? dNew / dReference : 0.0);
    }
    std::printf("\n");
}
BENCHMARK(BM_ExecToPaintedEditor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    TestSupport::XvfbServer server(1280, 1024);
    if (!server.IsRunning())
    {
        std::fprintf(stderr, "bench_Startup needs Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    s_strDisplay = server.Display();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
