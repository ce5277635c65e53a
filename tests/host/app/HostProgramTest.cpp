// The program tamborohost as it ships in the build tree, run on its own Xvfb with the null
// audio device (no sound card in tests): where its window opens, that it plays through the
// core, how it ends, and how it refuses to start without an engine or a core.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "UI/ImageData.h"
#include "UI/PngDecoder.h"
#include "UI/PngEncoder.h"
#include "Util/Preferences.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/ReadOnlySystemTemp.h"
#include "support/TestSupport.h"
#include "support/XRequests.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace
{
namespace fs = std::filesystem;

const fs::path kHostBundle = fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app";

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One run of the program with its own configuration and data folders, its output in files.
// PortMidi keeps a name of the default device for the process's life: the suppressions say so.
class HostRun : public TestSupport::ChildProcess
{
public:
    HostRun(const fs::path& bundle, TestSupport::Environment environment, const fs::path& folder,
            const fs::path& suppressions)
        : ChildProcess(bundle / "Contents/Linux/tamborohost", {},
                       WithSuppressions(std::move(environment), suppressions), folder)
    {
    }
    // The program run through the command (which ends in the program itself).
    HostRun(const TestSupport::ReadOnlySystemTemp::Command& command, TestSupport::Environment environment,
            const fs::path& folder, const fs::path& suppressions)
        : ChildProcess(command.executable, command.arguments, WithSuppressions(std::move(environment), suppressions),
                       folder)
    {
    }
    int Wait(int iLimitMs = 20000) { return ChildProcess::Wait(std::chrono::milliseconds(iLimitMs)); }

private:
    static TestSupport::Environment WithSuppressions(TestSupport::Environment environment, const fs::path& suppressions)
    {
        environment.emplace_back("LSAN_OPTIONS", "suppressions=" + suppressions.string());
        return environment;
    }
};

class HostProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder.Path() / "config");
        fs::create_directories(m_folder.Path() / "data");
    }
    void TearDown() override
    {
        if (m_pClient)
            XCloseDisplay(m_pClient);
    }
    bool StartServer()
    {
        m_pServer = std::make_unique<TestSupport::XvfbServer>(1280, 1024);
        if (!m_pServer->IsRunning())
            return false;
        m_pClient = XOpenDisplay(m_pServer->Display().c_str());
        return m_pClient != nullptr;
    }
    std::vector<std::pair<std::string, std::string>> Environment(bool bDisplay) const
    {
        return {{"DISPLAY", bDisplay ? m_pServer->Display() : ""},
                {"XDG_CONFIG_HOME", (m_folder.Path() / "config").string()},
                {"XDG_DATA_HOME", (m_folder.Path() / "data").string()},
                {"TAMBORO_HOST_RENDER_LOG", (m_folder.Path() / "render.log").string()},
                {"TAMBORO_HOST_SCREENSHOT", (m_folder.Path() / "window.png").string()}};
    }
    // The program's top-level window: the viewable child of the root with the title it sets.
    ::Window FindHostWindow(int iLimitMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs);
        while (std::chrono::steady_clock::now() < end)
        {
            ::Window root = 0, parent = 0;
            ::Window* pChildren = nullptr;
            unsigned int uCount = 0;
            XQueryTree(m_pClient, DefaultRootWindow(m_pClient), &root, &parent, &pChildren, &uCount);
            ::Window found = 0;
            for (unsigned int i = 0; i < uCount && !found; ++i)
            {
                XWindowAttributes attributes{};
                char* pszName = nullptr;
                if (XGetWindowAttributes(m_pClient, pChildren[i], &attributes) && attributes.map_state == IsViewable &&
                    XFetchName(m_pClient, pChildren[i], &pszName) && pszName)
                {
                    found = pChildren[i];
                    XFree(pszName);
                }
            }
            if (pChildren)
                XFree(pChildren);
            if (found)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    // The window's content rectangle on the screen: left, top, width, height.
    std::vector<int> ContentRect(::Window window)
    {
        const TestSupport::WindowArea area = TestSupport::ContentArea(m_pClient, window);
        return {area.x, area.y, area.width, area.height};
    }
    void SendDeleteWindow(::Window window) { TestSupport::SendDeleteWindow(m_pClient, window); }
    // The last "device-blocks" and "core-blocks" figures of the render log, from its lines
    // written a second or more after the first poll; -1 before there is one.
    std::pair<long, long> RenderedBlocks() const
    {
        std::ifstream log(m_folder.Path() / "render.log");
        std::string strLine;
        long device = -1, core = -1;
        while (std::getline(log, strLine))
        {
            unsigned int uTime = 0;
            long d = 0, c = 0;
            if (std::sscanf(strLine.c_str(), "t=%ums device-blocks=%ld core-blocks=%ld", &uTime, &d, &c) == 3 &&
                uTime >= 1000)
            {
                device = d;
                core = c;
            }
        }
        return {device, core};
    }
    // The window as the display shows it, as 0xRRGGBB rows.
    std::vector<uint32_t> Grab(::Window window, int iWidth, int iHeight)
    {
        std::vector<uint32_t> pixels;
        XImage* pImage = XGetImage(m_pClient, window, 0, 0, unsigned(iWidth), unsigned(iHeight), AllPlanes, ZPixmap);
        if (!pImage)
            return pixels;
        for (int y = 0; y < iHeight; ++y)
            for (int x = 0; x < iWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu);
        XDestroyImage(pImage);
        return pixels;
    }
    // A new viewable top-level window of the given width (the program's file dialog).
    ::Window FindTopLevelOfWidth(int iWidth, ::Window except, int iLimitMs = 5000)
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                ::Window root = 0, parent = 0;
                ::Window* pChildren = nullptr;
                unsigned int uCount = 0;
                XQueryTree(m_pClient, DefaultRootWindow(m_pClient), &root, &parent, &pChildren, &uCount);
                for (unsigned int i = 0; i < uCount && !found; ++i)
                {
                    XWindowAttributes attributes{};
                    if (pChildren[i] != except && XGetWindowAttributes(m_pClient, pChildren[i], &attributes) &&
                        attributes.map_state == IsViewable && attributes.width == iWidth)
                        found = pChildren[i];
                }
                if (pChildren)
                    XFree(pChildren);
                return found != 0;
            },
            std::chrono::milliseconds(iLimitMs));
        return found;
    }
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_pClient, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_pClient, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_pClient, 1, False, CurrentTime);
        XSync(m_pClient, False);
    }
    // Presses the keys in order and lets them go in the reverse order (a chord), then waits a little.
    void Chord(const std::vector<KeySym>& keys)
    {
        for (KeySym key : keys)
            XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, key), True, CurrentTime);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, *it), False, CurrentTime);
        XSync(m_pClient, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // Answers the file dialog that the chord opens: clicks into it, types the keys, Return.
    bool AnswerFileDialog(::Window host, const std::vector<KeySym>& keys)
    {
        const ::Window dialog = FindTopLevelOfWidth(640, host);
        if (!dialog)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<int> rect = ContentRect(dialog);
        Click(rect[0] + 20, rect[1] + 8);
        for (KeySym key : keys)
            Chord({key});
        Chord({XK_Return});
        return true;
    }
    // The project's one suppressions file.
    static fs::path Suppressions() { return TAMBORO_LEAK_SUPPRESSIONS; }
    fs::path Folder(const std::string& strName) const
    {
        const fs::path folder = m_folder.Path() / strName;
        fs::create_directories(folder);
        return folder;
    }

    TestSupport::TempDir m_folder;
    std::unique_ptr<TestSupport::XvfbServer> m_pServer;
    Display* m_pClient = nullptr;
};

#define REQUIRE_X_SERVER()                                                                                             \
    if (!StartServer())                                                                                                \
    {                                                                                                                  \
        if (TestSupport::XvfbServer::MustRun())                                                                        \
            FAIL() << "CI needs an X server";                                                                          \
        GTEST_SKIP() << "no X server";                                                                                 \
    }
} // namespace

TEST_F(HostProgramTest, TheFirstRunOpensTheEditorSizedWindowAt300By400PlaysAndAClosedWindowReopensWhereItWas)
{
    REQUIRE_X_SERVER();
    std::vector<int> moved;
    {
        HostRun run(kHostBundle, Environment(true), Folder("first"), Suppressions());
        const ::Window window = FindHostWindow();
        ASSERT_NE(window, 0u) << run.Err();
        EXPECT_EQ(ContentRect(window), (std::vector<int>{300, 400, 650, 480}));

        // A second after the window's first poll, the device has rendered and the core processed.
        long device = -1, core = -1;
        TestSupport::WaitUntil(
            [&] {
                std::tie(device, core) = RenderedBlocks();
                return device > 0;
            },
            std::chrono::milliseconds(5000));
        EXPECT_GT(device, 0);
        EXPECT_GT(core, 0);
        EXPECT_NE(run.Out().find("null device"), std::string::npos) << run.Out();

        // The drum editor fills the window: the screenshot the program took shows its skin.
        // Written while the test looks: read until it decodes whole.
        UI::Image shot;
        TestSupport::WaitUntil(
            [&] {
                const std::string bytes = ReadText(m_folder.Path() / "window.png");
                shot = bytes.empty() ? UI::Image() : UI::DecodePngFromMemory(uint32_t(bytes.size()), bytes.data());
                return !shot.IsEmpty();
            },
            std::chrono::milliseconds(5000));
        ASSERT_FALSE(shot.IsEmpty());
        ASSERT_EQ(shot.GetSize(), Size(650, 480));
        fs::create_directories(fs::path(TAMBORO_BINARY_DIR) / "screenshots");
        fs::copy_file(m_folder.Path() / "window.png",
                      fs::path(TAMBORO_BINARY_DIR) / "screenshots" / "tamborohost-first-run.png",
                      fs::copy_options::overwrite_existing);
        auto pixel = [&](int x, int y) { return shot->Row(y)[x] & 0xFFFFFFu; };
        auto lightness = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
        EXPECT_NE(pixel(5, 5), pixel(300, 200)) << "the top bar stands apart from the channel list";
        EXPECT_GT(lightness(pixel(30, 450)), 3u * 0xA0) << "the transport's play button is light";
        EXPECT_LT(lightness(pixel(300, 200)), 3u * 0x30) << "the channel list is dark";

        XMoveWindow(m_pClient, window, 120, 90);
        XSync(m_pClient, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        moved = ContentRect(window);
        SendDeleteWindow(window);
        EXPECT_EQ(run.Wait(), 0) << run.Err();
    }
    {
        HostRun run(kHostBundle, Environment(true), Folder("second"), Suppressions());
        const ::Window window = FindHostWindow();
        ASSERT_NE(window, 0u) << run.Err();
        EXPECT_EQ(ContentRect(window), moved) << "the saved geometry wins";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << "SIGTERM quits the same way\n" << run.Err();
    }
}

TEST_F(HostProgramTest, WithoutAnEngineOrACoreTheProgramSaysWhyAndEndsWithStatusOne)
{
    // No display: the alerts answer at once, and the reason is on standard error.
    auto environment = Environment(false);
    environment.pop_back(); // no screenshot
    const TestSupport::ReadOnlySystemTemp readOnlyTemp(m_folder.Path());
    if (readOnlyTemp.IsAvailable())
    {
        // A temporary folder that is a file, and the system's read-only (in a mount namespace of
        // the program's own): nothing can be made in either, not even by root.
        const fs::path notAFolder = m_folder.Path() / "not-a-folder";
        std::ofstream(notAFolder) << "x";
        environment.emplace_back("TMPDIR", notAFolder.string());
        HostRun run(readOnlyTemp.Wrap(kHostBundle / "Contents/Linux/tamborohost", {}), environment, Folder("no-engine"),
                    Suppressions());
        EXPECT_EQ(run.Wait(), 1);
        EXPECT_NE(run.Err().find("The audio engine could not be instantiated (check temp file). No temporary folder "
                                 "can be used: " +
                                 notAFolder.string() + " (Not a directory), /tmp (Read-only file system)."),
                  std::string::npos)
            << run.Err();
        environment.pop_back();
    }
    else
    {
        std::printf("[ skipped  ] without an engine: %s\n", readOnlyTemp.WhyNot().c_str());
    }
    {
        // A copy of the host bundle without its core path resource.
        const fs::path bundle = Folder("copy") / "tamborohost.app";
        fs::copy(kHostBundle, bundle, fs::copy_options::recursive);
        fs::remove(bundle / "Contents/Resources/KvCore.path");
        HostRun run(bundle, environment, Folder("no-core"), Suppressions());
        EXPECT_EQ(run.Wait(), 1);
        EXPECT_NE(run.Err().find("Can't read core path resource"), std::string::npos) << run.Err();
    }
}

namespace
{
// The largest absolute sample of a - b * fScale, by sox (both files at one rate).
double SoxPeakOfDifference(const fs::path& a, const fs::path& b, double fScale)
{
    const std::string strOut =
        TestSupport::CommandOutput("sox -m -v 1 '" + a.string() + "' -v " + std::to_string(-fScale) + " '" +
                                   b.string() + "' -n stats 2>&1 | grep 'Pk lev dB' | awk '{print $4}'");
    return strOut.find("inf") != std::string::npos ? 0.0 : std::pow(10.0, std::atof(strOut.c_str()) / 20.0);
}

std::string Soxi(const std::string& strOption, const fs::path& path)
{
    std::string str = TestSupport::CommandOutput("soxi " + strOption + " '" + path.string() + "'");
    while (!str.empty() && (str.back() == '\n' || str.back() == ' '))
        str.pop_back();
    return str;
}

std::vector<KeySym> KeysOf(const std::string& strText)
{
    std::vector<KeySym> keys;
    for (char c : strText)
        keys.push_back(c == '.' ? XK_period : c == '_' ? XK_underscore : KeySym(c));
    return keys;
}
} // namespace

// Editor mode as a user meets it: a core whose description leaves the window to the host's
// audio editor (the stand-in core in its editor configuration, halving what it processes),
// the null device, and the program's own file dialogs answered with the keyboard.
TEST_F(HostProgramTest, InEditorModeTheProgramOpensShowsSavesAsAndProcessesAWavFileThroughItsOwnDialogs)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is missing";
    REQUIRE_X_SERVER();
    const fs::path files = Folder("files");
    const fs::path source = files / "source.wav";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 48000 -c 2 -b 16 '" + source.string() +
                                      "' synth 10000s sine 300 sine 1100 gain -3"),
              0);

    // A copy of the host bundle bound to the stand-in core in its editor configuration.
    const fs::path bundle = Folder("editor-host") / "tamborohost.app";
    fs::copy(kHostBundle, bundle, fs::copy_options::recursive);
    std::ofstream(bundle / "Contents/Resources/KvCore.path", std::ios::trunc)
        << TAMBORO_TEST_CORES_DIR "StubCore/Core.bundle";
    std::ofstream(bundle / "Contents/Resources/KvHook.config", std::ios::trunc)
        << "FixedChannelConfig:stereo|CoreConfig:editor";
    {
        // The open dialog starts in the folder of the last file opened.
        TestSupport::EnvironmentGuard environment;
        environment.Set("XDG_CONFIG_HOME", (m_folder.Path() / "config").string());
        Util::Preferences preferences("com.korvane.quelch", false);
        ASSERT_TRUE(preferences.SetString("LastFolder", (files.string() + "/").c_str()));
        ASSERT_TRUE(preferences.Synchronize());
    }

    auto environment = Environment(true);
    environment.pop_back(); // the test takes its own screenshots
    const fs::path coreLog = m_folder.Path() / "core.log";
    environment.emplace_back("TAMBORO_STUB_CORE_LOG", coreLog.string());
    HostRun run(bundle, environment, Folder("editor-run"), Suppressions());
    const ::Window window = FindHostWindow();
    ASSERT_NE(window, 0u) << run.Err();
    const std::vector<int> rect = ContentRect(window);
    ASSERT_EQ(rect, (std::vector<int>{300, 400, 500, 195})) << "450 or the editor's width, the editor's height + 155\n"
                                                            << run.Err();
    TestSupport::WaitUntil([&] { return RenderedBlocks().first >= 0; }, std::chrono::milliseconds(5000));
    const std::vector<uint32_t> before = Grab(window, rect[2], rect[3]);

    // Control-O, then the dialog: the file's name and Return.
    Click(rect[0] + 250, rect[1] + 145); // the core's editor area: focus, nothing else
    Chord({XK_Control_L, XK_o});
    ASSERT_TRUE(AnswerFileDialog(window, KeysOf("source.wav"))) << "no open dialog\n" << run.Err();

    // The track view (below the menu strip, above row 125) shows the waveform.
    std::vector<uint32_t> after;
    auto changedInTrackView = [&] {
        after = Grab(window, rect[2], rect[3]);
        int iChanged = 0;
        for (int y = 24; y < 120; ++y)
            for (int x = 0; x < rect[2]; ++x)
                iChanged += after[size_t(y * rect[2] + x)] != before[size_t(y * rect[2] + x)] ? 1 : 0;
        return iChanged > 2000;
    };
    EXPECT_TRUE(TestSupport::WaitUntil(changedInTrackView, std::chrono::milliseconds(5000)));
    // The displays draw in the background: shoot once two looks a little apart agree.
    TestSupport::WaitUntil(
        [&] {
            const std::vector<uint32_t> earlier = after;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            after = Grab(window, rect[2], rect[3]);
            return after == earlier;
        },
        std::chrono::milliseconds(5000));
    const fs::path shots = fs::path(TAMBORO_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    UI::WritePngFile((shots / "tamborohost-editor-mode.png").string().c_str(), after.data(), rect[2],
                     Size(rect[2], rect[3]), false);

    // Control-Shift-S: the proposed "source.wav" becomes "copy"; the extension is added.
    Click(rect[0] + 250, rect[1] + 145);
    Chord({XK_Control_L, XK_Shift_L, XK_s});
    std::vector<KeySym> rename(10, XK_BackSpace);
    for (KeySym key : KeysOf("copy"))
        rename.push_back(key);
    ASSERT_TRUE(AnswerFileDialog(window, rename)) << "no save dialog\n" << run.Err();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return fs::exists(files / "copy.wav"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Soxi("-s", files / "copy.wav"), "10000");
    EXPECT_EQ(Soxi("-r", files / "copy.wav"), "48000");
    EXPECT_EQ(SoxPeakOfDifference(source, files / "copy.wav", 1.0), 0.0);

    // The status bar's Process button (this product has one); the proposed name as it stands.
    Click(rect[0] + 404, rect[1] + rect[3] - 14);
    ASSERT_TRUE(AnswerFileDialog(window, {})) << "no process dialog\n" << run.Err();
    const fs::path processed = files / "source_processed.wav";
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return fs::exists(processed); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Soxi("-c", processed), "2");
    EXPECT_EQ(Soxi("-b", processed), "16");
    EXPECT_EQ(Soxi("-r", processed), "48000");
    EXPECT_EQ(Soxi("-s", processed), "10000");
    EXPECT_LE(SoxPeakOfDifference(processed, source, 0.5), 1.0 / 32768.0 + 1e-9);

    // The core heard the file's rate before it processed the file on the program's thread,
    // in blocks of 4096 frames and the rest.
    std::vector<std::string> lines;
    std::istringstream log(ReadText(coreLog));
    for (std::string strLine; std::getline(log, strLine);)
        lines.push_back(strLine);
    const auto firstBlock = std::find(lines.begin(), lines.end(), "process 4096");
    ASSERT_NE(firstBlock, lines.end()) << ReadText(coreLog);
    const auto lastFormat = std::find_if(std::make_reverse_iterator(firstBlock), lines.rend(),
                                         [](const std::string& str) { return str.rfind("format ", 0) == 0; });
    ASSERT_NE(lastFormat, lines.rend()) << ReadText(coreLog);
    EXPECT_EQ(*lastFormat, "format 48000");
    EXPECT_EQ(std::vector<std::string>(firstBlock, lines.end()),
              (std::vector<std::string>{"process 4096", "process 4096", "process 1808"}));

    SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}
