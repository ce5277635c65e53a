#pragma once

#include <memory>

#include "UI/Native/PlatformWindow.h"
#include "Util/String.h"
#include "object/Object.h"

namespace Util
{
class Preferences;
}

// The standalone host's application object: owns the program's preferences ("com.<maker>.
// <product>", lower-cased), runs the process's event loop on the main thread until the
// main window closes (or slotQuit), and answers the requests to quit that reach the
// program: SIGINT, SIGTERM (how a session ends a program) and RequestQuit all run the close
// protocol of the main window, so that unsaved work is offered for saving, and the program
// ends only when that window really closes. Without a main window they emit
// sigConfirmQuit and quit when a receiver confirmed (SetQuitConfirmed) or nobody listens.
//
// One at a time; constructed, run and destroyed on the main thread. The core never makes
// one. The program's UI context carries it (Context::m_pApplication): the UI library keeps
// no pointer to it of its own, since the core carries a copy of that library too.
class Application : public Object
{
    TAMBORO_OBJECT(Application, Object, SIGNALS((sigConfirmQuit)), SLOTS((slotQuit)))

public:
    Application(const String& strMaker, const String& strProduct);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until it is quit; 0.
    int Run();
    // Ends Run.
    void slotQuit();

    void SetMainWindow(UI::Native::PlatformWindow* hWindow) noexcept { m_hMainWindow = hWindow; }
    UI::Native::PlatformWindow* GetMainWindow() const noexcept { return m_hMainWindow; }
    Util::Preferences* GetPreferences() const noexcept { return m_pPreferences.get(); }

    // A request to quit (a signal, the session): true when it was answered by quitting or
    // by starting the main window's close; false when a receiver refused.
    bool RequestQuit();
    // For receivers of sigConfirmQuit that agree.
    void SetQuitConfirmed(bool bConfirmed) noexcept { m_bQuitConfirmed = bConfirmed; }
    bool IsQuitConfirmed() const noexcept { return m_bQuitConfirmed; }

private:
    static void OnTermination(void* pData, int iSignal);

    std::unique_ptr<Util::Preferences> m_pPreferences;
    bool m_bQuitConfirmed = false;
    UI::Native::PlatformWindow* m_hMainWindow = nullptr;
};
