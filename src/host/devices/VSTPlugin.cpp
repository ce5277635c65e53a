/*
 * Loads a VST 2 effect from a shared object and drives it for the engine. The constructor finds
 * the entry, OpenEffect makes and prepares the effect, and ReadPrograms then stores a state for
 * each program, which SelectProgram later puts back. Calls into the effect go through Dispatch or
 * the function pointers in its record; its own calls arrive at HostCallback, which finds the
 * instance and passes them to Answer. A refused effect leaves m_pEffect null, and the methods that
 * use the effect rely on it being set. Process works in buffers made during opening, and
 * CopyOutputs reads what its last slice left there.
 */
#include "host/devices/VSTPlugin.h"

#include "host/devices/MIDIEvent.h"
#include "host/framework/DynamicLibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Travik
{
namespace
{
constexpr uint32_t kTextCapacity = 1024;
// An effect with more programs than this gets no stored programs at all, not the first 256.
constexpr uint32_t kMaxStoredPrograms = 256;
constexpr int32_t kMaxStateParameters = 10000;
constexpr const char kHostName[] = "Travik";

// The plug-in whose effect is being made on this thread: the effect may call back from
// inside its entry, before resvd1 holds its plug-in.
thread_local VSTPlugin* t_pLoading = nullptr;

// deltaFrames of an event dTimeMs into the block: rounded half away from zero, within
// 0 .. the largest 32-bit signed value (the field is signed).
int32_t DeltaFramesOf(double dTimeMs, float fSampleRate)
{
    // 10 ms at 48000 Hz gives frame 480; 0.01 ms at 44100 Hz gives 0.441, which rounds to 0.
    const double dFrames = std::round(dTimeMs * double(fSampleRate) * 0.001);
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up at 0.
    if (!(dFrames > 0.0))
        return 0;
    // Converting a double beyond the int32_t range is undefined, so the limit is tested before the
    // cast.
    if (dFrames >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(dFrames);
}
} // namespace

VSTPlugin::VSTPlugin(const FilePath& path, uint32_t uSampleRate, uint32_t uChannelConfig, bool bScanOnly,
                     const checked_uint& uBlockSize)
    : Plugin(float(uSampleRate), uChannelConfig)
    , m_pLibrary(std::make_unique<Util::DynamicLibrary>(path))
    , m_path(path)
    , m_uBlockSize(uBlockSize)
{
    // Filled in before the entry runs, since the effect may ask for the time from inside it and
    // gets a pointer to this very record.
    m_timeInfo.sampleRate = double(GetSampleRate());
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.flags = VST2::kVstTransportPlaying;
    try
    {
        if (!LoadLibrary())
            return;
        m_entry = reinterpret_cast<VST2::EntryProc>(m_pLibrary->GetSymbol("main"));
        if (m_entry == nullptr)
            m_entry = reinterpret_cast<VST2::EntryProc>(m_pLibrary->GetSymbol("VSTPluginMain"));
        if (m_entry == nullptr)
            return;
        if (!OpenEffect(m_entry, bScanOnly))
            return;
        // Asked once and kept, so that Process reads a flag on the audio thread instead of calling
        // the dispatcher.
        m_bSynth = IsSynth();
        if (!bScanOnly)
            ReadPrograms();
    }
    catch (...)
    {
        // An exception makes the plug-in invalid instead of leaving the constructor. The loading
        // pointer is cleared because OpenEffect may have been cut short while it still named this
        // object.
        t_pLoading = nullptr;
        m_pEffect = nullptr;
    }
}

VSTPlugin::~VSTPlugin()
{
    if (m_pEffect != nullptr)
        Dispatch(VST2::effClose);
    m_pEffect = nullptr;
    m_pLibrary.reset();
}

bool VSTPlugin::LoadLibrary()
{
    return m_pLibrary->Load();
}

// Needs a non-null m_pEffect. The effect may call HostCallback before this returns, so members
// that Answer changes can change during any dispatch.
VST2::intptr VSTPlugin::Dispatch(int32_t iOpcode, int32_t iIndex, VST2::intptr value, void* ptr, float fOpt)
{
    return m_pEffect->dispatcher(m_pEffect, iOpcode, iIndex, value, ptr, fOpt);
}

bool VSTPlugin::OpenEffect(VST2::EntryProc entry, bool bScanOnly)
{
    t_pLoading = this;
    VST2::AEffect* pEffect = entry(&VSTPlugin::HostCallback);
    if (pEffect == nullptr)
    {
        t_pLoading = nullptr;
        return false;
    }
    // Both links are made before effOpen: Dispatch goes through m_pEffect, and calls back during
    // opening find this object through resvd1 once t_pLoading is cleared.
    m_pEffect = pEffect;
    pEffect->resvd1 = reinterpret_cast<VST2::intptr>(this);
    t_pLoading = nullptr;

    Dispatch(VST2::effOpen);
    // Later code calls these three pointers without testing them, so an effect lacking one is
    // turned away here. It has already been opened, hence the effClose.
    if (pEffect->processReplacing == nullptr || pEffect->setParameter == nullptr || pEffect->getParameter == nullptr ||
        !HasEditor())
    {
        Dispatch(VST2::effClose);
        m_pEffect = nullptr;
        return false;
    }
    // A scanned effect stays open but gets no work buffers; m_uWorkChannels remains 0, which makes
    // Process return at once.
    if (bScanOnly)
        return true;

    Dispatch(VST2::effSetBlockSize, 0, VST2::intptr(GetBlockSize()));
    Dispatch(VST2::effSetSampleRate, 0, 0, nullptr, GetSampleRate());
    // The counts are signed, so negatives are ruled out before the casts. The limit also bounds
    // the buffers: 2048 channels of 8192 frames are 16,777,216 floats, or 64 MiB.
    if (pEffect->numOutputs < 0 || uint32_t(pEffect->numOutputs) > kMaxOutputs || pEffect->numInputs < 0 ||
        uint32_t(pEffect->numInputs) > kMaxOutputs)
    {
        Dispatch(VST2::effClose);
        m_pEffect = nullptr;
        return false;
    }
    for (int32_t i = 0; i < pEffect->numOutputs; ++i)
        Dispatch(VST2::effConnectOutput, i, 1);

    // The work buffers: every input and every output gets a channel; slices no longer than
    // the block the effect was told of.
    m_uWorkChannels = uint32_t(std::max(pEffect->numInputs, pEffect->numOutputs));
    // The default block of 65536 gives 8192 frames here, while a block of 512 stays 512.
    m_uWorkFrames = std::min(GetBlockSize(), kMaxWorkFrames);
    // With a slice length of 0 the loop in Process would never advance.
    if (m_uWorkFrames == 0)
        m_uWorkFrames = 1;
    // One allocation serves all channels and m_channels points into it, so resizing m_samples
    // later would leave those pointers dangling. With 512 frames per channel, channel 1 starts at
    // sample 512.
    m_samples.assign(size_t(m_uWorkChannels) * m_uWorkFrames, 0.0f);
    m_channels.resize(m_uWorkChannels);
    for (uint32_t c = 0; c < m_uWorkChannels; ++c)
        m_channels[c] = m_samples.data() + size_t(c) * m_uWorkFrames;

    // Resumed last, when the block size, the sample rate and the connected outputs are known to
    // the effect.
    Dispatch(VST2::effMainsChanged, 0, 1);
    return true;
}

// Steps the effect through all its programs to record their names and states, then returns it to
// the one that was current.
void VSTPlugin::ReadPrograms()
{
    const int32_t n = m_pEffect->numPrograms;
    if (n < 1 || uint32_t(n) > kMaxStoredPrograms)
        return;
    const VST2::intptr current = Dispatch(VST2::effGetProgram);
    m_programs.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
    {
        Dispatch(VST2::effSetProgram, 0, i);
        String strName = TextFrom(VST2::effGetProgramName, 0);
        if (strName.IsEmpty())
            strName = String("Program %1").Arg(uint32_t(i + 1));
        m_programs[size_t(i)].strName = strName;
        // Taken while program i is the current one. SelectProgram restores this state through
        // SetState and sends no effSetProgram, so the effect's own program number stays where it
        // was.
        GetState(true, m_programs[size_t(i)].state);
    }
    Dispatch(VST2::effSetProgram, 0, current);
}

// The buffer starts zeroed, so an effect that writes nothing yields an empty text. The effect's
// return value is reported separately, because an empty text and no answer are different cases for
// GetName.
String VSTPlugin::TextFrom(int32_t iOpcode, int32_t iIndex, bool* pbAnswered)
{
    char szText[kTextCapacity] = {};
    const VST2::intptr answer = Dispatch(iOpcode, iIndex, 0, szText);
    szText[kTextCapacity - 1] = 0;
    if (pbAnswered != nullptr)
        *pbAnswered = answer != 0;
    return String(szText);
}

String VSTPlugin::GetName()
{
    bool bAnswered = false;
    String strName = TextFrom(VST2::effGetEffectName, 0, &bAnswered);
    if (bAnswered)
        return strName;
    String strFile = m_path.GetFileName();
    // Without an answer from the effect the file name serves: "Lead.so" becomes "Lead".
    if (strFile.EndsWith(String(".so"), true))
        strFile.Truncate(strFile.GetLength() - 3);
    return strFile;
}

void VSTPlugin::GetIOCounts(int& iInputs, int& iOutputs)
{
    iInputs = m_pEffect->numInputs;
    iOutputs = m_pEffect->numOutputs;
}

String VSTPlugin::GetProgramName(int iIndex)
{
    if (iIndex < 0 || size_t(iIndex) >= m_programs.size())
        return String();
    return m_programs[size_t(iIndex)].strName;
}

// A program whose stored state is empty still counts as selected: SetState accepts size 0 and
// changes nothing.
bool VSTPlugin::SelectProgram(int iIndex)
{
    if (iIndex < 0 || size_t(iIndex) >= m_programs.size())
        return false;
    const std::vector<uint8_t>& state = m_programs[size_t(iIndex)].state;
    return SetState(true, uint32_t(state.size()), state.empty() ? nullptr : state.data());
}

void VSTPlugin::Idle()
{
    // effIdle is sent only after the effect asked for it, and then on every call until the effect
    // answers 0.
    if (m_bNeedIdle && Dispatch(VST2::effIdle) == 0)
        m_bNeedIdle = false;
}

bool VSTPlugin::HasEditor()
{
    return (m_pEffect->flags & VST2::effFlagsHasEditor) != 0;
}

void VSTPlugin::GetEditorSize(int& iWidth, int& iHeight)
{
    // Without an editor both outputs keep the caller's values; an editor that reports no rectangle
    // is taken as 500 by 500.
    if (!HasEditor())
        return;
    VST2::ERect* pRect = nullptr;
    if (Dispatch(VST2::effEditGetRect, 0, 0, &pRect) != 0 && pRect != nullptr)
    {
        iWidth = pRect->right - pRect->left;
        iHeight = pRect->bottom - pRect->top;
        return;
    }
    iWidth = 500;
    iHeight = 500;
}

DSP::ParameterInfo VSTPlugin::GetParameterInfo(int iIndex)
{
    // VST 2 parameters run from 0 to 1 whatever they control.
    if (iIndex >= 0 && iIndex < m_pEffect->numParams)
        return DSP::ParameterInfo{DSP::ParameterInfo::Float, 0, 0.0f, 1.0f, 0.0f};
    return DSP::ParameterInfo{DSP::ParameterInfo::Undeclared, 0, 1.0f, 0.0f, 0.0f};
}

String VSTPlugin::GetParameterName(int iIndex)
{
    // The effect is asked only about its own parameters: it may index an array with it.
    if (iIndex < 0 || iIndex >= m_pEffect->numParams)
        return String();
    String strName = TextFrom(VST2::effGetParamName, iIndex);
    return strName.IsEmpty() ? String("Unknown") : strName;
}

String VSTPlugin::GetParameterLabel(int iIndex)
{
    if (iIndex < 0 || iIndex >= m_pEffect->numParams)
        return String();
    return TextFrom(VST2::effGetParamLabel, iIndex);
}

float VSTPlugin::GetParameter(bool, int iIndex)
{
    // The index goes to the effect as it is, so the caller keeps it within 0 .. numParams - 1.
    return m_pEffect->getParameter(m_pEffect, iIndex);
}

void VSTPlugin::SetParameter(bool, int iIndex, float fValue)
{
    m_pEffect->setParameter(m_pEffect, iIndex, fValue);
}

void VSTPlugin::GetState(bool bUI, std::vector<uint8_t>& state)
{
    state.clear();
    if (HasProgramChunks())
    {
        void* pChunk = nullptr;
        // Index 1 asks for the current program alone rather than the whole bank. The memory
        // belongs to the effect, so it is copied before anything else is dispatched.
        const VST2::intptr length = Dispatch(VST2::effGetChunk, 1, 0, &pChunk);
        if (length > 0 && pChunk != nullptr)
        {
            const auto* pBytes = static_cast<const uint8_t*>(pChunk);
            state.assign(pBytes, pBytes + length);
            return;
        }
    }
    // Also reached by an effect that claims chunks but delivers none; SetState makes the same
    // choice, so the two formats stay matched.
    const int32_t nParams = m_pEffect->numParams;
    if (nParams <= 0 || nParams > kMaxStateParameters)
        return;
    state.resize(size_t(nParams) * 4);
    for (int32_t i = 0; i < nParams; ++i)
    {
        const float fValue = GetParameter(bUI, i);
        uint32_t uBits = 0;
        std::memcpy(&uBits, &fValue, 4);
        // Lowest byte first: 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            state[size_t(i) * 4 + size_t(b)] = uint8_t(uBits >> (8 * b));
    }
}

bool VSTPlugin::SetState(bool bUI, uint32_t uSize, const uint8_t* pData)
{
    if (uSize == 0)
        return true;
    if (pData == nullptr)
        return false;
    if (HasProgramChunks())
    {
        void* pChunk = nullptr;
        // The chunk is fetched only to learn whether the effect really delivers one. If not, the
        // data is read as the parameter list that GetState would have written.
        if (Dispatch(VST2::effGetChunk, 1, 0, &pChunk) != 0 && pChunk != nullptr)
        {
            Dispatch(VST2::effSetChunk, 1, VST2::intptr(uSize), const_cast<uint8_t*>(pData));
            return true;
        }
    }
    const int32_t nParams = m_pEffect->numParams;
    // The size must match exactly, 12 bytes for 3 parameters, so a state from an effect with
    // another parameter count is rejected before any parameter changes. The 64-bit product cannot
    // overflow.
    if (nParams < 0 || uint64_t(uSize) != uint64_t(nParams) * 4)
        return false;
    for (int32_t i = 0; i < nParams; ++i)
    {
        const uint8_t* p = pData + size_t(i) * 4;
        const uint32_t uBits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        float fValue = 0.0f;
        std::memcpy(&fValue, &uBits, 4);
        SetParameter(bUI, i, fValue);
    }
    return true;
}

void VSTPlugin::Reactivate()
{
    // Suspends the effect, then resumes it.
    Dispatch(VST2::effMainsChanged, 0, 0);
    Dispatch(VST2::effMainsChanged, 0, 1);
}

bool VSTPlugin::IsSynth()
{
    // The flag settles it without a call; only effects that leave it unset are asked for their
    // category.
    if ((m_pEffect->flags & VST2::effFlagsIsSynth) != 0)
        return true;
    const VST2::intptr category = Dispatch(VST2::effGetPlugCategory);
    return category == VST2::kPlugCategSynth || category == VST2::kPlugCategGenerator;
}

void VSTPlugin::Process(uint32_t uFrames, uint32_t uChannels, float** ppBuffers)
{
    const uint32_t nOutputs = uint32_t(m_pEffect->numOutputs);
    if (uFrames == 0 || nOutputs == 0 || m_uWorkChannels == 0)
        return;
    // A synth, or a call without buffers, copies no input, and the effect is fed silence.
    const uint32_t nInputs = m_bSynth || ppBuffers == nullptr ? 0 : std::min(uint32_t(m_pEffect->numInputs), uChannels);
    for (uint32_t uDone = 0; uDone < uFrames;)
    {
        // With work buffers of 8192 frames, a block of 20000 runs as 8192, 8192 and 3616.
        const uint32_t n = std::min(uFrames - uDone, m_uWorkFrames);
        // Inputs and outputs share these channels, so without clearing them the previous slice's
        // output would be fed back as input.
        for (uint32_t c = 0; c < m_uWorkChannels; ++c)
            std::fill_n(m_channels[c], n, 0.0f);
        for (uint32_t c = 0; c < nInputs; ++c)
            std::copy_n(ppBuffers[c] + uDone, n, m_channels[c]);
        m_pEffect->processReplacing(m_pEffect, m_channels.data(), m_channels.data(), int32_t(n));
        // Only the newest slice survives in the work channels, so this is the most CopyOutputs can
        // hand out.
        m_uLastFrames = n;
        if (ppBuffers != nullptr)
        {
            // Outputs to channels one to one; an effect of fewer outputs than the caller's
            // channels gives every channel its first output.
            for (uint32_t c = 0; c < uChannels; ++c)
                std::copy_n(m_channels[nOutputs >= uChannels ? c : 0], n, ppBuffers[c] + uDone);
        }
        uDone += n;
    }
}

void VSTPlugin::CopyOutputs(uint32_t uFrames, uint32_t uFirst, uint32_t uCount, float** ppDestinations)
{
    // The sum is made in 64 bits so that a large uFirst cannot wrap round and pass the test.
    if (uCount == 0 || uFrames > m_uLastFrames || uint64_t(uFirst) + uCount > uint64_t(m_pEffect->numOutputs) ||
        ppDestinations == nullptr)
        return;
    for (uint32_t i = 0; i < uCount; ++i)
        std::copy_n(m_channels[uFirst + i], uFrames, ppDestinations[i]);
}

void VSTPlugin::ProcessMidi(uint32_t uCount, const MIDIEvent* pEvents)
{
    for (uint32_t uDone = 0; uDone < uCount;)
    {
        // 250 events go out as three lists of 100, 100 and 50.
        const uint32_t n = std::min(uCount - uDone, kMaxEventsPerCall);
        m_eventBlock.numEvents = int32_t(n);
        for (uint32_t j = 0; j < n; ++j)
        {
            const MIDIEvent& event = pEvents[uDone + j];
            VST2::VstMidiEvent& record = m_midiEvents[j];
            record = VST2::VstMidiEvent{};
            record.type = VST2::kVstMidiType;
            record.byteSize = int32_t(sizeof(VST2::VstMidiEvent));
            record.deltaFrames = DeltaFramesOf(event.dTime, GetSampleRate());
            record.flags = event.uFlags;
            // The status byte joins command and channel: 0x90 with channel 2 gives 0x92. This
            // needs the command's low four bits to be clear.
            record.midiData[0] = char(uint8_t(event.uCommand | event.uChannel));
            record.midiData[1] = char(event.uData1);
            record.midiData[2] = char(event.uData2);
            // The list points at records held in this object, which stay in place after the call
            // until the next list overwrites them. Both event types are 32 bytes with the same
            // leading fields.
            m_eventBlock.events[j] = reinterpret_cast<VST2::VstEvent*>(&record);
        }
        // EventBlock begins with the same fields as VstEvents and merely has room for more
        // pointers, so the effect can read it as one.
        Dispatch(VST2::effProcessEvents, 0, 0, &m_eventBlock);
        uDone += n;
    }
}

VST2::intptr VSTPlugin::Answer(int32_t iOpcode, VST2::intptr value)
{
    switch (iOpcode)
    {
    case VST2::audioMasterAutomate:
        // Only the fact is noted, not which parameter moved; the flag stays up until
        // ClearParameterAutomated.
        m_bAutomated = true;
        return 0;
    case VST2::audioMasterPinConnected:
        // 0: connected. A synth's inputs are not.
        return value == 0 && m_bSynth ? 1 : 0;
    case VST2::audioMasterGetTime:
        // The effect gets the address of the member itself, valid as long as this object lives.
        return reinterpret_cast<VST2::intptr>(&m_timeInfo);
    case VST2::audioMasterNeedIdle:
        m_bNeedIdle = true;
        return 0;
    case VST2::audioMasterGetSampleRate:
        return VST2::intptr(std::lround(GetSampleRate()));
    default:
        return 0;
    }
}

VST2::intptr VSTPlugin::HostCallback(VST2::AEffect* pEffect, int32_t iOpcode, int32_t, VST2::intptr value, void* ptr,
                                     float)
{
    // These answers need no instance and come before pEffect is looked at, so an effect can ask
    // for the version from inside its entry, when it has no record to pass yet.
    switch (iOpcode)
    {
    case VST2::audioMasterVersion:
        return 2400;
    case VST2::audioMasterGetVendorString:
    case VST2::audioMasterGetProductString:
        if (ptr == nullptr)
            return 0;
        // sizeof counts the closing zero, so 7 bytes are written.
        std::memcpy(ptr, kHostName, sizeof(kHostName));
        return 1;
    case VST2::audioMasterGetVendorVersion:
        return 1000;
    case VST2::audioMasterVendorSpecific:
        return 0;
    default:
        break;
    }
    if (pEffect == nullptr)
        return 0;
    // resvd1 is still 0 while the entry runs; the plug-in being loaded on this thread then takes
    // the call.
    VSTPlugin* pPlugin = pEffect->resvd1 != 0 ? reinterpret_cast<VSTPlugin*>(pEffect->resvd1) : t_pLoading;
    return pPlugin != nullptr ? pPlugin->Answer(iOpcode, value) : 0;
}
} // namespace Travik
