/*
 * Keeps a process-wide list of live main windows and turns requested paths into one signal on the
 * newest of them. Each window joins the list in its constructor and leaves it in its destructor,
 * so no request reaches a destroyed window. OpenDocuments makes the paths absolute through
 * PathText and emits the signal; files dropped on a host window skip that step and go out through
 * the main window connected to that host.
 */
#include "host/framework/ApplicationMainWindow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "platform/PreferencesRegistry.h"

namespace UI
{
namespace
{
// The longest path taken as text; a longer one arrives as an empty entry.
constexpr size_t kMaxPathBytes = 1000000;

// The main windows that receive open-documents requests, oldest first.
std::vector<ApplicationMainWindow*>& Receivers()
{
    static std::vector<ApplicationMainWindow*> receivers;
    return receivers;
}

// Joins a relative path to the folder: "a.wav" in "/home/u" becomes "/home/u/a.wav", while a path
// starting with a slash is kept as it is.
String PathText(const std::string& strPath, const std::string& strWorkingFolder)
{
    std::string strAbsolute = strPath;
    if (strPath.empty() || strPath.front() != '/')
        strAbsolute = strWorkingFolder + "/" + strPath;
    // The NUL check matters because the String is built from a C string, which would end at the
    // first NUL and name another file.
    if (strAbsolute.size() > kMaxPathBytes || strAbsolute.find('\0') != std::string::npos ||
        !Platform::IsValidUtf8Text(strAbsolute.data(), strAbsolute.size()))
        return String();
    return String(strAbsolute.c_str());
}
} // namespace

ApplicationMainWindow::ApplicationMainWindow(Context* pContext, Native::HostWindow* pHostWindow)
    : Window(pHostWindow->GetFrame(), nullptr, String("%1 Main Window").Arg(pContext->GetProduct()))
    , m_pHostWindow(pHostWindow)
{
    Receivers().push_back(this);
    // Files dropped on the host window are documents to open too.
    Connect(pHostWindow, "2sigFilenamesDropped(const std::vector<String>&)", this,
            "2sigFilenamesDropped(const std::vector<String>&)");
}

ApplicationMainWindow::~ApplicationMainWindow()
{
    auto& receivers = Receivers();
    receivers.erase(std::remove(receivers.begin(), receivers.end(), this), receivers.end());
}

uint32_t ApplicationMainWindow::GetHandlerUseCount() noexcept
{
    return uint32_t(Receivers().size());
}

int ApplicationMainWindow::OpenDocuments(const std::vector<std::string>& paths)
{
    if (Receivers().empty())
        return -1;
    if (paths.empty())
        return 0;
    std::string strWorkingFolder;
    // The folder is read only when a path needs it, so a list of absolute paths is delivered even
    // where the working folder cannot be read.
    const bool bNeedsFolder =
        std::any_of(paths.begin(), paths.end(), [](const std::string& s) { return s.empty() || s.front() != '/'; });
    if (bNeedsFolder)
    {
        std::error_code error;
        strWorkingFolder = std::filesystem::current_path(error).string();
        if (error)
            return -1;
    }
    std::vector<String> filenames;
    filenames.reserve(paths.size());
    for (const std::string& strPath : paths)
        filenames.push_back(PathText(strPath, strWorkingFolder));
    Receivers().back()->sigFilenamesDropped(filenames);
    return 0;
}

void ApplicationMainWindow::StartTimer(uint32_t uIntervalMs)
{
    m_pHostWindow->StartTimer(uIntervalMs);
    GetFrame()->SetPaintingEnabled(true);
}

void ApplicationMainWindow::CreateNativeWindow(Native::HostWindow* pHostWindow, Context* pContext,
                                               const Rect& rcContent, bool bMaximized, const String& strTitle,
                                               const Native::WindowStyle& style, bool bKeepSize, bool bShow)
{
    const Rect rcOuter = Native::HostWindow::StructureRectFor(rcContent, false, &style, strTitle);
    pHostWindow->CreateWithSavedGeometry(nullptr, strTitle, rcOuter, bMaximized, false, &style, bKeepSize, true);
    // Needs the native window created just above; a context without an application skips this
    // step.
    if (Application* pApplication = pContext->m_pApplication)
        pApplication->SetMainWindow(pHostWindow->GetNativeWindow());
    if (bShow)
        pHostWindow->Show();
    // Set even when bShow is false, so the context has its frames before the caller shows the
    // window.
    pContext->m_pMainFrame = pHostWindow->GetFrame();
    pContext->m_pKeyTargetFrame = pHostWindow->GetFrame();
}
} // namespace UI
