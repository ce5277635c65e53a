/*
 * Checks a list that describes a clip as segments, some read from the source and some from a
 * temporary file, across several versions of the clip. The fixture starts with one version of 1000
 * source frames. Tests change it through calls such as AddSegment and CopyVersion, then look at
 * the result as stored segments, as the runs a reader hands out, or both. Positions and lengths
 * count frames while temporary offsets count bytes, so skipping one frame moves an offset by 8.
 */
#include "host/engine/EditList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Travik::EditList;
using Segment = EditList::Segment;

namespace
{
struct ReadRun
{
    uint32_t uFrames;
    bool bInTemp;
    uint64_t uSourcePos;
    uint64_t uTempOffset;

    bool operator==(const ReadRun&) const = default;
};

// Sits in the namespace of ReadRun so that gtest finds it by argument-dependent lookup and prints
// a failed run readably.
std::ostream& operator<<(std::ostream& os, const ReadRun& r)
{
    return os << "{" << r.uFrames << (r.bInTemp ? " temp " : " source ") << r.uSourcePos << " " << r.uTempOffset << "}";
}

// Every run a reader gives, asking uAsk frames at a time, up to the end of its version.
std::vector<ReadRun> AllRuns(EditList::Reader& reader, uint32_t uAsk)
{
    std::vector<ReadRun> runs;
    for (;;)
    {
        // Cleared for each call, so a field that Read leaves alone compares as zero and not as the
        // value of the run before.
        ReadRun r{};
        r.uFrames = reader.Read(uAsk, &r.bInTemp, &r.uSourcePos, &r.uTempOffset);
        // Zero frames marks the end and is not stored; it is also the only way out of the loop.
        if (r.uFrames == 0)
            return runs;
        runs.push_back(r);
    }
}

class EditListTest : public ::testing::Test
{
protected:
    // Must stay declared before m_list, which takes its address and has to be destroyed first.
    Util::CriticalSection m_lock{"Travik Clip test"};
    // Two channels: a temporary-file frame is 8 bytes.
    EditList m_list{&m_lock, 2, 1000, 44100.0f, 16, false};

    std::vector<Segment> Segments(uint32_t uVersion) { return m_list.GetVersion(uVersion).segments; }
};

constexpr uint64_t T = 4096; // a temporary-file offset
} // namespace

TEST_F(EditListTest, NewListReadsTheWholeSourceInRuns)
{
    EXPECT_EQ(m_list.GetVersionCount(), 1u);
    EXPECT_EQ(m_list.GetLength(0), 1000u);
    EXPECT_EQ(m_list.GetSampleRate(0), 44100.0f);
    EXPECT_EQ(Segments(0), (std::vector<Segment>{{0, 1000, false, 0, 0}}));

    std::unique_ptr<EditList::Reader> pReader(m_list.CreateReader(0));
    // The last run is short: 1000 - 400 - 400 leaves 200 frames, and the position then stands at
    // the length with no segment under it.
    EXPECT_EQ(AllRuns(*pReader, 400),
              (std::vector<ReadRun>{{400, false, 0, 0}, {400, false, 400, 0}, {200, false, 800, 0}}));
    EXPECT_EQ(pReader->uPosition, 1000u);
    EXPECT_FALSE(pReader->segment.IsValid());
}

TEST_F(EditListTest, MissingVersionsAnswerNothing)
{
    EXPECT_EQ(m_list.GetLength(5), 0u);
    EXPECT_EQ(m_list.GetSampleRate(5), 0.0f);
    // The start values differ from the expected ones, so the checks prove that GetFormat wrote
    // both.
    int nBits = 1;
    bool bFloat = true;
    m_list.GetFormat(5, &nBits, &bFloat);
    EXPECT_EQ(nBits, 0);
    EXPECT_FALSE(bFloat);
    m_list.SetSampleRate(5, 1.0f);
    m_list.AddSegment(5, {0, 0, T, 10});
    // The target comes first. With source version 6 missing, version 7 must not be created either.
    m_list.CopyVersion(7, 6);
    EXPECT_EQ(m_list.GetVersionCount(), 1u);
}

struct EditCase
{
    // Also becomes the gtest name of the case, so it has to be unique and made of letters and
    // digits.
    const char* pszWhat;
    // Start frame, frames to take out, byte offset in the temporary file, frames to put in. No new
    // frames means a deletion, none taken out an insertion.
    EditList::SegmentEdit edit;
    uint64_t uLength;
    std::vector<Segment> expected;
};

class EditListEdit : public EditListTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(EditListEdit, GivesTheSegments)
{
    const EditCase& c = GetParam();
    m_list.AddSegment(0, c.edit);
    EXPECT_EQ(m_list.GetLength(0), c.uLength);
    EXPECT_EQ(Segments(0), c.expected);
    EXPECT_TRUE(EditList::IsContiguous(Segments(0)));
}

// In ReplaceWithLonger the length becomes 1000 - 50 + 80 = 1030, and the tail moves to frame 180
// but still reads from source frame 150. A start equal to the length appends, while 1001 is
// refused. An edit reaching past the end, such as 990 + 11 = 1001, is dropped whole and not
// shortened to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditListEdit,
    ::testing::Values(
        EditCase{"Replace",
                 {100, 50, T, 50},
                 1000,
                 {{0, 100, false, 0, 0}, {100, 50, true, 0, T}, {150, 850, false, 150, 0}}},
        EditCase{"ReplaceWithLonger",
                 {100, 50, T, 80},
                 1030,
                 {{0, 100, false, 0, 0}, {100, 80, true, 0, T}, {180, 850, false, 150, 0}}},
        EditCase{"Insert", {10, 0, T, 5}, 1005, {{0, 10, false, 0, 0}, {10, 5, true, 0, T}, {15, 990, false, 10, 0}}},
        EditCase{"InsertAtStart", {0, 0, T, 5}, 1005, {{0, 5, true, 0, T}, {5, 1000, false, 0, 0}}},
        EditCase{"Append", {1000, 0, T, 10}, 1010, {{0, 1000, false, 0, 0}, {1000, 10, true, 0, T}}},
        EditCase{"Delete", {200, 100, 0, 0}, 900, {{0, 200, false, 0, 0}, {200, 700, false, 300, 0}}},
        EditCase{"DeleteToTheEnd", {900, 100, 0, 0}, 900, {{0, 900, false, 0, 0}}},
        EditCase{"ReplaceAll", {0, 1000, T, 3}, 3, {{0, 3, true, 0, T}}},
        EditCase{"PastTheEndIsIgnored", {990, 11, T, 20}, 1000, {{0, 1000, false, 0, 0}}},
        EditCase{"StartPastTheEndIsIgnored", {1001, 0, T, 20}, 1000, {{0, 1000, false, 0, 0}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszWhat); });

TEST_F(EditListTest, EditsOfTemporarySegmentsSplitTheirByteOffsets)
{
    m_list.AddSegment(0, {100, 100, T, 100});
    m_list.AddSegment(0, {150, 10, 0, 0}); // delete from the middle of the temporary run
    // Frames 150 to 159 go, so the second part begins 60 frames into the temporary run, at byte
    // 4096 + 480 = 4576, and the source tail moves from 200 to 190.
    EXPECT_EQ(
        Segments(0),
        (std::vector<Segment>{
            {0, 100, false, 0, 0}, {100, 50, true, 0, T}, {150, 40, true, 0, T + 60 * 8}, {190, 800, false, 200, 0}}));
}

TEST_F(EditListTest, ReadersAreReaimedByEditsOfAnyVersion)
{
    std::unique_ptr<EditList::Reader> pReader(m_list.CreateReader(0));
    pReader->Seek(120);
    // The reader stood in segment 0, which now ends at frame 100, so its position 120 belongs to
    // another segment.
    m_list.AddSegment(0, {100, 50, T, 50});

    ReadRun r{};
    r.uFrames = pReader->Read(100, &r.bInTemp, &r.uSourcePos, &r.uTempOffset);
    // Frame 120 is 20 frames into the new segment, which leaves 30 of its 50 frames; the run stops
    // there although 100 were asked for.
    EXPECT_EQ(r, (ReadRun{30, true, 0, T + 20 * 8}));
    r.uFrames = pReader->Read(100, &r.bInTemp, &r.uSourcePos, &r.uTempOffset);
    EXPECT_EQ(r, (ReadRun{100, false, 150, 0}));
}

TEST_F(EditListTest, SeekToTheCurrentPositionKeepsTheSegmentAndPastTheEndFindsNone)
{
    std::unique_ptr<EditList::Reader> pReader(m_list.CreateReader(0));
    pReader->Seek(500);
    // Knock the segment out by hand; a seek to where the reader stands must not look it up.
    pReader->segment = checked_uint();
    pReader->Seek(500);
    EXPECT_FALSE(pReader->segment.IsValid());
    pReader->Seek(501);
    EXPECT_EQ(pReader->segment, checked_uint(0));

    // The length itself is the first position without a frame.
    pReader->Seek(1000);
    EXPECT_FALSE(pReader->segment.IsValid());
    ReadRun r{};
    EXPECT_EQ(pReader->Read(10, &r.bInTemp, &r.uSourcePos, &r.uTempOffset), 0u);
}

TEST_F(EditListTest, VersionsAreCopiedAndSelectedByIndex)
{
    // Copying to an index past the end grows the list; versions 1 and 2 in between come out empty.
    m_list.CopyVersion(3, 0);
    ASSERT_EQ(m_list.GetVersionCount(), 4u);
    EXPECT_EQ(m_list.GetLength(1), 0u);
    EXPECT_TRUE(Segments(2).empty());
    EXPECT_EQ(m_list.GetLength(3), 1000u);
    EXPECT_EQ(m_list.GetSampleRate(3), 44100.0f);
    EXPECT_EQ(Segments(3), Segments(0));

    m_list.AddSegment(3, {0, 1000, T, 10});
    EXPECT_EQ(m_list.GetLength(0), 1000u); // the earlier version stays

    std::unique_ptr<EditList::Reader> pReader(m_list.CreateReader(0));
    pReader->Seek(77);
    // An unset index picks the newest version, and selecting rewinds the reader from 77 to 0.
    pReader->SelectVersion(checked_uint());
    EXPECT_EQ(pReader->uVersion, 3u);
    EXPECT_EQ(pReader->uPosition, 0u);
    EXPECT_EQ(AllRuns(*pReader, 100), (std::vector<ReadRun>{{10, true, 0, T}}));

    // An index with no version behind it falls back to version 0.
    pReader->SelectVersion(checked_uint(9));
    EXPECT_EQ(pReader->uVersion, 0u);
    EXPECT_EQ(pReader->uPosition, 0u);
    pReader->SelectVersion(checked_uint(2));
    EXPECT_EQ(AllRuns(*pReader, 100), std::vector<ReadRun>{});

    // A second reader from the handle is independent of the first.
    pReader->SelectVersion(checked_uint(3));
    std::unique_ptr<EditList::Reader> pOther(pReader->CreateReader());
    EXPECT_EQ(pOther->uVersion, 3u);
    pOther->Seek(5);
    EXPECT_EQ(pReader->uPosition, 0u);
}

TEST_F(EditListTest, MovingTheSourceToTheTemporaryFileKeepsEveryFrameInPlace)
{
    m_list.AddSegment(0, {100, 50, T, 50});
    m_list.CopyVersion(1, 0);
    const uint64_t B = 1 << 20;
    // Source frame 150 becomes byte B + 1200, while the segment already in the temporary file
    // keeps T. One call converts both versions.
    m_list.MoveSourceToTemp(B);
    for (uint32_t v = 0; v < 2; ++v)
        EXPECT_EQ(Segments(v), (std::vector<Segment>{
                                   {0, 100, true, 0, B}, {100, 50, true, 0, T}, {150, 850, true, 0, B + 150 * 8}}));
}

TEST(EditListContiguous, NeedsNonEmptyTouchingSegments)
{
    using V = std::vector<Segment>;
    EXPECT_TRUE(EditList::IsContiguous(V{}));
    // A list need not start at frame 0, and its last segment may be empty. An empty segment with
    // another after it fails, as does a gap.
    EXPECT_TRUE(EditList::IsContiguous(V{{5, 0, false, 0, 0}}));
    EXPECT_TRUE(EditList::IsContiguous(V{{0, 3, false, 0, 0}, {3, 0, true, 0, 0}}));
    EXPECT_FALSE(EditList::IsContiguous(V{{0, 3, false, 0, 0}, {4, 1, true, 0, 0}}));
    EXPECT_FALSE(EditList::IsContiguous(V{{0, 0, false, 0, 0}, {0, 1, true, 0, 0}}));
}
