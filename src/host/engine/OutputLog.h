#pragma once

#include "Util/CriticalSection.h"
#include "Util/FilePath.h"
#include "Util/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Travik
{
namespace Encode::WAV
{
class Encoder;
}

// The engine's output log: 16-bit WAV files of what the engine rendered, at the engine's
// rate. The audio thread only copies its blocks, clipped to [-1, 1], into a lock-free ring;
// a thread of the log's own ("<file name> Output Log") drains the ring into the file every
// few milliseconds, so no file is touched on the audio thread.
//
// A format change (the engine's rate changed) never writes over the recording so far: the
// log finishes its file and continues in a new numbered one, "log-2.wav", "log-3.wav" ...
// A file stops growing before its data would pass what a WAV header can state (4 GiB); the
// blocks beyond are dropped and counted, and the file stays valid.
class OutputLog
{
public:
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    // Opens (creates or empties) the file and starts the writer; IsOpen tells whether the
    // file could be created. Never the audio thread. uMaxDataBytes: a smaller limit for tests.
    OutputLog(const FilePath& path, uint32_t uChannels, uint32_t uSampleRate, uint64_t uMaxDataBytes = kMaxDataBytes);
    // Finish.
    ~OutputLog();
    OutputLog(const OutputLog&) = delete;
    OutputLog& operator=(const OutputLog&) = delete;

    bool IsOpen() const { return m_pEncoder != nullptr; }

    // Audio thread, one writer: appends uFrames frames of uChannels planar channels (the
    // log's channel count), clipped. What does not fit into the ring is dropped and counted.
    // Never allocates, locks or blocks.
    void Write(uint32_t uFrames, const float* const* ppChannels) noexcept;

    // Never the audio thread, and only while no Write runs (the engine is stopped): writes
    // out what is buffered, finishes the file and continues in the next numbered file for the
    // new format. Nothing when the format is the same.
    void Continue(uint32_t uChannels, uint32_t uSampleRate);
    // Never the audio thread: stops the writer, writes out what is buffered, patches the
    // header and closes the file. Write must not run any more.
    void Finish();

    // Any thread.
    uint32_t GetChannelCount() const { return m_uChannels; }
    uint32_t GetSampleRate() const { return m_uSampleRate; }
    uint64_t GetDroppedFrames() const { return m_uDroppedFrames.load(std::memory_order_acquire); }
    // The file being written (UI thread).
    const FilePath& GetPath() const { return m_currentPath; }

private:
    class Writer;

    // Under the file lock: the ring into the file.
    void Drain();
    bool OpenFile(const FilePath& path);
    void FinishFile();
    void AllocateRing();

    FilePath m_firstPath;
    FilePath m_currentPath;
    uint32_t m_uFileNumber = 1;
    uint32_t m_uChannels;
    uint32_t m_uSampleRate;
    uint64_t m_uMaxDataBytes;
    uint64_t m_uDataBytes = 0;

    // Interleaved samples; the audio thread advances the write position, the writer the read
    // position (both in samples, modulo the ring's size).
    std::vector<float> m_ring;
    std::atomic<uint64_t> m_uRingWrite{0};
    std::atomic<uint64_t> m_uRingRead{0};
    std::atomic<uint64_t> m_uDroppedFrames{0};

    Util::CriticalSection m_fileLock; // the encoder, the current path and the byte count
    std::unique_ptr<Encode::WAV::Encoder> m_pEncoder;
    std::vector<float> m_drainBuffer;
    std::unique_ptr<Writer> m_pWriter;
};
} // namespace Travik
