/*
 * Checks the document side of DrumState: its starting values, the dirty flag, the project's name
 * and location, channel lookup and what the clipboard offers for pasting. Each test that needs a
 * document builds its own with two null pointers, so document state does not carry over from one
 * test to the next. Recorder::Watch appends the name of each watched signal to a log, which shows
 * both which signals were sent and in what order.
 */
#include "DrumStateTestSupport.h"

#include "UI/Native/Clipboard.h"
#include "drum/state/SetChannelParametersEdit.h"

#include <gtest/gtest.h>

using namespace DSP::Drum;
using DrumStateTest::Recorder;

TEST(DrumStateDocument, ANewDrumStateHoldsAnEmptyUnchangedDocument)
{
    DrumState state(nullptr, nullptr);
    EXPECT_EQ(state.GetChannelCount(), 0u);
    EXPECT_EQ(state.GetTempo(), 120.0);
    EXPECT_EQ(state.GetUserTempo(), 120.0);
    EXPECT_EQ(state.GetSwing(), 0);
    EXPECT_EQ(state.GetCurrentPattern(), 0);
    EXPECT_TRUE(state.IsSlaveToHost());
    EXPECT_FALSE(state.IsSongMode());
    EXPECT_FALSE(state.IsRecording());
    EXPECT_FALSE(state.IsDirty());
    EXPECT_EQ(state.GetNextMIDINote(), 60);
    EXPECT_EQ(state.GetProjectName(), "");
    EXPECT_EQ(state.GetProjectTitle(), "Untitled");
    EXPECT_EQ(state.GetSong().GetLength(), 8u);
    EXPECT_EQ(state.GetSongPosition(), 0);
    EXPECT_EQ(state.GetUndoHistory()->GetCount(), 0u);
    EXPECT_FALSE(state.GetDataFolder().bSet);
    // The assertion stops the test before the two lines below index an empty list.
    ASSERT_EQ(state.GetSkins().size(), 1u);
    EXPECT_EQ(state.GetSkins()[0].strName, "Default");
    EXPECT_TRUE(state.GetSkins()[0].path.IsEmpty());
}

TEST(DrumStateDocument, SetDirtyAnnouncesTheNameAndOnlyAChangeAsDirty)
{
    DrumState state(nullptr, nullptr);
    std::vector<std::string> log;
    Recorder::Watch(&state, "2sigUIUpdateProjectName()", log);
    Recorder::Watch(&state, "2sigDirty()", log);

    state.SetDirty(false);
    EXPECT_EQ(log, std::vector<std::string>{"sigUIUpdateProjectName()"});
    EXPECT_FALSE(state.IsDirty());

    log.clear();
    // The second call changes nothing in the flag and still sends both signals: sigDirty follows
    // the argument true, not a change of state. The name is announced first each time, and on its
    // own when the argument is false.
    state.SetDirty(true);
    state.SetDirty(true);
    EXPECT_EQ(log, (std::vector<std::string>{"sigUIUpdateProjectName()", "sigDirty()", "sigUIUpdateProjectName()",
                                             "sigDirty()"}));
    EXPECT_TRUE(state.IsDirty());
}

TEST(DrumStateDocument, ProjectNameIsTheBundleNameWithoutItsExtension)
{
    struct Case
    {
        const char* szName;
        bool bSet;
        const char* szProjectName;
        const char* szTitle;
    };
    // Only the part after the last dot is dropped, so "a.b.c" becomes "a.b", and a name without a
    // dot stays whole. An unset flag makes the name count as empty even when text is present, as
    // the last case shows. The title falls back to "Untitled" whenever the name is empty.
    const Case cases[] = {
        {"Drums.tamboro", true, "Drums", "Drums"}, {"a.b.c", true, "a.b", "a.b"},
        {"NoDot", true, "NoDot", "NoDot"},         {"", true, "", "Untitled"},
        {"Drums.tamboro", false, "", "Untitled"},
    };
    for (const Case& c : cases)
    {
        DrumState state(nullptr, nullptr);
        state.SetProjectLocation({FolderPath("/tmp/kits/"), c.bSet}, {String(c.szName), c.bSet});
        EXPECT_EQ(state.GetProjectName(), c.szProjectName) << c.szName;
        EXPECT_EQ(state.GetProjectTitle(), c.szTitle) << c.szName;
    }
}

TEST(DrumStateDocument, ProjectLocationIsKeptAndCleared)
{
    DrumState state(nullptr, nullptr);
    const FlaggedValue<FolderPath> folder{FolderPath("/tmp/kits/"), true};
    const FlaggedValue<String> name{String("Groove.tamboro"), true};
    std::vector<std::string> log;
    Recorder::Watch(&state, "2sigUIUpdateProjectName()", log);

    state.SetProjectLocation(folder, name);
    // Setting the location is silent, while clearing it announces the name once; a caller that
    // sets it and wants the display updated has to signal separately.
    EXPECT_TRUE(log.empty());
    FlaggedValue<FolderPath> folderOut;
    FlaggedValue<String> nameOut;
    state.GetProjectLocation(folderOut, nameOut);
    EXPECT_EQ(folderOut, folder);
    EXPECT_EQ(nameOut, name);

    state.ClearProjectLocation();
    EXPECT_EQ(log.size(), 1u);
    // The two outputs still hold the old location here, so this also shows that the call
    // overwrites them when nothing is set, values as well as flags.
    state.GetProjectLocation(folderOut, nameOut);
    EXPECT_FALSE(folderOut.bSet);
    EXPECT_TRUE(folderOut.value.IsEmpty());
    EXPECT_FALSE(nameOut.bSet);
    EXPECT_TRUE(nameOut.value.IsEmpty());
}

TEST(DrumStateDocument, FreeChannelIdentifierIsTheLowestUnused)
{
    DrumState state(nullptr, nullptr);
    EXPECT_EQ(state.FindFreeChannelID(), checked_uint(0));
    // Identifier 3 is taken but 2 is not, so the search has to return the gap and not the number
    // after the highest.
    for (ChannelID id : {0u, 1u, 3u})
        DrumStateTest::AddChannel(state, id);
    EXPECT_EQ(state.FindFreeChannelID(), checked_uint(2));

    // Marking the identifiers directly in the list fills it without creating the channels.
    for (ChannelID id = 0; id < kMaxChannels; ++id)
        state.GetChannelList().SetIDInUse(id, true);
    const checked_uint none = state.FindFreeChannelID();
    // Callers must test bValid, because the value 0 that comes with a failed search is also a
    // proper identifier.
    EXPECT_FALSE(none.bValid);
    EXPECT_EQ(none.uValue, 0u);
}

TEST(DrumStateDocument, ChannelsAreFoundByIdentifierAndByPlace)
{
    DrumState state(nullptr, nullptr);
    EXPECT_FALSE(state.HasChannel(0));
    EXPECT_EQ(state.GetChannelAt(0), nullptr);

    // Identifiers 4, 9 and 2 are added out of order so that place and identifier differ for the
    // first two. The references are compared after later adds, which requires that a ChannelState
    // stays at its address.
    ChannelState& first = DrumStateTest::AddChannel(state, 4);
    DrumStateTest::AddChannel(state, 9);
    ChannelState& third = DrumStateTest::AddChannel(state, 2);
    EXPECT_TRUE(state.HasChannel(9));
    EXPECT_FALSE(state.HasChannel(5));
    EXPECT_EQ(state.FindChannel(4), &first);
    EXPECT_EQ(state.GetChannelAt(2), &third);
    // One place past the end gives a null pointer rather than an error, just as place 0 does in an
    // empty document.
    EXPECT_EQ(state.GetChannelAt(3), nullptr);
}

TEST(DrumStateDocument, ANewChannelHasClearedPartsAndDefaultSettings)
{
    const ChannelState channel(7, 61, FilePath("/tmp/samples/Kick 01.wav"));
    ASSERT_EQ(channel.m_Parts.size(), 100u);
    for (const std::vector<uint32_t>& part : channel.m_Parts)
    {
        ASSERT_EQ(part.size(), 64u);
        // The index sits in the low bits and 0x7F0000 above it, so they do not overlap: entry 5 is
        // 0x7F0005. ASSERT_EQ ends the test at the first wrong entry instead of reporting up to
        // 6400 of them.
        for (uint32_t i = 0; i < 64; ++i)
            ASSERT_EQ(part[i], i | 0x7F0000u);
    }
    EXPECT_EQ(channel.m_ID, 7u);
    EXPECT_EQ(channel.m_iMIDINote, 61);
    EXPECT_EQ(channel.m_SampleName, "Kick 01.wav");
    // The constructor takes the sample name from the path, extension included, but does not load
    // the file, so the channel has a name and no sample.
    EXPECT_FALSE(channel.m_bHasSample);
    EXPECT_EQ(channel.m_fVolume, 0.8f);
    EXPECT_EQ(channel.m_fPan, 0.0f);
    EXPECT_EQ(channel.m_fHighpass, 20.0f);
    EXPECT_EQ(channel.m_fLowpass, 19000.0f);
    EXPECT_EQ(channel.m_fDecay, 1.0f);

    const ChannelState empty(0, 60);
    EXPECT_TRUE(empty.m_SampleName.IsEmpty());
}

TEST(DrumStateDocument, PastingIsOfferedOnlyForTheFlavourOnTheClipboard)
{
    DrumState state(nullptr, nullptr);
    // The clipboard lives outside the document, so the test empties it before the first check and
    // again at the end to leave nothing for others.
    UI::Native::SetClipboard(std::nullopt, String());
    EXPECT_TRUE(state.IsPartMissingFromClipboard());
    EXPECT_TRUE(state.IsPatternMissingFromClipboard());

    UI::Native::SetClipboard(std::nullopt, "some text");
    EXPECT_TRUE(state.IsPartMissingFromClipboard());

    // The data is 256 zero bytes, so the flavour decides what is offered, and a part does not pass
    // for a pattern.
    UI::Native::SetClipboard(UI::Native::ClipboardData{DrumState::kPartClipboardFlavour, std::vector<uint8_t>(256)},
                             String());
    EXPECT_FALSE(state.IsPartMissingFromClipboard());
    EXPECT_TRUE(state.IsPatternMissingFromClipboard());
    UI::Native::SetClipboard(std::nullopt, String());
}
