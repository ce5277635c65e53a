#pragma once

#include "Util/FilePath.h"
#include "host/app/PluginHook.h"
#include "host/devices/MIDIEvent.h"

#include <memory>
#include <vector>

namespace Travik
{
class DevicePool;
class MIDIBackend;
class MIDIPort;
} // namespace Travik

// The standalone host's plug-in hook: it holds the program's one core instance (host kind 0,
// 44100 Hz, stereo), keeps the command line for the core's queries, announces the core's
// auxiliary output buses, opens the machine's MIDI inputs when the core's editor fills the
// host window, and on every block hands the core first the MIDI received since the last
// block and then the audio.
//
// Threads: construction, destruction and the host queries on the UI thread (an instance-only
// construction on any thread, before SetUp on the UI thread). Process on the audio thread
// while the engine plays, or on the UI thread with the engine stopped; never on two threads
// at once.
class SAPlugin : public PluginHook
{
public:
    // What receives the core's requests to open an audio file: the main window.
    class FileOpener
    {
    public:
        virtual ~FileOpener() = default;
        virtual void OpenFile(const FilePath& path) = 0;
    };

    // Host query codes the core sends.
    static constexpr uint32_t kQueryArgumentCount = 0x807b5009;
    static constexpr uint32_t kQueryArgument = 0x800086a7;
    static constexpr uint32_t kRequestOpenFile = 0x8032db24;
    // Events read from one port at a time.
    static constexpr uint32_t kMidiReadSize = 1024;

    // The hook is always created with host kind 0, 44100 Hz and stereo, whatever the first
    // three arguments say. argv[0] .. argv[argc - 1] are kept (a null entry as an empty
    // text). pMIDI is the MIDI system the device pool opens its inputs through; null gives
    // PortMidi.
    SAPlugin(uint32_t uHostKind, uint32_t uChannels, uint32_t uSampleRate, int argc, char** argv,
             Travik::MIDIBackend* pMIDI = nullptr);
    // Makes only the core's instance, on any thread, while nothing else calls the hook; the
    // UI thread then calls SetUp once before it uses the hook (the constructor above does both).
    struct InstanceOnly
    {
    };
    SAPlugin(InstanceOnly, int argc, char** argv);
    // On the UI thread, once, after an instance-only construction: the device pool and its
    // MIDI inputs, the core's initialisation and its auxiliary buses. The calling thread
    // becomes the hook's UI thread. Does nothing without an instance.
    void SetUp(Travik::MIDIBackend* pMIDI = nullptr);
    // Whether a core with this description draws the whole host window.
    static bool EditorFillsWindow(const PluginDescription& description) { return description.bOptionC != 0; }
    // Closes the MIDI inputs it opened, uninitialises the core, then destroys the instance.
    ~SAPlugin() override;

    // One block of two channel buffers, processed in place. Allocates nothing.
    void Process(uint32_t uFrames, float** ppBuffers) noexcept;

    // Set once the main window exists; not owned.
    void SetMainWindow(FileOpener* pMainWindow) { m_pMainWindow = pMainWindow; }
    bool EditorFillsWindow() const { return m_bEditorFillsWindow; }
    const std::vector<String>& GetArguments() const { return m_vArguments; }
    // The MIDI inputs this hook opened, in the pool's order.
    size_t GetMidiInputCount() const { return m_vMidiInputs.size(); }

    // The argument count and argument queries, and the open-file request; 5 for any other
    // code, a buffer of fewer than 4 bytes or an index out of range; 6 for an open-file
    // request without a main window.
    int32_t OnHostQuery(uint32_t uLockIndex, uint32_t uCode, uint32_t uSize, void* pBuffer) override;
    // The standalone host ignores parameter edits and latency changes; it grants no request.
    void OnParameterEdit(int32_t, int32_t, float) override {}
    void OnLatencyChanged(int32_t) override {}
    bool OnHostRequest(int32_t, int32_t, int32_t, int32_t, int32_t*) override { return false; }

private:
    // One port's events in calls of at most kMidiStagingSize.
    void PassMidi(Travik::MIDIPort& port) noexcept;

    struct MidiInput
    {
        std::shared_ptr<Travik::MIDIPort> pPort;
        uint32_t uPoolIndex = 0;
    };

    std::vector<String> m_vArguments;
    bool m_bEditorFillsWindow = false;
    FileOpener* m_pMainWindow = nullptr;
    std::unique_ptr<Travik::DevicePool> m_pDevicePool;
    std::vector<MidiInput> m_vMidiInputs;
    std::vector<Travik::MIDIEvent> m_vMidiEvents;
    // The channel array handed to a core with auxiliary buses: the host's pair once for the
    // main output and once per bus.
    std::vector<float*> m_vBufferPointers;
};
