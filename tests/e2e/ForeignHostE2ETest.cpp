// The shipped core and host, driven from outside: the core inside a host that is not ours opens
// its kit dialog and loads a kit; the standalone program shows one designer readout with Caps
// Lock, none without, and its screenshot dialog takes a typed name while Caps Lock is on. Input
// comes only through XTest; the tests judge windows on the server, screenshots, and files.

#include "UIStateDriver.h"

#include "ForeignHostPath.h"

namespace
{
using namespace UIStateE2E;
using namespace std::chrono_literals;

constexpr int kEditorWidth = 650;
constexpr int kEditorHeight = 480;
// The file dialog window's place and width (its top-left corner is fixed on the screen).
constexpr int kDialogX = 200;
constexpr int kDialogY = 150;
constexpr int kDialogWidth = 480;

std::map<std::string, std::string> Environment(const std::string& strDisplay, const UserFolders& folders)
{
    return {{"DISPLAY", strDisplay},
            {"HOME", folders.Home().string()},
            {"XDG_CONFIG_HOME", folders.Config().string()},
            {"XDG_DATA_HOME", folders.Data().string()},
            {"XDG_CACHE_HOME", folders.Cache().string()}};
}

std::optional<Screen::TopLevel> FileDialog(Screen& screen)
{
    for (const Screen::TopLevel& top : screen.ViewableTopLevels())
        if (top.x == kDialogX && top.y == kDialogY && top.width == kDialogWidth)
            return top;
    return std::nullopt;
}

// Waits for the dialog after the input that asks for it; reports how long it took.
std::optional<Screen::TopLevel> AwaitDialog(Screen& screen, Clock::time_point asked, const char* pszWhat)
{
    std::optional<Screen::TopLevel> dialog;
    WaitFor([&] { return (dialog = FileDialog(screen)).has_value(); }, 5s);
    if (dialog)
        std::printf("%s: the dialog showed %lld ms after the input\n", pszWhat,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked)
                                               .count()));
    return dialog;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many pixels of the rectangle differ between two grabs of the same screen.
size_t ChangedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int x0, int y0, int w,
                     int h)
{
    size_t uChanged = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (a[size_t(y) * size_t(width) + size_t(x)] != b[size_t(y) * size_t(width) + size_t(x)])
                ++uChanged;
    return uChanged;
}
} // namespace

TEST(ForeignHostE2E, TheCoreInAForeignHostOpensTheKitDialogAndLoadsTheTypedKit)
{
    UISTATE_E2E_SERVER(server);
    UserFolders folders;
    folders.InstallFactoryKit("Foreign Test Kit.tamboro");
    const std::filesystem::path state = folders.root.Path() / "state.bin";
    const std::string strCore =
        std::string(TAMBORO_BINARY_DIR) + "/tamborocore.bundle/Contents/Linux/tamborocore.so";
    Child host({TAMBORO_FOREIGN_HOST, strCore, state.string()}, Environment(server.Display(), folders),
               folders.root.Path() / "foreign-host.err");
    ASSERT_TRUE(host.IsStarted());
    const std::optional<std::string> ready = host.ReadLine(30s);
    ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ReadFile(folders.root.Path() / "foreign-host.err");
    const Window parent = std::stoul(ready->substr(6));

    Screen screen(server.Display());
    ASSERT_NE(screen.Get(), nullptr);
    std::optional<Screen::TopLevel> editor;
    ASSERT_TRUE(WaitFor([&] { return (editor = screen.ChildOfSize(parent, kEditorWidth, kEditorHeight)).has_value(); },
                        10s))
        << "the core made no editor window in the host's window";
    std::this_thread::sleep_for(1500ms); // painted by the platform layer's own loop thread
    int width = 0, height = 0;
    const std::vector<uint32_t> before = screen.Grab(width, height);
    screen.Screenshot("foreign-host-editor");

    // The folder icon of the channel view's top bar opens the command menu; its seventh row
    // (after Help, a separator, Insert and Delete, a separator and New) is "Open...".
    const size_t uWindowsBefore = screen.ViewableTopLevels().size();
    screen.Click(editor->x + 20, editor->y + 21);
    std::optional<Screen::TopLevel> menu;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<Screen::TopLevel> tops = screen.ViewableTopLevels();
            if (tops.size() <= uWindowsBefore)
                return false;
            menu = tops.back();
            return true;
        },
        5s))
        << "the command menu did not open";
    screen.Screenshot("foreign-host-command-menu");
    const Clock::time_point asked = Clock::now();
    screen.Click(menu->x + 40, menu->y + 1 + 20 + 7 + 20 + 20 + 7 + 20 + 10);
    const std::optional<Screen::TopLevel> dialog = AwaitDialog(screen, asked, "foreign host, Open...");
    ASSERT_TRUE(dialog) << "no file dialog opened in the foreign host";
    std::this_thread::sleep_for(300ms);
    screen.Screenshot("foreign-host-open-dialog");

    // The dialog starts in the data folder's Kits/; the kit bundle is chosen whole by its name.
    screen.Type("Foreign Test Kit.tamboro");
    screen.Screenshot("foreign-host-open-dialog-typed");
    screen.Tap(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !FileDialog(screen); }, 5s)) << "the dialog did not take the typed kit";
    std::this_thread::sleep_for(1500ms);
    const std::vector<uint32_t> after = screen.Grab(width, height);
    screen.Screenshot("foreign-host-kit-loaded");
    // The kit's channels now fill the channel list (it was empty: the user had no start-up kit).
    EXPECT_GT(ChangedPixels(before, after, width, editor->x + 20, editor->y + 45, 300, 300), 5000u);

    // The host saves the instance's state when it ends, as a host saves its session.
    ASSERT_EQ(host.Stop(SIGTERM, 20s), std::optional<int>(0)) << ReadFile(folders.root.Path() / "foreign-host.err");
    const std::string strState = ReadFile(state);
    ASSERT_FALSE(strState.empty());
    EXPECT_NE(strState.find("Foreign Test Kit"), std::string::npos) << "the state names another kit";
    for (const char* pszChannel : {"Kick", "Snare", "Closed Hat"})
        EXPECT_NE(strState.find(pszChannel), std::string::npos) << pszChannel;
}

TEST(HostE2E, CapsLockShowsOneDesignerReadoutAndItsScreenshotDialogTakesTheTypedName)
{
    UISTATE_E2E_SERVER(server);
    UserFolders folders;
    folders.InstallFactoryKit("default.tamboro");
    const std::filesystem::path shots = folders.Home() / "Shots";
    std::filesystem::create_directories(shots);
    folders.WritePreferences("com.korvane",
                             {"n\tRuntimeDesignEnable\t1", "t\tLastScreenShotFolder\t" + shots.string() + "/"});
    std::map<std::string, std::string> env = Environment(server.Display(), folders);
    env["TAMBORO_HOST_RENDER_LOG"] = (folders.root.Path() / "render.log").string();
    Child program({std::string(TAMBORO_BINARY_DIR) + "/tamborohost.app/Contents/Linux/tamborohost"}, env,
                  folders.root.Path() / "tamborohost.err");
    ASSERT_TRUE(program.IsStarted());

    Screen screen(server.Display());
    ASSERT_NE(screen.Get(), nullptr);
    std::optional<Screen::TopLevel> editor;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Screen::TopLevel& top : screen.ViewableTopLevels())
                if ((editor = screen.ChildOfSize(top.id, kEditorWidth, kEditorHeight)))
                    return true;
            return false;
        },
        30s))
        << ReadFile(folders.root.Path() / "tamborohost.err");
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(screen.CapsLockOn());
    EXPECT_TRUE(screen.Named("Dynamic Layout").empty());

    // A click on the logo gives the editor the keyboard focus and changes nothing.
    screen.Click(editor->x + 280, editor->y + 20);
    const auto Readouts = [&] { return screen.Named("Dynamic Layout").size(); };
    screen.Tap(XK_Caps_Lock);
    ASSERT_TRUE(screen.CapsLockOn());
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 1; }, 3s));
    std::this_thread::sleep_for(500ms); // time for a second designer to wake, if one would
    EXPECT_EQ(Readouts(), 1u) << "one designer of the whole process shows its readout";
    const std::vector<Screen::TopLevel> readouts = screen.Named("Dynamic Layout");
    ASSERT_EQ(readouts.size(), 1u);
    EXPECT_EQ(readouts[0].x, editor->x) << "the readout lies just below the editor's frame";
    EXPECT_EQ(readouts[0].y, editor->y + kEditorHeight);
    screen.Screenshot("host-caps-lock-on");

    // Caps Lock goes off while the pointer is outside every window of the program.
    screen.MoveTo(1270, 790);
    screen.Tap(XK_Caps_Lock);
    ASSERT_FALSE(screen.CapsLockOn());
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 0; }, 3s)) << "a stale readout stayed";
    screen.Screenshot("host-caps-lock-off");

    // On again over the editor; Shift+F8 asks for the screenshot's file, and the name typed
    // with Caps Lock on reaches the dialog, not a designer of its own.
    screen.MoveTo(editor->x + 280, editor->y + 20);
    screen.Tap(XK_Caps_Lock);
    ASSERT_TRUE(WaitFor([&] { return Readouts() == 1; }, 3s));
    const Clock::time_point asked = Clock::now();
    screen.Tap(XK_F8, {XK_Shift_L});
    const std::optional<Screen::TopLevel> dialog = AwaitDialog(screen, asked, "tamborohost, Shift+F8");
    ASSERT_TRUE(dialog) << "no screenshot dialog";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Readouts(), 1u) << "the dialog woke a designer of its own";
    screen.Type("editor");
    screen.Screenshot("host-screenshot-dialog-typed");
    screen.Tap(XK_Return);
    std::filesystem::path png;
    const bool bWritten = WaitFor(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(shots))
                if (entry.path().extension() == ".png" || entry.path().extension() == ".PNG")
                    png = entry.path();
            return !png.empty();
        },
        5s);
    screen.Screenshot("host-screenshot-written");
    ASSERT_TRUE(bWritten) << "no PNG was written in " << shots;
    // Caps Lock types capitals: the name as the dialog took it.
    EXPECT_EQ(png.filename().string(), "EDITOR.png");

    // An independent reader: python3's zlib and struct read the whole image.
    const std::string strScript =
        "import struct, sys, zlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
        "w, h, depth, kind = struct.unpack('>IIBB', d[16:26])\n"
        "i, idat = 8, b''\n"
        "while i < len(d):\n"
        "    n, t = struct.unpack('>I4s', d[i:i + 8])\n"
        "    if t == b'IDAT': idat += d[i + 8:i + 8 + n]\n"
        "    i += 12 + n\n"
        "raw = zlib.decompress(idat)\n"
        "assert len(raw) == h * (1 + 4 * w)\n"
        "print(w, h, depth, kind)\n";
    const std::filesystem::path script = folders.root.Path() / "read_png.py";
    std::ofstream(script) << strScript;
    EXPECT_EQ(TestSupport::CommandOutput("python3 '" + script.string() + "' '" + png.string() + "'"),
              "650 480 8 6\n")
        << "the editor's whole frame, RGBA";

    screen.Tap(XK_Caps_Lock);
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 0; }, 3s));
    const std::optional<int> status = program.Stop(SIGTERM, 20s);
    EXPECT_TRUE(status.has_value()) << "tamborohost did not end on SIGTERM";
}
