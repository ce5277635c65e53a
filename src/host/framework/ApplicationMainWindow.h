#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UI/Native/WindowStyle.h"
#include "UI/Rect.h"
#include "UI/Window.h"

namespace UI
{
class Context;
namespace Native
{
class HostWindow;
}

// The base of a standalone application's main window: a top-level window of its host
// window's frame, named "<product> Main Window", that receives the documents the user asks
// the application to open (the paths given on its command line, files dropped on its host
// window) as one sigFilenamesDropped with absolute paths in the given order.
//
// While main windows exist, open-documents requests go to the most recently built one that
// still exists. Beside it stand the start-up services: CreateNativeWindow and StartTimer.
// UI thread only.
class ApplicationMainWindow : public Window
{
    TAMBORO_OBJECT(UI::ApplicationMainWindow, UI::Window,
                   SIGNALS((sigFilenamesDropped, (const std::vector<String>&, strFilenames))))

public:
    // pHostWindow is not owned and outlives the main window.
    ApplicationMainWindow(Context* pContext, Native::HostWindow* pHostWindow);
    ~ApplicationMainWindow() override;
    ApplicationMainWindow(const ApplicationMainWindow&) = delete;
    ApplicationMainWindow& operator=(const ApplicationMainWindow&) = delete;

    Native::HostWindow* GetHostWindow() const noexcept { return m_pHostWindow; }

    // Starts the host window's timer (its first interval stays for good) and switches the
    // frame's painting on. Called once the window has built its children and connections.
    void StartTimer(uint32_t uIntervalMs);

    // Creates the host window's native window for the content rectangle rcContent (the
    // saved geometry of the window's name wins), makes it the application's main window,
    // shows it (unless bShow is false: the caller shows it later), and makes its frame the
    // context's main frame and key frame.
    static void CreateNativeWindow(Native::HostWindow* pHostWindow, Context* pContext, const Rect& rcContent,
                                   bool bMaximized, const String& strTitle, const Native::WindowStyle& style,
                                   bool bKeepSize, bool bShow = true);

    // An open-documents request: each path as the system gave it (bytes, relative to the
    // working folder unless absolute). A path that is not valid UTF-8 takes its place in the
    // list as an empty text. Answers 0 when delivered or when the list is empty, -1 when no
    // main window exists or the working folder is needed and cannot be read (nothing is
    // emitted then).
    static int OpenDocuments(const std::vector<std::string>& paths);

    // The number of main windows that receive open-documents requests.
    static uint32_t GetHandlerUseCount() noexcept;

private:
    Native::HostWindow* m_pHostWindow;
};
} // namespace UI
