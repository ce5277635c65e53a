#pragma once

#include "host/engine/CommandPipe.h"
#include "host/engine/EngineDiskReader.h"
#include "host/engine/EngineEnvironment.h"
#include "host/engine/SampleRange.h"
#include "host/engine/SeqLocked.h"
#include "host/engine/TempFiles.h"

#include "Util/CriticalSection.h"
#include "Util/Thread.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace Travik
{
class AddClipReply;
class Clip;
class ClipStreamer;

// The engine's worker for everything that touches files while audio plays: it loads audio
// files into clips (decoding an MP3 or a split stereo pair into a temporary WAV file
// first), gives each clip one of the engine's 128 clip slots, and keeps every clip's
// source ring filled ahead of the play position on a thread of its own ("DiskReader", a
// pass every 100 ms, sooner after Wake). It executes the commands of its own pipe
// "Travik::DiskReader-UI" and completes the engine commands it sends through
// "Travik::Engine-DiskReader".
//
// Its temporary files live in a private folder (mode 0700) inside the temporary folder;
// each goes with its clip.
//
// Threads: its own thread does its work under its lock "Disk Reader/UI Command Pipe",
// which is also its pipe's mutex; while the thread is stopped the UI thread runs its
// commands (pipe fallback) and Poll under the same lock. Wake: any thread.
class DiskReader final : public EngineDiskReader, private Util::Thread
{
public:
    static constexpr uint32_t kSlotCount = 128;
    static constexpr uint32_t kPassPeriodMs = 100;

    // enginePipe: the sending side of "Travik::Engine-DiskReader". pPipeOut receives the
    // sending side of the disk reader's own pipe. The play position and loop region are
    // the engine's, read without its lock. tempBase: where the private folder is made.
    DiskReader(Atomic::CommandPipeLow& enginePipe, const std::atomic<SampleIndex>& playPosition,
               const SeqLocked<SampleRange>& loopRegion, Atomic::CommandPipeLow*& pPipeOut, const FolderPath& tempBase,
               Atomic::TimeSource clock = Util::GetTimeMs);
    ~DiskReader() override;
    // The engine's maker of a disk reader whose private folder lies in tempBase.
    static EngineEnvironment::DiskReaderMaker MakerFor(const FolderPath& tempBase);

    // ---- EngineDiskReader (UI thread)
    bool Start() override;
    void Stop() override;
    void Wake() override { m_bWake.store(true, std::memory_order_release); }
    void Poll() override;
    void LoadClip(ErrorContext& errors, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                  const FilePath& rightPath, FilePath& decodedPathOut, Engine& engine,
                  ProgressReporter* pProgress) override;
    Clip* GetClip(uint32_t uClipId) override;
    FolderPath GetTempFolder() override;
    void SetTempFolder(const FolderPath& folder) override;

    // ---- What the disk-reader commands run (under the lock)
    // Loads a clip and sends the engine its slot (EngineAddClipCommand); the reply goes
    // back when the engine has the slot, or at once with the error's code.
    void AddClip(uint32_t uClipId, int32_t iTrack, const FilePath& path, AddClipReply* pReply);
    void MoveClip(uint32_t uClipId, int32_t iTrack, SampleIndex position);
    // Asks the engine to let go of the clip's slot; the clip and the slot index are freed
    // once the engine has done so.
    void RemoveClip(uint32_t uClipId);
    void UpdateClip(uint32_t uClipId, uint32_t uVersion, bool bNotifyEngine);

    // Completions of the engine clip commands (the thread that sends them).
    void OnClipAdded(uint32_t uClipId);
    void OnClipRemoved(uint32_t uClipId);

    // Any thread, for tests and benchmarks: whether a slot index is in use.
    bool IsSlotInUse(uint32_t uSlot);
    Atomic::CommandPipe& GetPipe() { return *m_pPipe; }
    // One fill pass over every clip, as the thread makes it (under the lock).
    void FillAll();

private:
    struct ClipEntry
    {
        std::shared_ptr<Clip> clip;
        std::shared_ptr<ClipStreamer> streamer; // holds a reader on the clip: released first
        uint32_t uSlot = 0;
    };

    void Run() override;
    // The work of LoadClip, with the engine given (stopped: fill the slot directly) or not
    // (send an EngineAddClipCommand).
    void Load(ErrorContext& errors, uint32_t uClipId, int32_t iTrack, const FilePath& path, const FilePath& rightPath,
              FilePath& decodedPathOut, Engine* pEngine, ProgressReporter* pProgress);
    // Decodes path (and rightPath) into a 32-bit float or the source's format WAV file in
    // the private folder; false (with the error recorded, or cancelled) when it did not, and
    // then the file made for it (decodedPathOut, when one was made) holds none of it.
    bool Decode(ErrorContext& errors, const FilePath& path, const FilePath& rightPath, bool bCompressed,
                FilePath& decodedPathOut, ProgressReporter* pProgress);
    void ReleaseEntry(ClipEntry& entry);
    void SendReply(AddClipReply* pReply);

    Util::CriticalSection m_lock;
    std::unique_ptr<Atomic::CommandPipe> m_pPipe;
    Atomic::CommandPipeLow& m_enginePipe;
    const std::atomic<SampleIndex>& m_playPosition;
    const SeqLocked<SampleRange>& m_loopRegion;
    std::vector<std::unique_ptr<PrivateTempFolder>> m_tempFolders; // the last is in use
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bWake{false};
    std::array<std::atomic<bool>, kSlotCount> m_slotsInUse{};
    std::map<uint32_t, ClipEntry> m_clips;
    std::map<uint32_t, AddClipReply*> m_pendingAdds;
};
} // namespace Travik
