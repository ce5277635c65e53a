#include "UI/Application.h"

#include "UI/Native/HostWindow.h"
#include "Util/Preferences.h"
#include "platform/EventLoop.h"

Application::Application(const String& strMaker, const String& strProduct) : Object("Application")
{
    Platform::EventLoop& loop = Platform::EventLoop::Instance();
    // This program runs the loop on its main thread; the loop starts no thread of its own.
    loop.DeclareProgramLoop();
    loop.SetTerminationHandler(&Application::OnTermination, this);
    m_pPreferences =
        std::make_unique<Util::Preferences>(String("com.%1.%2").Arg(strMaker.ToLower()).Arg(strProduct.ToLower()));
}

Application::~Application()
{
    Platform::EventLoop::Instance().SetTerminationHandler(nullptr, nullptr);
    m_pPreferences.reset(); // synchronises the store
}

int Application::Run()
{
    return Platform::EventLoop::Instance().Run();
}

void Application::slotQuit()
{
    Platform::EventLoop::Instance().Quit();
}

bool Application::RequestQuit()
{
    if (UI::Native::HostWindow* pMain = UI::Native::HostWindow::FindByNativeWindow(m_hMainWindow))
    {
        // Closing the main window ends Run (the host window quits the loop when it closes);
        // a receiver of its sigConfirmClose may keep it open, and the program runs on.
        pMain->RequestUserClose();
        return true;
    }
    m_bQuitConfirmed = false;
    const bool bAnyoneAsked = FindConnections("2sigConfirmQuit()") != nullptr;
    sigConfirmQuit();
    if (bAnyoneAsked && !m_bQuitConfirmed)
        return false;
    slotQuit();
    return true;
}

void Application::OnTermination(void* pData, int /*iSignal*/)
{
    static_cast<Application*>(pData)->RequestQuit();
}
