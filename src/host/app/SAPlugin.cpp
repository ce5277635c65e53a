#include "host/app/SAPlugin.h"

#include "host/devices/DevicePool.h"
#include "host/devices/DriverBridge.h"
#include "host/devices/MIDIBackend.h"
#include "host/devices/MIDIPort.h"

#include <algorithm>
#include <cstring>

namespace
{
// This hook is the only reader of its own pool's ports.
constexpr int32_t kMidiReaderId = 1;

// The word the core takes: status byte in bits 24-31, the two 7-bit data bytes below it.
uint32_t PackMidi(const Travik::MIDIEvent& event)
{
    const uint32_t uStatus = uint32_t(event.uCommand & 0xF0) | uint32_t(event.uChannel & 0x0F);
    return uStatus << 24 | uint32_t(event.uData1 & 0x7F) << 16 | uint32_t(event.uData2 & 0x7F) << 8;
}
} // namespace

SAPlugin::SAPlugin(uint32_t /*uHostKind*/, uint32_t /*uChannels*/, uint32_t /*uSampleRate*/, int argc, char** argv,
                   Travik::MIDIBackend* pMIDI)
    : SAPlugin(InstanceOnly{}, argc, argv)
{
    SetUp(pMIDI);
}

SAPlugin::SAPlugin(InstanceOnly, int argc, char** argv) : PluginHook(kHostStandalone, 44100.0f, 1, String())
{
    m_vMidiEvents.assign(kMidiReadSize, Travik::MIDIEvent());
    m_vBufferPointers.assign(2, nullptr);
    if (argc > 0 && argv != nullptr)
    {
        for (int i = 0; i < argc; ++i)
            m_vArguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
}

void SAPlugin::SetUp(Travik::MIDIBackend* pMIDI)
{
    // Without an instance (the binding failed and was shown) there is nothing to set up, and
    // asking for the description again would only repeat the alerts.
    if (!IsValid())
        return;

    const PluginDescription& description = GetHookConfig();
    m_bEditorFillsWindow = EditorFillsWindow(description);
    if (m_bEditorFillsWindow)
        m_pDevicePool = std::make_unique<Travik::DevicePool>(nullptr, nullptr,
                                                             pMIDI != nullptr ? pMIDI : &Travik::MIDIBackend::System());

    Initialize();
    MarkUIThread();

    // The core's auxiliary buses, named after the product and numbered from 2. A count the
    // core cannot take gives it none.
    const uint32_t uAuxBuses = description.uAuxOutputCount;
    if (uAuxBuses != 0 && uAuxBuses <= kMaxAuxBuses)
    {
        std::vector<AuxBus> vBuses(uAuxBuses);
        for (uint32_t i = 0; i < uAuxBuses; ++i)
        {
            vBuses[i].strName = String("%1 %2").Arg(String(description.szProductName)).Arg(i + 2);
            vBuses[i].iValue = 1;
        }
        SetAuxBuses(vBuses);
    }

    if (m_pDevicePool)
    {
        for (uint32_t i = 0; i < m_pDevicePool->GetMIDIInputCount(); ++i)
        {
            if (!m_pDevicePool->IsMIDIInputOpen(i) && m_pDevicePool->SetMIDIInputOpen(i, true))
                m_vMidiInputs.push_back({m_pDevicePool->GetMIDIInput(i), i});
        }
    }
    m_vBufferPointers.assign(2 * size_t(GetAuxBusCount()) + 2, nullptr);
}

SAPlugin::~SAPlugin()
{
    for (const MidiInput& input : m_vMidiInputs)
        m_pDevicePool->SetMIDIInputOpen(input.uPoolIndex, false);
    m_vMidiInputs.clear();
    Uninitialize();
    m_pDevicePool.reset();
}

void SAPlugin::Process(uint32_t uFrames, float** ppBuffers) noexcept
{
    MarkProcessThread();
    for (const MidiInput& input : m_vMidiInputs)
        PassMidi(*input.pPort);

    const uint32_t uAuxBuses = GetAuxBusCount();
    if (uAuxBuses == 0)
    {
        PluginHook::Process(uFrames, ppBuffers, false, false);
        return;
    }
    // The main output and every auxiliary bus play into the same two host buffers.
    for (size_t i = 0; i + 1 < m_vBufferPointers.size(); i += 2)
    {
        m_vBufferPointers[i] = ppBuffers[0];
        m_vBufferPointers[i + 1] = ppBuffers[1];
    }
    PluginHook::Process(uFrames, m_vBufferPointers.data(), false, false);
}

void SAPlugin::PassMidi(Travik::MIDIPort& port) noexcept
{
    // Cleared first: a port that delivers nothing leaves the buffer as it is.
    m_vMidiEvents.clear();
    port.ReadEvents(m_vMidiEvents, kMidiReaderId);
    uint32_t* pWords = MidiWords();
    uint32_t* pOffsets = MidiOffsets();
    uint32_t uPending = 0;
    for (const Travik::MIDIEvent& event : m_vMidiEvents)
    {
        if (uPending == kMidiStagingSize)
        {
            ProcessMidi(uPending, pWords, pOffsets);
            uPending = 0;
        }
        pWords[uPending] = PackMidi(event);
        pOffsets[uPending] = 0;
        ++uPending;
    }
    if (uPending != 0)
        ProcessMidi(uPending, pWords, pOffsets);
}

int32_t SAPlugin::OnHostQuery(uint32_t /*uLockIndex*/, uint32_t uCode, uint32_t uSize, void* pBuffer)
{
    constexpr int32_t kNoAnswer = 5;
    constexpr int32_t kNoMainWindow = 6;
    switch (uCode)
    {
    case kQueryArgumentCount:
    {
        if (uSize < 4 || pBuffer == nullptr)
            return kNoAnswer;
        const uint32_t uCount = uint32_t(m_vArguments.size());
        std::memcpy(pBuffer, &uCount, sizeof uCount);
        return 0;
    }
    case kQueryArgument:
    {
        if (uSize < 4 || pBuffer == nullptr)
            return kNoAnswer;
        uint32_t uIndex = 0;
        std::memcpy(&uIndex, pBuffer, sizeof uIndex);
        if (uIndex >= m_vArguments.size())
            return kNoAnswer;
        const String& strArgument = m_vArguments[uIndex];
        const size_t uLength = std::min<size_t>(strArgument.GetLength(), uSize - 1);
        auto* pText = static_cast<char*>(pBuffer);
        std::memcpy(pText, strArgument.GetCString(), uLength);
        pText[uLength] = '\0';
        return 0;
    }
    case kRequestOpenFile:
    {
        if (m_pMainWindow == nullptr)
            return kNoMainWindow;
        if (pBuffer == nullptr)
            return kNoAnswer;
        const auto* pText = static_cast<const char*>(pBuffer);
        const String strPath(pText, uint32_t(strnlen(pText, uSize)));
        FilePath path;
        path.Set(strPath);
        m_pMainWindow->OpenFile(path);
        return 0;
    }
    default:
        return kNoAnswer;
    }
}
