/*
 * Replaces hardware, disk and plug-ins with objects that tests control through public fields. A
 * test sets results and failure switches before it calls the engine and reads counters and flags
 * afterwards. The device follows a small state machine, from kClosed to kOpen to kStarted and
 * back, and refuses calls made in the wrong state, so a wrong order of calls by the engine shows
 * up as an error. The pool owns the device and hands it out as a raw pointer.
 */
#pragma once

// Scripted stand-ins for what the engine drives: an audio device, a device pool with MIDI
// ports, a disk reader and inserted plug-ins. Each records what was done to it.

#include "host/devices/Device.h"
#include "host/devices/DevicePoolUI.h"
#include "host/devices/Plugin.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineDiskReader.h"
#include "host/engine/ErrorContext.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EngineFakes
{
// A device whose results are set by the test; it calls the callback when the test runs a
// cycle.
class FakeDevice : public Travik::DriverBridge::Device
{
public:
    // 0 means success here and in iStartResult. Another value is returned to the caller as it is,
    // and the state does not advance.
    int32_t iOpenResult = 0;
    String strOpenError;
    int32_t iStartResult = 0;
    // Answered by GetSampleRate whatever rate Open was given. A request for 48000 with this
    // default therefore gives a device that runs at 44100.
    float fRateInUse = 44100.0f;
    // Invalid until a test sets it, which stands for a device that has no rate to report.
    checked_float reportedRate;
    uint32_t uFramesInUse = 512;
    // What the engine asked for at the last Open.
    float fRequestedRate = 0.0f;
    checked_float requestedFallback1, requestedFallback2;
    checked_uint requestedFrames;
    // These count calls, not successes: each is raised before the state is checked.
    int iOpens = 0, iStarts = 0, iStops = 0, iCloses = 0;

    int32_t GetState() override { return m_iState; }
    // Completes a stop that the device's thread has begun. In the other states it does nothing, so
    // a stop request alone is not enough.
    void Idle() override
    {
        if (m_iState == kStopping)
            m_iState = kOpen;
    }
    checked_float GetReportedSampleRate() override { return reportedRate; }
    // The device's thread saw the stop request.
    void EnterStopping()
    {
        // Both conditions are needed: a device that is not running, or was not asked to stop,
        // keeps its state.
        if (m_iState == kStarted && m_bStopRequested)
            m_iState = kStopping;
    }
    int32_t Open(Travik::DriverBridge::DeviceCallback callback, void* pContext, float fRate,
                 const checked_float& fallback1, const checked_float& fallback2, uint32_t uChannels,
                 const std::vector<uint32_t>&, const checked_uint& uBufferFrames, const checked_uint&,
                 String& strError) override
    {
        ++iOpens;
        // The request is recorded before the checks, so a test can also see what a refused Open
        // asked for.
        fRequestedRate = fRate;
        requestedFallback1 = fallback1;
        requestedFallback2 = fallback2;
        requestedFrames = uBufferFrames;
        // Opening needs a closed device. This refusal takes precedence over the scripted result
        // and leaves strError alone.
        if (m_iState != kClosed)
            return kOpenNotClosed;
        if (iOpenResult != 0)
        {
            strError = strOpenError;
            return iOpenResult;
        }
        // The callback is kept only once the open has succeeded, so after a first Open that fails
        // RunCycle has nothing to call.
        m_callback = callback;
        m_pContext = pContext;
        m_uChannels = uChannels;
        m_iState = kOpen;
        return 0;
    }
    float GetSampleRate() override { return fRateInUse; }
    uint32_t GetBufferFrames() override { return uFramesInUse; }
    int32_t GetDriverType() override { return 4; }
    std::vector<uint32_t> GetChannelMap() override { return {0, 1}; }
    uint32_t GetDeviceChannelCount() override { return 2; }
    String GetChannelName(uint32_t) override { return String(); }
    uint32_t GetDefaultBufferFrames() override { return 2048; }
    uint32_t GetDefaultChannelCount() override { return 2; }
    std::vector<uint32_t> GetDefaultChannelMap() override { return {0, 1}; }
    int32_t Start() override
    {
        ++iStarts;
        // Starting a running device succeeds without change, and the scripted result is not looked
        // at.
        if (m_iState == kStarted)
            return 0;
        if (m_iState != kOpen)
            return kStartNotOpen;
        if (iStartResult != 0)
            return iStartResult;
        m_iState = kStarted;
        return 0;
    }
    // Sets a flag only. The state changes later, through EnterStopping and Idle or through Stop.
    void RequestStop() override { m_bStopRequested = true; }
    bool IsStopRequested() override { return m_bStopRequested; }
    void Stop() override
    {
        ++iStops;
        if (m_iState == kStarted || m_iState == kStopping)
            m_iState = kOpen;
    }
    void Close() override
    {
        ++iCloses;
        // A running device ignores Close, so the caller has to stop it first. The call is counted
        // all the same, and a test sees the mistake as a state that is still kStarted.
        if (m_iState == kStarted)
            return;
        m_iState = kClosed;
        // Dropping the callback makes RunCycle do nothing after the close.
        m_callback = nullptr;
        m_pContext = nullptr;
    }

    // One I/O cycle of uFrames into planar buffers, as the device's thread would run it.
    void RunCycle(uint32_t uFrames, float** ppChannels, uint32_t uTimeMs = 0)
    {
        // Runs the callback on the calling thread. The state is not checked, so a device that is
        // open but not started runs a cycle too.
        if (m_callback != nullptr)
            m_callback(m_pContext, uFrames, ppChannels, uTimeMs, 0);
    }

private:
    int32_t m_iState = kClosed;
    Travik::DriverBridge::DeviceCallback m_callback = nullptr;
    void* m_pContext = nullptr;
    uint32_t m_uChannels = 0;
    bool m_bStopRequested = false;
};

// A pool holding one fake device (or none) and MIDI ports that open unless told to fail.
class FakeDevicePool : public Travik::DevicePoolUI
{
public:
    // Resetting this pointer gives a pool without a device, since GetAudioDevice then answers
    // null.
    std::unique_ptr<FakeDevice> pDevice = std::make_unique<FakeDevice>();
    // The sizes of these vectors are the port counts. Both start empty, so a test that wants ports
    // assigns them, for example two closed inputs with assign(2, false).
    std::vector<bool> inputsOpen, outputsOpen;
    // Index of the port that refuses to open; -1 matches no port.
    int iFailingInput = -1, iFailingOutput = -1;

    void GetAudioDevices(std::vector<Travik::DriverBridge::DeviceDescriptor>&) override {}
    void GetDefaultAudioDevice(Travik::DriverBridge::DeviceDescriptor&) override {}
    uint32_t GetMIDIInputCount() override { return uint32_t(inputsOpen.size()); }
    String GetMIDIInputName(uint32_t) override { return String(); }
    uint32_t GetMIDIOutputCount() override { return uint32_t(outputsOpen.size()); }
    String GetMIDIOutputName(uint32_t) override { return String(); }
    Travik::DriverBridge::Device* GetAudioDevice() override { return pDevice.get(); }
    void SelectAudioDevice(int32_t, uint32_t) override {}
    void ReleaseAudioDevice() override { pDevice.reset(); }
    bool IsMIDIInputOpen(uint32_t i) override { return i < inputsOpen.size() && inputsOpen[i]; }
    bool SetMIDIInputOpen(uint32_t i, bool bOpen) override { return SetOpen(inputsOpen, iFailingInput, i, bOpen); }
    bool IsMIDIOutputOpen(uint32_t i) override { return i < outputsOpen.size() && outputsOpen[i]; }
    bool SetMIDIOutputOpen(uint32_t i, bool bOpen) override { return SetOpen(outputsOpen, iFailingOutput, i, bOpen); }

    bool AnyPortOpen() const
    {
        for (bool b : inputsOpen)
            if (b)
                return true;
        for (bool b : outputsOpen)
            if (b)
                return true;
        return false;
    }

private:
    // Serves inputs and outputs alike. It returns false for an index beyond the ports or for
    // opening the failing port, and the flags then stay as they were.
    static bool SetOpen(std::vector<bool>& ports, int iFailing, uint32_t i, bool bOpen)
    {
        if (i >= ports.size())
            return false;
        // Only opening can fail. Closing the same port still works, so cleanup after a failure is
        // not blocked.
        if (bOpen && int(i) == iFailing)
            return false;
        ports[i] = bOpen;
        return true;
    }
};

// A disk reader that loads nothing. It notes whether it is running, how often it was woken and
// what state the engine was in when a load began.
class FakeDiskReader : public Travik::EngineDiskReader
{
public:
    bool bStartResult = true;
    bool bRunning = false;
    bool bLoadFails = false;
    int iLoads = 0;
    Travik::Clip* pClip = reinterpret_cast<Travik::Clip*>(this); // a token, never dereferenced
    std::atomic<int> iWakes{0};                                  // any thread, the audio thread included

    bool Start() override
    {
        // A refused start leaves bRunning false, so a test can tell a failed start from a running
        // reader.
        bRunning = bStartResult;
        return bStartResult;
    }
    void Stop() override { bRunning = false; }
    void Wake() override { ++iWakes; }
    void Poll() override {}
    void LoadClip(Travik::ErrorContext& error, uint32_t, int32_t, const FilePath&, const FilePath&, FilePath&,
                  Travik::Engine& engine, Travik::ProgressReporter*) override
    {
        ++iLoads;
        // Taken during the call, because the engine's state after AddClip would not show whether
        // it stopped before the load.
        bEngineStoppedAtLoad = engine.GetState() == Travik::EngineUI::kStopped;
        // Only the error context tells of the failure. GetClip keeps answering the token, so the
        // caller has to check the error first.
        if (bLoadFails)
            error.SetError("Decode", 5);
    }
    Travik::Clip* GetClip(uint32_t) override { return pClip; }
    bool bEngineStoppedAtLoad = false;
    FolderPath GetTempFolder() override { return FolderPath(); }
    void SetTempFolder(const FolderPath&) override {}
};

// A plug-in that counts its resets and processing calls and notes its deletion.
class FakePlugin : public Travik::Plugin
{
public:
    // pDeleted may be null when the order of deletion is of no interest. Otherwise the vector must
    // outlive the plug-in, whose destructor writes to it.
    explicit FakePlugin(std::vector<std::string>* pDeleted = nullptr, std::string strName = "plug-in",
                        uint32_t uChannelConfig = 1)
        : Travik::Plugin(44100.0f, uChannelConfig)
        , m_pDeleted(pDeleted)
        , m_strName(std::move(strName))
    {
    }
    ~FakePlugin() override
    {
        // Compares the deleting thread with the one that ran the constructor, to catch a plug-in
        // that is destroyed on the wrong thread.
        if (std::this_thread::get_id() != m_creator)
            ++DeletedOffTheirThreadCount();
        // The names gather in order of deletion. The vector has no lock, so plug-ins that share
        // one must not be deleted at the same time.
        if (m_pDeleted != nullptr)
            m_pDeleted->push_back(m_strName);
    }

    int iResets = 0;
    int iProcessCalls = 0;

    // Plug-ins deleted on another thread than the one that made them, in this process.
    static int DeletedOffTheirThread() { return DeletedOffTheirThreadCount().load(); }

    // The answers from here on are the least the interface accepts: no editor, no parameters and
    // no offline run. Only Reset and Process leave a trace, in their counters.
    bool IsValid() override { return true; }
    bool IsVSTPlugin() override { return false; }
    String GetName() override { return String(m_strName.c_str()); }
    bool HasEditor() override { return false; }
    void GetEditorSize(int&, int&) override {}
    void OpenEditor() override {}
    void CloseEditor() override {}
    int GetParameterCount() override { return 0; }
    DSP::ParameterInfo GetParameterInfo(int) override { return {}; }
    String GetParameterName(int) override { return String(); }
    String GetParameterLabel(int) override { return String(); }
    bool GetParameterFlag(int) override { return false; }
    String GetParameterValueText(int, uint32_t) override { return String(); }
    float GetParameter(bool, int) override { return 0.0f; }
    void SetParameter(bool, int, float) override {}
    void GetState(bool, std::vector<uint8_t>&) override {}
    bool SetState(bool, uint32_t, const uint8_t*) override { return false; }
    void Reset() override { ++iResets; }
    bool CanProcess() override { return true; }
    void Process(uint32_t, uint32_t, float**) override { ++iProcessCalls; }
    void ProcessHook() override {}
    void ProcessMidi(uint32_t, const Travik::MIDIEvent*) override {}
    bool CanRunOffline() override { return false; }
    bool RunOffline(DSP::ElementOfflineHost*) override { return false; }

private:
    // The counter is a static inside an inline function, so the files that include this header
    // share one without a separate definition. It is never reset, so a test should compare it with
    // an earlier reading.
    static std::atomic<int>& DeletedOffTheirThreadCount()
    {
        static std::atomic<int> s_iCount{0};
        return s_iCount;
    }

    // Initialized as part of construction, so it holds the id of the thread that created the
    // plug-in.
    std::thread::id m_creator = std::this_thread::get_id();
    std::vector<std::string>* m_pDeleted;
    std::string m_strName;
};
} // namespace EngineFakes
