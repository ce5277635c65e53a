#pragma once

#include "UI/Color.h"
#include "UI/KeyboardMessageHandler.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"
#include "object/Object.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/PluginCoreRecords.h"

#include <cstdint>

class Plugin;
class PluginDefinition;

namespace UI
{
class Context;
class PluginFrame;
class Window;
namespace Native
{
class HostWindow;
}

// The base of every product's editor window: the controller of an open editor. It keeps
// the instance, the definition, the host's parent window and a reference to the holder of
// the native host window "Main Window HostWindow", makes the editor frame (a PluginFrame of
// the definition's editor size) and gives it to that host window, runs the editor's timer
// routine and handles the instance's update event. The product derives its main window
// from it and builds its views in CreateContent.
//
// The host window is a child of the host's window when one is handed over (on X11 the
// WindowRef carries the parent's window id), otherwise a document window of its own; it
// outlives this window when the holder is shared (the audio-format change reopens the editor
// in it with a new frame).
//
// Everything here runs on the user-interface thread under the instance's UI lock.
class MainPluginWindow : public Object, public KeyboardMessageHandler
{
    TAMBORO_OBJECT(UI::MainPluginWindow, Object, SIGNALS((sigHostAppSettingsChanged), (sigAcquireNativeFocus)),
                   SLOTS((slotUpdateAll), (slotLaunchHelp, (uint, uID))))

public:
    // Timer period of the editor and the least time between two OnTick calls.
    static constexpr uint32_t kTickMs = 30;
    // The editor frame's eight standard colours.
    static const Color kStandardColors[8];

    MainPluginWindow(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY, Plugin* pPlugin,
                     SharedPtr<HostWindowHolder>& holder);
    MainPluginWindow(const MainPluginWindow&) = delete;
    MainPluginWindow& operator=(const MainPluginWindow&) = delete;
    ~MainPluginWindow() override;

    // Every raw key first: OnKey's answer; true consumes the key.
    bool HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char cChar, uint32_t uModifiers, bool bRepeat) override;
    // May the editor close? (editor sub-operation 5)
    virtual bool ConfirmClose() { return true; }
    virtual void CreateContent() = 0;
    // Hooks for the product's window, here and below; the base does nothing.
    virtual void OnOpened() {}
    // Refreshes every control.
    virtual void UpdateAll() {}
    // The product's periodic refresh, at most every kTickMs.
    virtual void OnTick() {}
    // Hooks for the product's window: processing starts or stops, the host resized the window.
    virtual void OnProcessingStateChanged(bool /*bStart*/, bool /*bKeep*/) {}
    virtual void OnResized(int32_t /*iWidth*/, int32_t /*iHeight*/) {}
    // An update event with a code other than 0, 1 and 2.
    virtual bool OnCustomEvent(uint32_t /*uCode*/) { return false; }
    virtual bool OnKey(bool /*bKeyUp*/, uint32_t /*uKey*/, char /*cChar*/, uint32_t /*uModifiers*/, bool /*bRepeat*/)
    {
        return false;
    }

    // Completes the opening: content, a first refresh, painting on, the timer started.
    void FinishOpen();
    // One tick of the editor's timer.
    void OnHostWindowTick();
    // The instance's update event with its code.
    void OnUpdateEvent(uint32_t uCode);
    // A custom event posted to the window; true when it was the update event.
    bool HandleCustomEvent(uint32_t uKind, uint32_t uCode);

    // UpdateAll.
    void slotUpdateAll();
    // Nothing: the window has no table of help pages (the product's help menu calls
    // Plugin::LaunchHelp itself).
    void slotLaunchHelp(uint uID);

    // The editor's frame (both names give the same object); null only while the window is
    // being taken apart.
    PluginFrame* GetFrame() const noexcept { return m_pFrame; }
    PluginFrame* GetPluginFrame() const noexcept { return m_pFrame; }
    // The window the alerts and dialogs belong to: a window of the editor frame; null while
    // it has none.
    Window* GetAlertParent() const;
    Native::HostWindow* GetHostWindow() const noexcept { return m_pHostWindow; }

    // The text of the definition's text table for key and context.
    String GetText(const String& strKey, const String& strContext) const;
    void GetFrameOrigin(int32_t& iX, int32_t& iY) const;
    void SetFrameOrigin(int32_t iX, int32_t iY);
    // Keeps the window's left and top; nothing changes unless both sides are above 0.
    void ResizeHostWindow(int32_t iWidth, int32_t iHeight);
    // Stores 0, 1 or 2; other values leave the stored mode as it was.
    void SetHostWindowMode(uint32_t uMode);
    // The stored mode when it is 1 or 2, else 0.
    uint32_t GetHostWindowMode() const;

    WindowRef GetParentWindow() const { return m_hParentWindow; }
    // The native window the editor draws in: its host window's, or the parent given.
    WindowRef GetNativeWindow() const;
    const SharedPtr<HostWindowHolder>& GetHostWindowHolder() const { return m_hostWindowHolder; }
    Plugin* GetPlugin() const { return m_pPlugin; }
    PluginDefinition* GetDefinition() const { return m_pDefinition; }
    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }

private:
    PluginDefinition* m_pDefinition;
    WindowRef m_hParentWindow;
    Plugin* m_pPlugin;
    SharedPtr<HostWindowHolder> m_hostWindowHolder;
    uint32_t m_uLastTickTime = 0;
    bool m_bTickedOnce = false;
    int32_t m_iFrameX;
    int32_t m_iFrameY;
    int32_t m_iWidth;
    int32_t m_iHeight;
    uint32_t m_uStoredMode = 0;
    PluginFrame* m_pFrame = nullptr;             // owned by the host window
    Native::HostWindow* m_pHostWindow = nullptr; // owned by the holder
};
} // namespace UI
