#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Util/FilePath.h"
#include "Util/String.h"
#include "Util/float_range.h"
#include "host/engine/SampleRange.h"
#include "host/app/StandaloneEditor.h"
#include "host/framework/ApplicationMainWindow.h"

class StandaloneCore;

namespace Atomic
{
class Command;
class CommandPipeLow;
} // namespace Atomic
namespace Util
{
class Preferences;
}
namespace Travik
{
class Clip;
class DevicePoolUI;
class EngineUI;
class PluginManager;
} // namespace Travik

namespace UI
{
class RealtimeProcessController;

// The standalone host's main window: the window tree in the host window's frame that shows
// the core's editor. It selects the audio device, drives the engine from the UI thread
// (commands through the engine's pipe, the engine's state polled every 33 ms), asks the core
// before the window closes and forwards the documents the system asks the program to open.
//
// Two modes, fixed at construction. Plug-in-only (the core's editor fills the window): no
// menus and no audio editor, the file commands do nothing, and the engine plays from the
// start so the core sounds at once. Otherwise the window is an audio editor: "&File",
// "&Edit" and "&Audio" menus, one audio file open at a time in the engine, saved back to
// WAV and processed offline through the core.
//
// Every failure the user caused or must know about is shown once as an alert; nothing is
// written over a file unless the new one was written whole. UI thread only.
class StandaloneMainWindow : public ApplicationMainWindow
{
    TAMBORO_OBJECT(UI::StandaloneMainWindow, UI::ApplicationMainWindow,
                   SLOTS((slotOpen), (slotClose), (slotConfirmClose), (slotSave), (slotSaveAs), (slotRunning),
                         (slotRewind), (slotPlay), (slotStop), (slotLoop), (slotProcess),
                         (slotSeek, (Travik::SampleIndex, position)),
                         (slotSetSelection, (const Travik::SampleRange&, selection), (const float_range&, band)),
                         (slotSelectAll), (slotFilenamesDropped, (const std::vector<String>&, strFilenames)),
                         (slotHostWindowClosing)))

public:
    // What the window is built over; nothing here is owned but the editor.
    struct Services
    {
        Travik::EngineUI* pEngine = nullptr;
        Travik::DevicePoolUI* pDevicePool = nullptr;
        Atomic::CommandPipeLow* pEnginePipe = nullptr;
        Atomic::CommandPipeLow* pDiskReaderPipe = nullptr;
        Travik::PluginManager* pPluginManager = nullptr;
        StandaloneCore* pCore = nullptr;
    };
    static constexpr uint32_t kPollIntervalMs = 33;

    // Makes the audio editor of editor mode, given the window and its playing flag; the window
    // owns what it makes. Without one (or when it makes none) the window keeps no selection
    // and shows no clip. Plug-in-only mode makes none.
    using EditorMaker = std::function<std::unique_ptr<StandaloneEditor>(StandaloneMainWindow&, bool* pbPlaying)>;

    StandaloneMainWindow(Context* pContext, Native::HostWindow* pHostWindow, const Services& services,
                         int32_t iEditorHeight, bool bPluginOnly, const EditorMaker& makeEditor = {});
    ~StandaloneMainWindow() override;
    StandaloneMainWindow(const StandaloneMainWindow&) = delete;
    StandaloneMainWindow& operator=(const StandaloneMainWindow&) = delete;

    bool IsPluginOnly() const noexcept { return m_bPluginOnly; }
    bool IsFileOpen() const noexcept { return m_bFileOpen; }
    const FilePath& GetCurrentFile() const noexcept { return m_currentFile; }
    Travik::Clip* GetClip() const noexcept { return m_pClip; }
    uint32_t GetClipId() const noexcept { return m_uClipId; }
    Travik::SampleIndex GetAnchor() const noexcept { return m_anchor; }
    bool IsPlaying() const noexcept { return m_bPlaying; }
    RealtimeProcessController* GetController() const noexcept { return m_pController.get(); }
    StandaloneEditor* GetEditor() const noexcept { return m_pEditor.get(); }

    // Opens an audio file into the engine and the editor (a file already open is closed
    // first); an alert when the engine cannot. Nothing in plug-in-only mode.
    void OpenFile(const FilePath& path);
    // Writes the open clip to a WAV file of 32-bit floats at the engine's rate; the file
    // takes the path's place only when written whole. False when nothing was written.
    bool WriteClipToFile(const FilePath& path);
    // Completes what came back through both pipes and follows the engine's play position
    // and playing state. Every kPollIntervalMs from the host window's timer.
    void PollEngine();
    // Called at the end of every poll (diagnostics of the program); empty: none.
    void SetPollObserver(std::function<void()> fnObserver) { m_fnPollObserver = std::move(fnObserver); }
    // Hands the pending document to the core.
    void ForwardPendingDocument();
    // Sends the loop region and the stop sample that follow the selection.
    void UpdateLoopAndStopSample();

    void slotOpen();
    void slotClose();
    void slotConfirmClose();
    // The host window is closing (its native window still exists): the core's editor inside
    // it closes first.
    void slotHostWindowClosing();
    void slotSave();
    void slotSaveAs();
    // The status bar's running button has no effect on the engine.
    void slotRunning() {}
    void slotRewind();
    void slotPlay();
    void slotStop();
    void slotLoop() { UpdateLoopAndStopSample(); }
    void slotProcess();
    void slotSeek(Travik::SampleIndex position);
    void slotSetSelection(const Travik::SampleRange&, const float_range&) { UpdateLoopAndStopSample(); }
    void slotSelectAll();
    void slotFilenamesDropped(const std::vector<String>& strFilenames);

protected:
    void OnGeometryChanged() override;

private:
    static void OnIdle(void* pData);
    void InstallMenus();
    void Send(Atomic::Command* pCommand);
    Travik::SampleRange ReadSelection();
    // Shows an alert with the caption and the text (the alert shows only the text).
    void Alert(const String& strCaption, const String& strText);
    // The preference store of the application of the window's UI context; null without one.
    Util::Preferences* GetPreferences();

    Travik::EngineUI* m_pEngine;
    Travik::DevicePoolUI* m_pDevicePool;
    Atomic::CommandPipeLow* m_pEnginePipe;
    Atomic::CommandPipeLow* m_pDiskReaderPipe;
    Travik::PluginManager* m_pPluginManager;
    StandaloneCore* m_pCore;
    std::unique_ptr<StandaloneEditor> m_pEditor;
    std::unique_ptr<RealtimeProcessController> m_pController;
    bool m_bPlaying = false;
    String m_strPendingDocument;
    Travik::SampleIndex m_anchor = 0;
    uint32_t m_uClipCounter = 0;
    uint32_t m_uClipId = 0;
    Travik::Clip* m_pClip = nullptr;
    bool m_bFileOpen = false;
    FilePath m_currentFile;
    int32_t m_iEditorHeight;
    bool m_bPluginOnly;
    // A failed engine start is shown once, not at every play.
    bool m_bStartErrorShown = false;
    std::function<void()> m_fnPollObserver;
};
} // namespace UI
