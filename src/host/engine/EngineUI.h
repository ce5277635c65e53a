#pragma once

#include "host/engine/MIDIAutomationMapping.h"
#include "host/engine/SampleRange.h"

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"
#include "Util/checked_uint.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct float_range;

namespace Util
{
class CriticalSection;
}

namespace Travik
{
class Clip;
class ElementOfflineHostImpl;
class ErrorContext;
class PlayHeadHistory;
class ProgressReporter;

// A timeline sample that may be switched off: the stop sample and the anchor sample.
struct MarkedSample
{
    SampleIndex sample = 0;
    bool bEnabled = false;

    bool operator==(const MarkedSample&) const = default;
};

// The engine as the UI sees it. Every operation runs on the UI thread. Operations that
// change the device configuration stop a running engine first; the caller starts it again.
// State changes of a running engine travel as commands through the pipe
// "Travik::Engine-UI" instead (see EngineCommand).
class EngineUI
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kRunning = 1,
        kStopRequested = 2,
    };

    EngineUI() = default;
    EngineUI(const EngineUI&) = delete;
    EngineUI& operator=(const EngineUI&) = delete;

    // The major lock "Travik::Engine::Major".
    virtual Util::CriticalSection* GetLock() = 0;
    // Housekeeping: completes a requested device stop and follows a rate the device
    // switched to on its own.
    virtual void Idle() = 0;
    virtual int32_t GetState() = 0;
    // Opens and starts the device, MIDI ports and disk reader. False with a message when
    // the engine runs already ("Not stopped") or something refused; everything opened on
    // the way is closed again, so a later Start can succeed.
    virtual bool Start(String& strError) = 0;
    virtual void Stop() = 0;
    // A running engine asks its device to stop after the buffers in flight.
    virtual void RequestStop() = 0;
    virtual uint32_t GetInputChannelCount() = 0;
    virtual uint32_t GetOutputChannelCount() = 0;
    virtual float GetSampleRate() = 0;
    virtual float GetDeviceSampleRate() = 0;
    virtual void SetSampleRate(float fRate) = 0;
    virtual void SetBufferSize(const checked_uint& uFrames, const checked_uint& uSecond) = 0;
    virtual uint32_t GetBlockSize() = 0;
    virtual void SetOutputChannelMap(const std::vector<uint32_t>& channelMap) = 0;
    virtual bool GetProcessedBypass() = 0;
    virtual void SetProcessedBypass(bool bBypass) = 0;
    // Silences one output channel of every track; an index beyond the outputs is ignored.
    virtual void SetChannelMute(uint32_t uChannel, bool bMute) = 0;
    // Clears every channel mute; the number of output channels.
    virtual uint32_t ClearChannelMutes() = 0;
    // Stops the engine and loads a file into a clip slot; clipOut is the clip, or null
    // when error has failed.
    virtual void AddClip(ErrorContext& error, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                         const FilePath& secondPath, FilePath& temporaryPathOut, Clip*& pClipOut,
                         ProgressReporter* pProgress) = 0;
    virtual void GetMIDILearnResult(OptionalInt& value1, OptionalInt& value2, OptionalInt& value3) = 0;
    // The target of mapping uIndex; invalid beyond the table.
    virtual OptionalInt GetMIDIAutomationValue(uint32_t uIndex) = 0;
    virtual bool IsInputEnabled() = 0;
    virtual void SetInputEnabled(bool bEnabled) = 0;
    virtual int32_t GetInputMode() = 0;
    virtual void SetInputMode(int32_t iMode) = 0;
    // The transport's playing flag; true when no play/stop command is pending.
    virtual bool IsPlaying(bool& bPlaying) = 0;
    virtual PlayHeadHistory* GetPlayHeadHistory() = 0;
    // The play position; true when no seek command is pending.
    virtual bool GetPosition(SampleIndex& position) = 0;
    virtual MarkedSample GetStopSample() = 0;
    virtual void GetLoopRegion(SampleRange& region) = 0;
    virtual FolderPath GetTempFolder() = 0;
    virtual void SetTempFolder(const FolderPath& folder) = 0;
    // The test-tone sample (16-bit at 44100 Hz, not copied: it must outlive its use).
    virtual void SetTestToneSample(uint32_t uLeftFrames, const int16_t* pLeft, uint32_t uRightFrames,
                                   const int16_t* pRight) = 0;
    virtual void SetTestToneActive(bool bActive) = 0;
    virtual void SetTestToneSignal(int iMode, float fLevelDb, float fCustomHz) = 0;
    virtual bool IsLogging() = 0;
    // An offline host over a version of the clip, writing a new version into the clip's
    // temporary file; owned by the caller, who keeps the clip and the cancel flag (may be
    // null) alive while it exists.
    virtual std::unique_ptr<ElementOfflineHostImpl>
    CreateOfflineHost(Clip* pClip, uint32_t uInputVersion, uint32_t uOutputVersion, const SampleRange& selection,
                      const float_range& band, const std::atomic<bool>* pCancel) = 0;

    virtual ~EngineUI() = default;
};
} // namespace Travik
