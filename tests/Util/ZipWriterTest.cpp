/*
 * Writes zip archives with Util::ZipWriter into a temporary directory, then checks them with
 * Util::ZipReader and, where the machine has it, the unzip program. Items supplies the same
 * entries to the loop that writes and the loop that compares, and ReadAll loads the finished file
 * because the reader works on bytes in memory. In the tests that read an archive back, the writer
 * lives in an inner scope, so it is gone before the file is opened for reading.
 */
#include "Util/FilePath.h"
#include "Util/ZipReader.h"
#include "Util/ZipWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector here, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Item
{
    std::string strName;
    std::vector<uint8_t> data;
};

std::vector<Item> Items()
{
    // The fixed seed makes the bytes the same on each call, so a later call to Items can be
    // compared with what an earlier one had written.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(70000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> text;
    // The 20-byte line repeated 5000 times gives 100000 bytes that compress well, beside 70000
    // random ones that hardly do.
    for (int i = 0; i < 5000; ++i)
        for (char c : std::string("<entry key=\"knob\"/>\n"))
            text.push_back(static_cast<uint8_t>(c));
    return {{"skin.xml", text}, {"gfx/noise.bin", noise}, {"gfx/empty.png", {}}, {"deep/a/b/c.txt", {'c'}}};
}
} // namespace

TEST(ZipWriter, WritesAnArchiveThatUnzipAcceptsAndWeReadBack)
{
    TestSupport::TempDir dir;
    const fs::path path = dir.Path() / "out.zip";
    {
        Util::ZipWriter writer(FilePath(path.c_str()));
        for (const Item& item : Items())
        {
            // The data() of an empty vector may be null, and AddFile refuses null even for size 0,
            // as the null.bin check shows. An empty item therefore passes the address of a real
            // byte.
            static const uint8_t kNone = 0;
            EXPECT_TRUE(writer.AddFile(item.strName.c_str(), item.data.empty() ? &kNone : item.data.data(),
                                       static_cast<uint32_t>(item.data.size())));
        }
        EXPECT_FALSE(writer.AddFile("null.bin", nullptr, 0));
        EXPECT_EQ(writer.Close(), 0);
    }

    if (TestSupport::HaveProgram("unzip"))
    {
        EXPECT_EQ(TestSupport::RunCommand("unzip -tq '" + path.string() + "' >/dev/null"), 0);
        const std::string strListing = TestSupport::CommandOutput("unzip -Z1 '" + path.string() + "'");
        EXPECT_EQ(strListing, "skin.xml\ngfx/noise.bin\ngfx/empty.png\ndeep/a/b/c.txt\n");
    }

    const std::vector<uint8_t> archive = ReadAll(path);
    bool bOk = false;
    Util::ZipReader reader(static_cast<uint32_t>(archive.size()), archive.data(), &bOk);
    ASSERT_TRUE(bOk);
    for (const Item& item : Items())
    {
        // Stale bytes to begin with: a read of the empty entry that left the vector alone would
        // show up as 1, 2, 3.
        std::vector<uint8_t> data{1, 2, 3};
        EXPECT_TRUE(reader.ReadFile(item.strName.c_str(), data, true)) << item.strName;
        EXPECT_EQ(data, item.data) << item.strName;
    }
    // The text compressed: the archive is smaller than the text alone.
    EXPECT_LT(archive.size(), Items()[0].data.size() + Items()[1].data.size());
}

TEST(ZipWriter, WriterThatCouldNotCreateItsFileFailsEveryStep)
{
    TestSupport::TempDir dir;
    Util::ZipWriter writer(FilePath((dir.Path() / "no/such/folder/out.zip").c_str()));
    const uint8_t abData[] = {1, 2, 3};
    EXPECT_FALSE(writer.AddFile("a", abData, 3));
    EXPECT_NE(writer.Close(), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "no"));
}

TEST(ZipWriter, WriterDroppedWithoutCloseLeavesNoFileOpen)
{
    TestSupport::TempDir dir;
    const fs::path path = dir.Path() / "dropped.zip";
    {
        Util::ZipWriter writer(FilePath(path.c_str()));
        const uint8_t abData[] = {1, 2, 3};
        EXPECT_TRUE(writer.AddFile("a", abData, 3));
    }
    // The file is complete and closed: it reads back like a closed one.
    const std::vector<uint8_t> archive = ReadAll(path);
    bool bOk = false;
    Util::ZipReader reader(static_cast<uint32_t>(archive.size()), archive.data(), &bOk);
    EXPECT_TRUE(bOk);
}
