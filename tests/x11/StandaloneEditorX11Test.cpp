// The standalone main window in editor mode on a real X server: a sox-made file opened into a
// real engine shows its waveform in the track view above the status bar.
#include "X11Fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UI/Application.h"
#include "support/ContextApplication.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "host/editor/EditorView.h"
#include "Util/ResourceArchive.h"
#include "host/app/StandaloneAudioEditor.h"
#include "host/app/StandaloneMainWindow.h"
#include "host/devices/PluginManager.h"
#include "host/editor/StatusBar.h"
#include "host/engine/DiskReader.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineEnvironment.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

namespace
{
// Runs the whole path from a WAV on disk to pixels on the X server, with no mocks for the engine
// or the window. The test makes the sound, starts an engine, and builds a native host window with
// the standalone window inside it. It then opens the file, runs the event loop so that painting
// can happen, and reads the screen back through the fixture's second X client. The order matters:
// the engine supplies the pointers the window's services carry, and the window needs the native
// host first.
class StandaloneEditorX11 : public X11Testing::X11Test
{
};
} // namespace

TEST_F(StandaloneEditorX11, AnOpenedFileShowsItsWaveformAboveTheStatusBar)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is missing";
    const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
    ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
    TestSupport::TempDir files;
    const std::string strWav = files.Str() + "/tone.wav";
    // The "s" suffix makes sox count samples, so the file holds exactly 10000 frames, the length
    // checked after opening. Each of the two channels gets its own sine.
    ASSERT_EQ(TestSupport::RunCommand("sox -q -r 44100 -c 2 -n -r 44100 -c 2 -b 16 '" + strWav +
                                      "' synth 10000s sine 300 sine 700 vol 0.8"),
              0);

    Travik::PluginManager manager;
    Travik::EngineEnvironment environment;
    // The reader is rooted in the temporary folder that holds the WAV; the path is given with its
    // closing slash.
    environment.makeDiskReader = Travik::DiskReader::MakerFor(FolderPath((files.Str() + "/").c_str()));
    bool bOk = false;
    Travik::EngineUI* pEngine = nullptr;
    Travik::DevicePoolUI* pPool = nullptr;
    Atomic::CommandPipeLow* pEnginePipe = nullptr;
    Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
    // The constructor reports through its reference arguments: bOk and the four pointers, which
    // are handed to the window's services below.
    Travik::Engine engine(bOk, pEngine, pPool, pEnginePipe, pDiskReaderPipe, &manager, environment);
    ASSERT_TRUE(bOk);

    Application application("Tamboro", "Tamboro");
    const TestSupport::ContextApplication inContext(*m_pContext, application);
    constexpr int32_t kWidth = 450;
    constexpr int32_t kHeight = 300;
    auto pHost = std::make_unique<UI::Native::HostWindow>(m_pContext.get(), "Tamboro Host Window");
    UI::Native::WindowStyle style;
    style.bResizable = false;
    UI::ApplicationMainWindow::CreateNativeWindow(
        pHost.get(), m_pContext.get(), Rect(Point(100, 100), Size(kWidth, kHeight)), false, "Tamboro", style, true);
    UI::StandaloneMainWindow::Services services;
    services.pEngine = pEngine;
    services.pDevicePool = pPool;
    services.pEnginePipe = pEnginePipe;
    services.pDiskReaderPipe = pDiskReaderPipe;
    services.pPluginManager = &manager;
    UI::StandaloneAudioEditor* pEditor = nullptr;
    // The factory passes ownership of the editor to its caller; pEditor only keeps a borrowed
    // pointer for the length check. The assertion after this proves that the factory has already
    // run when the constructor returns.
    auto* pWindow = new UI::StandaloneMainWindow(
        m_pContext.get(), pHost.get(), services, 125, false, [&](UI::StandaloneMainWindow& window, bool* pbPlaying) {
            auto pNew = std::make_unique<UI::StandaloneAudioEditor>(window, pbPlaying, true, 125);
            pEditor = pNew.get();
            return pNew;
        });
    ASSERT_NE(pEditor, nullptr);
    pWindow->OpenFile(FilePath(strWav.c_str()));
    ASSERT_TRUE(pWindow->IsFileOpen());
    EXPECT_EQ(pEditor->GetLength(), 10000u);
    // Nothing is dispatched unless the loop runs, so this gives the window time to draw before the
    // grab.
    PumpFor(1500);

    const Point origin = pHost->GetContentOrigin();
    // The root window is grabbed at the full size of the fixture's server, so 1280 is also the row
    // stride of the crop: an origin of (100, 100) would start at index 128100.
    const std::vector<uint32_t> screen = Grab(DefaultRootWindow(m_pClient), 1280, 800);
    std::vector<uint32_t> shot;
    for (int32_t y = origin.y; y < origin.y + kHeight; ++y)
        for (int32_t x = origin.x; x < origin.x + kWidth; ++x)
            shot.push_back(screen[size_t(y) * 1280 + size_t(x)]);
    const std::string strShot = Screenshot("standalone-editor-mode", shot, kWidth, kHeight);
    std::printf("Screenshot: %s\n", strShot.c_str());
    auto pixel = [&](int32_t x, int32_t y) { return shot[size_t(y) * kWidth + size_t(x)]; };

    // The track view fills the rows between the menu strip and row 125; its waveform makes
    // many colours there.
    std::vector<uint32_t> colours;
    // Samples 105 rows by 150 columns; every third column is enough to count distinct colours.
    for (int32_t y = 20; y < 125; ++y)
        for (int32_t x = 0; x < kWidth; x += 3)
            if (std::find(colours.begin(), colours.end(), pixel(x, y)) == colours.end())
                colours.push_back(pixel(x, y));
    EXPECT_GT(colours.size(), 4u) << "a waveform is drawn";
    // The status bar's white top line lies kHeight rows above the bottom.
    EXPECT_EQ(pixel(kWidth / 2, kHeight - UI::StatusBar::kHeight), 0xFFFFFFu);
    // Destroys the host while the engine and context still live, and before TearDown counts the X
    // errors.
    pHost.reset();
}
