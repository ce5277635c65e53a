#pragma once

#include "host/engine/Encode/WAV/Format.h"
#include "host/engine/File.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util
{
class FileReplacement;
}

namespace Travik::Encode::WAV
{
// Writes interleaved float frames into a RIFF/WAVE file as 16-bit integer or 32-bit float
// samples, for a stream of unknown length: the whole 44-byte header goes out at once with
// both size fields 0, frames are appended as they come, and Finish patches the sizes.
// Failures are false results; nothing is thrown.
//
// The file is written as every replacing writer writes (Util::FileReplacement): into a new
// file beside the path, which takes the path's place only when Finish has written it whole.
// Until then, after any failed write, and when the encoder goes without Finish, a file
// already at the path keeps its bytes. A device or a named pipe is written in place.
//
// One thread at a time (the engine's output log: set up on the UI thread, written by the
// device callback); the file's own lock makes each file operation atomic.
class Encoder
{
public:
    // Creates the new file and writes the header. *pbOk is false when the file cannot be
    // created, a write fails, or the format is neither 16-bit integer nor 32-bit float.
    Encoder(const Format& format, const FilePath& path, bool* pbOk);
    // Without a successful Finish the new file is removed: the path is left as it was.
    virtual ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Appends uFrames frames. 16-bit samples are x 32768, truncated toward zero and limited
    // to -32768 ... 32767. Counts the frames only when every byte was written.
    bool WriteFloat(uint32_t uFrames, const float* pInterleaved);
    // Sizes the 16-bit conversion buffer for blocks of up to uFrames frames, so that
    // WriteFloat allocates nothing on the audio thread. False when the memory is not there.
    bool Reserve(uint32_t uFrames);
    // Writes a "cue " chunk with one cue point per position, after the frames written so
    // far; frames are not to be written after it. An empty list writes nothing.
    bool WriteCue(const std::vector<uint32_t>& positions);
    // Patches the data and RIFF sizes, closes the file and puts it in the path's place.
    // False, with the path left as it was, when any write since the header failed (a full
    // disk) or any step of finishing fails. WriteFloat, WriteCue and Finish fail on an
    // encoder whose header was not written, and after Finish.
    bool Finish();

    uint64_t GetFramesWritten() const { return m_uFramesWritten; }

private:
    // False, and the encoder unusable from then on, when the write failed.
    bool Written(bool bOk);

    std::unique_ptr<Util::FileReplacement> m_pReplacement; // before the file that writes into it
    Travik::File m_file;
    uint64_t m_uRiffSizePos = 0;
    uint64_t m_uDataSizePos = 0;
    uint32_t m_uChannels = 0;
    uint32_t m_uBytesPerSample = 0;
    uint32_t m_uSampleRate = 0;
    uint64_t m_uFramesWritten = 0;
    uint64_t m_uCueBytes = 0;
    std::vector<int16_t> m_buffer;
    bool m_bReady = false; // the whole header is written, and every write since succeeded
};
} // namespace Travik::Encode::WAV
