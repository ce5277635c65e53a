/*
 * Checks that Util::ZipReader lists and inflates the entries of a zip archive held in memory, and
 * that it refuses bad input without reading outside the given bytes. A reader is built from a
 * size, a pointer and an optional success flag; names are then listed and entries read whole or
 * only from their start. The archives come from fixture files, from python3, or from a fixture
 * whose bytes a test changes first. For changed archives the bytes are copied to a block of
 * exactly their size, so that a memory checker sees a read past the end. The tests keep the
 * archive bytes alive for as long as the reader.
 */
#include "Util/ZipReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "BuildPaths.h"
#include "support/TestSupport.h"

namespace
{
// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> Fixture(const std::string& strName)
{
    std::ifstream in(std::string(TAMBORO_SOURCE_DIR) + "/tests/Util/fixtures/zip/" + strName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(const std::string& str)
{
    return {str.begin(), str.end()};
}

// The expected content of the knob entry: 3 * 256 + 5 = 773 bytes. It contains each byte value,
// including zeros in the middle, so treating the data as text would cut it short.
std::vector<uint8_t> KnobBytes()
{
    std::vector<uint8_t> knob;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            knob.push_back(static_cast<uint8_t>(i));
    for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t('e'), uint8_t('n'), uint8_t('d')})
        knob.push_back(b);
    return knob;
}

std::vector<std::string> Names(const Util::ZipReader& reader)
{
    std::vector<String> vNames;
    const uint32_t uCount = reader.GetFileNames(vNames);
    // The returned count and the filled vector must agree, whichever archive is listed.
    EXPECT_EQ(uCount, vNames.size());
    std::vector<std::string> names;
    for (const String& str : vNames)
        names.emplace_back(str.GetCString());
    return names;
}
} // namespace

class ZipReaderSkin : public ::testing::Test
{
protected:
    // The order of these members matters, as they are initialised from top to bottom. The reader
    // needs the filled archive, and m_bOk must be set before it: declared later, its own "= false"
    // would overwrite the result the reader stored.
    std::vector<uint8_t> m_archive = Fixture("skin.zip");
    bool m_bOk = false;
    Util::ZipReader m_reader{static_cast<uint32_t>(m_archive.size()), m_archive.data(), &m_bOk};
};

TEST_F(ZipReaderSkin, ListsEntriesInArchiveOrderWithoutFolders)
{
    EXPECT_TRUE(m_bOk);
    // dup.txt appears twice because the list keeps both entries of that name. The knob is stored
    // with a backslash in the archive, yet is listed with a slash.
    EXPECT_EQ(Names(m_reader), (std::vector<std::string>{"skin.xml", "gfx/knob.png", "empty.txt", "dup.txt",
                                                         "caf\xc3\xa9.txt", "dup.txt"}));
}

struct Lookup
{
    const char* pName;
    bool bCaseSensitive;
    bool bFound;
    const char* pContent; // null: not compared
};

class ZipReaderLookup : public ZipReaderSkin, public ::testing::WithParamInterface<Lookup>
{
};

TEST_P(ZipReaderLookup, FindsEntriesByFullName)
{
    const Lookup& lookup = GetParam();
    // A marker value: it shows whether a failed read left the output alone and whether a
    // successful one replaced it, even by nothing as for empty.txt.
    std::vector<uint8_t> data{42};
    // Whether it is there is known without inflating it, by the same match.
    EXPECT_EQ(m_reader.Contains(lookup.pName, lookup.bCaseSensitive), lookup.bFound);
    EXPECT_EQ(m_reader.ReadFile(lookup.pName, data, lookup.bCaseSensitive), lookup.bFound);
    if (!lookup.bFound)
    {
        EXPECT_EQ(data, std::vector<uint8_t>{42}); // untouched
    }
    else if (lookup.pContent != nullptr)
    {
        EXPECT_EQ(data, Bytes(lookup.pContent));
    }
}

// Names are matched against the listed form, so the slash finds the knob and the backslash it is
// stored with does not. A file name without its folder is not enough. Of two entries with the same
// name the first one is read, and an empty name finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, ZipReaderLookup,
    ::testing::Values(Lookup{"gfx/knob.png", true, true, nullptr}, Lookup{"gfx\\knob.png", true, false, nullptr},
                      Lookup{"knob.png", true, false, nullptr}, Lookup{"SKIN.XML", true, false, nullptr},
                      Lookup{"SKIN.XML", false, true, nullptr}, Lookup{"GFX/Knob.PNG", false, true, nullptr},
                      Lookup{"CAF\xc3\xa9.TXT", false, true, "accented"},
                      Lookup{"CAF\xc3\x89.TXT", false, false, nullptr}, // only A-Z fold
                      Lookup{"dup.txt", true, true, "first"}, Lookup{"empty.txt", true, true, ""},
                      Lookup{"", false, false, nullptr}));

TEST_F(ZipReaderSkin, InflatesTheExactBytes)
{
    std::vector<uint8_t> data;
    ASSERT_TRUE(m_reader.ReadFile("gfx/knob.png", data, true));
    EXPECT_EQ(data, KnobBytes());
    ASSERT_TRUE(m_reader.ReadFile("skin.xml", data, true));
    // The vector still held the 773 bytes of the knob, so the size also shows that a read replaces
    // the old content instead of adding to it.
    EXPECT_EQ(data.size(), 1629u);
    // Reading the same entry again, after another one, gives the same bytes.
    ASSERT_TRUE(m_reader.ReadFile("gfx/knob.png", data, false));
    EXPECT_EQ(data, KnobBytes());
}

TEST_F(ZipReaderSkin, ReadsTheStartOfAnEntryWithoutTheRest)
{
    const std::vector<uint8_t> knob = KnobBytes();
    // The result has the smaller of uBytes and the entry's size: 24 of 773 bytes for the first
    // case, all 773 when 1048576 are asked for. An empty entry is a success with no bytes, while a
    // missing one fails and leaves the 42 in place.
    const struct
    {
        const char* pName;
        uint32_t uBytes;
        bool bRead;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"gfx/knob.png", 24, true, {knob.begin(), knob.begin() + 24}},
        {"GFX/KNOB.PNG", 1, true, {knob.front()}},
        {"gfx/knob.png", uint32_t(knob.size()), true, knob},
        {"gfx/knob.png", 1u << 20, true, knob}, // a shorter entry is read whole
        {"empty.txt", 24, true, {}},
        {"dup.txt", 100, true, Bytes("first")},
        {"missing.png", 24, false, {42}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pName) + " " + std::to_string(c.uBytes));
        std::vector<uint8_t> data{42};
        EXPECT_EQ(m_reader.ReadFileStart(c.pName, c.uBytes, data, false), c.bRead);
        EXPECT_EQ(data, c.expected);
    }
    // Reading whole afterwards is unaffected by an entry left half-read.
    std::vector<uint8_t> data;
    ASSERT_TRUE(m_reader.ReadFile("gfx/knob.png", data, true));
    EXPECT_EQ(data, knob);
}

TEST(ZipReader, DataThatDoNotMatchTheirCrcFailAfterFillingTheOutput)
{
    const std::vector<uint8_t> archive = Fixture("badcrc.zip");
    bool bOk = false;
    Util::ZipReader reader(static_cast<uint32_t>(archive.size()), archive.data(), &bOk);
    EXPECT_TRUE(bOk);
    std::vector<uint8_t> data;
    EXPECT_FALSE(reader.ReadFile("data.bin", data, true));
    // The checksum covers the whole entry and can be compared only once all 16 bytes are out. So,
    // unlike with an unknown name, a false result here comes with changed output, which a caller
    // must not use.
    EXPECT_EQ(data.size(), 16u);
    // Its start can be read, not its whole.
    EXPECT_TRUE(reader.ReadFileStart("data.bin", 8, data, true));
    EXPECT_EQ(data.size(), 8u);
    // Asking for 16 bytes reaches the end of the entry, so the checksum is compared after all and
    // the read fails.
    EXPECT_FALSE(reader.ReadFileStart("data.bin", 16, data, true));
}

// An archive of eleven records (a folder and ten files, python3's zipfile writes it): a limit
// below that refuses it before anything is listed, from the count its end claims; one at that
// count lists it whole. The sizes the entries claim add up as python3 adds them.
TEST(ZipReader, RefusesAnArchiveOfMoreEntriesThanItsLimitAndAddsUpTheSizesOfOneWithin)
{
    TestSupport::TempDir dir;
    const std::string strArchive = (dir.Path() / "eleven.zip").string();
    // The archive has to be closed before it is opened again for the sum, since zipfile writes the
    // directory on closing; that is why the print stands outside the with block. The sizes are
    // 1000 * i + 7 for i from 0 to 9, together 45070.
    ASSERT_EQ(
        TestSupport::RunCommand("python3 -c \"import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                "    z.writestr('folder/', b'')\n"
                                "    for i in range(10):\n"
                                "        z.writestr('folder/%d.png' % i, b'x' * (1000 * i + 7))\n"
                                "print(sum(info.file_size for info in zipfile.ZipFile(sys.argv[1]).infolist()))\" '" +
                                strArchive + "' > '" + strArchive + ".total'"),
        0);
    std::ifstream in(strArchive, std::ios::binary);
    const std::vector<uint8_t> archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    uint64_t uTotal = 0;
    std::ifstream(strArchive + ".total") >> uTotal;
    // Without this check a total that could not be read would stay 0 and be taken for the expected
    // value below.
    ASSERT_GT(uTotal, 0u);
    // The folder counts towards the limit but is not listed: limit 11 accepts the archive and
    // gives 10 names, limit 10 already refuses it. A limit of 0 is a real limit and does not mean
    // unlimited.
    for (const uint32_t uLimit : {11u, 10u, 1u, 0u})
    {
        SCOPED_TRACE(uLimit);
        bool bOk = false;
        Util::ZipReader reader(static_cast<uint32_t>(archive.size()), archive.data(), &bOk, uLimit);
        const bool bWithin = uLimit >= 11;
        EXPECT_EQ(bOk, bWithin);
        EXPECT_EQ(reader.HasTooManyEntries(), !bWithin);
        EXPECT_EQ(Names(reader).size(), bWithin ? 10u : 0u);
        EXPECT_EQ(reader.GetTotalSize(), bWithin ? uTotal : 0u);
        EXPECT_EQ(reader.Contains("folder/9.png", true), bWithin);
    }
}

struct Listing
{
    const char* pFixture;
    bool bOk;
    size_t uEntries;
};

class ZipReaderListing : public ::testing::TestWithParam<Listing>
{
};

TEST_P(ZipReaderListing, ReportsWhetherTheWholeDirectoryWasListed)
{
    const std::vector<uint8_t> archive =
        GetParam().pFixture[0] == '!' ? Bytes(GetParam().pFixture + 1) : Fixture(GetParam().pFixture);
    // Starts as the opposite of the expected value, so the test fails if the constructor leaves
    // the flag unwritten.
    bool bOk = !GetParam().bOk;
    Util::ZipReader reader(static_cast<uint32_t>(archive.size()), archive.data(), &bOk);
    EXPECT_EQ(bOk, GetParam().bOk);
    EXPECT_EQ(Names(reader).size(), GetParam().uEntries);
    std::vector<uint8_t> data;
    EXPECT_FALSE(reader.ReadFile("a", data, false));
}

INSTANTIATE_TEST_SUITE_P(Archives, ZipReaderListing,
                         ::testing::Values(Listing{"folders.zip", true, 0}, Listing{"empty.zip", false, 0},
                                           Listing{"!this is no zip archive", false, 0}, Listing{"!", false, 0}));

struct SizeClaim
{
    const char* pName;
    size_t uField; // offset of the size in the central directory record
    uint32_t uValue;
};

class ZipReaderSizeClaim : public ::testing::TestWithParam<SizeClaim>
{
};

TEST_P(ZipReaderSizeClaim, SizesBeyondTheDataFailWithoutReadingOutside)
{
    // The knob's local header and its central directory record make the same claim.
    std::vector<uint8_t> archive = Fixture("skin.zip");
    // The name as the archive stores it, with a backslash; the reader is asked for it with a slash
    // further down.
    const std::string strName = "gfx\\knob.png";
    const auto itLocal = std::search(archive.begin(), archive.end(), strName.begin(), strName.end());
    const auto itCentral = std::search(itLocal + 1, archive.end(), strName.begin(), strName.end());
    ASSERT_NE(itCentral, archive.end());
    // In the zip format the name follows 30 fixed bytes in a local header and 46 in a central
    // directory record, so stepping back from the name gives the start of each. The local headers
    // come first in the file, hence the first match is the local one. The two assertions check the
    // third signature byte, which differs between the two kinds of record.
    const size_t uLocal = static_cast<size_t>(itLocal - archive.begin()) - 30;
    const size_t uCentral = static_cast<size_t>(itCentral - archive.begin()) - 46;
    ASSERT_EQ(archive[uLocal + 2], 0x03);
    ASSERT_EQ(archive[uCentral + 2], 0x01);
    for (size_t i = 0; i < 4; ++i)
    {
        // Zip numbers are stored lowest byte first: 0x10000 becomes 00 00 01 00. Both size fields
        // lie two bytes earlier in the local header than in the central record, hence the - 2 in
        // the next line.
        const auto uByte = static_cast<uint8_t>(GetParam().uValue >> (8 * i));
        archive[uLocal + GetParam().uField - 2 + i] = uByte;
        archive[uCentral + GetParam().uField + i] = uByte;
    }

    // A copy of exactly the archive's size, so that any overread is caught.
    std::unique_ptr<uint8_t[]> pExact(new uint8_t[archive.size()]);
    std::copy(archive.begin(), archive.end(), pExact.get());
    // The success flag is optional; null is passed here.
    Util::ZipReader reader(static_cast<uint32_t>(archive.size()), pExact.get(), nullptr);
    std::vector<uint8_t> data;
    EXPECT_FALSE(reader.ReadFile("gfx/knob.png", data, true));
    // The output must not grow to the claimed size: 0x10000 is the largest claim among the cases
    // that may still be allocated in full, while 0x7FFFFFFF or 100000000 may not.
    EXPECT_LE(data.size(), 0x10000u);
    // A false claim about one entry must leave the others readable.
    EXPECT_TRUE(reader.ReadFile("skin.xml", data, true));
}

// Offset 24 holds the uncompressed and 20 the compressed size. 0xFFFFFFF0 is chosen close to the
// 32-bit limit: added to a data offset of 0x100 it would wrap round to 0xF0, so a bounds check on
// a 32-bit sum would let it pass.
INSTANTIATE_TEST_SUITE_P(Claims, ZipReaderSizeClaim,
                         ::testing::Values(SizeClaim{"HugeUncompressed", 24, 0x7FFFFFFF},
                                           SizeClaim{"LargerUncompressed", 24, 0x10000},
                                           // Within the entry limit, beyond what the knob's
                                           // compressed bytes could inflate to.
                                           SizeClaim{"UncompressedBeyondItsData", 24, 100000000},
                                           SizeClaim{"CompressedPastTheEnd", 20, 0x10000},
                                           SizeClaim{"CompressedHuge", 20, 0xFFFFFFF0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(ZipReader, NullDataIsNoArchive)
{
    bool bOk = true;
    // The size claims 1000 bytes although there are none, so the pointer has to be checked before
    // the size is relied on.
    Util::ZipReader reader(1000, nullptr, &bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(Names(reader).empty());
}

TEST(ZipReader, DamagedArchivesNeverReadOutsideTheirBytes)
{
    // Random damage to a real archive: every listing and extraction must stay inside the
    // bytes (AddressSanitizer watches) and end with a plain result.
    const std::vector<uint8_t> original = Fixture("skin.zip");
    // The fixed seed makes each run produce the same damage, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int iRound = 0; iRound < 1000; ++iRound)
    {
        std::vector<uint8_t> damaged = original;
        const int iFlips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < iFlips; ++i)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // One round in five also cuts the archive to a random length, from 0 to one byte less than
        // the whole. This reaches entries and directories that end in the middle.
        if (iRound % 5 == 0)
            damaged.resize(random() % damaged.size());
        // A copy of exactly the archive's size, so that any overread is caught.
        std::unique_ptr<uint8_t[]> pExact(new uint8_t[damaged.size()]);
        std::copy(damaged.begin(), damaged.end(), pExact.get());
        bool bOk = false;
        // The flag is not compared, because random damage may leave the directory readable or not;
        // either result is accepted.
        Util::ZipReader reader(static_cast<uint32_t>(damaged.size()), pExact.get(), &bOk);
        std::vector<String> vNames;
        reader.GetFileNames(vNames);
        for (const String& strName : vNames)
        {
            std::vector<uint8_t> data;
            reader.ReadFile(strName, data, true);
            // A damaged size field may claim almost anything, so the limit on an entry has to hold
            // for the output even when the read fails.
            EXPECT_LE(data.size(), Util::ZipReader::kMaxEntrySize);
            reader.ReadFileStart(strName, 24, data, false);
            EXPECT_LE(data.size(), 24u);
        }
    }
}
