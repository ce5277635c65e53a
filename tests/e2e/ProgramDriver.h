#pragma once

// Drives the shipped programs from outside, as a user and a desktop would: each test starts
// `tamborohost` from its bundle in the build tree (with the real `tamborocore.bundle`) on an X
// server of its own, with a fresh home and XDG folders and the null audio device; it gives
// input only through XTest, and judges only what can be seen from outside the process: files
// on disk, the pixels of the screen, the program's render log, its exit status and stderr.
//
// Editor coordinates come from the default skin's layout table, which the skin generator
// draws from (tools/skingen/DefaultSkinLayout.h).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "FactoryKit.h"
#include "ScreenDriver.h"
#include "skingen/DefaultSkinLayout.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

namespace E2E
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = TestSupport::Environment;

inline fs::path HostBundle()
{
    return fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
}
inline fs::path HostProgram()
{
    return HostBundle() / "Contents/Linux/tamborohost";
}
inline fs::path CoreBundle()
{
    return fs::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
}
inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// ---- A running program

// LeakSanitizer's options for a program a test starts: the project's one suppressions file
// (leaks of libraries not ours, such as PortMidi's name of the default device).
inline std::string LeakSanitizerOptions()
{
    return "suppressions=" TAMBORO_LEAK_SUPPRESSIONS;
}

// One process of the program with its environment, its standard output and error in files of
// its folder. Killed when the object goes, unless it ended before.
using Program = TestSupport::ChildProcess;

// ---- The render log

// One line of the host's render log (TAMBORO_HOST_RENDER_LOG): written about once a second.
struct RenderLine
{
    unsigned uTimeMs = 0;
    long lDeviceBlocks = 0;
    long lCoreBlocks = 0;
    double dPeak = 0.0;
};

inline std::vector<RenderLine> ReadRenderLog(const fs::path& log)
{
    std::vector<RenderLine> lines;
    std::ifstream file(log);
    std::string strLine;
    while (std::getline(file, strLine))
    {
        RenderLine line;
        if (std::sscanf(strLine.c_str(), "t=%ums device-blocks=%ld core-blocks=%ld peak=%lf", &line.uTimeMs,
                        &line.lDeviceBlocks, &line.lCoreBlocks, &line.dPeak) == 4)
            lines.push_back(line);
    }
    return lines;
}

// ---- The drum editor's layout

// A rectangle of the default skin's table by name; fails the test when there is none.
inline DefaultSkin::RectEntry SkinRect(const char* pszName)
{
    for (const DefaultSkin::RectEntry& entry : DefaultSkin::kRects)
        if (std::strcmp(entry.pszName, pszName) == 0)
            return entry;
    ADD_FAILURE() << "no skin rectangle " << pszName;
    return {pszName, 0, 0, 0, 0};
}

struct EditorPoint
{
    int x = 0;
    int y = 0;
};

// The centre of a master view control (a "Master...Rect" of the skin), in editor coordinates:
// the master view lies below the channel view.
inline EditorPoint MasterControl(const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    return {rect.x + rect.width / 2, DefaultSkin::kChannelViewHeight + rect.y + rect.height / 2};
}

// A cell of a master view display (a "Master...DisplayDigitRect..." of the skin, inside its
// "Master...DisplayRect"), in editor coordinates.
inline ScreenRect MasterDisplayCell(const char* pszDisplay, const char* pszCell)
{
    const DefaultSkin::RectEntry display = SkinRect(pszDisplay);
    const DefaultSkin::RectEntry cell = SkinRect(pszCell);
    return {display.x + cell.x, DefaultSkin::kChannelViewHeight + display.y + cell.y, cell.width, cell.height};
}
// The centre of that cell: the wheel turned there changes that digit.
inline EditorPoint MasterDisplayDigit(const char* pszDisplay, const char* pszCell)
{
    const ScreenRect cell = MasterDisplayCell(pszDisplay, pszCell);
    return {cell.x + cell.width / 2, cell.y + cell.height / 2};
}
// The up arrow (or the down one) of a stepper of the master view (a "Master...StepperRect" of
// the skin): its upper half steps up, its lower half down.
inline EditorPoint StepperArrow(const char* pszStepper, bool bUp = true)
{
    const DefaultSkin::RectEntry stepper = SkinRect(pszStepper);
    return {stepper.x + stepper.width / 2,
            DefaultSkin::kChannelViewHeight + stepper.y + (bUp ? stepper.height / 4 : 3 * stepper.height / 4)};
}

// The centre of a control of channel strip i (a "Channel...Rect" of the skin) while the list
// is scrolled to its top.
inline EditorPoint StripControl(int iStrip, const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    return {rect.x + rect.width / 2,
            DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + rect.y + rect.height / 2};
}

// A point of channel strip i where no control lies: a click there selects the channel.
inline EditorPoint StripBody(int iStrip)
{
    return {130, DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + 27};
}

// A point of the channel list just below strip i's top edge: files dropped there go in above
// the strip.
inline EditorPoint StripTopEdge(int iStrip)
{
    return {100, DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + 2};
}

// The centre of step cell iStep (0-15 of the shown page) of strip i.
inline EditorPoint StepCell(int iStrip, int iStep)
{
    return {DefaultSkin::kFirstStepX + iStep * DefaultSkin::kStepStride + DefaultSkin::kStepWidth / 2,
            DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + DefaultSkin::kFirstStepY +
                DefaultSkin::kStepHeight / 2};
}

// The step cells of strip i (all of the shown page), in editor coordinates.
inline ScreenRect StepRow(int iStrip)
{
    const EditorPoint first = StepCell(iStrip, 0);
    const EditorPoint last = StepCell(iStrip, DefaultSkin::kStepCount - 1);
    return {first.x - DefaultSkin::kStepWidth / 2, first.y - DefaultSkin::kStepHeight / 2,
            last.x - first.x + DefaultSkin::kStepWidth, DefaultSkin::kStepHeight};
}

// The five digit cells of the tempo display, hundreds to hundredths, in a shot of the editor.
inline std::vector<std::vector<uint32_t>> TempoDigitsIn(const Shot& editor)
{
    std::vector<std::vector<uint32_t>> digits;
    for (const char* pszCell :
         {"MasterTempoDisplayDigitRectHundreds", "MasterTempoDisplayDigitRectTens", "MasterTempoDisplayDigitRectOnes",
          "MasterTempoDisplayDigitRectTenths", "MasterTempoDisplayDigitRectHundredths"})
    {
        const ScreenRect cell = MasterDisplayCell("MasterTempoDisplayRect", pszCell);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                pixels.push_back(editor.At(cell.x + x, cell.y + y));
        digits.push_back(pixels);
    }
    return digits;
}

// ---- The program's file dialogs and the windows a click opens

// Selects the name a file dialog proposes (Ctrl+A in its name field), for the typing that
// follows to replace it.
inline void SelectTypedName(const Screen& screen)
{
    screen.Chord({XK_Control_L, XK_a});
}

// Answers a file dialog of the program by typing a path (absolute, "~/..." or relative to the
// folder it shows) and Return; true once the dialog is gone.
inline bool AnswerFileDialog(const Screen& screen, ::Window dialog, const std::string& strPath)
{
    if (!dialog)
        return false;
    // The dialog takes the keyboard once it is viewable; the typed path replaces the name it
    // proposes.
    if (!screen.WaitForKeyboard(dialog))
        ADD_FAILURE() << "the dialog never took the keyboard";
    screen.WaitForPainted(dialog);
    SelectTypedName(screen);
    screen.Type(strPath);
    screen.Key(XK_Return);
    return screen.WaitUntilGone(dialog);
}

// Prints the time from the start (a click, a key) to the window it opened, when one came: a
// "[ latency  ]" line of the test's output, never asserted.
inline void ReportLatency(const std::string& strWhat, std::chrono::steady_clock::time_point start, ::Window window)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (window)
    {
        std::printf("[ latency  ] %s: window after %lld ms\n", strWhat.c_str(), static_cast<long long>(ms));
        std::fflush(stdout); // before a later fork copies the buffer
    }
}

// ---- The fixture

// A test of the shipped program: a fresh user (home, XDG config, data and cache folders) and a
// screen of its own. Launch starts tamborohost for that user.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* pszFolder : {"home", "home/.config", "home/.local/share", "home/.cache", "tmp"})
            fs::create_directories(m_root.Path() / pszFolder);
    }

    // Starts the X server; false (with the test failed in CI, skipped elsewhere) without one.
    bool StartScreen()
    {
        if (m_screen.Start())
            return true;
        if (TestSupport::XvfbServer::MustRun())
            ADD_FAILURE() << "CI needs an X server";
        return false;
    }

    fs::path Root() const { return m_root.Path(); }
    fs::path Home() const { return m_root.Path() / "home"; }
    fs::path ConfigFolder() const { return Home() / ".config"; }
    fs::path DataFolder() const { return Home() / ".local/share"; }
    // The program's own data folder, where its start-up kit lives.
    fs::path TamboroData() const { return DataFolder() / "Tamboro"; }
    // The user's start-up kit, and its kit file, which Save writes back.
    fs::path StartupBundle() const { return TamboroData() / "Kits/default.tamboro"; }
    fs::path KitFile() const { return KitFileOf(StartupBundle()); }
    // Installs the factory kit as the user's start-up kit, as the run command does.
    void InstallFactoryKit() const
    {
        fs::create_directories(StartupBundle().parent_path());
        fs::copy(FactoryKitBundle(), StartupBundle(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The program's system temporary folder.
    fs::path TempFolder() const { return m_root.Path() / "tmp"; }
    fs::path RenderLog(int iRun) const { return m_root.Path() / ("run" + std::to_string(iRun)) / "render.log"; }

    // The environment of a run: the user's folders, a temporary folder (a pattern dragged out
    // is written there), the screen, a render log of its own.
    Environment RunEnvironment(int iRun) const
    {
        return {{"HOME", Home().string()},
                {"XDG_CONFIG_HOME", ConfigFolder().string()},
                {"XDG_DATA_HOME", DataFolder().string()},
                {"XDG_CACHE_HOME", (Home() / ".cache").string()},
                {"XDG_CONFIG_DIRS", (m_root.Path() / "etc-xdg").string()},
                {"XDG_DATA_DIRS", (m_root.Path() / "usr-share").string()},
                {"TMPDIR", TempFolder().string()},
                {"DISPLAY", m_screen.Name()},
                {"TAMBORO_HOST_RENDER_LOG", RenderLog(iRun).string()},
                {"TAMBORO_HOST_SCREENSHOT", ""},
                {"LSAN_OPTIONS", LeakSanitizerOptions()}};
    }

    // Starts tamborohost with the arguments; its output goes to <root>/run<N>/.
    Program& Launch(const std::vector<std::string>& arguments = {}, const Environment& extra = {})
    {
        const int iRun = int(m_runs.size()) + 1;
        Environment environment = RunEnvironment(iRun);
        environment.insert(environment.end(), extra.begin(), extra.end());
        m_runs.push_back(std::make_unique<Program>(HostProgram(), arguments, environment,
                                                   m_root.Path() / ("run" + std::to_string(iRun))));
        return *m_runs.back();
    }

    // Waits for the program's main window and takes it as the editor's: its content origin is
    // the editor's origin.
    bool WaitForEditor(Program& program)
    {
        m_editorWindow = m_screen.WaitForTitledWindow();
        if (!m_editorWindow)
        {
            ADD_FAILURE() << "no window\n" << program.Err();
            return false;
        }
        m_editor = m_screen.Rect(m_editorWindow);
        // The first paint follows the map.
        if (!WaitForPainted(m_editorWindow))
            ADD_FAILURE() << "the editor never drew itself\n" << program.Err();
        return true;
    }
    // Waits until the window shows a steady picture (Screen::WaitForPainted).
    bool WaitForPainted(::Window window, std::chrono::milliseconds limit = 15000ms) const
    {
        return m_screen.WaitForPainted(window, limit);
    }
    bool WaitForPainted(const ScreenRect& rect, std::chrono::milliseconds limit = 15000ms) const
    {
        return m_screen.WaitForPainted(rect, limit);
    }
    ::Window EditorWindow() const { return m_editorWindow; }
    const ScreenRect& Editor() const { return m_editor; }

    void ClickEditor(EditorPoint pt, unsigned uButton = 1) const
    {
        m_screen.Click(m_editor.x + pt.x, m_editor.y + pt.y, uButton);
    }
    // Does the action (a click, a key) and waits until the area (in editor coordinates) is drawn
    // anew; false when it stays as it was.
    bool RedrawnAfter(const std::function<void()>& fnAction, const ScreenRect& area) const
    {
        const ScreenRect rect{m_editor.x + area.x, m_editor.y + area.y, area.width, area.height};
        const Shot before = m_screen.Grab(rect);
        fnAction();
        return WaitFor([&] { return m_screen.Grab(rect).pixels != before.pixels; }, 10000ms);
    }
    // The pixels an area of the editor (in editor coordinates) shows now.
    std::vector<uint32_t> PixelsAt(const ScreenRect& area) const
    {
        return m_screen.Grab(ScreenRect{m_editor.x + area.x, m_editor.y + area.y, area.width, area.height}).pixels;
    }
    // Looks at the areas of the editor every 50 ms until each shows the same picture
    // (Shot::SameCut) for half a second: a display has taken in every notch of the wheel, a
    // queued pattern's flash is over. The last look, a picture per area, also when they never
    // settled in time; the looks start from the pictures given, or from a look now.
    std::vector<std::vector<uint32_t>> SettledPixels(const std::vector<ScreenRect>& areas,
                                                     std::chrono::milliseconds limit = 6000ms,
                                                     std::vector<std::vector<uint32_t>> last = {}) const
    {
        const auto look = [&] {
            std::vector<std::vector<uint32_t>> pictures;
            for (const ScreenRect& area : areas)
                pictures.push_back(PixelsAt(area));
            return pictures;
        };
        if (last.empty())
            last = look();
        int iSame = 0;
        WaitFor(
            [&] {
                std::this_thread::sleep_for(50ms);
                const std::vector<std::vector<uint32_t>> now = look();
                bool bSame = now.size() == last.size();
                for (size_t i = 0; bSame && i < now.size(); ++i)
                    bSame = Shot::SameCut(now[i], last[i]);
                iSame = bSame ? iSame + 1 : 0;
                last = now;
                return iSame >= 10;
            },
            limit);
        return last;
    }
    // Notches of the wheel with the pointer at a point of the editor, away from the user (up)
    // or, for a negative count, towards (down), the given time apart.
    void TurnWheelAt(EditorPoint pt, int iNotches, std::chrono::milliseconds gap) const
    {
        EXPECT_TRUE(m_screen.MovePointer(m_editor.x + pt.x, m_editor.y + pt.y)) << "the pointer did not get there";
        m_screen.TurnWheel(iNotches > 0 ? kWheelUp : kWheelDown, std::abs(iNotches), gap);
    }
    // Clicks a step cell (StepCell) and waits until the cell is drawn anew, switched on or
    // off; false when it stays as it was.
    bool ToggleStep(EditorPoint cell) const
    {
        return RedrawnAfter([&] { ClickEditor(cell); },
                            {cell.x - DefaultSkin::kStepWidth / 2, cell.y - DefaultSkin::kStepHeight / 2,
                             DefaultSkin::kStepWidth, DefaultSkin::kStepHeight});
    }
    // The rectangle of a master view control (a "Master...Rect" of the skin) in editor
    // coordinates.
    static ScreenRect MasterArea(const char* pszRect)
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        return {rect.x, DefaultSkin::kChannelViewHeight + rect.y, rect.width, rect.height};
    }
    // Clicks a button of the master view (a "Master...ButtonRect" of the skin) and waits until it
    // shows the click: Play turns into Stop and Stop into Play, Record is drawn down or up. False
    // when it stays as it was.
    bool ClickMasterButton(const char* pszRect) const
    {
        return RedrawnAfter([&] { ClickEditor(MasterControl(pszRect)); }, MasterArea(pszRect));
    }
    // Starts the engine (a click on Play, or the action given: Space) and waits until it plays:
    // the step indicator above the grid lights the steps in turn. False when it stays as it was.
    bool StartPlaying(const std::function<void()>& fnStart = nullptr) const
    {
        const DefaultSkin::RectEntry indicator = SkinRect("StepIndicatorRect");
        const ScreenRect rect{m_editor.x + indicator.x, m_editor.y + indicator.y, indicator.width, indicator.height};
        const Shot stopped = m_screen.Grab(rect);
        if (fnStart)
            fnStart();
        else
            ClickEditor(MasterControl("MasterPlayButtonRect"));
        return WaitFor([&] { return !Shot::SameCut(m_screen.Grab(rect).pixels, stopped.pixels); });
    }
    // The editor as the screen shows it, also saved under the name when one is given.
    Shot GrabEditor(const std::string& strSaveAs = std::string()) const
    {
        Shot shot = m_screen.Grab(m_editor);
        if (!strSaveAs.empty())
            shot.Save(strSaveAs);
        return shot;
    }

    // The master view's tempo display as the screen shows it now.
    std::vector<uint32_t> TempoDisplay() const { return PixelsAt(MasterArea("MasterTempoDisplayRect")); }
    // The display's five digit cells, hundreds to hundredths, as the screen shows them now.
    std::vector<std::vector<uint32_t>> TempoDigits() const { return TempoDigitsIn(GrabEditor()); }
    // Learns the pictures of 0, 1 and 2 from the display while it shows 120.00; false (and the
    // pictures unlearnt) when it does not.
    bool LearnTempoDigitsAt120()
    {
        const std::vector<std::vector<uint32_t>> start = TempoDigits();
        m_tempoDigitPictures[0] = start[2];
        m_tempoDigitPictures[1] = start[0];
        m_tempoDigitPictures[2] = start[1];
        if (ShowsTempo(120) && !Shot::SameCut(start[0], start[1]) && !Shot::SameCut(start[0], start[2]))
            return true;
        for (std::vector<uint32_t>& picture : m_tempoDigitPictures)
            picture.clear();
        return false;
    }
    // Whether the display shows the whole tempo iTempo (written with 0, 1 and 2 alone), by the
    // learnt pictures.
    bool ShowsTempo(int iTempo) const
    {
        const std::vector<std::vector<uint32_t>> now = TempoDigits();
        const int digits[] = {iTempo / 100, iTempo / 10 % 10, iTempo % 10, 0, 0};
        for (size_t i = 0; i < now.size(); ++i)
            if (!Shot::SameCut(now[i], m_tempoDigitPictures[size_t(digits[i])]))
                return false;
        return true;
    }

    // Whether strip i shows a name (its name field differs from the empty kit's).
    bool WaitForStripName(int iStrip, const Shot& before, const std::string& strShot) const
    {
        const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
        const DefaultSkin::RectEntry nameRect = SkinRect("ChannelSampleNameRect");
        const int x0 = name.x - nameRect.width / 2, y0 = name.y - nameRect.height / 2;
        Shot after;
        const bool bShown = WaitFor([&] {
            after = GrabEditor();
            int iChanged = 0;
            for (int y = y0; y < y0 + nameRect.height; ++y)
                for (int x = x0; x < x0 + nameRect.width; ++x)
                    iChanged += Shot::Distance(after.At(x, y), before.At(x, y)) > 40;
            return iChanged > 30;
        });
        after.Save(strShot);
        return bShown;
    }
    // Whether the places of the editor that tell one kit from another -- its name with the
    // changed mark, the first strips' sample names, and the tempo display when asked -- look as
    // in the shot of the editor (a few pixels of each may differ).
    bool ShowsKitAsIn(const Shot& shot, int iStrips, bool bWithTempo) const
    {
        const Shot now = GrabEditor();
        std::vector<ScreenRect> places;
        if (bWithTempo)
            places.push_back(MasterArea("MasterTempoDisplayRect"));
        const DefaultSkin::RectEntry kitName = SkinRect("ChannelViewProjectNameRect");
        places.push_back({kitName.x, kitName.y, kitName.width, kitName.height});
        const DefaultSkin::RectEntry name = SkinRect("ChannelSampleNameRect");
        for (int iStrip = 0; iStrip < iStrips; ++iStrip)
        {
            const EditorPoint centre = StripControl(iStrip, "ChannelSampleNameRect");
            places.push_back({centre.x - name.width / 2, centre.y - name.height / 2, name.width, name.height});
        }
        for (const ScreenRect& place : places)
        {
            int iChanged = 0;
            for (int y = place.y; y < place.y + place.height; ++y)
                for (int x = place.x; x < place.x + place.width; ++x)
                    iChanged += Shot::Distance(now.At(x, y), shot.At(x, y)) > 40;
            if (iChanged > 3)
                return false;
        }
        return true;
    }
    // Clicks at the point and waits for the window that this opens; 0 when none came.
    // The time from the click to the window's appearance goes to the test's output.
    ::Window ClickForWindow(EditorPoint pt, const std::string& strWhat)
    {
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = m_screen.WaitForWindowAfter([&] { ClickEditor(pt); });
        ReportLatency(strWhat, start, window);
        return window;
    }
    // The same for a key chord.
    ::Window ChordForWindow(const std::vector<KeySym>& keys, const std::string& strWhat)
    {
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = m_screen.WaitForWindowAfter([&] { m_screen.Chord(keys); });
        ReportLatency(strWhat, start, window);
        return window;
    }

    // Opens the add-sample file dialog with the master view's "+" and waits until it has the
    // keyboard and has drawn itself; 0 (with the test failed) when none came.
    ::Window OpenAddSampleDialog(const Program& program)
    {
        const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
        EXPECT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
        if (dialog)
        {
            EXPECT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
            WaitForPainted(dialog);
        }
        return dialog;
    }

    // Answers a file dialog of the program by typing a path (E2E::AnswerFileDialog).
    bool AnswerFileDialog(::Window dialog, const std::string& strPath) const
    {
        return E2E::AnswerFileDialog(m_screen, dialog, strPath);
    }
    void SelectTypedName() const { E2E::SelectTypedName(m_screen); }

    // Makes a sample with sox: a sine of the frequency for the seconds, at the level in dBFS.
    static bool MakeSample(const fs::path& path, double dFrequency = 440.0, double dSeconds = 0.3,
                           double dLevelDb = -6.0, int iRate = 44100, int iChannels = 1)
    {
        const std::string strCommand = "sox -n -r " + std::to_string(iRate) + " -c " + std::to_string(iChannels) +
                                       " -b 16 '" + path.string() + "' synth " + std::to_string(dSeconds) + " sine " +
                                       std::to_string(dFrequency) + " gain " + std::to_string(dLevelDb) +
                                       " 2>/dev/null";
        return TestSupport::RunCommand(strCommand) == 0;
    }

    // The largest peak the render log reports from the given time on.
    double PeakSince(int iRun, unsigned uFromMs = 0) const
    {
        double dPeak = 0.0;
        for (const RenderLine& line : ReadRenderLog(RenderLog(iRun)))
            if (line.uTimeMs >= uFromMs)
                dPeak = std::max(dPeak, line.dPeak);
        return dPeak;
    }
    unsigned LastLogTime(int iRun) const
    {
        const std::vector<RenderLine> lines = ReadRenderLog(RenderLog(iRun));
        return lines.empty() ? 0 : lines.back().uTimeMs;
    }
    // Waits until the render log has a line at or after the time: what the program played up
    // to then is in the log (a line holds the peak since the line before it).
    bool WaitForLogTime(int iRun, unsigned uMs, std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitFor([&] { return LastLogTime(iRun) >= uMs; }, limit);
    }
    // The largest peak of the lines written after the time, once lines covering the span that
    // follows it have come: what the program played in that span (and a little before).
    double PeakOfSpan(int iRun, unsigned uFromMs, unsigned uSpanMs) const
    {
        if (!WaitForLogTime(iRun, uFromMs + uSpanMs))
            ADD_FAILURE() << "the render log stopped before " << uFromMs + uSpanMs << " ms";
        return PeakSince(iRun, uFromMs + 1);
    }

    Screen m_screen;

private:
    TestSupport::TempDir m_root;
    std::vector<std::unique_ptr<Program>> m_runs;
    ::Window m_editorWindow = 0;
    ScreenRect m_editor;
    std::vector<uint32_t> m_tempoDigitPictures[3];
};

// Ends the test here when what it needs cannot be had: a failure in CI, a skip elsewhere.
#define E2E_REQUIRE(bHave, pszInCi, pszElsewhere)                                                                      \
    if (!(bHave))                                                                                                      \
    {                                                                                                                  \
        if (TestSupport::XvfbServer::MustRun())                                                                        \
            FAIL() << pszInCi;                                                                                         \
        GTEST_SKIP() << pszElsewhere;                                                                                  \
    }
// Ends the test here when no X server can be had.
#define E2E_REQUIRE_SCREEN() E2E_REQUIRE(StartScreen(), "CI needs an X server", "no X server")
// Skips a test that limits the program's address space in a build with AddressSanitizer,
// which reserves more of it than any such limit gives: the test runs against the release build.
#if defined(__SANITIZE_ADDRESS__)
#define E2E_REQUIRE_FULL_ADDRESS_SPACE()                                                                               \
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit gives: this test runs against the "   \
                    "release build"
#else
#define E2E_REQUIRE_FULL_ADDRESS_SPACE() static_cast<void>(0)
#endif
} // namespace E2E
