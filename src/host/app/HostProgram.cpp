#include "host/app/HostProgram.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/Alert.h"
#include "UI/Native/HostWindow.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "Util/SpecialFolders.h"
#include "Util/GetTimeMs.h"
#include "host/app/PluginHook.h"
#include "host/app/StandaloneCore.h"
#include "host/app/StandaloneEditor.h"
#include "host/app/StandaloneMainWindow.h"
#include "host/app/WindowScreenshot.h"
#include "host/devices/DevicePoolUI.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/PluginManager.h"
#include "host/engine/Engine.h"

namespace Standalone
{
namespace
{
// The editor sits this far down when it does not fill the window; the audio editor's track
// view is this high.
constexpr int32_t kEditorTop = 125;
constexpr int32_t kEditorViewHeight = 125;
constexpr int32_t kMinimumEditorModeWidth = 450;
constexpr int32_t kEditorModeExtraHeight = 155;
// Where the window opens when no geometry was saved.
constexpr int32_t kDefaultLeft = 300;
constexpr int32_t kDefaultTop = 400;
constexpr uint32_t kEngineSampleRate = 44100;

// The core as the main window sees it, over the program's plug-in hook.
class HookCore final : public StandaloneCore
{
public:
    explicit HookCore(PluginHook& hook) : m_hook(hook) {}
    bool ConfirmClose() override { return true; }
    void OpenDocument(const char (&)[kDocumentBufferSize]) override {}
    void SetSampleRate(float) override {}
    void Process(uint32_t uFrames, float** ppBuffers) override
    {
        m_hook.Process(uFrames, ppBuffers, false, false);
        m_uBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t GetProcessedBlocks() const { return m_uBlocks.load(std::memory_order_relaxed); }

private:
    PluginHook& m_hook;
    std::atomic<uint64_t> m_uBlocks{0};
};

// The diagnostics the environment asks for, driven by the main window's poll.
class Diagnostics
{
public:
    Diagnostics(Travik::DevicePoolUI* pPool, const HookCore& core, UI::Native::HostWindow& host)
        : m_pPool(pPool)
        , m_core(core)
        , m_host(host)
    {
        if (const char* psz = std::getenv("TAMBORO_HOST_RENDER_LOG"); psz && *psz)
            m_pLog = std::fopen(psz, "w");
        if (const char* psz = std::getenv("TAMBORO_HOST_SCREENSHOT"); psz && *psz)
            m_strScreenshot = psz;
        m_uStart = Util::GetTimeMs();
    }
    ~Diagnostics()
    {
        if (m_pLog)
            std::fclose(m_pLog);
    }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    void Poll()
    {
        const uint32_t uElapsed = Util::GetTimeMs() - m_uStart;
        if (m_pLog && uElapsed >= m_uNextLog)
        {
            m_uNextLog = uElapsed + 1000;
            std::fprintf(m_pLog, "t=%ums device-blocks=%llu core-blocks=%llu\n", unsigned(uElapsed),
                         static_cast<unsigned long long>(GetDeviceBlocks()),
                         static_cast<unsigned long long>(m_core.GetProcessedBlocks()));
            std::fflush(m_pLog);
        }
        if (!m_strScreenshot.IsEmpty() && uElapsed >= 2000)
        {
            if (!WriteWindowScreenshot(m_host.GetNativeWindow(), m_strScreenshot))
                std::fprintf(stderr, "tamborohost: could not write the screenshot %s\n", m_strScreenshot.GetCString());
            m_strScreenshot = String();
        }
    }

private:
    uint64_t GetDeviceBlocks() const
    {
        auto* pDevice = m_pPool ? dynamic_cast<Travik::DriverBridge::PcmDevice*>(m_pPool->GetAudioDevice()) : nullptr;
        return pDevice ? pDevice->GetStats().uCycles : 0;
    }

    Travik::DevicePoolUI* m_pPool;
    const HookCore& m_core;
    UI::Native::HostWindow& m_host;
    std::FILE* m_pLog = nullptr;
    String m_strScreenshot;
    uint32_t m_uStart = 0;
    uint32_t m_uNextLog = 0;
};

void SayWhichDevice(Travik::DevicePoolUI* pPool)
{
    Travik::DriverBridge::Device* pDevice = pPool ? pPool->GetAudioDevice() : nullptr;
    if (pDevice && pDevice->GetDriverType() == Travik::DriverBridge::DeviceDescriptor::kDriverALSA)
        std::printf("tamborohost: playing through ALSA\n");
    else
        std::printf("tamborohost: no sound card: playing through the null device\n");
    std::fflush(stdout);
}
} // namespace

int RunHostProgram(int argc, char** argv)
{
    PluginHook::SetStandaloneHost(true);
    const FolderPath bundle(Util::GetModuleFolder("", 0, true));
    Util::ResourceArchive::Get().Load(bundle);

    // A core that cannot be bound has been reported by its alert; nothing can run without it.
    const PluginDescription& description = PluginHook::GetHookConfig();
    if (!PluginHook::IsHookConfigInitialized())
        return 1;
    const String strMakerProduct(description.szMakerProductName);
    const bool bEditorFillsWindow = description.bOptionC != 0; // the core's editor fills the whole window
    (void)argc;
    (void)argv;

    auto pHook = std::make_unique<PluginHook>(PluginHook::kHostStandalone, float(kEngineSampleRate), 1, String());
    if (!pHook->IsValid())
        return 1;
    HookCore core(*pHook);
    int iResult = 0;
    {
        Application application(description.szMakerName, description.szProductName);
        Travik::PluginManager pluginManager;
        bool bEngineOk = false;
        Travik::EngineUI* pEngineUI = nullptr;
        Travik::DevicePoolUI* pDevicePool = nullptr;
        Atomic::CommandPipeLow* pEnginePipe = nullptr;
        Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
        Travik::Engine engine(bEngineOk, pEngineUI, pDevicePool, pEnginePipe, pDiskReaderPipe, &pluginManager);
        if (!bEngineOk)
        {
            UI::Native::ShowMessage(nullptr, "Fatal Error",
                                    "The audio engine could not be instantiated (check temp file).");
            return 1;
        }
        engine.SetBufferSize(checked_uint(), checked_uint());

        const int32_t iEditorWidth = int32_t(description.uEditorWidth);
        const int32_t iEditorHeight = int32_t(description.uEditorHeight);
        const Rect rcContent =
            bEditorFillsWindow
                ? Rect(Point(kDefaultLeft, kDefaultTop), Size(iEditorWidth, iEditorHeight))
                : Rect(Point(kDefaultLeft, kDefaultTop),
                       Size(std::max(iEditorWidth, kMinimumEditorModeWidth), iEditorHeight + kEditorModeExtraHeight));
        UI::Context context(strMakerProduct, 1001, int32_t(description.uNumberC) /* the UI context's flag word */,
                            "PluginHooks/resources", "UI/Layout");
        {
            const String strHostName = String("%1 Host Window").Arg(strMakerProduct);
            UI::Native::HostWindow host(&context, strHostName);
            UI::Native::WindowStyle style;
            style.bResizable = false;
            UI::ApplicationMainWindow::CreateNativeWindow(&host, &context, rcContent, false, strMakerProduct, style,
                                                          true);
            UI::StandaloneMainWindow::Services services;
            services.pEngine = pEngineUI;
            services.pDevicePool = pDevicePool;
            services.pEnginePipe = pEnginePipe;
            services.pDiskReaderPipe = pDiskReaderPipe;
            services.pPluginManager = &pluginManager;
            services.pCore = &core;
            // The window belongs to the host window's frame, which deletes it with itself.
            auto* pMainWindow =
                new UI::StandaloneMainWindow(&context, &host, services, kEditorViewHeight, bEditorFillsWindow);
            (void)kEditorTop;
            if (bEditorFillsWindow)
                host.GetFrame()->SetPaintingEnabled(false);
            SayWhichDevice(pDevicePool);
            Diagnostics diagnostics(pDevicePool, core, host);
            pMainWindow->SetPollObserver([&diagnostics] { diagnostics.Poll(); });

            iResult = application.Run();
            pMainWindow->SetPollObserver({});
            engine.Stop();
        }
    }
    pHook.reset();
    return iResult;
}
} // namespace Standalone
