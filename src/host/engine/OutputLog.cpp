/*
 * Records float audio to 16-bit WAV files without making the audio caller wait for the disk. Write
 * copies interleaved samples into a ring without a lock, and a writer thread regularly calls
 * Drain, which moves them through a buffer into the encoder. Two running sample counters link the
 * sides: Write advances one, Drain the other. The file lock keeps the thread's draining apart from
 * Continue and Finish, but Write does not take it, so Write must not run while either of those
 * replaces or clears the ring.
 */
#include "host/engine/OutputLog.h"

#include "host/engine/Encode/WAV/Encoder.h"

#include "Util/File.h"
#include "Util/ScopedLock.h"

#include <algorithm>

namespace Travik
{
namespace
{
constexpr uint32_t kRingSeconds = 2;
constexpr uint32_t kDrainPeriodMs = 10;
constexpr uint32_t kDrainFrames = 4096;
constexpr uint32_t kBytesPerSample = 2;
} // namespace

// Drains the ring every few milliseconds until asked to stop.
class OutputLog::Writer : public Util::Thread
{
public:
    explicit Writer(OutputLog& log, const String& strName) : Util::Thread(strName, 4, true), m_log(log) {}
    // Joined here, while m_bStop and m_log still exist, because Run uses both.
    ~Writer() override { StopAndJoin(); }

    void StopAndJoin()
    {
        m_bStop.store(true, std::memory_order_release);
        Join();
    }

protected:
    void Run() override
    {
        while (!m_bStop.load(std::memory_order_acquire))
        {
            {
                // The inner scope drops the lock before the sleep, so Continue and Finish can get
                // in between passes.
                Util::ScopedLock lock(m_log.m_fileLock);
                m_log.Drain();
            }
            Util::Thread::Sleep(kDrainPeriodMs);
        }
    }

private:
    OutputLog& m_log;
    std::atomic<bool> m_bStop{false};
};

OutputLog::OutputLog(const FilePath& path, uint32_t uChannels, uint32_t uSampleRate, uint64_t uMaxDataBytes)
    : m_firstPath(path)
    , m_uChannels(uChannels)
    , m_uSampleRate(uSampleRate)
    , m_uMaxDataBytes(uMaxDataBytes)
    , m_fileLock(String("%1 Output Log").Arg(path.GetFileName()))
{
    // On failure the ring stays empty and no thread starts; Write then returns at once.
    if (m_uChannels == 0 || !OpenFile(path))
        return;
    AllocateRing();
    m_pWriter = std::make_unique<Writer>(*this, String("%1 Output Log").Arg(path.GetFileName()));
    m_pWriter->Start();
}

OutputLog::~OutputLog()
{
    Finish();
}

void OutputLog::AllocateRing()
{
    // At 48000 Hz this is 96000 frames; at 8000 Hz two seconds would be 16000, so the minimum of
    // 65536 applies.
    const size_t uFrames = std::max<size_t>(size_t(m_uSampleRate) * kRingSeconds, 65536);
    m_ring.assign(uFrames * m_uChannels, 0.0f);
    m_drainBuffer.assign(size_t(kDrainFrames) * m_uChannels, 0.0f);
    m_uRingWrite.store(0, std::memory_order_release);
    m_uRingRead.store(0, std::memory_order_release);
}

bool OutputLog::OpenFile(const FilePath& path)
{
    bool bOk = false;
    auto pEncoder = std::make_unique<Encode::WAV::Encoder>(
        Encode::WAV::Format{m_uChannels, kBytesPerSample, m_uSampleRate, false}, path, &bOk);
    if (!bOk || !pEncoder->Reserve(kDrainFrames))
        return false;
    m_pEncoder = std::move(pEncoder);
    m_currentPath = path;
    m_uDataBytes = 0;
    return true;
}

void OutputLog::FinishFile()
{
    if (!m_pEncoder)
        return;
    m_pEncoder->Finish();
    m_pEncoder.reset();
}

void OutputLog::Write(uint32_t uFrames, const float* const* ppChannels) noexcept
{
    if (m_ring.empty() || uFrames == 0)
        return;
    const uint64_t uSize = m_ring.size();
    const uint64_t uWrite = m_uRingWrite.load(std::memory_order_relaxed);
    const uint64_t uRead = m_uRingRead.load(std::memory_order_acquire);
    const uint64_t uSamples = uint64_t(uFrames) * m_uChannels;
    // The counters do not wrap with the ring, so their difference is the fill level. With a ring
    // of 192000 samples, write 200000 and read 100000, 92000 samples are free and writing starts
    // at index 8000. A block that does not fit is dropped whole, which keeps the channels aligned.
    if (uSamples > uSize - (uWrite - uRead))
    {
        m_uDroppedFrames.fetch_add(uFrames, std::memory_order_acq_rel);
        return;
    }
    uint64_t uPos = uWrite % uSize;
    for (uint32_t i = 0; i < uFrames; ++i)
    {
        for (uint32_t c = 0; c < m_uChannels; ++c)
        {
            m_ring[uPos] = std::clamp(ppChannels[c][i], -1.0f, 1.0f);
            if (++uPos == uSize)
                uPos = 0;
        }
    }
    // The release store publishes the samples: Drain's acquire load of this counter makes them
    // visible before it copies them.
    m_uRingWrite.store(uWrite + uSamples, std::memory_order_release);
}

void OutputLog::Drain()
{
    if (m_ring.empty())
        return;
    const uint64_t uSize = m_ring.size();
    for (;;)
    {
        const uint64_t uRead = m_uRingRead.load(std::memory_order_relaxed);
        const uint64_t uAvailable = m_uRingWrite.load(std::memory_order_acquire) - uRead;
        const uint32_t uFrames = uint32_t(std::min<uint64_t>(uAvailable / m_uChannels, kDrainFrames));
        if (uFrames == 0)
            return;
        const uint64_t uSamples = uint64_t(uFrames) * m_uChannels;
        const uint64_t uStart = uRead % uSize;
        // The block may run past the end of the ring. In a ring of 192000 samples, 8192 samples
        // from index 190000 are copied as 2000 up to the end and 6192 from the start.
        const uint64_t uFirst = std::min(uSamples, uSize - uStart);
        std::copy_n(m_ring.data() + uStart, uFirst, m_drainBuffer.data());
        std::copy_n(m_ring.data(), uSamples - uFirst, m_drainBuffer.data() + uFirst);
        // Released as soon as the samples are copied out, so Write regains the room before the
        // slower encoding starts.
        m_uRingRead.store(uRead + uSamples, std::memory_order_release);

        const uint64_t uBytes = uSamples * kBytesPerSample;
        // 4096 stereo frames count as 16384 bytes. A block that would pass the limit is counted as
        // dropped, and the loop goes on so that the ring keeps emptying.
        if (!m_pEncoder || m_uDataBytes + uBytes > m_uMaxDataBytes ||
            !m_pEncoder->WriteFloat(uFrames, m_drainBuffer.data()))
        {
            m_uDroppedFrames.fetch_add(uFrames, std::memory_order_acq_rel);
            continue;
        }
        m_uDataBytes += uBytes;
    }
}

void OutputLog::Continue(uint32_t uChannels, uint32_t uSampleRate)
{
    if (uChannels == m_uChannels && uSampleRate == m_uSampleRate)
        return;
    Util::ScopedLock lock(m_fileLock);
    // What is still in the ring has the old channel count and belongs to the old file, so it must
    // be drained before the format changes.
    Drain();
    FinishFile();
    m_uChannels = uChannels;
    m_uSampleRate = uSampleRate;
    if (uChannels == 0)
    {
        // An empty ring turns Write and Drain into no-ops until a later call brings channels
        // again.
        m_ring.clear();
        return;
    }
    AllocateRing();
    // The next free number: an earlier recording is never written over.
    const FolderPath folder = m_firstPath.GetFolder();
    const String strExtension = m_firstPath.GetExtension();
    for (;;)
    {
        ++m_uFileNumber;
        String strName = String("%1-%2").Arg(m_firstPath.GetBaseName()).Arg(m_uFileNumber);
        // Base name "Take", number 2 and extension "wav" give "Take-2.wav".
        if (!strExtension.IsEmpty())
            strName = String("%1.%2").Arg(strName).Arg(strExtension);
        const FilePath next = folder + strName;
        if (!Util::File(next).Exists())
        {
            // If this fails, m_pEncoder stays null and Drain counts the frames as dropped.
            OpenFile(next);
            return;
        }
    }
}

void OutputLog::Finish()
{
    if (m_pWriter)
    {
        // Joined before the file lock is taken: the thread needs that lock to finish its pass, so
        // joining under it could deadlock.
        m_pWriter->StopAndJoin();
        m_pWriter.reset();
    }
    Util::ScopedLock lock(m_fileLock);
    // Picks up what arrived after the thread's last pass.
    Drain();
    FinishFile();
    m_ring.clear();
}
} // namespace Travik
