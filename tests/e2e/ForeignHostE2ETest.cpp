// The shipped core and host, driven from outside: the core inside a host that is not ours opens
// its kit dialog and loads a kit; the standalone program shows one designer readout with Caps
// Lock, none without, and its screenshot dialog takes a typed name while Caps Lock is on. Input
// comes only through XTest; the tests judge windows on the server, screenshots, and files.

#include "ProgramDriver.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "ForeignHostDriver.h"
#include "MenuDriver.h"

namespace
{
using namespace E2E;

// The file dialog window's width (it opens centred over the window that asks).
constexpr int kDialogWidth = 640;
constexpr const char* kReadoutTitle = "Dynamic Layout";

class UIStateE2E : public ProgramTest
{
protected:
    // The file dialog window, when one shows.
    bool IsFileDialog(::Window window) const { return m_screen.Rect(window).width == kDialogWidth; }
    // Waits for the file dialog after the input that asks for it, and reports how long it took.
    ::Window AwaitFileDialog(std::chrono::steady_clock::time_point asked, const char* pszWhat) const
    {
        const ::Window dialog = m_screen.WaitForWindow([&](::Window window) { return IsFileDialog(window); });
        if (dialog)
            std::printf("[ latency  ] %s: file dialog after %lld ms\n", pszWhat,
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - asked)
                                                   .count()));
        return dialog;
    }
    // The designer readouts on the screen.
    size_t Readouts() const { return m_screen.WindowsTitled(kReadoutTitle).size(); }
    bool CapsLockOn() const
    {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int uMask = 0;
        XQueryPointer(m_screen.X(), DefaultRootWindow(m_screen.X()), &root, &child, &rx, &ry, &wx, &wy, &uMask);
        return (uMask & LockMask) != 0;
    }
};

// Whether the bytes hold the ASCII text, as it is or in 16-bit units of either byte order (the
// kit stream stores its texts as UTF-16).
bool HoldsText(const std::string& strBytes, const std::string& strText)
{
    std::string strBigEndian, strLittleEndian;
    for (char c : strText)
    {
        strBigEndian += std::string(1, '\0') + c;
        strLittleEndian += std::string(1, c) + '\0';
    }
    return strBytes.find(strText) != std::string::npos || strBytes.find(strBigEndian) != std::string::npos ||
           strBytes.find(strLittleEndian) != std::string::npos;
}

// How many pixels of the rectangle differ between two grabs of the same area.
int ChangedPixels(const Shot& a, const Shot& b, int x0, int y0, int w, int h)
{
    int iChanged = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (a.At(x, y) != b.At(x, y))
                ++iChanged;
    return iChanged;
}
} // namespace

TEST_F(UIStateE2E, TheCoreInAForeignHostOpensTheKitDialogAndLoadsTheTypedKit)
{
    E2E_REQUIRE_SCREEN();
    // The user has no start-up kit, and one kit in the kits folder.
    const fs::path kits = TamboroData() / "Kits";
    fs::create_directories(kits);
    fs::copy(FactoryKitBundle(), kits / "Foreign Test Kit.tamboro", fs::copy_options::recursive);
    const fs::path state = Root() / "state.bin";
    Program host(TAMBORO_FOREIGN_HOST, ForeignHostArguments(state), RunEnvironment(1), Root() / "foreign");
    const ::Window parent = WaitForForeignHostWindow(host);
    ASSERT_NE(parent, 0u) << host.Err();

    std::optional<ScreenRect> editor;
    ASSERT_TRUE(WaitFor(
        [&] {
            return (editor = m_screen.ChildOfSize(parent, DefaultSkin::kEditorWidth, DefaultSkin::kEditorHeight))
                .has_value();
        },
        10000ms))
        << "the core made no editor window in the host's window";
    // Painted by the platform layer's own loop thread.
    ASSERT_TRUE(WaitForPainted(*editor));
    const Shot before = m_screen.Grab(*editor);
    before.Save("foreign-host-editor");

    // The folder icon of the channel view's top bar opens the command menu.
    const MenuDriver menus(m_screen);
    const ::Window menu = menus.OpenCommandMenu(*editor);
    ASSERT_NE(menu, 0u) << "the command menu did not open";
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("foreign-host-command-menu");
    const auto asked = std::chrono::steady_clock::now();
    menus.ClickEntry(menu, "Open...");
    const ::Window dialog = AwaitFileDialog(asked, "foreign host, Open...");
    ASSERT_NE(dialog, 0u) << "no file dialog opened in the foreign host";
    WaitForPainted(dialog);
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("foreign-host-open-dialog");

    // The dialog starts in the kits folder; the kit bundle is chosen whole by its name.
    ASSERT_TRUE(AnswerFileDialog(dialog, "Foreign Test Kit.tamboro")) << "the dialog did not take the typed kit";
    // The kit's channels fill the channel list, empty before, and its name shows in the project
    // name area (the kit loads on the platform layer's loop thread; a busy machine takes longer).
    const DefaultSkin::RectEntry name = SkinRect("ChannelViewProjectNameRect");
    EXPECT_EQ(before.CountUnlike(name.x, name.y, name.width, name.height, before.At(name.x, name.y)), 0);
    Shot after;
    const bool bLoaded = WaitFor(
        [&] {
            after = m_screen.Grab(*editor);
            return ChangedPixels(before, after, 10, 45, 300, 300) > 5000 &&
                   after.CountUnlike(name.x, name.y, name.width, name.height, after.At(name.x, name.y)) > 40;
        },
        20000ms);
    after.Save("foreign-host-kit-loaded");
    EXPECT_TRUE(bLoaded) << "the editor shows no loaded kit";

    // The host keeps the instance's state when it ends, as a host saves its session.
    host.Signal(SIGTERM);
    ASSERT_EQ(host.Wait(), 0) << host.Err();
    const std::string strState = ReadFile(state);
    ASSERT_FALSE(strState.empty());
    // Its channels' samples are the chosen kit's (the user had no start-up kit: none before).
    for (const char* pszSample : {"Kick.wav", "Snare.wav", "Closed Hat.wav"})
        EXPECT_TRUE(HoldsText(strState, pszSample)) << pszSample;
}

TEST_F(UIStateE2E, CapsLockShowsOneDesignerReadoutAndItsScreenshotDialogTakesTheTypedName)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path shots = Home() / "Shots";
    fs::create_directories(shots);
    // The designer is a developer's tool, switched on in the maker's preferences; screenshots go
    // to the folder named there.
    std::ofstream(ConfigFolder() / "com.korvane.prefs") << "# Tamboro preferences\n"
                                                        << "n\tRuntimeDesignEnable\t1\n"
                                                        << "t\tLastScreenShotFolder\t" << shots.string() << "/\n";
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_FALSE(CapsLockOn());
    EXPECT_EQ(Readouts(), 0u);

    // A click on the logo gives the editor the keyboard focus and changes nothing.
    const EditorPoint logo{280, 20};
    ClickEditor(logo);
    m_screen.Tap(XK_Caps_Lock);
    ASSERT_TRUE(CapsLockOn());
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 1; }, 3000ms));
    // Watched for a while: a second designer would wake by then.
    EXPECT_FALSE(WaitFor([&] { return Readouts() > 1; }, 500ms))
        << "one designer of the whole process shows its readout";
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("host-caps-lock-on");

    // Caps Lock goes off while the pointer is outside every window of the program.
    m_screen.MoveTo(1270, 1010);
    m_screen.Tap(XK_Caps_Lock);
    ASSERT_FALSE(CapsLockOn());
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 0; }, 3000ms)) << "a stale readout stayed";
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("host-caps-lock-off");

    // On again over the editor; Shift+F8 asks for the screenshot's file, and the name typed
    // with Caps Lock on reaches the dialog, not a designer of its own.
    m_screen.MoveTo(Editor().x + logo.x, Editor().y + logo.y);
    m_screen.Tap(XK_Caps_Lock);
    ASSERT_TRUE(WaitFor([&] { return Readouts() == 1; }, 3000ms));
    // What the editor shows as the screenshot is asked for.
    const Shot shown = GrabEditor();
    const auto asked = std::chrono::steady_clock::now();
    m_screen.Chord({XK_Shift_L, XK_F8});
    const ::Window dialog = AwaitFileDialog(asked, "tamborohost, Shift+F8");
    ASSERT_NE(dialog, 0u) << "no screenshot dialog\n" << program.Err();
    WaitForPainted(dialog);
    EXPECT_EQ(Readouts(), 1u) << "the dialog woke a designer of its own";
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("host-screenshot-dialog");
    ASSERT_TRUE(AnswerFileDialog(dialog, "editor")) << "the dialog did not take the typed name";
    fs::path png;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(shots))
                png = entry.path();
            return !png.empty();
        },
        5000ms))
        << "no screenshot was written in " << shots;
    ASSERT_FALSE(png.empty());
    // With Caps Lock on the letters come as capitals; the extension is added.
    std::string strName = png.filename().string();
    std::transform(strName.begin(), strName.end(), strName.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(strName, "editor.png");

    // An independent reader: python3's zlib and struct read the whole image.
    const fs::path script = Root() / "read_png.py";
    std::ofstream(script) << "import struct, sys, zlib\n"
                             "d = open(sys.argv[1], 'rb').read()\n"
                             "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
                             "w, h, depth, kind = struct.unpack('>IIBB', d[16:26])\n"
                             "i, idat = 8, b''\n"
                             "while i < len(d):\n"
                             "    n, t = struct.unpack('>I4s', d[i:i + 8])\n"
                             "    if t == b'IDAT': idat += d[i + 8:i + 8 + n]\n"
                             "    i += 12 + n\n"
                             "assert len(zlib.decompress(idat)) == h * (1 + 4 * w)\n"
                             "print(w, h, depth, kind)\n";
    EXPECT_EQ(TestSupport::CommandOutput("python3 '" + script.string() + "' '" + png.string() + "'"), "650 480 8 6\n")
        << "the editor's whole frame, as RGBA";

    // Its pixels are the editor's as the screen showed them: python3 undoes the filters of the
    // upper half's rows (the channel strips) and prints every eighth pixel of every eighth row;
    // where the screen shows a colour (red and blue clearly apart), the picture has that colour.
    const fs::path pixels = Root() / "png_pixels.py";
    std::ofstream(pixels)
        << "import struct, sys, zlib\n"
           "d = open(sys.argv[1], 'rb').read()\n"
           "w, h = struct.unpack('>II', d[16:24])\n"
           "i, idat = 8, b''\n"
           "while i < len(d):\n"
           "    n, t = struct.unpack('>I4s', d[i:i + 8])\n"
           "    if t == b'IDAT': idat += d[i + 8:i + 8 + n]\n"
           "    i += 12 + n\n"
           "raw, s, prev = zlib.decompress(idat), 4 * w, bytearray(4 * w)\n"
           "for y in range(h // 2):\n"
           "    f, row = raw[y * (s + 1)], bytearray(raw[y * (s + 1) + 1:(y + 1) * (s + 1)])\n"
           "    for x in range(s):\n"
           "        a, b = row[x - 4] if x >= 4 else 0, prev[x]\n"
           "        c = prev[x - 4] if x >= 4 else 0\n"
           "        p = a + b - c\n"
           "        q = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)\n"
           "        row[x] = (row[x] + [0, a, b, (a + b) // 2, q][f]) & 255\n"
           "    prev = row\n"
           "    if y % 8 == 0:\n"
           "        for x in range(0, w, 8):\n"
           "            print(x, y, row[4 * x] << 16 | row[4 * x + 1] << 8 | row[4 * x + 2])\n";
    std::istringstream read(TestSupport::CommandOutput("python3 '" + pixels.string() + "' '" + png.string() + "'"));
    int iColoured = 0, iSame = 0;
    for (int x = 0, y = 0; read >> x >> y;)
    {
        uint32_t uPixel = 0;
        read >> uPixel;
        if (x >= shown.iWidth || y >= shown.iHeight)
            continue;
        const uint32_t uShown = shown.At(x, y);
        if (std::abs(int(uShown >> 16) - int(uShown & 0xFF)) < 60)
            continue;
        ++iColoured;
        iSame += Shot::Distance(uShown, uPixel) <= 8 ? 1 : 0;
    }
    EXPECT_GT(iColoured, 30) << "the editor shows too few colours to compare";
    EXPECT_GT(iSame, iColoured * 9 / 10) << "of " << iColoured << " coloured pixels the screenshot has " << iSame;

    m_screen.Tap(XK_Caps_Lock);
    EXPECT_TRUE(WaitFor([&] { return Readouts() == 0; }, 3000ms));
    program.Signal(SIGTERM);
    EXPECT_GE(program.Wait(), 0) << "tamborohost did not end on SIGTERM";
}
