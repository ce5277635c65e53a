/*
 * Tests the MIDI file encoder by writing small files into a temporary directory and checking them
 * byte for byte or through mido. Events are passed with absolute ticks and are stored as
 * differences in variable-length form. A file only takes its place at the given path once Finish()
 * is called, so the tests that read a file back finish the encoder first and let it go out of
 * scope.
 */
#include "drum/midi/Encode/Encoder.h"

#include "Util/Exception/DataStreamIO.h"
#include "drum/midi/MidoReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{
// Returns an empty vector when the file cannot be opened, so a missing file shows up as a failed
// comparison. Binary mode keeps line-end bytes untouched.
std::vector<uint8_t> ReadBytes(const std::string& strFile)
{
    std::ifstream in(strFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct VarLengthCase
{
    uint32_t uValue;
    std::vector<uint8_t> bytes;
};

class VarLength : public ::testing::TestWithParam<VarLengthCase>
{
};

TEST_P(VarLength, EncodesSevenBitGroupsMostSignificantFirst)
{
    // Four bytes are the longest form: four groups of seven bits hold 28 bits, up to 0x0FFFFFFF.
    uint8_t out[4] = {};
    const uint32_t uCount = MIDI::Encode::Encoder::EncodeVarLength(GetParam().uValue, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + uCount), GetParam().bytes);
}

// Mostly the values on either side of a length change, such as 0x7F with one byte and 0x80 with
// two. For 200 the groups are 1 and 72: the first gets the continuation bit and becomes 0x81, the
// last stays 0x48.
INSTANTIATE_TEST_SUITE_P(Values, VarLength,
                         ::testing::Values(VarLengthCase{0, {0x00}}, VarLengthCase{0x7F, {0x7F}},
                                           VarLengthCase{0x80, {0x81, 0x00}}, VarLengthCase{200, {0x81, 0x48}},
                                           VarLengthCase{0x3FFF, {0xFF, 0x7F}},
                                           VarLengthCase{0x4000, {0x81, 0x80, 0x00}},
                                           VarLengthCase{0x200000, {0x81, 0x80, 0x80, 0x00}},
                                           VarLengthCase{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}));

TEST(MidiEncoder, WritesHeaderTempoTrackAndNotesByteForByte)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "a.mid").string();
    {
        MIDI::Encode::Encoder encoder(FilePath(strFile.c_str()), 480);
        encoder.StartTrack();
        encoder.WriteTrackName("meta track");
        encoder.WriteTempo(500000);
        encoder.EndTrack();
        encoder.StartTrack();
        encoder.WriteEvent(0, 0x90, 0x24, 0x64);
        encoder.WriteEvent(30, 0x90, 0x24, 0x00);
        // Ticks count from the start of the track. After the event at 30 this one is stored as the
        // difference 200, the bytes 0x81 0x48 below.
        encoder.WriteEvent(230, 0x90, 0x26, 0x50);
        encoder.Finish();
    }
    // 480 ticks are 0x01E0 and the tempo 500000 is 0x07A120. The first track is 14 bytes of name,
    // 7 of tempo and 4 of end mark, 25 in all; the second is 4 + 4 + 5 + 4 = 17.
    const std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                                           // tempo track: name, tempo, end
                                           'M', 'T', 'r', 'k', 0, 0, 0, 25, 0x00, 0xFF, 0x03, 0x0A, 'm', 'e', 't', 'a',
                                           ' ', 't', 'r', 'a', 'c', 'k', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00,
                                           0xFF, 0x2F, 0x00,
                                           // note track: every event keeps its status byte
                                           'M', 'T', 'r', 'k', 0, 0, 0, 17, 0x00, 0x90, 0x24, 0x64, 0x1E, 0x90, 0x24,
                                           0x00, 0x81, 0x48, 0x90, 0x26, 0x50, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(ReadBytes(strFile), expected);
}

TEST(MidiEncoder, FileIsReadBackByMido)
{
    // An empty interpreter name means mido cannot be imported; the test is then skipped rather
    // than failed, as the encoder is not to blame.
    if (TestSupport::MidoPython().empty())
        GTEST_SKIP() << "python3-mido is not installed";
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "b.mid").string();
    {
        MIDI::Encode::Encoder encoder(FilePath(strFile.c_str()), 480);
        encoder.StartTrack();
        encoder.WriteTrackName("meta track");
        encoder.WriteTempo(666666);
        encoder.StartTrack(); // ends the open track itself
        encoder.WriteEvent(0, 0x90, 36, 100);
        encoder.WriteEvent(1920 * 5, 0x90, 36, 0);
        encoder.WriteEvent(100, 0x91, 40, 1); // earlier than the last event: delta 0
        encoder.Finish();
    }
    // Both tracks end with exactly one end mark, though neither was closed by EndTrack(). A
    // velocity of 0 remains a note_on and is not turned into a note_off.
    EXPECT_EQ(TestSupport::MidoDump(strFile), "type=1 ticks=480 tracks=2\n"
                                              "track 0\n"
                                              "MetaMessage('track_name', name='meta track', time=0)\n"
                                              "MetaMessage('set_tempo', tempo=666666, time=0)\n"
                                              "MetaMessage('end_of_track', time=0)\n"
                                              "track 1\n"
                                              "note_on channel=0 note=36 velocity=100 time=0\n"
                                              "note_on channel=0 note=36 velocity=0 time=9600\n"
                                              "note_on channel=1 note=40 velocity=1 time=0\n"
                                              "MetaMessage('end_of_track', time=0)\n");
}

TEST(MidiEncoder, DeltaBeyondTheFormatIsCappedAtItsLargestValue)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "c.mid").string();
    {
        MIDI::Encode::Encoder encoder(FilePath(strFile.c_str()), 480);
        encoder.StartTrack();
        // 0x20000000 needs more than 28 bits, so it does not fit the four-byte form.
        encoder.WriteEvent(0x20000000, 0x90, 1, 2);
        encoder.Finish();
    }
    const std::vector<uint8_t> bytes = ReadBytes(strFile);
    // File header 14, track header 8, event 7 and end mark 4. The event therefore starts at byte
    // 22, after both headers.
    ASSERT_EQ(bytes.size(), 14u + 8 + 7 + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 22, bytes.begin() + 29),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 1, 2}));
    EXPECT_EQ(bytes[11], 1); // one track
}

// A writer that does not finish (an exception unwinds through it half-way) leaves the path as
// it was: an earlier file keeps its bytes, and a path without one stays empty.
TEST(MidiEncoder, AnEncoderNotFinishedLeavesThePathAsItWas)
{
    TestSupport::TempDir dir;
    const std::vector<uint8_t> old = {'y', 'e', 's', 't', 'e', 'r', 'd', 'a', 'y'};
    {
        // The inner scope closes the stream, so the old bytes are on disk before the encoder is
        // started on the same path.
        std::ofstream file(dir.Path() / "old.mid", std::ios::binary);
        file.write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
    }
    // The names are compared again at the end, which also catches a leftover temporary file beside
    // the target.
    const std::vector<std::string> before = TestSupport::NamesIn(dir.Path());
    for (const char* pszName : {"old.mid", "new.mid"})
    {
        SCOPED_TRACE(pszName);
        const std::string strFile = (dir.Path() / pszName).string();
        try
        {
            MIDI::Encode::Encoder encoder(FilePath(strFile.c_str()), 480);
            encoder.StartTrack();
            // More than a file's buffer holds, so that bytes reached the disk.
            for (uint32_t uTick = 0; uTick < 100000; ++uTick)
                encoder.WriteEvent(uTick, 0x90, 36, uint8_t(uTick % 128));
            // Leaves the scope without Finish(), so the encoder's destructor runs during unwinding
            // and has to drop what was written.
            throw std::runtime_error("the writer gives up");
        }
        catch (const std::runtime_error&)
        {
        }
    }
    EXPECT_EQ(ReadBytes((dir.Path() / "old.mid").string()), old);
    EXPECT_EQ(TestSupport::NamesIn(dir.Path()), before);
}

TEST(MidiEncoder, UnwritablePathThrowsStreamError)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "missing" / "d.mid").string();
    // The directory does not exist, and the constructor itself has to report it, before any event
    // is written.
    EXPECT_THROW(MIDI::Encode::Encoder(FilePath(strFile.c_str()), 480), Util::Exception::DataStreamIO);
}
} // namespace
