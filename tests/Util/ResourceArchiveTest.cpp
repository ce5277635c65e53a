/*
 * Runs the real packer and Util::ResourceArchive against each other, and feeds the archive reader
 * hand-built and damaged bytes. An archive is an index followed by file data: an index entry is a
 * name, a NUL, then a 32-bit offset and size, little-endian, and one further NUL ends the index.
 * Offsets count from the start of the file, so the tests compute them from the index length. Entry
 * and LE32 build such bytes, LoadBytes or Load takes them, and Found turns a lookup into a string
 * to compare. The first successful load settles an archive's content; a failed one leaves it empty
 * and ready for another try.
 */
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace
{
// The packer from the build tree, so the packing tests depend on that tool having been built.
const std::string kPacker = std::string(TAMBORO_BINARY_DIR) + "/tools/resembed/resembed";

// Binary mode and stream iterators keep NULs, line ends and whitespace as they are. A file that
// cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, because ofstream does not make them. The temporary stream
// closes at the end of its statement, so the bytes are in the file by the time the function
// returns.
void WriteAll(const fs::path& path, const std::string& strBytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

// Least significant byte first: 258 (0x0102) becomes 02 01 00 00.
std::string LE32(uint32_t u)
{
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
            static_cast<char>(u >> 24)};
}

// An entry takes the length of its name plus 9 bytes. With a one-letter name that is 10, so after
// the end marker the data of a one-entry archive starts at offset 11, the number used throughout
// these tests.
std::string Entry(const std::string& strName, uint32_t uOffset, uint32_t uSize)
{
    return strName + std::string(1, '\0') + LE32(uOffset) + LE32(uSize);
}

std::vector<uint8_t> Bytes(const std::string& str)
{
    return {str.begin(), str.end()};
}

std::string Found(const Util::ResourceArchive& archive, const char* pName)
{
    const uint8_t* pData = reinterpret_cast<const uint8_t*>(1);
    uint32_t uSize = 99;
    archive.Find(pName, pData, uSize);
    if (pData == nullptr)
    {
        EXPECT_EQ(uSize, 0u);
        return "<none>";
    }
    return std::string(reinterpret_cast<const char*>(pData), uSize);
}

// Packs into the same path inside a bundle that Load reads from. The arguments reach a shell as
// they stand, so patterns need their own quotes. Returns the archive's path, or an empty string
// when the packer reports failure; its error output is dropped.
std::string Pack(const TestSupport::TempDir& dir, const std::string& strArguments)
{
    const fs::path archive = dir.Path() / "Bundle/Contents/Resources/resources.resembed";
    fs::create_directories(archive.parent_path());
    const int iStatus =
        TestSupport::RunCommand(kPacker + " --output " + archive.string() + " " + strArguments + " 2>/dev/null");
    return iStatus == 0 ? archive.string() : std::string();
}
} // namespace

TEST(ResourceArchive, PackedFolderGivesEveryFileByteForByte)
{
    TestSupport::TempDir dir;
    const fs::path res = dir.Path() / "res";
    // The text literal is split after the byte order mark because a hex escape would otherwise
    // swallow the "e" of "en". The PNG bytes need the explicit length of 16, since they contain
    // NULs that would end a plain C string.
    std::map<std::string, std::string> files = {
        {"Lang/Tamboro.txt", "\xEF\xBB\xBF"
                             "en: Open\nde: Auf\n"},
        {"UI/Layout/main.layout", "<layout/>"},
        {"gfx/knob.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"empty.bin", ""},
        {"B.txt", "capital"},
        {"a.txt", "small"},
    };
    for (const auto& [strName, strBytes] : files)
        WriteAll(res / strName, strBytes);
    // None of these three may reach the archive: names starting with a dot are left out without
    // any option, and the script by the --exclude pattern, which also applies inside subfolders.
    WriteAll(res / ".hidden", "x");
    WriteAll(res / ".git/config", "x");
    WriteAll(res / "gfx/make_knob.py", "x");

    const std::string strArchive = Pack(dir, "--exclude '*.py' " + res.string());
    ASSERT_FALSE(strArchive.empty());

    Util::ResourceArchive archive;
    ASSERT_TRUE(archive.LoadBytes(ReadAll(strArchive)));
    for (const auto& [strName, strBytes] : files)
        EXPECT_EQ(Found(archive, strName.c_str()), strBytes) << strName;

    // The exact list also proves that nothing extra was packed, .git/config included. Names come
    // in byte order, so capitals precede small letters: "UI/..." stands before "a.txt".
    std::vector<String> vNames;
    archive.GetNames(vNames);
    std::vector<std::string> names;
    for (const String& str : vNames)
        names.emplace_back(str.GetCString());
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "Lang/Tamboro.txt", "UI/Layout/main.layout", "a.txt",
                                               "empty.bin", "gfx/knob.png"}));

    // An empty file is present: its pointer is not null though its size is 0. Callers must
    // therefore test the pointer, not the size, to learn whether a name exists.
    const uint8_t* pData = nullptr;
    uint32_t uSize = 1;
    archive.Find("empty.bin", pData, uSize);
    EXPECT_NE(pData, nullptr);
    EXPECT_EQ(uSize, 0u);
    EXPECT_EQ(Found(archive, "A.txt"), "<none>"); // exact, case-sensitive names
    EXPECT_EQ(Found(archive, "gfx/make_knob.py"), "<none>");
    EXPECT_EQ(Found(archive, ".hidden"), "<none>");
}

TEST(ResourceArchive, PackerRefusesWhatCannotMakeAnArchive)
{
    TestSupport::TempDir dir;
    // A folder that does not exist, then no folder at all.
    EXPECT_TRUE(Pack(dir, (dir.Path() / "missing").string()).empty());
    EXPECT_TRUE(Pack(dir, "").empty());

    // One byte more than an archive may hold (a sparse file costs no disk), with its index.
    const fs::path res = dir.Path() / "big";
    // The index for "huge.bin" takes 8 + 1 + 4 + 4 bytes and the end marker one more, 18 in all. A
    // file of kMaxSize - 18 would just fit, so the extra byte puts the archive one over the limit.
    fs::create_directories(res);
    std::ofstream(res / "huge.bin").close();
    fs::resize_file(res / "huge.bin", Util::ResourceArchive::kMaxSize - 18 + 1);
    EXPECT_TRUE(Pack(dir, res.string()).empty());
}

TEST(ResourceArchive, SecondLoadChangesNothing)
{
    Util::ResourceArchive archive;
    EXPECT_FALSE(archive.IsLoaded());
    EXPECT_EQ(Found(archive, "a"), "<none>");
    // The old element shows that GetNames replaces the content of the vector instead of adding to
    // it, even when nothing is loaded.
    std::vector<String> vNames{"stale"};
    archive.GetNames(vNames);
    EXPECT_TRUE(vNames.empty());

    ASSERT_TRUE(archive.LoadBytes(Bytes(Entry("a", 11, 1) + std::string(1, '\0') + "A")));
    // The second call returns true because an archive is loaded, not because its bytes were taken:
    // "a" stays and "b" is unknown.
    EXPECT_TRUE(archive.LoadBytes(Bytes(Entry("b", 11, 1) + std::string(1, '\0') + "B")));
    EXPECT_EQ(Found(archive, "a"), "A");
    EXPECT_EQ(Found(archive, "b"), "<none>");
}

// One hand-built archive and whether it must load. pName becomes part of the test's name, so it
// must be unique among the cases and made of letters, digits or underscores.
struct Damage
{
    const char* pName;
    std::string strBytes;
    bool bLoads;
};

class ResourceArchiveIndex : public ::testing::TestWithParam<Damage>
{
};

TEST_P(ResourceArchiveIndex, LoadsOnlyAnIndexThatLiesWhollyInsideTheFile)
{
    Util::ResourceArchive archive;
    EXPECT_EQ(archive.LoadBytes(Bytes(GetParam().strBytes)), GetParam().bLoads);
    EXPECT_EQ(archive.IsLoaded(), GetParam().bLoads);
    if (!GetParam().bLoads)
    {
        EXPECT_EQ(Found(archive, "a"), "<none>");
    }
}

// Built by count because a string made from the literal "\0" would be empty.
const std::string kEnd(1, '\0');

// A range may end exactly at the end of the file. With an 11-byte index and one data byte the file
// has 12 bytes: 11 + 1 fits, 11 + 2 does not. The wrapping cases need a sum wider than 32 bits:
// 0xFFFFFFFF + 2 would wrap to 1 and look valid. A range may even point into the index, as the
// first entry of LaterBadEntry does; that archive fails for its second entry alone, so one bad
// entry refuses the whole.
INSTANTIATE_TEST_SUITE_P(Archives, ResourceArchiveIndex,
                         ::testing::Values(Damage{"Empty", "", false}, Damage{"EndMarkerOnly", kEnd, true},
                                           Damage{"NameWithoutNul", "abc", false},
                                           Damage{"FieldsCutShort", "a" + kEnd + LE32(0) + "\x01\x00", false},
                                           Damage{"NoEndMarker", Entry("a", 0, 1), false},
                                           Damage{"RangePastTheEnd", Entry("a", 11, 2) + kEnd + "x", false},
                                           Damage{"RangeEndingAtTheEnd", Entry("a", 11, 1) + kEnd + "x", true},
                                           Damage{"EmptyRangeAtTheEnd", Entry("a", 11, 0) + kEnd, true},
                                           Damage{"OffsetWrapsIn32Bits", Entry("a", 0xFFFFFFFFu, 2) + kEnd, false},
                                           Damage{"SizeWrapsIn32Bits", Entry("a", 1, 0xFFFFFFFFu) + kEnd, false},
                                           Damage{"LaterBadEntry", Entry("a", 0, 1) + Entry("b", 0, 99) + kEnd, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(ResourceArchive, LaterEntryOfTheSameNameWins)
{
    // Two entries of 10 bytes and the end marker make 21, so the first "a" points to "1" and the
    // second to "2".
    const std::string strBytes = Entry("a", 21, 1) + Entry("a", 22, 1) + kEnd + "12";
    Util::ResourceArchive archive;
    ASSERT_TRUE(archive.LoadBytes(Bytes(strBytes)));
    EXPECT_EQ(Found(archive, "a"), "2");
}

TEST(ResourceArchive, DamagedArchivesNeverReadOutsideTheirBytes)
{
    // The first build, with zeros, only measures the index, whose length does not depend on the
    // numbers in it. It comes to 25 + 18 + 1 = 44 bytes, so "hello" lies at 44 and "png" at 49.
    std::string strValid = Entry("Lang/Tamboro.txt", 0, 0) + Entry("gfx/a.png", 0, 0) + kEnd;
    const uint32_t uData = static_cast<uint32_t>(strValid.size());
    strValid = Entry("Lang/Tamboro.txt", uData, 5) + Entry("gfx/a.png", uData + 5, 3) + kEnd + "hello" + "png";
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(99);
    int iLoaded = 0;
    for (int iRound = 0; iRound < 5000; ++iRound)
    {
        std::string strDamaged = strValid;
        // The limit is drawn again at each check, yet stays between 1 and 4, so at least one and
        // at most four bytes are overwritten.
        for (int i = 0; i < 1 + static_cast<int>(random() % 4); ++i)
            strDamaged[random() % strDamaged.size()] = static_cast<char>(random());
        // Every fourth round is also cut short, possibly to nothing.
        if (iRound % 4 == 0)
            strDamaged.resize(random() % strDamaged.size());
        Util::ResourceArchive archive;
        // Refusing damaged bytes is a valid outcome; only archives that load must prove their
        // ranges.
        if (!archive.LoadBytes(Bytes(strDamaged)))
            continue;
        ++iLoaded;
        std::vector<String> vNames;
        archive.GetNames(vNames);
        for (const String& strName : vNames)
        {
            const uint8_t* pData = nullptr;
            uint32_t uSize = 0;
            archive.Find(strName, pData, uSize);
            ASSERT_NE(pData, nullptr);
            // Touch every byte, so that AddressSanitizer sees any range outside the buffer.
            volatile unsigned uSum = std::accumulate(pData, pData + uSize, 0u);
            (void)uSum;
        }
    }
    // Without this the test would pass even if all the rounds were refused and no range was ever
    // read.
    EXPECT_GT(iLoaded, 0);
}

namespace
{
// A bundle folder whose archive file holds the given bytes.
fs::path MakeBundle(const TestSupport::TempDir& dir, const std::string& strBundle, const std::string& strBytes)
{
    const fs::path bundle = dir.Path() / strBundle;
    WriteAll(bundle / "Contents/Resources/resources.resembed", strBytes);
    return bundle;
}

FolderPath Folder(const fs::path& path)
{
    return FolderPath(path.c_str());
}
} // namespace

TEST(ResourceArchive, LoadsFromTheBundleFolderOnceAndRetriesAfterAFailure)
{
    TestSupport::TempDir dir;
    Util::ResourceArchive archive;
    // The folder does not exist yet. Neither this failure nor the damaged archive after it may
    // stop the later load of the same folder.
    EXPECT_FALSE(archive.Load(Folder(dir.Path() / "First")));
    EXPECT_FALSE(archive.Load(Folder(MakeBundle(dir, "Damaged", Entry("a", 0, 99) + kEnd))));
    EXPECT_FALSE(archive.IsLoaded());

    const fs::path first = MakeBundle(dir, "First", Entry("a", 11, 1) + kEnd + "1");
    const fs::path second = MakeBundle(dir, "Second", Entry("a", 11, 1) + kEnd + "2");
    EXPECT_TRUE(archive.Load(Folder(first)));
    // Once loaded, Load returns true whatever the folder, even a missing one, and keeps the first
    // content.
    EXPECT_TRUE(archive.Load(Folder(second)));
    EXPECT_TRUE(archive.Load(Folder(dir.Path() / "Missing")));
    EXPECT_EQ(Found(archive, "a"), "1");
}

TEST(ResourceArchive, AcceptsFilesUpToTheSizeLimit)
{
    // Sparse files of zeros: a NUL first byte is an empty index.
    TestSupport::TempDir dir;
    const fs::path bundle = MakeBundle(dir, "Big", "");
    const fs::path file = bundle / "Contents/Resources/resources.resembed";
    // Tries one byte over the limit, then cuts the same file to exactly the limit, which must
    // load.
    fs::resize_file(file, Util::ResourceArchive::kMaxSize + 1);
    Util::ResourceArchive tooBig;
    EXPECT_FALSE(tooBig.Load(Folder(bundle)));
    fs::resize_file(file, Util::ResourceArchive::kMaxSize);
    Util::ResourceArchive atLimit;
    EXPECT_TRUE(atLimit.Load(Folder(bundle)));
    std::vector<String> vNames;
    atLimit.GetNames(vNames);
    EXPECT_TRUE(vNames.empty());
}

TEST(ResourceArchive, BothBundlesCarryTheArchiveOfTheResourceFolder)
{
    const fs::path resources = fs::path(TAMBORO_SOURCE_DIR) / "resources";
    std::vector<uint8_t> core;
    for (const char* pBundle : {"tamborocore.bundle", "tamborohost.app"})
    {
        SCOPED_TRACE(pBundle);
        const fs::path bundle = fs::path(TAMBORO_BINARY_DIR) / pBundle;
        Util::ResourceArchive archive;
        ASSERT_TRUE(archive.Load(Folder(bundle)));
        const std::vector<uint8_t> bytes = ReadAll(bundle / "Contents/Resources/resources.resembed");
        // The first bundle sets the reference, which the second must then equal byte for byte.
        if (core.empty())
            core = bytes;
        EXPECT_EQ(bytes, core);

        std::vector<String> vNames;
        archive.GetNames(vNames);
        for (const String& strName : vNames)
        {
            // Generated resources come from elsewhere; those of the folder must match it.
            const fs::path source = resources / strName.GetCString();
            if (!fs::exists(source))
                continue;
            const std::vector<uint8_t> expected = ReadAll(source);
            EXPECT_EQ(Found(archive, strName.GetCString()), std::string(expected.begin(), expected.end()))
                << strName.GetCString();
        }
    }
}
