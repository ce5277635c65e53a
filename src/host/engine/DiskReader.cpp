/*
 * Runs clip commands and refills clip streams, on a thread that repeats a pass or, while that is
 * stopped, on the thread that calls in. A pass executes the commands queued in its own pipe,
 * completes those the engine has handed back and then fills the clips whose source is open. Adding
 * and removing take two steps: a command goes to the engine, and OnClipAdded or OnClipRemoved
 * finishes the work once it returns. Until then m_pendingAdds keeps the reply and m_clips keeps
 * the clip. Both maps are guarded by m_lock, which the command methods expect to be held already.
 */
#include "host/engine/DiskReader.h"

#include "host/engine/Clip.h"
#include "host/engine/ClipStreamer.h"
#include "host/engine/Engine.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/commands/AddClipReply.h"
#include "host/engine/commands/EngineAddClipCommand.h"
#include "host/engine/commands/EngineMoveClipCommand.h"
#include "host/engine/commands/EngineRemoveClipCommand.h"
#include "host/engine/commands/EngineUpdateClipCommand.h"

#include "Util/ScopedLock.h"
#include "Util/SpecialFolders.h"

namespace Travik
{
namespace
{
constexpr uint32_t kStopWaitMs = 5000;
constexpr uint32_t kWakePollMs = 5;

SampleRange RangeOfLength(SampleCount length)
{
    // The last index is inclusive: 480 samples give 0 to 479, and a length of 0 gives the default
    // range.
    return length > 0 ? SampleRange{0, length - 1} : SampleRange{};
}
} // namespace

DiskReader::DiskReader(Atomic::CommandPipeLow& enginePipe, const std::atomic<SampleIndex>& playPosition,
                       const SeqLocked<SampleRange>& loopRegion, Atomic::CommandPipeLow*& pPipeOut,
                       const FolderPath& tempBase, Atomic::TimeSource clock)
    : Util::Thread("DiskReader", 4, true)
    , m_lock("Disk Reader/UI Command Pipe")
    , m_enginePipe(enginePipe)
    , m_playPosition(playPosition)
    , m_loopRegion(loopRegion)
{
    // The same size and heartbeat as the engine's pipes.
    m_pPipe = std::make_unique<Atomic::CommandPipe>("Travik::DiskReader-UI", this, Engine::kPipeCapacity,
                                                    checked_uint(Engine::kHeartbeatTimeoutMs), &m_lock, clock);
    m_tempFolders.push_back(std::make_unique<PrivateTempFolder>(tempBase));
    pPipeOut = m_pPipe.get();
}

DiskReader::~DiskReader()
{
    // The thread works on the clips, so it has to end before they are released.
    Stop();
    Util::ScopedLock lock(m_lock);
    // Replies still waiting for the engine belong to their sender, who outlives nothing
    // here: they are forgotten, not sent.
    m_pendingAdds.clear();
    for (auto& [uId, entry] : m_clips)
        ReleaseEntry(entry);
    m_clips.clear();
}

EngineEnvironment::DiskReaderMaker DiskReader::MakerFor(const FolderPath& tempBase)
{
    // tempBase is captured by copy, because the maker may be called after the argument is gone.
    return [tempBase](Engine& engine, Atomic::CommandPipeLow& toEngine,
                      Atomic::CommandPipeLow*& pPipeOut) -> std::unique_ptr<EngineDiskReader> {
        return std::make_unique<DiskReader>(toEngine, engine.GetPlayPositionSource(), engine.GetLoopRegionSource(),
                                            pPipeOut, tempBase);
    };
}

// ---- Thread

bool DiskReader::Start()
{
    if (IsRunning())
        return false;
    // Has to come first: FillAll breaks off at the first clip while the flag is still set from an
    // earlier Stop.
    m_bStop.store(false, std::memory_order_release);
    {
        Util::ScopedLock lock(m_lock);
        m_pPipe->ProcessHighQueue();
        m_enginePipe.ProcessLowQueue();
        FillAll();
    }
    Util::Thread::Start();
    return IsRunning();
}

void DiskReader::Stop()
{
    if (!IsRunning())
        return;
    m_bStop.store(true, std::memory_order_release);
    if (!Wait(checked_uint(kStopWaitMs)))
        Join();
    // Nobody serves the pipe now: its senders run their commands themselves.
    m_pPipe->ProcessHighQueueLocked();
}

void DiskReader::Run()
{
    while (!m_bStop.load(std::memory_order_acquire))
    {
        {
            Util::ScopedLock lock(m_lock);
            m_pPipe->ProcessHighQueue();
            m_enginePipe.ProcessLowQueue();
            FillAll();
        }
        // Naps of 5 ms, up to 20 of them for a 100 ms period, let Stop and Wake be noticed early.
        // The lock is free meanwhile, so other threads get their turn.
        for (uint32_t uSlept = 0; uSlept < kPassPeriodMs && !m_bStop.load(std::memory_order_acquire);
             uSlept += kWakePollMs)
        {
            // The exchange uses the request up. A Wake that came during the pass is still set here
            // and starts the next pass at once.
            if (m_bWake.exchange(false, std::memory_order_acq_rel))
                break;
            Util::Thread::Sleep(kWakePollMs);
        }
    }
}

void DiskReader::FillAll()
{
    // Start and Run call this with m_lock already held, so the lock has to let the same thread
    // enter twice.
    Util::ScopedLock lock(m_lock);
    for (auto& [uId, entry] : m_clips)
    {
        // Checked before each clip, so that a stop request need not wait for the whole pass.
        if (m_bStop.load(std::memory_order_acquire))
            break;
        if (entry.clip->IsSourceOpen())
            entry.streamer->Fill();
    }
}

void DiskReader::Poll()
{
    if (IsRunning())
        return;
    Util::ScopedLock lock(m_lock);
    m_enginePipe.ProcessLowQueue();
}

// ---- Clips

Clip* DiskReader::GetClip(uint32_t uClipId)
{
    Util::ScopedLock lock(m_lock);
    const auto found = m_clips.find(uClipId);
    // The lock covers only the lookup. The caller gets no share in the clip, so the pointer must
    // not be used once OnClipRemoved has released the entry.
    return found != m_clips.end() ? found->second.clip.get() : nullptr;
}

bool DiskReader::IsSlotInUse(uint32_t uSlot)
{
    return uSlot < kSlotCount && m_slotsInUse[uSlot].load(std::memory_order_acquire);
}

FolderPath DiskReader::GetTempFolder()
{
    Util::ScopedLock lock(m_lock);
    return m_tempFolders.back()->GetBase();
}

void DiskReader::SetTempFolder(const FolderPath& folder)
{
    // Only the folder in use is compared, so switching from A to B and back to A leaves three
    // entries.
    Util::ScopedLock lock(m_lock);
    // The old private folder stays until the end: clips may still have files in it.
    if (!(folder == m_tempFolders.back()->GetBase()))
        m_tempFolders.push_back(std::make_unique<PrivateTempFolder>(folder));
}

void DiskReader::LoadClip(ErrorContext& errors, uint32_t uClipId, int32_t iTrack, const FilePath& path,
                          const FilePath& rightPath, FilePath& decodedPathOut, Engine& engine,
                          ProgressReporter* pProgress)
{
    Util::ScopedLock lock(m_lock);
    Load(errors, uClipId, iTrack, path, rightPath, decodedPathOut, &engine, pProgress);
}

void DiskReader::ReleaseEntry(ClipEntry& entry)
{
    entry.streamer.reset();
    entry.clip.reset(); // the last handle deletes the clip's temporary files
}

void DiskReader::SendReply(AddClipReply* pReply)
{
    if (pReply != nullptr)
        m_pPipe->SendBack(pReply);
}

void DiskReader::AddClip(uint32_t uClipId, int32_t iTrack, const FilePath& path, AddClipReply* pReply)
{
    ErrorContext errors((String()));
    FilePath decodedPath;
    Load(errors, uClipId, iTrack, path, FilePath(), decodedPath, nullptr, nullptr);
    // Without a reply the clip is loaded all the same; only the outcome goes unreported.
    if (pReply == nullptr)
        return;
    pReply->decodedPath = decodedPath;
    if (errors.IsFailed())
    {
        if (errors.HasCode())
            pReply->iErrorCode = errors.GetCode();
        SendReply(pReply);
        return;
    }
    // An earlier add of this id still waiting for the engine would never hear back: it
    // goes back now, refused.
    const auto found = m_pendingAdds.find(uClipId);
    // The comparison keeps a reply that is already waiting from being sent back just before it is
    // stored again.
    if (found != m_pendingAdds.end() && found->second != pReply)
    {
        found->second->iErrorCode = AddClipReply::kErrorSuperseded;
        SendReply(found->second);
    }
    m_pendingAdds[uClipId] = pReply;
}

void DiskReader::OnClipAdded(uint32_t uClipId)
{
    const auto pending = m_pendingAdds.find(uClipId);
    if (pending == m_pendingAdds.end())
        return;
    AddClipReply* pReply = pending->second;
    // Taken out before sending, so a second completion for this id cannot send the same reply
    // twice.
    m_pendingAdds.erase(pending);
    // A clip that went again meanwhile: the reply goes back refused rather than never.
    const auto entry = m_clips.find(uClipId);
    if (entry != m_clips.end())
        pReply->pClip = entry->second.clip.get();
    else
        pReply->iErrorCode = AddClipReply::kErrorSuperseded;
    SendReply(pReply);
}

void DiskReader::MoveClip(uint32_t uClipId, int32_t iTrack, SampleIndex position)
{
    const auto found = m_clips.find(uClipId);
    if (found == m_clips.end())
        return;
    found->second.clip->SetPosition(position);
    m_enginePipe.Send(new EngineMoveClipCommand(uClipId, found->second.uSlot, iTrack, position));
}

void DiskReader::RemoveClip(uint32_t uClipId)
{
    const auto found = m_clips.find(uClipId);
    if (found == m_clips.end())
        return;
    m_enginePipe.Send(new EngineRemoveClipCommand(uClipId, found->second.uSlot,
                                                  [this](uint32_t uId, uint32_t) { OnClipRemoved(uId); }));
}

void DiskReader::OnClipRemoved(uint32_t uClipId)
{
    const auto found = m_clips.find(uClipId);
    if (found == m_clips.end())
        return;
    // Copied now, since the entry is gone by the time the slot is marked free.
    const uint32_t uSlot = found->second.uSlot;
    ReleaseEntry(found->second);
    m_clips.erase(found);
    // Cleared last, so that IsSlotInUse, which reads without the lock, does not report the slot
    // free while this entry still holds its clip.
    if (uSlot < kSlotCount)
        m_slotsInUse[uSlot].store(false, std::memory_order_release);
}

void DiskReader::UpdateClip(uint32_t uClipId, uint32_t uVersion, bool bNotifyEngine)
{
    const auto found = m_clips.find(uClipId);
    if (found == m_clips.end())
        return;
    found->second.streamer->SelectVersion(checked_uint(uVersion));
    // The engine flushes the slot's ring (the render must not read it meanwhile); with
    // bNotifyEngine the slot also takes the version's length.
    Clip& clip = *found->second.clip;
    // An unknown version falls back to 0: with 2 versions, uVersion 5 gives the length of version
    // 0.
    const SampleCount length = clip.GetLength(uVersion < clip.GetVersionCount() ? uVersion : 0);
    m_enginePipe.Send(new EngineUpdateClipCommand(uClipId, found->second.uSlot, int32_t(clip.GetChannelCount()),
                                                  RangeOfLength(length), bNotifyEngine));
}
} // namespace Travik
