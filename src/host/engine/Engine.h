#pragma once

#include "host/engine/ClipSlot.h"
#include "host/engine/CommandPipe.h"
#include "host/engine/EngineEnvironment.h"
#include "host/engine/EngineUI.h"
#include "host/engine/InsertList.h"
#include "host/engine/SeqLocked.h"
#include "host/engine/Track.h"

#include "Util/CriticalSection.h"
#include "Util/checked_bool.h"
#include "Util/checked_float.h"
#include "dsp/Crossover.h"
#include "dsp/DataTail.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace KvResampler
{
class ResamplerEngine;
}

namespace Travik
{
class DevicePoolUI;
class EngineDiskReader;
class MIDIAutomationState;
class PlayHeadHistory;
class Plugin;
class PluginManager;
class TestToneGenerator;
struct ProcessedChunkEvent;

class OutputLog;

// The standalone host's real-time audio engine: 128 tracks of clip slots with insert
// plug-ins, a master insert list, the transport (play position, loop region, stop and
// anchor samples), the device it plays to and the disk reader that feeds its clips.
//
// Threads:
// - UI thread: construction, destruction and every EngineUI operation.
// - The device's I/O thread runs the device callback, which try-locks the major lock
//   "Travik::Engine::Major" and, holding it, executes the queued commands of both pipes
//   before it renders. It never waits for a lock and never allocates.
// - Commands ("Travik::Engine-UI" from the UI thread, "Travik::Engine-DiskReader" from the
//   disk reader) change the engine's state through the steps below, always under the
//   major lock: on the audio thread while the engine runs, on the sender while it is
//   stopped. Steps allocate nothing: every list they grow has its room reserved.
class Engine final : public EngineUI
{
public:
    static constexpr uint32_t kTrackCount = 128;
    static constexpr uint32_t kClipSlotCount = 128;
    static constexpr uint32_t kMaxMasterInserts = 64;
    static constexpr uint32_t kPipeCapacity = 1024;
    static constexpr uint32_t kHeartbeatTimeoutMs = 2000;

    // bOk is false unless construction completed (the disk reader could not come up);
    // such an engine may only be destroyed. The outputs are the engine, its device pool,
    // the sending side of "Travik::Engine-UI" and that of the disk reader's own pipe.
    Engine(bool& bOk, EngineUI*& pEngineOut, DevicePoolUI*& pDevicePoolOut, Atomic::CommandPipeLow*& pUIPipeOut,
           Atomic::CommandPipeLow*& pDiskReaderPipeOut, PluginManager* pPluginManager,
           EngineEnvironment environment = EngineEnvironment::Standard());
    ~Engine() override;

    // ---- EngineUI (UI thread)
    Util::CriticalSection* GetLock() override { return &m_majorLock; }
    void Idle() override;
    int32_t GetState() override { return m_iState; }
    bool Start(String& strError) override;
    void Stop() override;
    void RequestStop() override;
    uint32_t GetInputChannelCount() override { return m_uInputChannels; }
    uint32_t GetOutputChannelCount() override { return m_uOutputChannels; }
    float GetSampleRate() override { return m_fSampleRate; }
    float GetDeviceSampleRate() override { return m_fDeviceSampleRate; }
    void SetSampleRate(float fRate) override;
    void SetBufferSize(const checked_uint& uFrames, const checked_uint& uSecond) override;
    uint32_t GetBlockSize() override { return m_uBlockSize; }
    void SetOutputChannelMap(const std::vector<uint32_t>& channelMap) override;
    bool GetProcessedBypass() override { return m_bProcessedBypass.load(std::memory_order_acquire); }
    void SetProcessedBypass(bool bBypass) override;
    void SetChannelMute(uint32_t uChannel, bool bMute) override;
    uint32_t ClearChannelMutes() override;
    void AddClip(ErrorContext& error, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                 const FilePath& secondPath, FilePath& temporaryPathOut, Clip*& pClipOut,
                 ProgressReporter* pProgress) override;
    void GetMIDILearnResult(OptionalInt& value1, OptionalInt& value2, OptionalInt& value3) override;
    OptionalInt GetMIDIAutomationValue(uint32_t uIndex) override;
    bool IsInputEnabled() override { return m_bInputEnabled.load(std::memory_order_acquire); }
    void SetInputEnabled(bool bEnabled) override;
    int32_t GetInputMode() override { return m_iInputMode; }
    void SetInputMode(int32_t iMode) override;
    bool IsPlaying(bool& bPlaying) override;
    PlayHeadHistory* GetPlayHeadHistory() override { return m_pHistory.get(); }
    bool GetPosition(SampleIndex& position) override;
    MarkedSample GetStopSample() override { return m_stopSample.Load(); }
    void GetLoopRegion(SampleRange& region) override { region = m_loopRegion.Load(); }
    FolderPath GetTempFolder() override;
    void SetTempFolder(const FolderPath& folder) override;
    void SetTestToneSample(uint32_t uLeftFrames, const int16_t* pLeft, uint32_t uRightFrames,
                           const int16_t* pRight) override;
    void SetTestToneActive(bool bActive) override;
    void SetTestToneSignal(int iMode, float fLevelDb, float fCustomHz) override;
    bool IsLogging() override { return m_bLogOn.load(std::memory_order_acquire); }
    std::unique_ptr<ElementOfflineHostImpl> CreateOfflineHost(Clip* pClip, uint32_t uInputVersion,
                                                              uint32_t uOutputVersion, const SampleRange& selection,
                                                              const float_range& band,
                                                              const std::atomic<bool>* pCancel) override;

    // The device's callback (its I/O thread), with the engine as context: executes the
    // queued commands of both pipes and fills the outputs. It only tries the major lock and
    // the element host's processing lock, and plays silence when either is taken; it never
    // allocates.
    static void DeviceCallback(void* pContext, uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, int32_t iFlag);
    void AudioCallback(uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, int32_t iFlag);

    // The two rates a device tries when it cannot run at fRate.
    static void GetFallbackRates(float fRate, checked_float& first, checked_float& second);

    // ---- Steps of the commands: major lock held, on the audio thread or on a sender while
    // the engine is stopped. Each validates what it addresses and ignores a mismatch.
    void SetPlaying(bool bPlay, bool bFromCommand);
    void SeekTo(SampleIndex position, bool bFromCommand);
    void SetStopSample(const MarkedSample& stopSample) { m_stopSample.Store(stopSample); }
    void SetAnchorSample(const MarkedSample& anchorSample) { m_anchorSample = anchorSample; }
    void SetLoopRegion(const SampleRange& region) { m_loopRegion.Store(region); }
    void SetBandLimitedRange(float fLow, float fHigh);
    void SetTrackMuteSolo(int32_t iTrack, const checked_bool& mute, const checked_bool& solo, bool bExclusive);
    void SetTrackChannelCount(int32_t iTrack, int32_t iChannelCount);
    // Edits the master list (bOnTrack false) or a track's list: 0 insert, 1 remove, 2 bypass,
    // 3 reset. True when the list changed (insert, remove) or the entry was acted on.
    bool EditInserts(int32_t iOperation, int32_t iTrack, bool bOnTrack, Plugin* pPlugin, uint32_t uIndex, bool bBypass);
    void SetClipRealtimeProcessActive(uint32_t uClipId);
    void AddClipToSlot(uint32_t uClipId, uint32_t uSlot, int32_t iTrack, int32_t iChannelCount,
                       const SampleRange& range, SourceRingHolder* pSourceHolder,
                       ProcessedRingHolder* pProcessedHolder);
    void MoveClip(uint32_t uClipId, uint32_t uSlot, int32_t iNewTrack, SampleIndex newFirst);
    // A clip now plays another version: the slot's ring is flushed and refilled; with
    // bSetRange the slot also takes the version's channel count and range.
    void UpdateClip(uint32_t uClipId, uint32_t uSlot, int32_t iChannelCount, const SampleRange& range,
                    bool bSetRange = true);
    void RemoveClip(uint32_t uClipId, uint32_t uSlot);
    void SetMIDILearning(bool bLearning);
    void EditMIDIMapping(int32_t iOperation, int32_t iIndex, const MIDIAutomationMapping& mapping);
    // The output log: when bEnable differs from the log's state, stores it and the path and
    // puts pWriter (opened by the sender; null when the log goes off) in place of the
    // current writer, which it hands back for the sender to finish and delete. Otherwise it
    // hands pWriter back untouched. Neither opens nor closes a file.
    OutputLog* SwapOutputLog(bool bEnable, const FilePath& path, OutputLog* pWriter);
    // Finishes the current log and, while the log is on, opens a new one on the log path
    // for the engine's output format. Not on the audio thread: it opens a file.
    void OpenOutputLog();

    // Any thread: the counters of sent play/stop and seek commands not yet executed.
    void AddPendingPlayStop() { m_iPendingPlayStop.fetch_add(1, std::memory_order_acq_rel); }
    void AddPendingSeek() { m_iPendingSeek.fetch_add(1, std::memory_order_acq_rel); }
    // Any thread.
    void WakeDiskReader();
    // The play position and the loop region, for the disk reader to follow: any thread,
    // without the lock (an atomic word and a sequence lock).
    const std::atomic<SampleIndex>& GetPlayPositionSource() const { return m_position; }
    const SeqLocked<SampleRange>& GetLoopRegionSource() const { return m_loopRegion; }

    // ---- Buffers of the render, under the major lock.
    // Sizes the engine-rate buffers and the crossover for blocks of uFrames frames.
    void EnsureBlockCapacity(uint32_t uFrames);
    // Rebuilds the rate converter between the engine and device rates, and the
    // device-rate buffers.
    void UpdateRateConversion();
    // Configures the band-limited playback filter for a band about to be set, so that the
    // render never configures (allocates) it. Never the audio thread: takes the major lock.
    void PrepareBandLimit(float fLow, float fHigh);

    // ---- The render: audio thread, major lock held (or engine stopped). No allocation
    // while the block fits the capacity the buffers were sized for.
    // Renders uFrames frames at the engine rate into the engine output buffer: the test
    // tone, or the tracks with their inserts, the input (interleaved or mono by the input
    // mode; may be null) and the master inserts, and writes the block's play-head record.
    void Render(uint32_t uFrames, const float* pInput, uint32_t uTimeMs, uint32_t uNowMs, bool bAdjustTime);
    // The engine-rate output of the last Render, one channel per output channel.
    float* const* GetEngineOutput() const { return m_engineOutputChannels.data(); }
    // Adds uCount frames of a slot's clip, from clip offset on, into the first uChannels
    // channels of ppTrack from uDestOffset on. uCount comes back smaller when processed audio
    // ran short. False when the source ring ran dry or the layout is not supported; the
    // frames of this call are then not added. bStarved is set when a chunk was released.
    bool ReadClipSlot(uint32_t uSlot, SampleIndex clipOffset, uint32_t& uCount, uint32_t uDestOffset,
                      uint32_t uChannels, float* const* ppTrack, bool& bStarved);
    // Copies uCount frames of the slot's source ring into ppDest from uDestOffset on.
    bool ReadSourceRing(uint32_t uSlot, SampleIndex clipOffset, uint32_t uCount, uint32_t uDestOffset,
                        uint32_t uChannels, float* const* ppDest, bool& bStarved);
    // Adds (with bBypass: only consumes) the slot's processed frames from clip offset on;
    // the clip offsets it delivered.
    SampleRange ReadProcessedRing(uint32_t uSlot, SampleIndex clipOffset, uint32_t uCount, uint32_t uDestOffset,
                                  uint32_t uChannels, float* const* ppDest, bool bBypass);

    // ---- Read access for the render and for tests (major lock held, or engine stopped).
    const Track& GetTrack(uint32_t uIndex) const { return m_tracks[uIndex]; }
    const ClipSlot& GetClipSlot(uint32_t uIndex) const { return m_clipSlots[uIndex]; }
    uint32_t GetTrackCount() const { return uint32_t(m_tracks.size()); }
    const InsertList& GetMasterInserts() const { return m_masterInserts; }
    MarkedSample GetAnchorSample() const { return m_anchorSample; }
    bool IsWaitingForSourceBuffers() const { return m_bWaitForSourceBuffers; }
    bool IsWaitingForProcessedBuffers() const { return m_bWaitForProcessedBuffers; }
    float GetBandLow() const { return m_fBandLow; }
    float GetBandHigh() const { return m_fBandHigh; }
    const MIDIAutomationState* GetMIDIAutomationState() const { return m_pMIDIAutomation.get(); }
    const FilePath& GetLogPath() const { return m_logPath; }
    const OutputLog* GetLogWriter() const { return m_pLogWriter.get(); }
    const checked_uint& GetBlockCapacity() const { return m_uBlockCapacity; }
    KvResampler::ResamplerEngine* GetRateConverter() const { return m_pRateConverter; }
    PluginManager* GetPluginManager() const { return m_pPluginManager; }
    DevicePoolUI* GetDevicePool() const { return m_pDevicePool.get(); }
    Atomic::CommandPipe& GetUIPipe() { return *m_pUIPipe; }
    Atomic::CommandPipe& GetDiskReaderPipe() { return *m_pDiskReaderPipe; }

private:
    // Opens every MIDI port of the pool; on a failure the message and false.
    bool OpenMIDIPorts(String& strError);
    void CloseMIDIPorts();
    // Stops a started device and closes it.
    void CloseDevice();
    // Undoes a Start that failed after it began: closes what it opened and hands the
    // pipes back to their senders.
    void AbandonStart(bool bDeviceOpened);
    // Stops a running engine before a configuration change.
    void StopIfRunning();
    void UpdateSilencedTracks();
    void RequestSourceFlushes();
    ClipSlot* FindSlot(uint32_t uClipId, uint32_t uSlot);
    InsertList* FindInsertList(int32_t iTrack, bool bOnTrack);
    void ReleaseRateConverter();
    // Gives the crossover the band-limited range when it changed.
    void ConfigureBandLimit();
    // Fills the outputs of one device block; major lock and processing lock held.
    void RenderBlock(uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, uint32_t uNowMs, int32_t iFlag);

    // What one Render found out on its way.
    struct BlockState
    {
        bool bWasPlaying = false;
        SampleIndex startPosition = 0;
        uint32_t uPlayFrames = 0; // frames before playback stops in this block
        bool bStopReached = false;
        SampleCount framesPlayed = 0;
        bool bEndedEarly = false; // processed audio ran short
        uint32_t uEarlyLength = 0;
        bool bReadFailed = false;
        bool bStarved = false;
    };
    // The frames of a block in playing order, in runs that end where the loop wraps.
    SampleIndex LoopEntry(SampleIndex position, const SampleRange& loop) const;
    static uint32_t RunLength(SampleIndex position, uint32_t uLeft, const SampleRange& loop);
    static SampleIndex AfterRun(SampleIndex position, uint32_t uLength, const SampleRange& loop);
    SampleIndex Advance(SampleIndex position, uint32_t uFrames, const SampleRange& loop) const;
    // How many of uFrames frames from the start position play before the stop sample ends
    // playback (its frame is the last one played), and whether it does.
    void PlanStop(uint32_t uFrames, const SampleRange& loop, const MarkedSample& stop);
    // True when no active slot (with bProcessed: no processed slot) waits for its ring.
    bool AreRingsReady(bool bProcessed) const;
    void PlayTracks(uint32_t uFrames, const SampleRange& loop);
    void PlayTrack(Track& track, uint32_t uFrames, const SampleRange& loop);
    void RunTrackInserts(Track& track, uint32_t uFrames);
    void AdvancePosition(const SampleRange& loop);
    void MixInput(uint32_t uFrames, const float* pInput);
    void ApplyBandLimit(uint32_t uFrames);
    void WriteHistory(uint32_t uFrames, uint32_t uTimeMs, const SampleRange& loop, const MarkedSample& stop);
    // A rendered engine-rate block into the output log.
    void LogBlock(uint32_t uFrames);

    // ---- Locks, devices, pipes (in the order they are built)
    Util::CriticalSection m_majorLock;
    std::unique_ptr<PlayHeadHistory> m_pHistory;
    std::unique_ptr<DevicePoolUI> m_pDevicePool;
    PluginManager* m_pPluginManager;
    std::unique_ptr<Atomic::CommandPipe> m_pUIPipe;
    std::unique_ptr<Atomic::CommandPipe> m_pDiskReaderPipe;
    std::unique_ptr<EngineDiskReader> m_pDiskReader;
    std::unique_ptr<MIDIAutomationState> m_pMIDIAutomation;

    // ---- Device configuration (UI thread; changed only while stopped)
    float m_fSampleRate = 44100.0f;
    float m_fDeviceSampleRate = 44100.0f;
    checked_uint m_uBufferFrames{512};
    checked_uint m_uSecondBufferOption{2};
    uint32_t m_uBlockSize = 512;
    int32_t m_iState = kStopped;
    int32_t m_iInputMode = 0;
    uint32_t m_uInputChannels = 1;
    uint32_t m_uOutputChannels = 2;
    std::vector<uint32_t> m_outputChannelMap;

    // ---- Transport. The UI and the disk reader read these without the lock.
    std::atomic<SampleIndex> m_position{0};
    std::atomic<bool> m_bPlaying{false};
    std::atomic<int32_t> m_iPendingPlayStop{0};
    std::atomic<int32_t> m_iPendingSeek{0};
    SeqLocked<MarkedSample> m_stopSample;
    SeqLocked<SampleRange> m_loopRegion;
    MarkedSample m_anchorSample;
    bool m_bWaitForSourceBuffers = false;
    bool m_bWaitForProcessedBuffers = false;

    // ---- Simple settings the UI writes while the engine may run
    std::atomic<bool> m_bProcessedBypass{false};
    std::atomic<bool> m_bInputEnabled{false};
    std::vector<std::atomic<bool>> m_channelMutes;
    std::atomic<bool> m_bTestToneOn{false};
    std::atomic<bool> m_bTestToneReset{false};
    std::atomic<bool> m_bLogOn{false};

    // ---- Band-limited playback
    float m_fBandLow = 1.0f;
    float m_fBandHigh = 0.0f;
    float m_fConfiguredBandLow = 1.0f;
    float m_fConfiguredBandHigh = 0.0f;
    std::unique_ptr<DSP::Crossover> m_pCrossover;
    std::vector<DSP::DataTail> m_bandBuffers;

    // ---- Render buffers (grown, never shrunk)
    checked_uint m_uBlockCapacity;
    KvResampler::ResamplerEngine* m_pRateConverter = nullptr;
    std::vector<float> m_clipReadScratch;
    std::vector<float> m_processedReadScratch;
    std::vector<float> m_trackBuffer;
    std::vector<float> m_readOutputBuffer;
    std::vector<float> m_engineOutput;
    std::vector<float> m_deviceOutput;
    std::vector<float*> m_clipReadChannels;
    std::vector<float*> m_processedReadChannels;
    std::vector<float*> m_trackChannels;
    std::vector<float*> m_readOutputChannels;
    std::vector<float*> m_engineOutputChannels;
    std::vector<float*> m_deviceOutputChannels;
    std::vector<ProcessedChunkEvent> m_processedChunkEvents;
    BlockState m_block;

    // ---- Tracks, slots, inserts
    InsertList m_masterInserts;
    std::vector<Track> m_tracks;
    std::vector<ClipSlot> m_clipSlots;

    // ---- Test tone and output log
    std::unique_ptr<TestToneGenerator> m_pTestTone;
    std::unique_ptr<OutputLog> m_pLogWriter;
    FilePath m_logPath;
};
} // namespace Travik
