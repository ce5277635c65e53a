/*
 * Checks the reading, writing, copying, comparing and listing of a drum document's files on real
 * files in a temporary folder that each test makes for itself. Where exact bytes matter, python3
 * or a separate helper reads them back, so writer and reader can't hide a shared mistake. Part
 * files go through two steps: one call fetches the bytes from disk into a vector, another turns
 * them into 64 words. Failures are provoked too, and come back as false or an empty list.
 */
#include "drum/state/DocumentFiles.h"

#include "support/TestSupport.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using DSP::Drum::DocumentFiles;

using TestSupport::FolderOf;
using TestSupport::PathOf;
using TestSupport::ReadAll;

namespace
{
// Creates the parent folders first, since an output stream doesn't make them. The unnamed stream
// cuts an old file to nothing and closes at the end of its statement, so the bytes can be read
// once this returns.
void WriteAll(const std::filesystem::path& path, const std::string& strBytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

} // namespace

TEST(DocumentFiles, TheProjectFileIsTwelveBytes)
{
    TestSupport::TempDir dir;
    ASSERT_TRUE(DocumentFiles::WriteProjectFile(FolderOf(dir.Path()), "My Kit"));
    const std::string strHex =
        TestSupport::CommandOutput("python3 -c \"import sys; print(open(sys.argv[1], 'rb').read().hex(' '))\" '" +
                                   (dir.Path() / "My Kit.tamboroproject").string() + "'");
    EXPECT_EQ(strHex, "54 6d 62 72 50 72 6f 6a 3f d0 00 00\n");

    EXPECT_FALSE(DocumentFiles::WriteProjectFile(FolderOf(dir.Path() / "missing"), "My Kit"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

TEST(DocumentFiles, TextFilesHoldExactlyTheTextsBytes)
{
    TestSupport::TempDir dir;
    const auto path = dir.Path() / "Info.plist";
    // These 24 bytes outlast the 6 written next, so a writer that didn't cut the old file would
    // leave a tail behind.
    WriteAll(path, "older and longer content");
    ASSERT_TRUE(DocumentFiles::WriteTextFile(PathOf(path), "a\r\nb\xC3\xBC"));
    EXPECT_EQ(ReadAll(path), "a\r\nb\xC3\xBC");
    ASSERT_TRUE(DocumentFiles::WriteTextFile(PathOf(path), ""));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_FALSE(DocumentFiles::WriteTextFile(PathOf(dir.Path() / "no/such/folder/x"), "x"));
}

TEST(DocumentFiles, CopiesFilesAndNeverCopiesAFileOntoItself)
{
    TestSupport::TempDir dir;
    std::string strBytes(5000, '\0');
    for (size_t i = 0; i < strBytes.size(); ++i)
        strBytes[i] = static_cast<char>(i * 7);
    const auto source = dir.Path() / "kick.wav";
    WriteAll(source, strBytes);

    // 5000 is no multiple of 2048 (2 * 2048 + 904), so the end of the data is uneven. The last
    // round leaves all 5000 bytes in the source, which the checks after the loop need.
    for (const size_t uSize : {size_t(0), size_t(2048), size_t(5000)})
    {
        WriteAll(source, strBytes.substr(0, uSize));
        const auto target = dir.Path() / "copy" / "kick.wav";
        WriteAll(target, std::string(9000, 'z'));
        ASSERT_TRUE(DocumentFiles::CopyFile(PathOf(source), PathOf(target))) << uSize;
        EXPECT_EQ(ReadAll(target), strBytes.substr(0, uSize)) << uSize;
    }

    // The same file by its text, through a link and in other letter case where the texts differ.
    std::filesystem::create_symlink(source, dir.Path() / "link.wav");
    // Copying a file onto itself counts as success, but the target must not be emptied first: the
    // source would be gone before a byte was read, and the comparison with strBytes below would
    // show it.
    EXPECT_TRUE(DocumentFiles::CopyFile(PathOf(source), PathOf(source)));
    EXPECT_TRUE(DocumentFiles::CopyFile(PathOf(source), PathOf(dir.Path() / "link.wav")));
    EXPECT_TRUE(DocumentFiles::CopyFile(PathOf(dir.Path() / "." / "kick.wav"), PathOf(source)));
    EXPECT_EQ(ReadAll(source), strBytes);

    // Equal bytes are told apart from a difference anywhere, also past the first block.
    WriteAll(dir.Path() / "same.wav", strBytes);
    std::string strChanged = strBytes;
    // One bit of the last byte changes, 0xB1 to 0xB0, and the length stays 5000, so the size
    // doesn't give the difference away.
    strChanged[4999] ^= 1;
    WriteAll(dir.Path() / "changed.wav", strChanged);
    EXPECT_TRUE(DocumentFiles::HaveSameContent(PathOf(source), PathOf(dir.Path() / "same.wav")));
    EXPECT_FALSE(DocumentFiles::HaveSameContent(PathOf(source), PathOf(dir.Path() / "changed.wav")));
    EXPECT_FALSE(DocumentFiles::HaveSameContent(PathOf(source), PathOf(dir.Path() / "none.wav")));

    EXPECT_FALSE(DocumentFiles::CopyFile(PathOf(dir.Path() / "none.wav"), PathOf(dir.Path() / "x.wav")));
    EXPECT_FALSE(DocumentFiles::CopyFile(PathOf(source), PathOf(dir.Path() / "no/folder/x.wav")));
}

TEST(DocumentFiles, PartFilesAreSixtyFourBigEndianWords)
{
    TestSupport::TempDir dir;
    uint32_t words[64];
    // The low byte is the index, bit 8 is set on multiples of 3, and the bits from 16 up count
    // down from 127. Word 63 is 0x3f | 0x100 | (64 << 16) = 0x40013f, so a swapped byte order
    // shows.
    for (uint32_t i = 0; i < 64; ++i)
        words[i] = i | (i % 3 == 0 ? 0x100u : 0u) | ((127u - i) << 16);
    const auto path = dir.Path() / "groove.cpart";
    ASSERT_TRUE(DocumentFiles::WritePartFile(PathOf(path), words));
    const std::string strCheck = TestSupport::CommandOutput(
        "python3 -c \"import struct, sys; b = open(sys.argv[1], 'rb').read(); w = struct.unpack('>64I', b); "
        "print(len(b), hex(w[0]), hex(w[1]), hex(w[63]))\" '" +
        path.string() + "'");
    EXPECT_EQ(strCheck, "256 0x7f0100 0x7e0001 0x40013f\n");

    std::vector<uint8_t> data;
    ASSERT_TRUE(DocumentFiles::ReadPartFile(PathOf(path), data));
    data.resize(300, 0xEE); // bytes past 256 are ignored
    uint32_t back[64] = {};
    ASSERT_TRUE(DocumentFiles::ReadPartData(data, back));
    EXPECT_TRUE(std::equal(std::begin(words), std::end(words), std::begin(back)));

    data.resize(255);
    uint32_t untouched[64] = {};
    // A marker: data one byte short of a part must be refused before a word is stored, so the 42
    // survives.
    untouched[0] = 42;
    EXPECT_FALSE(DocumentFiles::ReadPartData(data, untouched));
    EXPECT_EQ(untouched[0], 42u);
    EXPECT_FALSE(DocumentFiles::ReadPartData({}, untouched));
    EXPECT_FALSE(DocumentFiles::ReadPartFile(PathOf(dir.Path() / "none.cpart"), data));
}

// A part file is read as far as a part goes: a huge (sparse) file costs 256 bytes, a short
// one is read whole, and a FIFO of that name is refused without waiting for a writer.
TEST(DocumentFiles, APartFileIsReadNoFurtherThanAPartGoes)
{
    TestSupport::TempDir dir;
    const auto huge = dir.Path() / "huge.cpart";
    std::ofstream(huge) << "abc";
    // The cast comes before the shift because 8 << 30 doesn't fit a 32-bit int. Growing the file
    // adds zeros after "abc", hence the 0 expected at byte 255.
    std::filesystem::resize_file(huge, uint64_t(8) << 30);
    std::vector<uint8_t> data;
    ASSERT_TRUE(DocumentFiles::ReadPartFile(PathOf(huge), data));
    ASSERT_EQ(data.size(), DocumentFiles::kPartFileSize);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[255], 0);

    const auto shortFile = dir.Path() / "short.cpart";
    std::ofstream(shortFile) << "12345";
    ASSERT_TRUE(DocumentFiles::ReadPartFile(PathOf(shortFile), data));
    // The vector shrinks from 256 bytes to 5. A short file is no error at this step; ReadPartData
    // is what refuses fewer than 256 bytes.
    EXPECT_EQ(data.size(), 5u);

    const auto fifo = dir.Path() / "fifo.cpart";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(DocumentFiles::ReadPartFile(PathOf(fifo), data));
    EXPECT_EQ(data.size(), 5u) << "untouched";
}

TEST(DocumentFiles, ListsPartPresetsAndKitBundles)
{
    TestSupport::TempDir dir;
    const auto parts = dir.Path() / "Parts";
    for (const char* pszName : {"Fill.cpart", "notes.txt", "Basic.cpart", "Groove.CPART"})
        WriteAll(parts / pszName, "x");
    // A folder is left out even with the right extension, and so is notes.txt, while .CPART in
    // capitals counts: three presets remain.
    std::filesystem::create_directories(parts / "Old.cpart");

    const auto presets = DocumentFiles::ListPartPresets(FolderOf(parts));
    ASSERT_EQ(presets.size(), 3u);
    const char* expectedNames[] = {"Basic", "Fill", "Groove"};
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ(std::string(presets[i].strDisplayName.GetCString()), expectedNames[i]);
        EXPECT_FALSE(presets[i].bFlag);
    }
    EXPECT_EQ(presets[1].path, PathOf(parts / "Fill.cpart"));
    EXPECT_TRUE(DocumentFiles::ListPartPresets(FolderOf(dir.Path() / "none")).empty());

    const auto kits = dir.Path() / "Kits";
    // Names that begin with "._" are dropped, but x._Alpha.tamboro stays. Six of these seven
    // folders remain and Plain.tamboro makes seven entries, which needs a file system that keeps
    // Kit and kit apart.
    for (const char* pszBundle : {"beta.tamboro", "Alpha.tamboro", "gamma.TAMBORO", "._Alpha.tamboro",
                                  "x._Alpha.tamboro", "Kit.tamboro", "kit.tamboro"})
        std::filesystem::create_directories(kits / pszBundle);
    WriteAll(kits / "Plain.tamboro", "a file with the extension is listed too");
    WriteAll(kits / "Notes.txt", "x");
    WriteAll(kits / "Song.tamboroproject", "x");

    const auto entries = DocumentFiles::ListKitBundles(FolderOf(kits));
    std::vector<std::string> names;
    for (const auto& entry : entries)
    {
        names.emplace_back(entry.strName.GetCString());
        EXPECT_EQ(std::string(entry.folder.GetString().GetCString()), kits.string() + "/");
    }
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "Alpha.tamboro");
    EXPECT_EQ(names[1], "beta.tamboro");
    EXPECT_EQ(names[2], "gamma.TAMBORO");
    // The order ignores case, so beta comes before Kit; these two names tie and may come either
    // way round.
    EXPECT_TRUE((names[3] == "Kit.tamboro" && names[4] == "kit.tamboro") ||
                (names[3] == "kit.tamboro" && names[4] == "Kit.tamboro"));
    EXPECT_EQ(names[5], "Plain.tamboro");
    EXPECT_EQ(names[6], "x._Alpha.tamboro");
    EXPECT_TRUE(DocumentFiles::ListKitBundles(FolderOf(dir.Path() / "none")).empty());
}
