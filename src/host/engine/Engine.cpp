/*
 * Runs the audio device, the MIDI ports and the disk reader as one unit that starts and stops
 * together, and prepares the buffers and converters that rendering uses. Other threads reach its
 * state through atomics, through methods that take the major lock, or through commands in two
 * pipes, one for the UI and one for the disk reader. The audio callback only tries that lock: it
 * runs the queued commands and renders a block when it gets it, and gives out silence when it
 * doesn't. Settings that shape the device stop the engine first and take effect when the next
 * Start opens the device.
 */
#include "host/engine/Engine.h"

#include "host/devices/Device.h"
#include "host/devices/DevicePoolUI.h"
#include "host/engine/Clip.h"
#include "host/engine/EngineDiskReader.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/MIDIAutomationState.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/ProcessedChunkEvent.h"
#include "host/engine/TestToneGenerator.h"
#include "host/engine/OutputLog.h"

#include "host/devices/ElementHostImpl.h"
#include "host/devices/ElementOfflineHostImpl.h"
#include "host/devices/PluginManager.h"

#include "Util/GetTimeMs.h"
#include "Util/ScopedLock.h"
#include "dsp/KvResampler.h"

#include <algorithm>
#include <cmath>

namespace Travik
{
namespace
{
constexpr uint32_t kHistorySlots = 512;
constexpr uint32_t kMaxProcessedChunkEvents = 5;

// A rate as a whole number: halves away from zero, negative rates (and NaN) 0.
uint32_t RoundRate(float fRate)
{
    // Comparisons with NaN are false, so the negated form catches it; fRate <= 0 would let it
    // through to lround.
    if (!(fRate > 0.0f))
        return 0;
    return uint32_t(std::lround(double(fRate)));
}

// Points one channel pointer at each uFrames-long stretch of the buffer.
void PointChannels(std::vector<float>& buffer, std::vector<float*>& channels, uint32_t uChannels, uint32_t uFrames)
{
    // The buffer grows but doesn't shrink, and the pointers are taken after the resize because
    // that may move the storage. Two channels of 512 frames need 1024 floats, with pointers at 0
    // and 512.
    if (buffer.size() < size_t(uChannels) * uFrames)
        buffer.resize(size_t(uChannels) * uFrames, 0.0f);
    channels.resize(uChannels);
    for (uint32_t c = 0; c < uChannels; ++c)
        channels[c] = buffer.data() + size_t(c) * uFrames;
}
} // namespace

Engine::Engine(bool& bOk, EngineUI*& pEngineOut, DevicePoolUI*& pDevicePoolOut, Atomic::CommandPipeLow*& pUIPipeOut,
               Atomic::CommandPipeLow*& pDiskReaderPipeOut, PluginManager* pPluginManager,
               EngineEnvironment environment)
    : m_majorLock("Travik::Engine::Major")
    , m_pPluginManager(pPluginManager)
    , m_masterInserts(kMaxMasterInserts)
{
    // The outputs are cleared first so that the early return below leaves them defined.
    bOk = false;
    pEngineOut = nullptr;
    pDevicePoolOut = nullptr;
    pUIPipeOut = nullptr;
    pDiskReaderPipeOut = nullptr;

    m_pHistory = std::make_unique<PlayHeadHistory>("PlayHead Buffer History", kHistorySlots, true);
    if (environment.makeDevicePool)
        m_pDevicePool = environment.makeDevicePool(*this);
    pDevicePoolOut = m_pDevicePool.get();

    const checked_uint heartbeat(kHeartbeatTimeoutMs);
    m_pUIPipe = std::make_unique<Atomic::CommandPipe>("Travik::Engine-UI", this, kPipeCapacity, heartbeat, &m_majorLock,
                                                      environment.clock);
    pUIPipeOut = m_pUIPipe.get();
    // Both pipes run their commands under the major lock. This one has to exist before the disk
    // reader is made, as the reader is given a reference to it.
    m_pDiskReaderPipe = std::make_unique<Atomic::CommandPipe>("Travik::Engine-DiskReader", this, kPipeCapacity,
                                                              heartbeat, &m_majorLock, environment.clock);

    if (environment.makeDiskReader)
    {
        m_pDiskReader = environment.makeDiskReader(*this, *m_pDiskReaderPipe, pDiskReaderPipeOut);
        // bOk is still false and pEngineOut null on this return, but the device pool and UI pipe
        // pointers have been handed out and are valid only while this object lives.
        if (!m_pDiskReader)
        {
            pDiskReaderPipeOut = nullptr;
            return; // not usable: no tracks, no slots
        }
    }

    m_pMIDIAutomation = std::make_unique<MIDIAutomationState>();
    m_pHistory->SetGrowable(false);

    // Reserved in full so that adding a track doesn't move those already made.
    m_tracks.reserve(kTrackCount);
    for (uint32_t i = 0; i < kTrackCount; ++i)
        m_tracks.emplace_back(int32_t(i));
    m_clipSlots.resize(kClipSlotCount);

    // Atomics can be neither copied nor moved, so the vector can't be resized; a full-sized one is
    // built and its storage taken over.
    m_channelMutes = std::vector<std::atomic<bool>>(m_uOutputChannels);

    m_pCrossover = std::make_unique<DSP::Crossover>();
    m_pCrossover->SetPartitioned(false);
    m_bandBuffers.resize(3);
    m_processedChunkEvents.reserve(kMaxProcessedChunkEvents);

    m_pTestTone = std::make_unique<TestToneGenerator>();

    pEngineOut = this;
    bOk = true;
}

Engine::~Engine()
{
    // Stopping comes first: once the device is closed, no callback can be using the inserts and
    // the converter that are deleted below.
    Stop();
    m_bLogOn.store(false, std::memory_order_release);
    OpenOutputLog();
    for (Track& track : m_tracks)
        track.inserts.DeleteAll();
    m_masterInserts.DeleteAll();
    ReleaseRateConverter();
    // The disk reader goes before the pipes it sends through.
    m_pDiskReader.reset();
}

// ---- Start and stop

bool Engine::Start(String& strError)
{
    // A requested stop also counts as not stopped, so Stop has to complete it before the engine
    // can start again. The steps below open the device, then the MIDI ports, then start the disk
    // reader, and start the device last, so that its first callback finds all of them running.
    // m_iState changes only on success, which leaves a failed Start free to be tried again.
    if (m_iState != kStopped)
    {
        strError = "Not stopped";
        return false;
    }

    // Commands queued while the engine was stopped run now. The lock keeps them apart from
    // a sender that is running the queue itself at this moment.
    {
        Util::ScopedLock lock(m_majorLock);
        m_pUIPipe->ProcessHighQueue();
        m_pDiskReaderPipe->ProcessHighQueue();
    }

    DriverBridge::Device* pDevice = m_pDevicePool ? m_pDevicePool->GetAudioDevice() : nullptr;
    if (pDevice != nullptr)
    {
        checked_float first, second;
        GetFallbackRates(m_fSampleRate, first, second);
        String strDeviceError;
        const int32_t iCode =
            pDevice->Open(&Engine::DeviceCallback, this, m_fSampleRate, first, second, m_uOutputChannels,
                          m_outputChannelMap, m_uBufferFrames, m_uSecondBufferOption, strDeviceError);
        if (iCode != 0)
        {
            // Code 16 alone reads "[0x10]"; when the device gives a text, that comes before the
            // bracket.
            strError = strDeviceError.IsEmpty() ? String("[0x%1]").Arg(iCode, 16)
                                                : String("%1 [0x%2]").Arg(strDeviceError).Arg(iCode, 16);
            // The device did not open, so it must not be closed here; the later failures pass true
            // when there is a device.
            AbandonStart(false);
            return false;
        }
        // The device may have settled on a fallback rate or another block size, so both are read
        // back before the converter and buffers are sized from them.
        m_fDeviceSampleRate = pDevice->GetSampleRate();
        m_uBlockSize = pDevice->GetBufferFrames();
        UpdateRateConversion();
    }

    if (!OpenMIDIPorts(strError))
    {
        AbandonStart(pDevice != nullptr);
        return false;
    }

    if (m_pDiskReader && !m_pDiskReader->Start())
    {
        strError = "Can't start the disk reader";
        AbandonStart(pDevice != nullptr);
        return false;
    }

    // Without a device the engine counts as running with its MIDI ports and disk reader, but no
    // callback renders.
    if (pDevice == nullptr)
    {
        m_iState = kRunning;
        return true;
    }

    // Set before the device starts, so that the first callback already sees it; AbandonStart takes
    // it back if the device refuses.
    if (m_bPlaying.load(std::memory_order_acquire))
    {
        Util::ScopedLock lock(m_majorLock);
        m_bWaitForSourceBuffers = true;
    }

    const int32_t iCode = pDevice->Start();
    if (iCode != 0)
    {
        strError = String("[0x%1]").Arg(iCode, 16);
        // AbandonStart doesn't stop the disk reader. This is the only failure that comes after the
        // reader has started, so it is stopped here.
        if (m_pDiskReader)
            m_pDiskReader->Stop();
        AbandonStart(true);
        return false;
    }
    m_iState = kRunning;
    return true;
}

bool Engine::OpenMIDIPorts(String& strError)
{
    if (!m_pDevicePool)
        return true;
    // Returns at the first port that fails and leaves those before it open; Start then closes them
    // through AbandonStart.
    for (uint32_t i = 0, n = m_pDevicePool->GetMIDIInputCount(); i < n; ++i)
    {
        if (!m_pDevicePool->SetMIDIInputOpen(i, true))
        {
            strError = String("Can't open MIDI input device %1").Arg(i);
            return false;
        }
    }
    for (uint32_t i = 0, n = m_pDevicePool->GetMIDIOutputCount(); i < n; ++i)
    {
        if (!m_pDevicePool->SetMIDIOutputOpen(i, true))
        {
            strError = String("Can't open MIDI output device %1").Arg(i);
            return false;
        }
    }
    return true;
}

void Engine::CloseMIDIPorts()
{
    if (!m_pDevicePool)
        return;
    // Goes over all ports, including those a failed opening never reached, and ignores the
    // results, so one port can't keep the rest from closing.
    for (uint32_t i = 0, n = m_pDevicePool->GetMIDIInputCount(); i < n; ++i)
        m_pDevicePool->SetMIDIInputOpen(i, false);
    for (uint32_t i = 0, n = m_pDevicePool->GetMIDIOutputCount(); i < n; ++i)
        m_pDevicePool->SetMIDIOutputOpen(i, false);
}

void Engine::AbandonStart(bool bDeviceOpened)
{
    // Undoes a partly completed Start. m_iState is still kStopped at this point, so Stop would
    // return at once and can't be used instead.
    if (bDeviceOpened)
        CloseDevice();
    CloseMIDIPorts();
    {
        Util::ScopedLock lock(m_majorLock);
        m_bWaitForSourceBuffers = false;
    }
    // No receiver runs: the senders execute their commands themselves again.
    m_pUIPipe->ProcessHighQueueLocked();
    m_pDiskReaderPipe->ProcessHighQueueLocked();
}

void Engine::CloseDevice()
{
    DriverBridge::Device* pDevice = m_pDevicePool ? m_pDevicePool->GetAudioDevice() : nullptr;
    if (pDevice == nullptr)
        return;
    // After a failed start the device may be open without having been started; it then goes
    // straight to Close.
    const int32_t iDeviceState = pDevice->GetState();
    if (iDeviceState == DriverBridge::Device::kStarted || iDeviceState == DriverBridge::Device::kStopping)
        pDevice->Stop();
    pDevice->Close();
}

void Engine::Stop()
{
    // Goes on from kStopRequested as well as from kRunning, and does nothing on a second call,
    // which the destructor relies on.
    if (m_iState == kStopped)
        return;
    {
        // The callback holds this lock for a whole block, so the flags can't change in the middle
        // of one.
        Util::ScopedLock lock(m_majorLock);
        m_bPlaying.store(false, std::memory_order_release);
        m_bWaitForSourceBuffers = false;
    }
    // The device goes first so that callbacks end before the ports and the disk reader they may
    // depend on. Commands still queued run last, when no callback is left to take them.
    CloseDevice();
    CloseMIDIPorts();
    if (m_pDiskReader)
        m_pDiskReader->Stop();
    m_pUIPipe->ProcessHighQueueLocked();
    m_pDiskReaderPipe->ProcessHighQueueLocked();
    m_iState = kStopped;
}

void Engine::RequestStop()
{
    // Only asks the device to stop. Device, ports and disk reader stay open until Stop is called,
    // and Start refuses until then.
    if (m_iState != kRunning)
        return;
    if (DriverBridge::Device* pDevice = m_pDevicePool ? m_pDevicePool->GetAudioDevice() : nullptr)
        pDevice->RequestStop();
    m_iState = kStopRequested;
}

void Engine::Idle()
{
    if (m_pDiskReader)
        m_pDiskReader->Poll();
    DriverBridge::Device* pDevice = m_pDevicePool ? m_pDevicePool->GetAudioDevice() : nullptr;
    if (pDevice == nullptr)
        return;
    pDevice->Idle();
    // The device can change its rate while it is open. If a 44100 engine's device goes from 44100
    // to 48000, the rebuild creates a converter where there was none; an invalid report changes
    // nothing.
    const checked_float reported = pDevice->GetReportedSampleRate();
    if (reported.IsValid() && reported.Value() != m_fDeviceSampleRate)
    {
        m_fDeviceSampleRate = reported.Value();
        UpdateRateConversion();
    }
}

void Engine::StopIfRunning()
{
    if (m_iState != kStopped)
        Stop();
}

void Engine::DeviceCallback(void* pContext, uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, int32_t iFlag)
{
    // pContext is the engine that Start passed to the device's Open.
    static_cast<Engine*>(pContext)->AudioCallback(uFrames, ppOutputs, uTimeMs, iFlag);
}

void Engine::AudioCallback(uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, int32_t iFlag)
{
    if (uFrames == 0 || ppOutputs == nullptr)
        return;
    const uint32_t uNowMs = Util::GetTimeMs();
    const auto silence = [&] {
        for (uint32_t c = 0; c < m_uOutputChannels; ++c)
            std::fill_n(ppOutputs[c], uFrames, 0.0f);
    };
    // Waiting here could hold up the device, so a block that finds the lock taken is silent. Code
    // that holds the major lock for long is therefore heard as a gap.
    if (!m_majorLock.TryLock())
    {
        silence();
        return;
    }
    ElementHostImpl* pElementHost = m_pPluginManager ? m_pPluginManager->GetElementHost() : nullptr;
    // The second lock is only tried as well, and the major lock has to be given back when it
    // fails, or later callbacks would stay silent.
    if (pElementHost != nullptr && !pElementHost->TryLockProcessing())
    {
        silence();
        m_majorLock.Unlock();
        return;
    }
    // Commands run before rendering and under the same lock, so the block sees their whole effect.
    m_pUIPipe->ProcessHighQueue();
    m_pDiskReaderPipe->ProcessHighQueue();
    RenderBlock(uFrames, ppOutputs, uTimeMs, uNowMs, iFlag);
    // Released in the reverse of the order in which they were taken.
    if (pElementHost != nullptr)
        pElementHost->UnlockProcessing();
    m_majorLock.Unlock();
}

// ---- Configuration

void Engine::GetFallbackRates(float fRate, checked_float& first, checked_float& second)
{
    // The fallbacks are 44100 and 96000 without the requested rate itself. 48000 tries 96000, then
    // 44100; 22050 tries 44100, then 96000; 44100 has only 96000, and 96000 only 44100.
    if (fRate == 44100.0f)
    {
        first = checked_float(96000.0f);
        second = checked_float();
    }
    else if (fRate == 96000.0f)
    {
        first = checked_float(44100.0f);
        second = checked_float();
    }
    else if (fRate > 44100.0f)
    {
        first = checked_float(96000.0f);
        second = checked_float(44100.0f);
    }
    else // below 44100, or not a number
    {
        first = checked_float(44100.0f);
        second = checked_float(96000.0f);
    }
}

void Engine::SetSampleRate(float fRate)
{
    // A NaN never equals the stored rate, so it always counts as a change.
    if (fRate == m_fSampleRate)
        return;
    // The callback must be gone before the rate changes, as the converter and crossover were built
    // for the old one. The engine isn't restarted here; the caller has to call Start.
    StopIfRunning();
    m_fSampleRate = fRate;
    // The log follows the engine's rate in a new file; the recording so far stays.
    if (m_pLogWriter)
        m_pLogWriter->Continue(m_uOutputChannels, RoundRate(fRate));
}

void Engine::SetBufferSize(const checked_uint& uFrames, const checked_uint& uSecond)
{
    if (uFrames == m_uBufferFrames && uSecond == m_uSecondBufferOption)
        return;
    StopIfRunning();
    m_uBufferFrames = uFrames;
    m_uSecondBufferOption = uSecond;
}

void Engine::SetOutputChannelMap(const std::vector<uint32_t>& channelMap)
{
    // There is no comparison with the current map, so even an identical one stops the engine.
    StopIfRunning();
    m_outputChannelMap = channelMap;
}

void Engine::SetInputMode(int32_t iMode)
{
    if (iMode == m_iInputMode)
        return;
    StopIfRunning();
    m_iInputMode = iMode;
    // Mode 0 takes one input channel, any other value two.
    m_uInputChannels = iMode == 0 ? 1 : 2;
}

void Engine::SetProcessedBypass(bool bBypass)
{
    m_bProcessedBypass.store(bBypass, std::memory_order_release);
}

void Engine::SetInputEnabled(bool bEnabled)
{
    m_bInputEnabled.store(bEnabled, std::memory_order_release);
}

void Engine::SetChannelMute(uint32_t uChannel, bool bMute)
{
    // A channel past the last is ignored. Mutes are atomics, so they change without the lock and
    // without a stop.
    if (uChannel < m_channelMutes.size())
        m_channelMutes[uChannel].store(bMute, std::memory_order_release);
}

uint32_t Engine::ClearChannelMutes()
{
    for (std::atomic<bool>& bMute : m_channelMutes)
        bMute.store(false, std::memory_order_release);
    // The output channel count, whichever mutes were on.
    return m_uOutputChannels;
}

// ---- Transport and state the UI reads

bool Engine::IsPlaying(bool& bPlaying)
{
    // The result tells whether bPlaying is settled: false while m_iPendingPlayStop isn't 0, when
    // the value may be about to change. GetPosition does the same with m_iPendingSeek.
    bPlaying = m_bPlaying.load(std::memory_order_acquire);
    return m_iPendingPlayStop.load(std::memory_order_acquire) == 0;
}

bool Engine::GetPosition(SampleIndex& position)
{
    position = m_position.load(std::memory_order_acquire);
    return m_iPendingSeek.load(std::memory_order_acquire) == 0;
}

// ---- Clips, MIDI automation, temporary folder, test tone

void Engine::AddClip(ErrorContext& error, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                     const FilePath& secondPath, FilePath& temporaryPathOut, Clip*& pClipOut,
                     ProgressReporter* pProgress)
{
    pClipOut = nullptr;
    // Comes before the check for a disk reader, so a call that fails for want of one has stopped
    // the engine too.
    StopIfRunning();
    if (!m_pDiskReader)
    {
        error.SetError("No disk reader", 0);
        return;
    }
    m_pDiskReader->LoadClip(error, uClipId, iTrack, path, secondPath, temporaryPathOut, *this, pProgress);
    // pClipOut stays null after a failed load, so the caller can go by either the error or the
    // pointer.
    if (!error.IsFailed())
        pClipOut = m_pDiskReader->GetClip(uClipId);
}

void Engine::GetMIDILearnResult(OptionalInt& value1, OptionalInt& value2, OptionalInt& value3)
{
    // Emptied first, so a caller gets no old values when there is no automation state, as after a
    // constructor that returned early.
    value1 = value2 = value3 = OptionalInt{};
    if (!m_pMIDIAutomation)
        return;
    // Commands change the state under the lock; a read beside them would tear.
    Util::ScopedLock lock(m_majorLock);
    m_pMIDIAutomation->GetLearnedValues(value1, value2, value3);
}

OptionalInt Engine::GetMIDIAutomationValue(uint32_t uIndex)
{
    if (!m_pMIDIAutomation)
        return OptionalInt{};
    Util::ScopedLock lock(m_majorLock);
    return m_pMIDIAutomation->GetTarget(uIndex);
}

std::unique_ptr<ElementOfflineHostImpl> Engine::CreateOfflineHost(Clip* pClip, uint32_t uInputVersion,
                                                                  uint32_t uOutputVersion, const SampleRange& selection,
                                                                  const float_range& band,
                                                                  const std::atomic<bool>* pCancel)
{
    if (pClip == nullptr)
        return nullptr;
    return std::make_unique<ElementOfflineHostImpl>(pClip, uInputVersion, uOutputVersion, pClip->GetTempFile(),
                                                    selection, band, pCancel, nullptr);
}

FolderPath Engine::GetTempFolder()
{
    return m_pDiskReader ? m_pDiskReader->GetTempFolder() : FolderPath();
}

void Engine::SetTempFolder(const FolderPath& folder)
{
    if (m_pDiskReader)
        m_pDiskReader->SetTempFolder(folder);
}

void Engine::SetTestToneSample(uint32_t uLeftFrames, const int16_t* pLeft, uint32_t uRightFrames, const int16_t* pRight)
{
    if (!m_pTestTone)
        return;
    // Keeps the callback from rendering a half-replaced sample; a callback that comes meanwhile
    // gives silence.
    Util::ScopedLock lock(m_majorLock);
    m_pTestTone->SetSample(uLeftFrames, pLeft, uRightFrames, pRight);
}

void Engine::SetTestToneActive(bool bActive)
{
    // The reset is requested before the tone goes on, so a thread that sees the tone on through an
    // acquiring load sees the request too. Only a change from off to on requests it: a repeated
    // call with true doesn't restart the tone.
    if (bActive && !m_bTestToneOn.load(std::memory_order_acquire))
        m_bTestToneReset.store(true, std::memory_order_release);
    m_bTestToneOn.store(bActive, std::memory_order_release);
}

void Engine::SetTestToneSignal(int iMode, float fLevelDb, float fCustomHz)
{
    if (!m_pTestTone)
        return;
    Util::ScopedLock lock(m_majorLock);
    m_pTestTone->SetSignal(iMode, fLevelDb, fCustomHz);
}

void Engine::WakeDiskReader()
{
    if (m_pDiskReader)
        m_pDiskReader->Wake();
}

// ---- Render buffers

void Engine::ReleaseRateConverter()
{
    KvResampler::DestroyResampler(m_pRateConverter);
    // Cleared so that the next release, from a rate change or the destructor, doesn't destroy the
    // same converter twice.
    m_pRateConverter = nullptr;
}

void Engine::UpdateRateConversion()
{
    // Keeps the callback out while the converter and the buffer pointers are replaced.
    // EnsureBlockCapacity takes the lock again inside, so it has to be recursive.
    Util::ScopedLock lock(m_majorLock);
    ReleaseRateConverter();
    const uint32_t uEngineRate = RoundRate(m_fSampleRate);
    const uint32_t uDeviceRate = RoundRate(m_fDeviceSampleRate);
    // Compared as whole numbers: a device at 44100.2 counts as 44100 and needs no converter. With
    // equal rates m_pRateConverter stays null.
    if (uEngineRate != uDeviceRate)
        KvResampler::CreateResampler(nullptr, &m_pRateConverter, uEngineRate, uDeviceRate, m_uOutputChannels, true,
                                     m_uBlockSize, KvResampler::GetDefaultParams());
    PointChannels(m_deviceOutput, m_deviceOutputChannels, 2, m_uBlockSize);
    // With a converter, one device block can take more engine frames than it has itself, so the
    // converter's largest demand sets the capacity.
    EnsureBlockCapacity(m_pRateConverter != nullptr ? m_pRateConverter->GetMaxVariableFrames() : m_uBlockSize);
}

void Engine::ConfigureBandLimit()
{
    // A band with high < low is off; its frequencies would not be ascending.
    if (!m_pCrossover || m_fBandHigh < m_fBandLow ||
        (m_fBandLow == m_fConfiguredBandLow && m_fBandHigh == m_fConfiguredBandHigh))
        return;
    // Remembered so that a call with the same band returns above without configuring again.
    m_fConfiguredBandLow = m_fBandLow;
    m_fConfiguredBandHigh = m_fBandHigh;
    const float frequencies[2] = {m_fBandLow, m_fBandHigh};
    // Two frequencies part the signal into three bands, matching the three band buffers made in
    // the constructor.
    m_pCrossover->Configure(3, 2048, frequencies, m_fSampleRate, 0.5f, 9.0f);
}

void Engine::PrepareBandLimit(float fLow, float fHigh)
{
    // Held from borrowing the band fields to restoring them, so the callback can't render with the
    // borrowed values.
    Util::ScopedLock lock(m_majorLock);
    const float fOldLow = m_fBandLow;
    const float fOldHigh = m_fBandHigh;
    m_fBandLow = fLow;
    m_fBandHigh = fHigh;
    // Configures the crossover for the given band ahead of its use. Only the configured pair keeps
    // the new values, so a later switch to this band finds it ready, while a call with the old
    // band configures that one again.
    ConfigureBandLimit();
    m_fBandLow = fOldLow;
    m_fBandHigh = fOldHigh;
}

void Engine::EnsureBlockCapacity(uint32_t uFrames)
{
    Util::ScopedLock lock(m_majorLock);
    if (m_pCrossover)
    {
        const int32_t iRate = int32_t(RoundRate(m_fSampleRate));
        // GetOutputCount is compared with the rate because Init below receives the rate as its
        // second argument. A change of channels or rate, or a larger block, rebuilds the
        // crossover; a smaller block doesn't.
        if (m_pCrossover->GetInputCount() != int32_t(m_uOutputChannels) || m_pCrossover->GetOutputCount() != iRate ||
            m_pCrossover->GetBlockSize() < int32_t(uFrames))
        {
            m_pCrossover->Init(int32_t(m_uOutputChannels), iRate, int32_t(uFrames));
            for (DSP::DataTail& band : m_bandBuffers)
                band.Init(int32_t(m_uOutputChannels), iRate, int32_t(uFrames));
            // High below low can't equal a band that ConfigureBandLimit accepts, so its test for
            // an unchanged band can't skip the new crossover.
            m_fConfiguredBandLow = 1.0f; // the new crossover has no band yet
            m_fConfiguredBandHigh = 0.0f;
            ConfigureBandLimit();
        }
    }
    // Tested only after the crossover, which a new rate must rebuild even when the buffers are
    // large enough. Capacity only grows: after 512, a call with 256 returns here and one with 1024
    // enlarges the buffers.
    if (m_uBlockCapacity.IsValid() && m_uBlockCapacity.Value() >= uFrames)
        return;
    m_uBlockCapacity = checked_uint(uFrames);
    PointChannels(m_trackBuffer, m_trackChannels, 2, uFrames);
    PointChannels(m_readOutputBuffer, m_readOutputChannels, 2, uFrames);
    // A clip slot's read never takes more frames than the block at once.
    PointChannels(m_clipReadScratch, m_clipReadChannels, 2, uFrames);
    PointChannels(m_processedReadScratch, m_processedReadChannels, 2, uFrames);
    // Has one stretch per output channel, where the buffers above are stereo whatever the output.
    PointChannels(m_engineOutput, m_engineOutputChannels, m_uOutputChannels, uFrames);
}
} // namespace Travik
