// The program tamborohost (HostProgram.h): its start-up, its diagnostics and its end.
#include "host/app/HostProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/Alert.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/HostWindow.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "Util/SpecialFolders.h"
#include "Util/GetTimeMs.h"
#include "Util/Task.h"
#include "dsp/element/Element.h"
#include "host/app/PluginHook.h"
#include "host/app/SAPlugin.h"
#include "host/app/SAView.h"
#include "host/app/SAWrapper.h"
#include "host/app/StandaloneAudioEditor.h"
#include "host/app/StandaloneCore.h"
#include "host/app/StandaloneEditor.h"
#include "host/app/StandaloneMainWindow.h"
#include "host/app/WindowScreenshot.h"
#include "host/devices/DevicePoolUI.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineDiskReader.h"
#include "platform/EventLoop.h"
#include "plugin/PluginCoreRecords.h"

namespace Standalone
{
namespace
{
// The audio editor's track view is this high.
constexpr int32_t kEditorViewHeight = 125;
constexpr int32_t kMinimumEditorModeWidth = 450;
constexpr int32_t kEditorModeExtraHeight = 155;
// Where the window opens when no geometry was saved.
constexpr int32_t kDefaultLeft = 300;
constexpr int32_t kDefaultTop = 400;
constexpr uint32_t kEngineSampleRate = 44100;
// The editor sub-operation that answers the editor's own window.
constexpr uint32_t kEditorWindowQuery = 6;
// The host window's stored mode word that says its stored value is the core editor's window.
constexpr uint32_t kEditorWindowMode = 3;
// The program's UI context id.
constexpr uint32_t kUIContextId = 1001;
// The one product whose status bar has the Process button (its maker-and-product name).
constexpr char kProcessButtonProduct[] = "Korvane Quelch";

// The core as the main window sees it, over the program's standalone hook. UI-thread calls
// use lock index 1.
class HookCore final : public StandaloneCore
{
public:
    explicit HookCore(SAPlugin& hook) : m_hook(hook) {}
    // The view that shows the core's editor, once it exists.
    void SetView(SAView* pView) { m_pView = pView; }
    void CloseEditor() override
    {
        if (m_pView)
            m_pView->Close();
    }
    bool ConfirmClose() override
    {
        EditorCommandRecord record{};
        record.uSubOperation = kEditorConfirmClose;
        m_hook.EditorCommand(&record);
        return record.bMayClose != 0;
    }
    void OpenDocument(const char (&acPath)[kDocumentBufferSize]) override
    {
        m_hook.HostMessage(kLockUI, kOpenDocumentMessage, kDocumentBufferSize, acPath);
    }
    void SetSampleRate(float fRate) override
    {
        m_hook.SetAudioFormat(kLockUI, fRate, DSP::Element::kConfigStereo, checked_float(fRate));
    }
    void Process(uint32_t uFrames, float** ppBuffers) override { m_hook.Process(uFrames, ppBuffers); }

private:
    static constexpr uint32_t kEditorConfirmClose = 5;
    SAPlugin& m_hook;
    SAView* m_pView = nullptr;
};

// The core's requests to open an audio file go to the main window.
class WindowOpener final : public SAPlugin::FileOpener
{
public:
    explicit WindowOpener(UI::StandaloneMainWindow* pWindow) : m_pWindow(pWindow) {}
    void OpenFile(const FilePath& path) override { m_pWindow->OpenFile(path); }

private:
    UI::StandaloneMainWindow* m_pWindow;
};

// The element that runs the core in the engine, counting the pieces the core processes.
class CountingWrapper final : public DSP::SAWrapper::SAWrapper
{
public:
    CountingWrapper(DSP::ElementHost* pHost, uint32_t uRate, SAPlugin* pHook, std::atomic<uint64_t>& uBlocks)
        : SAWrapper(pHost, uRate, 1, pHook)
        , m_uBlocks(uBlocks)
    {
    }
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        SAWrapper::OnProcess(uFrames, ppBuffers);
        m_uBlocks.fetch_add(1, std::memory_order_relaxed);
        float fPeak = 0.0f;
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < uFrames; ++i)
                fPeak = std::max(fPeak, std::fabs(ppBuffers[c][i]));
        if (fPeak > m_fPeak.load(std::memory_order_relaxed))
            m_fPeak.store(fPeak, std::memory_order_relaxed);
    }
    // The largest output sample since the last call.
    static float TakePeak() { return m_fPeak.exchange(0.0f, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t>& m_uBlocks;
    static inline std::atomic<float> m_fPeak{0.0f};
};

// Milliseconds from the program's entry to each step of the start-up, for the render log.
struct StartupTimes
{
    uint32_t uEntry = Util::GetTimeMs();
    std::string strSteps;
    void Mark(const char* pszStep)
    {
        strSteps += std::string(strSteps.empty() ? "" : " ") + pszStep + "=" +
                    std::to_string(Util::GetTimeMs() - uEntry) + "ms";
    }
};

// The diagnostics the environment asks for, driven by the main window's poll.
class Diagnostics
{
public:
    Diagnostics(Travik::DevicePoolUI* pPool, const std::atomic<uint64_t>& uCoreBlocks, UI::Native::HostWindow& host,
                StartupTimes& startup)
        : m_pPool(pPool)
        , m_uCoreBlocks(uCoreBlocks)
        , m_host(host)
        , m_startup(startup)
    {
        if (const char* psz = std::getenv("TAMBORO_HOST_RENDER_LOG"); psz && *psz)
            m_pLog = std::fopen(psz, "w");
        if (const char* psz = std::getenv("TAMBORO_HOST_SCREENSHOT"); psz && *psz)
            m_strScreenshot = psz;
        m_uStart = Util::GetTimeMs();
        m_bCardSaid = PlaysThroughCard();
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
        if (!m_bStartupSaid)
        {
            // The start-up line goes to the terminal as well as to the log.
            m_bStartupSaid = true;
            m_startup.Mark("first-poll");
            std::printf("tamborohost: start-up: %s\n", m_startup.strSteps.c_str());
            std::fflush(stdout);
            if (m_pLog)
                std::fprintf(m_pLog, "start-up: %s\n", m_startup.strSteps.c_str());
        }
        if (!m_bDeviceSaid)
            SayDeviceFigures();
        // A sound card that did not answer at the start takes over from the null device; one
        // that fails hands the stream back to it.
        if (!m_bCardSaid && PlaysThroughCard())
        {
            m_bCardSaid = true;
            std::printf("tamborohost: the sound card answered: playing through ALSA\n");
            std::fflush(stdout);
        }
        else if (m_bCardSaid && CardFailed())
        {
            m_bCardSaid = false;
            std::fprintf(stderr, "tamborohost: the sound card failed: playing through the null device\n");
            std::fflush(stderr);
        }
        if (m_pLog && uElapsed >= m_uNextLog)
        {
            m_uNextLog = uElapsed + 1000;
            std::fprintf(m_pLog, "t=%ums device-blocks=%llu core-blocks=%llu peak=%.4f\n", unsigned(uElapsed),
                         static_cast<unsigned long long>(GetDeviceBlocks()),
                         static_cast<unsigned long long>(m_uCoreBlocks.load(std::memory_order_relaxed)),
                         double(CountingWrapper::TakePeak()));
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
    // Once the device is open: its period and the latency it reports, the time a cycle's
    // first frame waits before it is heard (what the engine's time stamps add).
    void SayDeviceFigures()
    {
        auto* pDevice = m_pPool ? dynamic_cast<Travik::DriverBridge::PcmDevice*>(m_pPool->GetAudioDevice()) : nullptr;
        if (pDevice == nullptr || pDevice->GetState() == Travik::DriverBridge::Device::kClosed)
            return;
        m_bDeviceSaid = true;
        std::printf("tamborohost: the audio device plays %u frames a period at %.0f Hz, %u ms ahead\n",
                    unsigned(pDevice->GetBufferFrames()), double(pDevice->GetSampleRate()),
                    unsigned(pDevice->GetLatencyMs()));
        std::fflush(stdout);
    }

    bool PlaysThroughCard() const
    {
        Travik::DriverBridge::Device* pDevice = m_pPool ? m_pPool->GetAudioDevice() : nullptr;
        return pDevice && pDevice->GetDriverType() == Travik::DriverBridge::DeviceDescriptor::kDriverALSA;
    }

    // The open device no longer plays through the card.
    bool CardFailed() const
    {
        Travik::DriverBridge::Device* pDevice = m_pPool ? m_pPool->GetAudioDevice() : nullptr;
        return pDevice && pDevice->GetState() != Travik::DriverBridge::Device::kClosed && !PlaysThroughCard();
    }

    uint64_t GetDeviceBlocks() const
    {
        auto* pDevice = m_pPool ? dynamic_cast<Travik::DriverBridge::PcmDevice*>(m_pPool->GetAudioDevice()) : nullptr;
        return pDevice ? pDevice->GetStats().uCycles : 0;
    }

    Travik::DevicePoolUI* m_pPool;
    const std::atomic<uint64_t>& m_uCoreBlocks;
    UI::Native::HostWindow& m_host;
    StartupTimes& m_startup;
    std::FILE* m_pLog = nullptr;
    String m_strScreenshot;
    uint32_t m_uStart = 0;
    uint32_t m_uNextLog = 0;
    bool m_bStartupSaid = false;
    bool m_bDeviceSaid = false;
    bool m_bCardSaid = false;
};

// An engine rate as a whole number of Hz: negative gives 0, beyond 32 bits the largest.
uint32_t RateAsUnsigned(float fRate)
{
    if (!(fRate > 0.0f))
        return 0;
    if (double(fRate) >= 4294967296.0)
        return 4294967295u;
    return uint32_t(fRate);
}

// A failure that ends the program: shown as an alert, and on standard error for scripts.
void ShowFatalError(const String& strText)
{
    std::fprintf(stderr, "tamborohost: %s\n", strText.GetCString());
    try
    {
        UI::Native::ShowMessage(nullptr, "Fatal Error", strText);
    }
    catch (const std::bad_alloc&) // no memory left for a window: standard error has said it
    {
    }
}

// The hook's alerts, each a failure of the start-up. An alert goes to standard error when it is
// raised; the alert itself is shown on the UI thread, the one that made this: at once when raised
// there, otherwise (the instance is made on a task) once that task is joined, in the order they
// were raised. Any thread may raise one.
class StartupAlerts
{
public:
    StartupAlerts()
    {
        Shared& shared = GetShared();
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.uiThread = std::this_thread::get_id();
        PluginHook::SetAlertFunction(&StartupAlerts::Raise);
    }
    ~StartupAlerts() { PluginHook::SetAlertFunction(nullptr); }
    StartupAlerts(const StartupAlerts&) = delete;
    StartupAlerts& operator=(const StartupAlerts&) = delete;

    // UI thread: shows the alerts raised elsewhere, in the order they were raised.
    void ShowRaised()
    {
        Shared& shared = GetShared();
        std::vector<String> texts;
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            texts.swap(shared.waiting);
        }
        for (const String& strText : texts)
            UI::Native::ShowMessage(nullptr, "Fatal Error", strText);
    }

private:
    struct Shared
    {
        std::mutex lock;
        std::thread::id uiThread;
        std::vector<String> waiting;
    };
    static Shared& GetShared()
    {
        static Shared shared;
        return shared;
    }
    static void Raise(const String&, const String& strText)
    {
        std::fprintf(stderr, "tamborohost: %s\n", strText.GetCString());
        Shared& shared = GetShared();
        std::unique_lock<std::mutex> lock(shared.lock);
        if (std::this_thread::get_id() != shared.uiThread)
        {
            shared.waiting.push_back(String(strText.GetCString()));
            return;
        }
        lock.unlock();
        UI::Native::ShowMessage(nullptr, "Fatal Error", strText);
    }
};

// Ends the process when a shut-down, once begun, still runs after its deadline: a step that
// waits for something the lost display would have given. The wait is a task of its own, ended
// and joined when the program ends in time.
class ShutdownDeadline
{
public:
    ShutdownDeadline() = default;
    ~ShutdownDeadline()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bEnded = true;
        }
        m_ended.notify_all();
        m_pWait.reset();
    }
    ShutdownDeadline(const ShutdownDeadline&) = delete;
    ShutdownDeadline& operator=(const ShutdownDeadline&) = delete;

    // The shut-down begins now and has until the deadline. UI thread.
    void Begin(std::chrono::seconds deadline)
    {
        if (m_pWait)
            return;
        m_pWait = std::make_unique<Util::Task>("Shut-down deadline", [this, deadline] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_ended.wait_for(lock, deadline, [this] { return m_bEnded; }))
                return;
            std::fprintf(stderr, "tamborohost: the shut-down did not finish without the display; ending now\n");
            std::fflush(stderr);
            _exit(1);
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    std::unique_ptr<Util::Task> m_pWait;
};

// The standard engine environment over the first temporary folder that can be used: TMPDIR's,
// else the system's (a TMPDIR removed since or read-only is said on standard error). Where
// none can, the disk reader does not come up and the engine fails: strWhy then names each
// folder tried and the reason.
Travik::EngineEnvironment EnvironmentWithUsableTemp(String& strWhy)
{
    const Util::TempFolderChoice temp = Util::ChooseUsableTempFolder();
    String strPassedOver;
    for (const String& strFolder : temp.vPassedOver)
    {
        if (!strPassedOver.IsEmpty())
            strPassedOver += ", ";
        strPassedOver += strFolder;
    }
    Travik::EngineEnvironment environment = Travik::EngineEnvironment::Standard(temp.folder);
    if (temp.folder.IsEmpty())
    {
        strWhy = String("No temporary folder can be used: ") + strPassedOver + ".";
        environment.makeDiskReader = [](Travik::Engine&, Atomic::CommandPipeLow&, Atomic::CommandPipeLow*&) {
            return std::unique_ptr<Travik::EngineDiskReader>();
        };
        return environment;
    }
    if (!strPassedOver.IsEmpty())
    {
        std::fprintf(stderr,
                     "tamborohost: the temporary folder %s cannot be used; the engine's temporary files go to %s\n",
                     strPassedOver.GetCString(), temp.folder.GetString().GetCString());
        std::fflush(stderr);
    }
    return environment;
}

// The program without its display: nobody can see or answer its windows any more, so it
// ends, and a changed kit is kept as the core's recovery copy, offered at the next start.
class DisplayLoss
{
public:
    DisplayLoss(SAPlugin& hook, ShutdownDeadline& deadline) : m_hook(hook), m_deadline(deadline)
    {
        Platform::EventLoop::Instance().SetConnectionLostHandler(&DisplayLoss::OnLost, this);
    }
    ~DisplayLoss() { Platform::EventLoop::Instance().SetConnectionLostHandler(nullptr, nullptr); }
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    bool HasHappened() const noexcept { return m_bLost; }

private:
    // The longest the ending may take: a shut-down step that waits for something the
    // display would have given ends the process from here.
    static constexpr std::chrono::seconds kEndingDeadline{4};

    // On the loop's thread, wherever the loss found it (a question open, a menu): the kit
    // is kept first, exactly as the user left it, then every loop ends.
    static void OnLost(void* pData)
    {
        auto& loss = *static_cast<DisplayLoss*>(pData);
        loss.m_bLost = true;
        std::fprintf(stderr, "tamborohost: the X display went away; ending\n");
        loss.m_deadline.Begin(kEndingDeadline);
        if (loss.m_hook.HostMessage(kLockUI, StandaloneCore::kKeepRecoverableMessage, 0, nullptr) == kResultDone)
            std::fprintf(stderr, "tamborohost: the unsaved changes of the kit were kept; they are offered at the "
                                 "next start\n");
        Platform::EventLoop::Instance().Quit();
    }

    SAPlugin& m_hook;
    ShutdownDeadline& m_deadline;
    bool m_bLost = false;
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
    // A session's SIGTERM ends the program from its first moment, also while its start-up
    // waits for something that does not come.
    Platform::EventLoop::Instance().CatchTerminationFromStart();
    StartupTimes startup;
    // Goes last: it waits for a shut-down that begins when the display is lost.
    ShutdownDeadline shutdownDeadline;
    PluginHook::SetStandaloneHost(true);
    StartupAlerts alerts;
    const FolderPath bundle(Util::GetModuleFolder("", 0, true));
    Util::ResourceArchive::Get().Load(bundle);

    // A core that cannot be bound has been reported by its alert; nothing can run without it.
    // One attempt: each asks again, with its alerts, until one succeeds.
    if (!PluginHook::IsHookConfigInitialized())
        return 1;
    const PluginDescription& description = PluginHook::GetHookConfig();
    startup.Mark("bind");
    const String strMakerProduct(description.szMakerProductName);
    const bool bEditorFillsWindow = SAPlugin::EditorFillsWindow(description);

    std::atomic<uint64_t> uCoreBlocks{0};
    int iResult = 0;
    // Outlives the block below: the hook goes last, as it always did.
    std::unique_ptr<SAPlugin> pHook;
    {
        // The program's loop (the application's, below) is declared before the core's instance
        // adds its pulse, so the pulse waits for this thread's loop and no loop thread of the
        // platform layer starts.
        Platform::EventLoop::Instance().DeclareProgramLoop();
        // The documents named on the command line reach the core through the open-documents
        // path once its editor is open (below); the core's own start-up query sees the program
        // alone, so that nothing opens twice. The instance is made on a helper while this
        // thread makes the application, the engine and the window (docs/threads.md). Without
        // a thread to be had, the instance is made at the join.
        std::unique_ptr<SAPlugin> pMade;
        Util::Task maker("Instance maker", [&pMade, iArguments = std::min(argc, 1), argv] {
            pMade = std::make_unique<SAPlugin>(SAPlugin::InstanceOnly{}, iArguments, argv);
        });
        Application application(description.szMakerName, description.szProductName);
        Travik::PluginManager pluginManager;
        bool bEngineOk = false;
        Travik::EngineUI* pEngineUI = nullptr;
        Travik::DevicePoolUI* pDevicePool = nullptr;
        Atomic::CommandPipeLow* pEnginePipe = nullptr;
        Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
        String strNoTemp;
        Travik::Engine engine(bEngineOk, pEngineUI, pDevicePool, pEnginePipe, pDiskReaderPipe, &pluginManager,
                              EnvironmentWithUsableTemp(strNoTemp));
        startup.Mark("engine");

        const int32_t iEditorWidth = int32_t(description.uEditorWidth);
        const int32_t iEditorHeight = int32_t(description.uEditorHeight);
        const Rect rcContent =
            bEditorFillsWindow
                ? Rect(Point(kDefaultLeft, kDefaultTop), Size(iEditorWidth, iEditorHeight))
                : Rect(Point(kDefaultLeft, kDefaultTop),
                       Size(std::max(iEditorWidth, kMinimumEditorModeWidth), iEditorHeight + kEditorModeExtraHeight));
        // The description's last word is the flag word of the UI context.
        UI::Context context(strMakerProduct, kUIContextId, int32_t(description.uNumberC), "PluginHooks/resources",
                            "UI/Layout");
        // The program's windows keep their geometry in the application's preferences, and the
        // main window's close ends its loop.
        context.m_pApplication = &application;
        const String strHostName = String("%1 Host Window").Arg(strMakerProduct);
        auto pHost = std::make_unique<UI::Native::HostWindow>(&context, strHostName);
        if (bEngineOk)
        {
            // A document window whose only control is the close box. It shows once the
            // instance is known to exist.
            UI::Native::WindowStyle style;
            style.bResizable = false;
            UI::ApplicationMainWindow::CreateNativeWindow(pHost.get(), &context, rcContent, false, strMakerProduct,
                                                          style, true, false);
        }

        // Failures are told in the order of the steps: the instance (what its making threw
        // is thrown here), then the engine. The hook's alerts of the instance's making are
        // shown now, on this thread. An item of the configuration that the hook refused has
        // been told, and start-up goes on with the settings of the items before it (the hook
        // is made stereo, which a refused channel setting leaves). No instance ends it.
        try
        {
            maker.Join();
        }
        catch (const std::bad_alloc&)
        {
            // The instance and its start-up kit did not fit in memory: nothing can run without
            // them, and nothing is lost yet.
            ShowFatalError("There is not enough memory to start.");
            return 1;
        }
        pHook = std::move(pMade);
        alerts.ShowRaised();
        if (!pHook->IsValid())
            return 1;
        pHook->SetUp();
        startup.Mark("instance");
        if (!bEngineOk)
        {
            String strText("The audio engine could not be instantiated (check temp file).");
            if (!strNoTemp.IsEmpty())
                strText += String(" ") + strNoTemp;
            ShowFatalError(strText);
            return 1;
        }
        // The device opens with its own default buffer size.
        engine.SetBufferSize(checked_uint(), checked_uint());
        pHost->Show();
        HookCore core(*pHook);
        UI::StandaloneMainWindow::Services services;
        services.pEngine = pEngineUI;
        services.pDevicePool = pDevicePool;
        services.pEnginePipe = pEnginePipe;
        services.pDiskReaderPipe = pDiskReaderPipe;
        services.pPluginManager = &pluginManager;
        services.pCore = &core;
        // The window belongs to the host window's frame, which deletes it with itself.
        // The status bar's Process button belongs to one product only.
        const bool bProcessButton = strMakerProduct == String(kProcessButtonProduct);
        auto* pMainWindow =
            new UI::StandaloneMainWindow(&context, pHost.get(), services, kEditorViewHeight, bEditorFillsWindow,
                                         [bProcessButton](UI::StandaloneMainWindow& window, bool* pbPlaying) {
                                             return std::make_unique<UI::StandaloneAudioEditor>(
                                                 window, pbPlaying, bProcessButton, kEditorViewHeight);
                                         });
        WindowOpener opener(pMainWindow);
        pHook->SetMainWindow(&opener);

        SAView view(pHook.get());
        core.SetView(&view);
        startup.Mark("window");
        view.Open(reinterpret_cast<WindowRef>(pHost->GetNativeWindow()));
        startup.Mark("editor");
        EditorCommandRecord query{};
        query.uSubOperation = kEditorWindowQuery;
        pHook->EditorCommand(&query);
        if (query.hEditorWindow == nullptr && bEditorFillsWindow)
        {
            // The core could not build the editor that is the whole window (it says why on
            // standard error: no memory for it). Nothing can be used without it, and nothing
            // is lost yet: no document has been opened and no change made. The start-up ends.
            engine.Stop();
            view.Close();
            core.SetView(nullptr);
            pHook->SetMainWindow(nullptr);
            ShowFatalError("The editor could not be opened.");
            pHost.reset();
            return 1;
        }
        pHost->SetStoredMode(kEditorWindowMode, uint32_t(reinterpret_cast<uintptr_t>(query.hEditorWindow)));
        // The core's editor draws the whole window.
        if (bEditorFillsWindow)
            pHost->GetFrame()->SetPaintingEnabled(false);
        // Drag sources talk to the top-level window: it takes file drops, and hands them to
        // the core's editor when that fills the window and takes drops itself. Otherwise a
        // dropped file is a document to open.
        pHost->EnableFileDrops();
        if (bEditorFillsWindow)
            pHost->DelegateFileDrops(static_cast<UI::Native::PlatformWindow*>(query.hEditorWindow));
        // So do keys: the focus the window manager gives the window goes on to the editor, so
        // that its keys work wherever the pointer is.
        if (bEditorFillsWindow)
            pHost->DelegateKeyboardFocus(static_cast<UI::Native::PlatformWindow*>(query.hEditorWindow));

        // The core joins the engine's master inserts; the engine owns it from then on.
        const uint32_t uRate = RateAsUnsigned(pEngineUI->GetSampleRate());
        auto* pWrapper = new CountingWrapper(pluginManager.GetElementHost(), uRate, pHook.get(), uCoreBlocks);
        auto* pPlugin = new Travik::ElementPlugin(pWrapper, pluginManager.GetElementHost());
        pEnginePipe->Send(
            new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, -1, false, pPlugin, 0, false));
        SayWhichDevice(pDevicePool);
        Diagnostics diagnostics(pDevicePool, uCoreBlocks, *pHost, startup);
        pMainWindow->SetPollObserver([&diagnostics] { diagnostics.Poll(); });

        DisplayLoss displayLoss(*pHook, shutdownDeadline);
        // A kit kept when an earlier run lost its display is offered before anything else.
        pHook->HostMessage(kLockUI, StandaloneCore::kOfferRecoveryMessage, 0, nullptr);

        // The command line is the open-documents path: "tamborohost kit.tamboro", and a file
        // manager's "Open with" through the desktop entry's %F.
        std::vector<std::string> documents;
        for (int i = 1; i < argc; ++i)
            if (argv[i] != nullptr)
                documents.emplace_back(argv[i]);
        if (!documents.empty())
            UI::ApplicationMainWindow::OpenDocuments(documents);

        // A display lost while the offer was open has ended that loop already.
        if (!displayLoss.HasHappened())
            iResult = application.Run();
        if (displayLoss.HasHappened())
            iResult = 1;

        // Shut-down: nothing the audio thread uses goes before the engine stops.
        pMainWindow->SetPollObserver({});
        engine.Stop();
        pHost->DelegateFileDrops(nullptr);
        pHost->DelegateKeyboardFocus(nullptr);
        view.Close();
        core.SetView(nullptr);
        pHook->SetMainWindow(nullptr);
        pHost.reset();
    }
    pHook.reset();
    return iResult;
}
} // namespace Standalone
