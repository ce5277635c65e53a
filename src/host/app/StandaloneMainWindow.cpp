/*
 * Runs the standalone host's window: it opens and saves clips, drives the transport and sends
 * files through the core. User actions arrive as slots, which change the window's own state and
 * send commands to the engine through Send. The way back is PollEngine, which reads the engine's
 * position and playing state and passes the position to the editor. The playing flag, the anchor
 * and the current clip are shared by nearly all the slots. In plug-in-only mode there are no
 * menus, editor or files, and playback starts at construction.
 */
#include "host/app/StandaloneMainWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Cursor.h"
#include "UI/Frame.h"
#include "UI/Native/Alert.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/PopupMenu.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/Preferences.h"
#include "host/app/FileProcessing.h"
#include "host/app/RealtimeProcessController.h"
#include "host/app/StandaloneCore.h"
#include "host/app/StandaloneEditor.h"
#include "host/devices/DeviceDescriptor.h"
#include "host/devices/DevicePoolUI.h"
#include "host/devices/PluginManager.h"
#include "host/engine/Clip.h"
#include "host/engine/EditList.h"
#include "host/engine/EngineUI.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/RemoveClipCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetAnchorSampleCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetStopSampleCommand.h"

namespace UI
{
namespace
{
// OpenFile stores the folder of the last opened file under this key; the open and process dialogs
// start there.
constexpr const char* kLastFolderKey = "LastFolder";
constexpr const char* kWavFilter = "WAV Files (*.wav)";
constexpr const char* kWavPattern = "*.wav";
// Frames per block when a clip is written out.
constexpr uint32_t kWriteBlockFrames = 2048;

// One row of a menu table. InstallMenus reads only the title of a separator row, so its other
// members stay zero or null.
struct MenuEntry
{
    const char* pszTitle; // null: a separator
    char cKey;            // 0: no shortcut
    uint32_t uModifiers;
    const char* pszSlot;
};

constexpr uint32_t kControl = Native::PopupMenu::kShortcutControl;
constexpr uint32_t kControlShift = Native::PopupMenu::kShortcutControl | Native::PopupMenu::kShortcutShift;

// The items whose slots this window does not declare are shown and do nothing.
const std::vector<MenuEntry> kFileMenu = {
    {"&Open...", 'O', kControl, "1slotOpen()"}, {nullptr, 0, 0, nullptr},
    {"&Close", 'W', kControl, "1slotClose()"},  {nullptr, 0, 0, nullptr},
    {"&Save", 'S', kControl, "1slotSave()"},    {"Save &As...", 'S', kControlShift, "1slotSaveAs()"},
};
const std::vector<MenuEntry> kEditMenu = {
    {"&Undo", 'Z', kControl, "1slotUndo()"},
    {"&Redo", 'Z', kControlShift, "1slotRedo()"},
    {"&Show Undo History", 0, 0, "1slotViewUndo()"},
    {nullptr, 0, 0, nullptr},
    {"Select &All", 'A', kControl, "1slotSelectAll()"},
    {nullptr, 0, 0, nullptr},
    {"Cu&t", 'X', kControl, "1slotCut()"},
    {"&Copy", 'C', kControl, "1slotCopy()"},
    {"&Paste", 'V', kControl, "1slotPaste()"},
    {"&Delete", 0, 0, "1slotDelete()"},
    {nullptr, 0, 0, nullptr},
    {"&Preferences...", 0, 0, "1slotShowPreferences()"},
    {"Preset &Guide...", 0, 0, "1slotShowPresetGuide()"},
    {"Progress...", 0, 0, "1slotShowProgress()"},
};
const std::vector<MenuEntry> kAudioMenu = {
    {"&Play", 'P', kControl, "1slotPlay()"},
    {"&Stop", 0, 0, "1slotStop()"},
    {nullptr, 0, 0, nullptr},
    {nullptr, 0, 0, nullptr},
    {"Configure...", 0, 0, "1slotConfigureAudioDevice()"},
};

// The cursor shows busy from construction to the end of the scope, on every path.
class BusyCursor
{
public:
    explicit BusyCursor(Window* pWindow) : m_pWindow(pWindow) { m_pWindow->SetCursor(Cursor(Cursor::Busy)); }
    ~BusyCursor() { m_pWindow->SetCursor(Cursor(Cursor::Arrow)); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    // Not owned; the window must outlive the scope, because the destructor sets its cursor again.
    Window* m_pWindow;
};
} // namespace

StandaloneMainWindow::StandaloneMainWindow(Context* pContext, Native::HostWindow* pHostWindow, const Services& services,
                                           int32_t iEditorHeight, bool bPluginOnly, const EditorMaker& makeEditor)
    : ApplicationMainWindow(pContext, pHostWindow)
    , m_pEngine(services.pEngine)
    , m_pDevicePool(services.pDevicePool)
    , m_pEnginePipe(services.pEnginePipe)
    , m_pDiskReaderPipe(services.pDiskReaderPipe)
    , m_pPluginManager(services.pPluginManager)
    , m_pCore(services.pCore)
    , m_iEditorHeight(iEditorHeight)
    , m_bPluginOnly(bPluginOnly)
{
    // Comes before the editor is made, since the editor's constructor hands its overlay to this
    // controller. Without a plug-in manager the controller gets a null element host.
    m_pController = std::make_unique<RealtimeProcessController>(
        m_pEngine, m_pDiskReaderPipe, m_pPluginManager ? m_pPluginManager->GetElementHost() : nullptr);
    Connect(this, "2sigFilenamesDropped(const std::vector<String>&)", this,
            "1slotFilenamesDropped(const std::vector<String>&)");
    Connect(pHostWindow, "2sigConfirmClose()", this, "1slotConfirmClose()");
    Connect(pHostWindow, "2sigPreDestroy()", this, "1slotHostWindowClosing()");

    // The default device: ALSA's when there is a sound card, otherwise the empty descriptor,
    // which gives the null device, so the engine always has a clock to play by.
    if (m_pDevicePool)
    {
        Travik::DriverBridge::DeviceDescriptor device;
        m_pDevicePool->GetDefaultAudioDevice(device);
        m_pDevicePool->SelectAudioDevice(device.iDriverType, device.uDeviceId);
    }
    if (!m_bPluginOnly)
    {
        // The maker may be empty, which leaves m_pEditor null; the methods below check for that
        // before they use it.
        InstallMenus();
        if (makeEditor)
            m_pEditor = makeEditor(*this, &m_bPlaying);
    }

    GetFrame()->SetMainWindow(this);
    // Polling begins only once the controller and editor are in place, because PollEngine uses the
    // controller without a null check.
    pHostWindow->SetIdleCallback(&StandaloneMainWindow::OnIdle, this);
    StartTimer(kPollIntervalMs);
    if (m_bPluginOnly)
        slotPlay();
    ForwardPendingDocument();
}

StandaloneMainWindow::~StandaloneMainWindow()
{
    // Closing the file needs the editor, the controller and the pipes, so it comes before any of
    // them is taken down.
    if (m_bFileOpen)
        slotClose();
    if (m_pEngine)
        m_pEngine->Stop();
    // The callback holds a plain pointer to this window and polls the controller, so it is removed
    // before the controller goes.
    GetHostWindow()->SetIdleCallback(nullptr, nullptr);
    // The controller goes before the editor, because it was given an overlay that comes from the
    // editor's view.
    m_pController.reset();
    m_pEditor.reset();
}

// The idle callback is a plain function with a data pointer; pData is the window passed to
// SetIdleCallback in the constructor.
void StandaloneMainWindow::OnIdle(void* pData)
{
    static_cast<StandaloneMainWindow*>(pData)->PollEngine();
}

// Builds the three menus from the tables above, with this window as the receiver of every item's
// slot. A host window without a menu bar gets no menus.
void StandaloneMainWindow::InstallMenus()
{
    Native::MenuBar* pBar = GetHostWindow()->GetMenuBar();
    if (!pBar)
        return;
    const std::pair<const char*, const std::vector<MenuEntry>*> menus[] = {
        {"&File", &kFileMenu}, {"&Edit", &kEditMenu}, {"&Audio", &kAudioMenu}};
    for (const auto& [pszTitle, pEntries] : menus)
    {
        SharedPtr<Native::PopupMenu> menu(new Native::PopupMenu);
        pBar->InstallMenu(pszTitle, menu, true);
        for (const MenuEntry& entry : *pEntries)
        {
            if (!entry.pszTitle)
                menu->AddSeparator();
            else
                menu->InsertItem(false, entry.pszTitle, false, this, std::nullopt, entry.pszSlot, entry.uModifiers,
                                 uint32_t(entry.cKey), SharedPtr<Native::PopupMenu>(), std::nullopt, std::nullopt);
        }
    }
    pBar->RenumberCommandIds();
}

void StandaloneMainWindow::OnGeometryChanged()
{
    if (!m_pEditor)
        return;
    // The menu strip is drawn over the top of the frame.
    const Native::MenuBar* pBar = GetHostWindow()->GetMenuBarIfAny();
    // Without a menu bar, or with a bar that has no strip, nothing covers the frame and the editor
    // starts at row 0.
    const int32_t iTop = pBar && pBar->GetStrip() ? Native::MenuBar::kStripHeight : 0;
    m_pEditor->Layout(iTop, GetWidth(), GetHeight());
}

// Takes ownership of the command: it goes into the engine's pipe, or is deleted here when there is
// no pipe. Callers can therefore pass a new object and must not touch it afterwards.
void StandaloneMainWindow::Send(Atomic::Command* pCommand)
{
    if (m_pEnginePipe)
        m_pEnginePipe->Send(pCommand);
    else
        delete pCommand;
}

void StandaloneMainWindow::Alert(const String& strCaption, const String& strText)
{
    Native::ShowMessage(this, strCaption, strText);
}

// Null when the context has no application; callers then start their dialogs without a folder and
// store nothing.
Util::Preferences* StandaloneMainWindow::GetPreferences()
{
    Application* pApplication = GetFrame()->GetContext()->m_pApplication;
    return pApplication ? pApplication->GetPreferences() : nullptr;
}

// ---- Files

void StandaloneMainWindow::slotOpen()
{
    if (m_bPluginOnly)
        return;
    Util::Preferences* pPreferences = GetPreferences();
    const FolderPath start(pPreferences ? pPreferences->GetString(kLastFolderKey, "") : String());
    const FilePath path = Native::ShowOpenFileDialog(start, "", kWavFilter, kWavPattern, 0, {}, {}, ".wav",
                                                     "Select an audio file", GetHostWindow()->GetNativeWindow(), 0, 0,
                                                     0, 0, nullptr, false, nullptr, nullptr, nullptr, false);
    if (!path.IsEmpty())
        OpenFile(path);
}

// Loads the clip first and changes the window's state only after that succeeds. The engine and the
// core then take the clip's rate, the stop sample and anchor are reset, and the editor and
// controller receive the clip last.
void StandaloneMainWindow::OpenFile(const FilePath& path)
{
    if (m_bPluginOnly || !m_pEngine)
        return;
    // Stays busy for the whole method, including the error message below, since the scope ends at
    // the return.
    BusyCursor busy(this);
    // The old file closes before the new one is loaded, so a failed open leaves the window with no
    // file.
    if (m_bFileOpen)
        slotClose();
    // The counter moves on even when loading fails, so a new clip does not reuse the id named in
    // an earlier RemoveClipCommand.
    const uint32_t uClipId = ++m_uClipCounter;
    Travik::ErrorContext error("");
    FilePath temporary;
    Travik::Clip* pClip = nullptr;
    m_pEngine->AddClip(error, uClipId, 0, path, FilePath(), temporary, pClip, nullptr);
    if (error.IsFailed() || !pClip)
    {
        Alert("Can't open file",
              String("An error occurred while opening the selected file (0x%1)").Arg(error.GetCode(), 16));
        return;
    }
    const float fRate = pClip->GetSampleRate(0);
    m_pEngine->SetSampleRate(fRate);
    // The core processes at the clip's rate from now on.
    if (m_pCore)
        m_pCore->SetSampleRate(fRate);
    // The anchor is where Stop returns when nothing is selected; a new clip starts with it at 0,
    // here and in the engine.
    m_anchor = 0;
    Send(new Travik::SetStopSampleCommand(pClip->GetLength(0), true));
    Send(new Travik::SetAnchorSampleCommand(m_anchor, true));
    m_uClipId = uClipId;
    m_pClip = pClip;
    m_bFileOpen = true;
    m_currentFile = path;
    if (m_pEditor)
        m_pEditor->SetClip(pClip, path.GetString());
    m_pController->SetClip(pClip);
    if (Util::Preferences* pPreferences = GetPreferences())
        pPreferences->SetString(kLastFolderKey, path.GetFolder().GetString());
}

// Stops and rewinds first, then lets the editor and controller drop the clip, and only then sends
// the command that removes it. Removing it earlier would leave them showing or reading a clip that
// is on its way out. Does nothing without an open file, so it can be called freely.
void StandaloneMainWindow::slotClose()
{
    if (!m_bFileOpen)
        return;
    Send(new Travik::PlayStopCommand(false));
    m_bPlaying = false;
    Send(new Travik::SeekCommand(0));
    Send(new Travik::SetStopSampleCommand(0, false));
    if (m_pEditor)
        m_pEditor->ClearClip();
    m_pController->Clear();
    // This command goes to the disk reader's pipe, not through Send, and must carry the clip's id
    // before the id is reset below.
    if (m_pDiskReaderPipe)
        m_pDiskReaderPipe->Send(new Travik::RemoveClipCommand(m_uClipId));
    m_uClipId = 0;
    m_pClip = nullptr;
    m_bFileOpen = false;
    m_currentFile = FilePath();
}

void StandaloneMainWindow::slotSave()
{
    if (m_bFileOpen)
        WriteClipToFile(m_currentFile);
}

// A chosen name of take becomes take.wav. The added extension can name a file the dialog never
// asked about, hence the second question; Cancel there leaves the file alone.
void StandaloneMainWindow::slotSaveAs()
{
    if (!m_bFileOpen)
        return;
    FilePath path = Native::ShowSaveFileDialog(m_currentFile.GetFolder(), m_currentFile.GetFileName(), kWavFilter,
                                               kWavPattern, 0, "Save File As", GetHostWindow()->GetNativeWindow(), 0, 0,
                                               0, 0, nullptr, nullptr, nullptr, false, false, nullptr, nullptr);
    if (path.IsEmpty())
        return;
    if (!path.GetString().EndsWith(".wav", false))
    {
        // The dialog asked about the name without the extension: ask again for the real one.
        path = FilePath(path.GetString() + ".wav");
        if (Util::File(path).Exists() &&
            !Native::AskOkCancel(this, "Save File As",
                                 String("%1 already exists. Do you want to replace it?").Arg(path.GetFileName())))
            return;
    }
    WriteClipToFile(path);
}

// Copies the clip block by block into a WAV file of 32-bit float samples at the engine's rate.
// Returns true only when the file was finished, except in plug-in-only mode, where there is
// nothing to write and it returns true at once. Each failure after the first checks ends in the
// same alert.
bool StandaloneMainWindow::WriteClipToFile(const FilePath& path)
{
    if (m_bPluginOnly)
        return true;
    if (!m_pClip || !m_pEngine)
        return false;
    bool bWritten = false;
    try
    {
        std::unique_ptr<Travik::EditList::Reader> pReader = m_pClip->CreateReader(0);
        const uint32_t uChannels = m_pClip->GetChannelCount();
        Audio::StreamFormat format;
        format.uChannels = uChannels;
        format.uBytesPerSample = 4;
        format.uSampleRate = uint32_t(m_pEngine->GetSampleRate());
        format.bFloat = true;
        Audio::Encode::WAV::Encoder encoder(path, format);
        encoder.WriteHeader();
        // Samples are interleaved, so the buffer holds frames times channels: 4096 floats for a
        // stereo clip.
        std::vector<float> block(size_t(kWriteBlockFrames) * uChannels);
        const Travik::SampleCount length = m_pClip->GetLength(0);
        // A null reader skips the loop and the finish, and so ends as a failed write.
        bool bComplete = pReader != nullptr;
        for (Travik::SampleIndex position = 0; bComplete && position < length;)
        {
            // The last block is cut to what is left: 5000 samples are written as 2048, 2048 and
            // 904.
            const uint32_t uFrames = uint32_t(std::min<Travik::SampleCount>(kWriteBlockFrames, length - position));
            pReader->Seek(position);
            uint32_t uRead = 0;
            int iError = 0;
            // A read that returns fewer frames than asked counts as a failure, because the rest of
            // the block would hold old samples.
            if (!m_pClip->ReadFloat(*pReader, uFrames, block.data(), &uRead, &iError) || uRead < uFrames)
            {
                bComplete = false;
                break;
            }
            encoder.WriteFloatInterleaved(uFrames, block.data());
            position += uFrames;
        }
        // An incomplete file never takes the path's place: the encoder drops it unfinished.
        if (bComplete)
        {
            encoder.Finish();
            // Set only after Finish returns, so an exception from Finish still reports the file as
            // not written.
            bWritten = true;
        }
    }
    catch (const Util::Exception::FileIO&)
    {
    }
    catch (const Audio::Encode::Exception::EncodeError&)
    {
    }
    if (!bWritten)
        Alert("Error Saving File", String("The file %1 could not be written").Arg(path.GetString()));
    return bWritten;
}

// Closing goes ahead unless the core says no; without a core there is nobody to ask.
void StandaloneMainWindow::slotConfirmClose()
{
    if (m_pCore && !m_pCore->ConfirmClose())
        GetHostWindow()->RejectClose();
}

void StandaloneMainWindow::slotHostWindowClosing()
{
    if (m_pCore)
        m_pCore->CloseEditor();
}

void StandaloneMainWindow::slotFilenamesDropped(const std::vector<String>& strFilenames)
{
    if (strFilenames.empty())
        return;
    // Only the first of several dropped files is used.
    m_strPendingDocument = strFilenames.front();
    // This clears the pending name when the path is too long, so a name that is still set
    // afterwards, with a core present, means the document was handed over.
    ForwardPendingDocument();
    // A dropped document reached the core, which reports its own failures.
    if (!m_strPendingDocument.IsEmpty() && m_pCore)
        GetHostWindow()->MarkDropUsed();
}

// Hands the pending name to the core. Without a core the name is kept and nothing is sent.
void StandaloneMainWindow::ForwardPendingDocument()
{
    if (m_strPendingDocument.IsEmpty() || !m_pCore)
        return;
    const char* pszPath = m_strPendingDocument.GetCString();
    const size_t uLength = std::strlen(pszPath);
    // A path cut short could name another file: refuse it whole.
    if (uLength >= StandaloneCore::kDocumentBufferSize)
    {
        Alert("Can't open file", String("The path of the document is too long: %1").Arg(m_strPendingDocument));
        m_strPendingDocument = String();
        return;
    }
    // The buffer starts as all zeros, and at most 1023 bytes are copied, so the path is always
    // terminated. A path of 1024 bytes was refused above.
    char acBuffer[StandaloneCore::kDocumentBufferSize] = {};
    std::memcpy(acBuffer, pszPath, uLength);
    m_pCore->OpenDocument(acBuffer);
}

// ---- Transport

Travik::SampleRange StandaloneMainWindow::ReadSelection()
{
    // GetSelection requires a band to fill; the transport uses only the sample range and drops it.
    float_range band;
    if (m_bPluginOnly || !m_pEditor)
        return Travik::SampleRange{};
    return m_pEditor->GetSelection(band);
}

// Turns the selection and the loop button into engine commands. In a clip of 1000 samples with no
// selection, the range becomes 0 to 999, since the last sample is inclusive. The stop sample is
// then 999, and the loop region is 0 to 999 with the loop on or empty with it off.
void StandaloneMainWindow::UpdateLoopAndStopSample()
{
    if (m_bPluginOnly)
        return;
    Travik::SampleRange selection = ReadSelection();
    const Travik::SampleCount length = m_pEditor ? m_pEditor->GetLength() : 0;
    if (selection.IsEmpty() && length != 0)
        selection = {0, length - 1};
    const bool bLoop = m_pEditor && m_pEditor->IsLoopOn();
    Send(new Travik::SetLoopRegionEngineCommand(bLoop ? selection : Travik::SampleRange{}));
    // An empty selection of an empty clip stops at 0.
    Send(new Travik::SetStopSampleCommand(selection.IsEmpty() ? 0 : selection.last, true));
}

// Selects the whole clip and moves both play position and anchor to 0. An empty clip gives an
// empty selection, because length - 1 would not be a valid last sample.
void StandaloneMainWindow::slotSelectAll()
{
    if (m_bPluginOnly)
        return;
    const Travik::SampleCount length = m_pEditor ? m_pEditor->GetLength() : 0;
    const Travik::SampleRange all = length != 0 ? Travik::SampleRange{0, length - 1} : Travik::SampleRange{};
    if (m_pEditor)
        m_pEditor->SetSelection(all, float_range{});
    Send(new Travik::SeekCommand(0));
    m_anchor = 0;
    Send(new Travik::SetAnchorSampleCommand(0, true));
    // Comes after SetSelection, because it reads the selection back from the editor.
    UpdateLoopAndStopSample();
}

// Starts the engine if it is not running, then sends the play command. The shown-once flag is
// shared with slotProcess, so a start failure reported by one is not reported again by the other.
void StandaloneMainWindow::slotPlay()
{
    if (m_pEngine && m_pEngine->GetState() != Travik::EngineUI::kRunning)
    {
        String strError;
        // A failed start is shown once; the play command goes out either way.
        if (!m_pEngine->Start(strError) && !m_bStartErrorShown)
        {
            m_bStartErrorShown = true;
            Alert("Audio Error", String("The audio device could not be started: %1").Arg(strError));
        }
    }
    Send(new Travik::PlayStopCommand(true));
    // Set at once so the display need not wait; the next poll replaces it with the engine's own
    // answer.
    m_bPlaying = true;
}

// Stops and goes back to where playback should begin again. With 500 to 900 selected that is 500;
// with no selection and the anchor at 200 it is 200.
void StandaloneMainWindow::slotStop()
{
    Send(new Travik::PlayStopCommand(false));
    m_bPlaying = false;
    const Travik::SampleRange selection = ReadSelection();
    Send(new Travik::SeekCommand(selection.IsEmpty() ? m_anchor : selection.first));
}

// Moves the anchor as well as the position; otherwise a later Stop without a selection would jump
// back to the old anchor.
void StandaloneMainWindow::slotRewind()
{
    Send(new Travik::SeekCommand(0));
    m_anchor = 0;
    Send(new Travik::SetAnchorSampleCommand(0, true));
}

// Makes the chosen position the new anchor too, so Stop returns to it when nothing is selected.
void StandaloneMainWindow::slotSeek(Travik::SampleIndex position)
{
    Send(new Travik::SeekCommand(position));
    m_anchor = position;
    Send(new Travik::SetAnchorSampleCommand(position, true));
}

// The regular link from the engine back to the window. It works through the pipes' low queues and
// the controller first, then reads the position and playing state, so these reflect what was just
// handled.
void StandaloneMainWindow::PollEngine()
{
    if (m_pEnginePipe)
        m_pEnginePipe->ProcessLowQueue();
    if (m_pDiskReaderPipe)
        m_pDiskReaderPipe->ProcessLowQueue();
    m_pController->Poll();
    if (m_pEngine)
    {
        Travik::SampleIndex position = 0;
        m_pEngine->GetPosition(position);
        if (!m_bPluginOnly && m_pEditor)
            m_pEditor->SetPlayHead(position);
        bool bPlaying = false;
        m_pEngine->IsPlaying(bPlaying);
        // The editor was given the address of this flag, so the update reaches it without a call.
        m_bPlaying = bPlaying;
    }
    // Runs last, so an observer sees the state this poll has already updated.
    if (m_fnPollObserver)
        m_fnPollObserver();
}

// ---- Processing through the core

void StandaloneMainWindow::slotProcess()
{
    // Nothing to process without an open file or a core.
    if (!m_bFileOpen || !m_pCore || !m_pEngine)
        return;
    // Must come before ProcessFile: the core's Process then runs on this thread, and it may not
    // run on the audio thread at the same time.
    m_pEngine->Stop();
    Util::Preferences* pPreferences = GetPreferences();
    const FolderPath start(pPreferences ? pPreferences->GetString(kLastFolderKey, "") : String());
    const String strBase = m_currentFile.GetBaseName();
    // A base name of kick is offered as kick_processed.wav.
    const FilePath output = Native::ShowSaveFileDialog(
        start, String("%1_processed.wav").Arg(strBase), kWavFilter, kWavPattern, 0, "Save Processed File As...",
        GetHostWindow()->GetNativeWindow(), 0, 0, 0, 0, nullptr, nullptr, nullptr, false, false, nullptr, nullptr);
    if (output.IsEmpty())
        return;
    Standalone::ProcessResult result;
    {
        // The inner scope ends before the switch, so the arrow cursor is back before any message
        // is shown.
        BusyCursor busy(this);
        // Works from the file's path and not from the loaded clip, so it reads the file as it is
        // on disk.
        result = Standalone::ProcessFile(m_currentFile, output, *m_pCore);
    }
    switch (result)
    {
    case Standalone::ProcessResult::kDone:
    {
        String strError;
        if (!m_pEngine->Start(strError) && !m_bStartErrorShown)
        {
            m_bStartErrorShown = true;
            Alert("Audio Error", String("The audio device could not be started: %1").Arg(strError));
        }
        break;
    }
    case Standalone::ProcessResult::kEmpty:
        Alert("Empty File", String("The file %1 has no samples").Arg(m_currentFile.GetString()));
        break;
    case Standalone::ProcessResult::kUnreadable:
        Alert("Error Loading File", String("The file %1 could not be loaded").Arg(m_currentFile.GetString()));
        break;
    // This message names the output path; the two before it name the input file.
    case Standalone::ProcessResult::kWriteFailed:
        Alert("Error Encoding File", String("The file %1 could not be written").Arg(output.GetString()));
        break;
    }
}
} // namespace UI
