#pragma once

#include "Util/DataStream.h"
#include "Util/FilePath.h"

#include <cstdint>
#include <memory>

namespace Util
{
class FileStream;
}

namespace MIDI::Encode
{
// Writes a Standard MIDI File of format 1 track by track. The header goes out when the
// encoder is made; each track is started, filled with events in time order and ended,
// which patches its length; Finish patches the track count and closes the file, and only a
// finished file is put in place. Events carry absolute times; the encoder writes the deltas
// between them, with every event's status byte (no running status). UI thread; one encoder
// per file.
//
// Failures of the file come out as Util::Exception::DataStreamIO.
class Encoder
{
public:
    // Starts a new file that takes the path's place only when Finish closes it whole (an
    // earlier file of that name stays as it was until then, and after any failure), and
    // writes the header chunk with the division in ticks per quarter note.
    Encoder(const FilePath& path, uint16_t uDivision);
    // The same into the caller's stream, from its start: the bytes of a whole file once
    // Finish has returned. The stream outlives the encoder.
    Encoder(Util::DataStream& out, uint16_t uDivision);
    // Drops a file that Finish did not complete: the path keeps what it held before (or stays
    // absent), so that a writer that gives up or unwinds leaves no partial file. A caller's
    // stream keeps what was written into it. Never throws.
    virtual ~Encoder();

    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Ends a track that is still open, then begins a new one.
    void StartTrack();
    // A track-name meta event at the current time.
    void WriteTrackName(const String& strName);
    // A set-tempo meta event at the current time, in microseconds per quarter note (the low
    // 24 bits are written).
    void WriteTempo(uint32_t uMicrosecondsPerQuarter);
    // One channel event at the absolute time; an earlier time than the previous event's
    // goes out with a delta of 0.
    void WriteEvent(uint32_t uTime, uint8_t uStatus, uint8_t uData1, uint8_t uData2);
    // Writes the end-of-track event and the track's length; nothing when no track is open.
    void EndTrack();
    // Ends the open track, writes the track count into the header and closes the file, which
    // takes the path's place then. Afterwards the encoder writes nothing more.
    void Finish();

    uint16_t GetTrackCount() const { return m_uTrackCount; }

    // The variable-length quantity of a value below 0x10000000, at most four bytes; returns
    // the byte count.
    static uint32_t EncodeVarLength(uint32_t uValue, uint8_t* pOut);
    // The largest delta time a file can hold; longer ones are written as this.
    static constexpr uint32_t kMaxDelta = 0x0FFFFFFF;

private:
    void WriteCounted(uint32_t uCount, const void* pData);
    void WriteVarLength(uint32_t uValue);

    void WriteHeader(uint16_t uDivision);

    // The file's stream, when the encoder opened it; m_pStream writes into it or the caller's.
    std::unique_ptr<Util::FileStream> m_pFile;
    Util::DataStream* m_pStream = nullptr;
    bool m_bFinished = false;
    uint16_t m_uTrackCount = 0;
    uint32_t m_uTrackLengthPos = 0;
    uint32_t m_uTrackBytes = 0;
    uint32_t m_uLastTime = 0;
};
} // namespace MIDI::Encode
