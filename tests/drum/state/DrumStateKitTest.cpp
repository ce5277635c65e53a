/*
 * Checks the byte stream a drum state saves its kit to, and the pattern number and drag path
 * derived from the same document. The stream tests size a buffer with GetStateSize, let
 * SerializeKit fill it and have a separate python reader print the fields, so the layout is not
 * judged by the code that wrote it. The last test makes no stream.
 */
#include "drum/state/DrumState.h"

#include "Util/ByteStream.h"
#include "Util/SpecialFolders.h"
#include "drum/state/KitStream.h"
#include "support/PythonKitStream.h"
#include "support/TestSupport.h"

#include "DrumStateTestSupport.h"
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using DSP::Drum::ChannelState;
using DSP::Drum::DrumState;
using DSP::Drum::KitStream;

namespace
{
using TestSupport::PythonReads;

// A python reader of the whole stream of the current version: prints the header, then
// per channel its texts, values and a few step words.
const std::string kPythonKitReader = std::string(TestSupport::kPythonKitStreamHelpers) + R"(
version, tempo, count, swing, pattern, slave = take('ffIIhH')
song = take('1000h')
length, mode = take('hh')
print(version, tempo, count, swing, pattern, slave, song[0], song[1], song[5], length, mode)
for c in range(count):
    path = text(); rel = text()
    vol, pan, mute, solo, note, choke = take('ffBBBI')
    steps = take('6400I')
    pitch, decay, hp, lp, bits, bus = take('ifffiB')
    print(repr(path), repr(rel), vol, pan, mute, solo, note, choke, hex(steps[0]), hex(steps[64 * 99 + 63]), pitch, decay, hp, lp, bits, bus)
print('end', at, len(b))
)";
} // namespace

// The header is 20 bytes of leading values, 1000 two-byte song entries and 4 bytes for length and
// mode: 20 + 2000 + 4 = 2024.
TEST(DrumStateKit, AnEmptyDocumentIsTheHeaderAlone)
{
    DrumState state(nullptr, nullptr);
    EXPECT_EQ(state.GetStateSize(), 2024u);
    // The non-zero fill exposes a printed field that was never written; zeros could pass for a
    // stored 0.
    std::vector<uint8_t> buffer(state.GetStateSize(), 0xAA);
    ASSERT_TRUE(state.SerializeKit(static_cast<uint32_t>(buffer.size()), buffer.data()));
    EXPECT_EQ(PythonReads(buffer, kPythonKitReader), "1.625 120.0 0 0 0 1 0 -1 -1 8 0\nend 2024 2024\n");
}

// Channels come out in the order they were added, 7 before 2. The second shows the values of an
// untouched channel, with step words such as 0x7f003f: step 63, off, velocity 127.
TEST(DrumStateKit, ChannelsAreWrittenWithTheirPathsValuesAndSteps)
{
    DrumState state(nullptr, nullptr);
    state.SetTempo(97.25, DrumState::TempoSource::User, DrumState::Dirtying::Leave);
    state.SetSwing(12);
    state.SetPattern(42, false);
    state.SetSongMode(true);
    DSP::Drum::Song song;
    song.SetEntry(5, 17);
    state.SetSong(song);
    ChannelState& kick = DrumStateTest::AddChannel(state, 7, FilePath("/media/kits/kick.wav"));
    kick.m_fVolume = 0.5f;
    kick.m_fPan = -0.25f;
    kick.m_bMute = true;
    kick.m_iMIDINote = 36;
    kick.m_iChokeGroup = 2;
    kick.m_Parts[0][0] = 0x640100;
    kick.m_Parts[99][63] = 0x7F013F;
    kick.m_iPitch = -1200;
    kick.m_fDecay = 0.5f;
    kick.m_fHighpass = 100.0f;
    kick.m_fLowpass = 8000.0f;
    kick.m_iBitDepthIndex = 3;
    kick.m_uOutputBus = 7;
    DrumStateTest::AddChannel(state, 2);

    std::vector<uint8_t> buffer(state.GetStateSize(), 0);
    ASSERT_TRUE(state.SerializeKit(static_cast<uint32_t>(buffer.size()), buffer.data()));
    // With empty texts a channel takes 25644 bytes, 25600 of them for 100 patterns of 64 four-byte
    // step words. Each path unit adds 2 bytes, so the stream is 2024 + 51288 + 40 = 53352 bytes
    // long.
    const uint32_t uUsed = 2024 + 2 * 25644 + 2 * 20; // the kick's path has 20 units
    EXPECT_EQ(PythonReads(buffer, kPythonKitReader),
              "1.625 97.25 2 12 42 1 0 -1 17 8 1\n"
              "'/media/kits/kick.wav' '' 0.5 -0.25 1 0 36 2 0x640100 0x7f013f -1200 0.5 100.0 8000.0 3 7\n"
              "'' '' 0.800000011920929 0.0 0 0 60 0 0x7f0000 0x7f003f 0 1.0 20.0 19000.0 0 0\n"
              "end " +
                  std::to_string(uUsed) + " " + std::to_string(buffer.size()) + "\n");

    // A capacity below the stream's length writes nothing.
    std::vector<uint8_t> small(2100, 0x55);
    // 2100 bytes would hold the header but not the channels, so the whole length must be checked
    // before the first write.
    EXPECT_FALSE(state.SerializeKit(static_cast<uint32_t>(small.size()), small.data()));
    EXPECT_EQ(small, std::vector<uint8_t>(2100, 0x55));
}

// One state serves all the checks, so the pattern, project location and song mode set earlier
// still count in the later ones.
TEST(DrumStateKit, DocumentFileServices)
{
    DrumState state(nullptr, nullptr);
    const std::pair<int32_t, const char*> numbers[] = {{0, "00"}, {7, "07"}, {10, "10"}, {99, "99"}};
    for (const auto& [iPattern, pszText] : numbers)
    {
        state.SetPattern(iPattern, false);
        EXPECT_STREQ(state.GetPatternNumberText().GetCString(), pszText);
    }

    state.SetPattern(3, false);
    // In the user's private folder of the temporary folder.
    const String strFolder = Util::GetUsableTempFolder().GetString() + String("Tamboro-%1/").Arg(uint32_t(geteuid()));
    EXPECT_EQ(state.GetMIDIDragPath(), FilePath(strFolder + "Pattern 03.mid")); // a kit never saved
    state.SetProjectLocation({FolderPath("/kits/"), true}, {"Groove.tamboro", true});
    EXPECT_EQ(state.GetMIDIDragPath(), FilePath(strFolder + "Groove 03.mid"));
    state.SetSongMode(true);
    EXPECT_EQ(state.GetMIDIDragPath(), FilePath(strFolder + "Groove.mid"));
    // A name that a path would read as leading elsewhere stays one name in the folder.
    state.SetProjectLocation({FolderPath("/kits/"), true}, {"..\\..\\up.tamboro", true});
    // Song mode is still on, so no pattern number follows the name; each backslash has become an
    // underscore.
    EXPECT_EQ(state.GetMIDIDragPath(), FilePath(strFolder + ".._.._up.mid"));
}
