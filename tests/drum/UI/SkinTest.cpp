/*
 * Checks how UI::Skin loads a skin from a .tamboroskin zip archive, a loose skin.xml or the
 * resources, and what its look-ups then return or throw. A typical test writes its skin into the
 * fixture's temporary folder, constructs a UI::Skin from the path, which does the loading, and
 * then asks for values by key. Two helpers turn the InvalidSkin thrown by the constructor or by a
 * look-up into text, so failures are compared by message. Tables of cases drive the load errors,
 * colours and rectangles. The wording of the messages and the bounds named in them are pinned
 * here, so changing them in the loader means changing them here as well.
 */
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/Skin.h"

#include "UI/PngEncoder.h"
#include "Util/FilePath.h"
#include "support/TestSupport.h"
#include "drum/UI/SkinFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using namespace SkinFixtures;

namespace
{
// The message of the InvalidSkin that loading throws, or nothing when the skin loads.
std::optional<std::string> LoadFailure(const std::string& strPath, bool bFromResources = false)
{
    try
    {
        // Construction alone does the loading, so the object is dropped at once. Only InvalidSkin
        // becomes a result; an exception of another type passes through and fails the test.
        UI::Skin skin(strPath.c_str(), bFromResources);
        return std::nullopt;
    }
    catch (const UI::Exception::InvalidSkin& e)
    {
        // The text is copied into a std::string because the exception object ends with its
        // handler.
        return std::string(e.GetMessage().GetCString());
    }
}

// Runs one look-up and gives the message of the InvalidSkin it throws. A look-up that succeeds
// gives "(no exception)", which matches none of the expected messages, so a missing throw shows up
// as a readable mismatch.
std::string LookupFailure(const std::function<void()>& lookup)
{
    try
    {
        lookup();
    }
    catch (const UI::Exception::InvalidSkin& e)
    {
        return e.GetMessage().GetCString();
    }
    return "(no exception)";
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class SkinTest : public ::testing::Test
{
protected:
    // An archive skin holding the description and the files, written to a temporary file.
    std::string Archive(const std::string& strDescription, std::vector<ZipEntry> files = {},
                        const std::string& strName = "Test.tamboroskin")
    {
        // The description goes in front of the given files. The vector was taken by value, so the
        // caller's list stays as it was.
        files.insert(files.begin(), {"skin.xml", strDescription});
        const fs::path path = m_dir.Path() / strName;
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(WriteZip(path, files));
        // Callers pass c_str() of this returned temporary straight to the UI::Skin constructor.
        // The pointer is valid until that full expression ends, which covers the loading but
        // nothing after it.
        return path.string();
    }

    TestSupport::TempDir m_dir;
};
} // namespace

// One faulty description and the whole message it must give.
struct LoadErrorCase
{
    // Becomes part of the test's name through the name generator of the instantiation, so it must
    // be unique in the table and hold only letters, digits and underscores.
    const char* pszLabel;
    std::string strDescription; // skin.xml of an archive
    std::string strMessage;
};

// Joins the fixture with a table row, so each row runs as a test of its own with its own temporary
// folder.
class SkinLoadErrors : public SkinTest, public ::testing::WithParamInterface<LoadErrorCase>
{
};

// LoadFailure gives an optional, and an empty one equals no string, so a description that loads by
// mistake fails here too.
TEST_P(SkinLoadErrors, DescriptionFaultGivesItsExactMessage)
{
    EXPECT_EQ(LoadFailure(Archive(GetParam().strDescription)), GetParam().strMessage);
}

// Common start of the messages about a single entry. The first four rows below fail at the root
// element or the XML declaration, before entries matter, and spell out their whole message.
const std::string kBad = "Invalid skin XML file. Encountered ";

// Right and bottom edges are inclusive, so right = x + w - 1. RectRightOverflows gives 2147483647
// + 2 - 1 = 2147483648, one more than an int holds; RectDerivedLeftOverflows needs left = right -
// w + 1 = -4294967294, far below the smallest int. The HTML colour messages show the digits
// without the hash and count only those, so "#12345" is reported as 12345 with 5 digits. A part
// that is absent leaves a gap in the message, as in "Read /Skin/1" without a declaration or "1/2/"
// without blue.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinLoadErrors,
    ::testing::Values(
        LoadErrorCase{"NoRoot", "<?xml version=\"1.0\"?><!-- only a comment -->", "No root element in skin XML file"},
        LoadErrorCase{"NoDeclaration", "<Skin SkinVersion=\"1\"/>",
                      "Expected XML version 1.0, XML document name Skin, skin version 1. Read /Skin/1"},
        LoadErrorCase{"LowerCaseRoot", "<?xml version=\"1.0\"?><skin SkinVersion=\"1\"/>",
                      "Expected XML version 1.0, XML document name Skin, skin version 1. Read 1.0/skin/1"},
        LoadErrorCase{"SkinVersionReal", "<?xml version=\"1.0\"?><Skin SkinVersion=\"1.0\"/>",
                      "Expected XML version 1.0, XML document name Skin, skin version 1. Read 1.0/Skin/1.0"},
        LoadErrorCase{"TextChild",
                      Description("<Int Name=\"A\" Value=\"1\"/> stray words <Int Name=\"B\" Value=\"2\"/>"),
                      kBad + "XML child stray words which cannot be cast to an element"},
        LoadErrorCase{"UnknownElement", Description("<Bitmap Name=\"X\"/>"), kBad + "unknown element Bitmap"},
        LoadErrorCase{"ImageWithoutFile", Description("<Image Name=\"Splash\" file=\"\"/>"),
                      kBad + "Image Splash with no filename"},
        LoadErrorCase{"FloatNotANumber", Description("<Float Name=\"Radius\" Value=\"abc\"/>"),
                      kBad + "Float Radius with invalid value 'abc'"},
        LoadErrorCase{"FloatWithoutName", Description("<Float Value=\"1.5\"/>"), kBad + "Float with invalid name ''"},
        LoadErrorCase{"IntWithUnit", Description("<Int Name=\"Stride\" Value=\"12px\"/>"),
                      kBad + "Int Stride with invalid value '12px'"},
        LoadErrorCase{"IntOutOfRange", Description("<Int Name=\"Big\" Value=\"2147483648\"/>"),
                      kBad + "Int Big with invalid value '2147483648'"},
        LoadErrorCase{"IntWithoutName", Description("<Int Value=\"3\"/>"), kBad + "Int with invalid name ''"},
        LoadErrorCase{"HtmlColourOfFive", Description("<Color Name=\"C\" Color=\"#12345\"/>"),
                      kBad + "Color C with invalid HTML color 12345, the number of the hex digits shall be six, no "
                             "more, no less, 5 is right out"},
        LoadErrorCase{"HtmlColourHashAlone", Description("<Color Name=\"C\" Color=\"#\"/>"),
                      kBad + "Color C with invalid HTML color , the number of the hex digits shall be six, no more, "
                             "no less, 0 is right out"},
        LoadErrorCase{"HtmlColourNotHex", Description("<Color Name=\"C\" Color=\"#GG0000\"/>"),
                      kBad + "Color C with invalid hex digits GG0000"},
        LoadErrorCase{"ChannelTooLarge", Description("<Color Name=\"C\" R=\"256\" G=\"0\" B=\"0\"/>"),
                      kBad +
                          "Color C with invalid r/g/b channel 256/0/0, expected float/hex/decimal e.g. 1.0/0xFF/255"},
        LoadErrorCase{"ChannelMissing", Description("<Color Name=\"C\" R=\"1\" G=\"2\"/>"),
                      kBad + "Color C with invalid r/g/b channel 1/2/, expected float/hex/decimal e.g. 1.0/0xFF/255"},
        LoadErrorCase{"AlphaAboveOne", Description("<Color Name=\"C\" Color=\"#000000\" A=\"1.5\"/>"),
                      kBad + "Color C with invalid alpha channel 1.5, expected float/hex/decimal e.g. 1.0/0xFF/255"},
        LoadErrorCase{"ColourWithoutName", Description("<Color Color=\"#000000\"/>"),
                      kBad + "Color with invalid name ''"},
        LoadErrorCase{"SizeWithoutHeight", Description("<Size Name=\"S\" w=\"4\"/>"),
                      kBad + "Size S with invalid width/height"},
        LoadErrorCase{"PointWithAlias", Description("<Point Name=\"P\" left=\"1\" y=\"2\"/>"),
                      kBad + "Point P with invalid x/y"},
        LoadErrorCase{"RectOfCornerOnly", Description("<Rect Name=\"R\" x=\"1\" y=\"2\"/>"),
                      kBad + "Rect R with invalid x/y/width/height"},
        LoadErrorCase{"RectRightOverflows", Description("<Rect Name=\"R\" x=\"2147483647\" y=\"0\" w=\"2\" h=\"1\"/>"),
                      kBad + "Rect R with invalid x/y/width/height"},
        LoadErrorCase{"RectDerivedLeftOverflows",
                      Description("<Rect Name=\"R\" right=\"-2147483648\" w=\"2147483647\" y=\"0\" h=\"1\"/>"),
                      kBad + "Rect R with invalid x/y/width/height"}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& testInfo) { return testInfo.param.pszLabel; });

TEST_F(SkinTest, MalformedDescriptionReportsTheParserError)
{
    // The Skin element is never closed, so the parser itself must object.
    const std::optional<std::string> message = LoadFailure(Archive("<?xml version=\"1.0\"?><Skin SkinVersion=\"1\">"));
    ASSERT_TRUE(message);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // The parser's own words follow it and are not pinned.
    EXPECT_EQ(message->rfind("Can't parse skin XML file: '", 0), 0u) << *message;
}

// Descriptions that once overflowed the stack or took minutes: refused with the parse
// message before the parser sees them, in a loose file and in an archive alike.
TEST_F(SkinTest, HostileDescriptionsAreRefusedBeforeTheyAreParsed)
{
    // A million elements opened inside one another and never closed. The expected message is about
    // the depth, so the check has to stop there and not at the missing end tags.
    std::string strNested;
    for (int i = 0; i < 1000000; ++i)
        strNested += "<a>";
    // One element with Name, Value and 200000 further attributes, each with a different name so
    // that none is a duplicate.
    std::string strWide = "<Int Name=\"x\" Value=\"1\"";
    for (int i = 0; i < 200000; ++i)
        strWide += " a" + std::to_string(i) + "=\"\"";
    strWide += "/>";
    // One entry more than the 100000 that the message names, side by side, so that neither depth
    // nor attributes are at fault.
    std::string strMany;
    for (int i = 0; i < 100001; ++i)
        strMany += "<String/>";
    const struct
    {
        std::string strEntries;
        // Each input is a single line of text, so the line number depends only on where
        // Description() places the entries. A change to its layout changes the number in all three
        // cases.
        std::string strWhy;
    } cases[] = {
        {strNested, "elements nest deeper than 32 levels (line 3)"},
        {strWide, "an element with more than 32 attributes (line 3)"},
        {strMany, "more than 100000 elements (line 3)"},
    };
    for (const auto& c : cases)
    {
        const std::string strMessage = "Can't parse skin XML file: '" + c.strWhy + "'";
        EXPECT_EQ(LoadFailure(Archive(Description(c.strEntries))), strMessage);
        // The same description again, this time given by the path of the skin.xml itself. Both
        // ways must give the same message.
        const fs::path loose = m_dir.Path() / "skin.xml";
        WriteFile(loose, Description(c.strEntries));
        EXPECT_EQ(LoadFailure(loose.string()), strMessage);
    }
}

TEST_F(SkinTest, ArchiveFaultsGiveTheirExactMessages)
{
    const std::string strMissing = (m_dir.Path() / "Missing.tamboroskin").string();
    EXPECT_EQ(LoadFailure(strMissing), "Can't read skin file '" + strMissing + "'");

    // The file can be read but is no archive, so the message differs from the one for a missing
    // file.
    const fs::path notZip = m_dir.Path() / "Text.tamboroskin";
    WriteFile(notZip, "this is no zip archive");
    EXPECT_EQ(LoadFailure(notZip.string()), "Can't read skin zip archive '" + notZip.string() + "'");

    const fs::path noDescription = m_dir.Path() / "Images.tamboroskin";
    ASSERT_TRUE(WriteZip(noDescription, {{"Splash.png", TinyPng()}}));
    EXPECT_EQ(LoadFailure(noDescription.string()), "Can't find skin XML file 'skin.xml'");

    // Only a skin.xml at the top of the archive counts; one in a folder is as good as none.
    const fs::path nested = m_dir.Path() / "Nested.tamboroskin";
    ASSERT_TRUE(WriteZip(nested, {{"Nested/skin.xml", Description("")}}));
    EXPECT_EQ(LoadFailure(nested.string()), "Can't find skin XML file 'skin.xml'");

    // The folder "nowhere" is never made. The expected message shows the path without
    // "nowhere/..", so the loader has to normalise it before reporting it.
    const fs::path loose = m_dir.Path() / "nowhere" / ".." / "skin.xml";
    EXPECT_EQ(LoadFailure(loose.string()), "Can't read skin XML file '" + (m_dir.Path() / "skin.xml").string() + "'");
}

TEST_F(SkinTest, OversizedArchiveAndInflatedEntriesAreRefused)
{
    // A sparse file one byte over the cap is refused before it is read.
    const fs::path huge = m_dir.Path() / "Huge.tamboroskin";
    // resize_file works only on a file that exists, so an empty one is made first.
    WriteFile(huge, "");
    fs::resize_file(huge, UI::Skin::kMaxArchiveSize + 1);
    EXPECT_EQ(LoadFailure(huge.string()), "Can't read skin file '" + huge.string() + "'");

    // Entries that inflate beyond the entry cap: a few kilobytes in the archive each.
    const std::string bomb(UI::Skin::kMaxEntrySize + 1, ' ');
    const fs::path xmlBomb = m_dir.Path() / "XmlBomb.tamboroskin";
    // The description is well formed and only padded with spaces, so its size is the sole reason
    // for refusal. An entry over the cap is treated as absent, hence "Can't find" and no parse
    // message.
    ASSERT_TRUE(WriteZip(xmlBomb, {{"skin.xml", Description("") + bomb}}));
    EXPECT_EQ(LoadFailure(xmlBomb.string()), "Can't find skin XML file 'skin.xml'");

    // With a small description the skin loads although another entry is over the cap. That entry
    // is left out, so its look-up reports a missing image and not a failed decoding.
    UI::Skin skin(Archive(Description(""), {{"Bomb.png", bomb}}).c_str(), false);
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Bomb"); }), "Can't find image 'Bomb'");
    EXPECT_FALSE(skin.ImageExists("Bomb"));
}

// What an archive may cost is bounded whatever it holds: the number of its entries, and the
// sizes they claim added up. At each bound the skin loads; one beyond is refused with a message
// that names the bound. The archives are written by python3's zipfile, stored.
TEST_F(SkinTest, AnArchiveBeyondWhatASkinMayCostIsRefusedWithTheBoundItPasses)
{
    const std::string strDescription = Description("<Int Name=\"Answer\" Value=\"42\"/>");
    // What the description leaves of the content bound. The two files below share it as uFill / 2
    // and uFill - uFill / 2, which add up to uFill even when it is odd: 7 becomes 3 and 4.
    const uint64_t uFill = UI::Skin::kMaxArchiveContent - strDescription.size();
    // The skin.xml counts as an entry. With the bound of 4096, range(4095) makes 4096 entries and
    // loads, while range(4096) makes 4097 and is refused. The single byte 'x' is no picture, yet
    // the skin at the bound loads, because loading does not decode images.
    const struct
    {
        const char* pszName;
        // Pasted as source text into a Python program that stands in double quotes on the shell's
        // command line, so it may use single quotes only.
        std::string strEntries; // python3: the entries after skin.xml, as (name, bytes) pairs
        // Appended to the usual message about an unreadable zip archive.
        std::string strRefusal; // empty: loads
    } cases[] = {
        {"AtTheEntryBound",
         "[('%d.png' % i, b'x') for i in range(" + std::to_string(UI::Skin::kMaxArchiveEntries - 1) + ")]", ""},
        {"OneEntryBeyond",
         "[('%d.png' % i, b'x') for i in range(" + std::to_string(UI::Skin::kMaxArchiveEntries) + ")]",
         ": it holds more than 4096 files"},
        {"AtTheContentBound",
         "[('a.bin', bytes(" + std::to_string(uFill / 2) + ")), ('b.bin', bytes(" + std::to_string(uFill - uFill / 2) +
             "))]",
         ""},
        {"OneByteBeyond",
         "[('a.bin', bytes(" + std::to_string(uFill / 2) + ")), ('b.bin', bytes(" +
             std::to_string(uFill - uFill / 2 + 1) + "))]",
         ": its files unpack to more than 64 MB"},
    };
    for (const auto& c : cases)
    {
        // Names the case in a failure report, since the cases share the same lines of code.
        SCOPED_TRACE(c.pszName);
        const fs::path archive = m_dir.Path() / (std::string(c.pszName) + ".tamboroskin");
        // The description reaches Python through a file, as its double quotes would end the quoted
        // program text. Its bytes must arrive unchanged, or the sums at the content bound are off.
        WriteFile(m_dir.Path() / "skin.xml", strDescription);
        // argv[1] is the archive and argv[2] the description. A status other than 0 ends the test
        // here, so a broken archive is not mistaken for a refused one.
        ASSERT_EQ(TestSupport::RunCommand("python3 -c \"import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                          "    z.write(sys.argv[2], 'skin.xml')\n"
                                          "    for name, data in " +
                                          c.strEntries +
                                          ":\n"
                                          "        z.writestr(name, data)\" '" +
                                          archive.string() + "' '" + (m_dir.Path() / "skin.xml").string() + "'"),
                  0);
        const std::optional<std::string> failure = LoadFailure(archive.string());
        if (c.strRefusal.empty())
            EXPECT_EQ(failure, std::nullopt);
        else
            EXPECT_EQ(failure, "Can't read skin zip archive '" + archive.string() + "'" + c.strRefusal);
    }
}

// The pixels of the pictures one skin decodes are bounded: a picture that would take the skin
// beyond them is refused with its look-up, judged by its header before it is decoded, and the
// pictures decoded before stay.
TEST_F(SkinTest, APictureBeyondTheSkinsPixelsIsRefusedByItsHeader)
{
    // 4000 x 4000 pixels: the bound exactly.
    static_assert(UI::Skin::kMaxPicturePixels == 4000u * 4000u);
    const std::vector<uint32_t> pixels(size_t(4000) * 4000, 0x00203040);
    const std::vector<uint8_t> big = UI::EncodePng(pixels.data(), 4000, Size(4000, 4000), false);
    ASSERT_FALSE(big.empty());
    // A header that announces a picture beyond the bound, and nothing after it.
    std::string strClaim = TinyPng().substr(0, 33);
    // The 33 bytes are the 8 of the PNG signature and the 25 of the IHDR chunk. Bytes 16 to 19
    // hold the width, high byte first, so setting byte 19 to 0x50 turns the width of 3 into 80;
    // with the height of 2 that claims 160 pixels. The chunk's checksum is left as it was.
    strClaim[19] = char(0x50); // 80 wide
    UI::Skin skin(
        Archive(Description(""),
                {{"Big.png", std::string(big.begin(), big.end())}, {"Small.png", TinyPng()}, {"Claim.png", strClaim}})
            .c_str(),
        false);
    const std::string strBeyond = "': the skin's pictures hold more than 16 million pixels";
    // Big has to come first: its 4000 x 4000 = 16000000 pixels use up the whole bound, so that
    // even the 6 pixels of Small go beyond it.
    EXPECT_EQ(skin.GetImage("Big").GetSize(), Size(4000, 4000));
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Small"); }), "Can't decode image 'Small" + strBeyond);
    // The file ends after its header and could not be decoded anyway. That the message names the
    // pixel bound shows that the size is judged first.
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Claim"); }), "Can't decode image 'Claim" + strBeyond);
    EXPECT_EQ(skin.GetImage("BIG").GetSize(), Size(4000, 4000)) << "the decoded picture is kept";

    // A skin of its own: a header alone that claims more than the bound.
    std::string strHuge = strClaim;
    // The width becomes 0x00800000 = 8388608, and times the height of 2 that is 16777216 pixels,
    // more than 16000000. The length 4 is given because the literal starts with a zero byte, at
    // which a plain C string would end.
    strHuge.replace(16, 4, std::string("\x00\x80\x00\x00", 4)); // 2^23 wide, 2 high
    // The archive needs another name, as the default one would overwrite the archive of the first
    // skin. This skin has decoded nothing yet, so the claim alone passes the bound.
    UI::Skin other(Archive(Description(""), {{"Huge.png", strHuge}}, "Other.tamboroskin").c_str(), false);
    EXPECT_EQ(LookupFailure([&] { other.GetImage("Huge"); }), "Can't decode image 'Huge" + strBeyond);
}

TEST_F(SkinTest, ThrownFailureRecordsTheSkinSourceAndNoError)
{
    try
    {
        UI::Skin skin((m_dir.Path() / "Missing.tamboroskin").c_str(), false);
        // FAIL returns from the test, so a skin that loads by mistake is reported here and does
        // not end as a silent pass.
        FAIL() << "loaded a missing skin";
    }
    catch (const UI::Exception::InvalidSkin& e)
    {
        // The path is given relative to the source root, not as the absolute path of the machine
        // that built it.
        EXPECT_EQ(e.GetSourceFile(), "drum/UI/Skin.cpp");
        // Only the sign is checked, so that edits which move the throwing line do not break the
        // test.
        EXPECT_GT(e.GetLine(), 0);
        // The file is missing, yet no system error code is attached to the exception.
        EXPECT_EQ(e.GetLastError(), 0);
    }
}

TEST_F(SkinTest, CapitalExtensionAndCapitalDescriptionNameAreFound)
{
    const fs::path path = m_dir.Path() / "LOUD.TAMBOROSKIN";
    // Written with WriteZip directly, because Archive() would add a lower-case skin.xml of its
    // own.
    ASSERT_TRUE(WriteZip(path, {{"skin.XML", Description("<Int Name=\"Answer\" Value=\"42\"/>")}}));
    UI::Skin skin(path.c_str(), false);
    EXPECT_EQ(skin.GetInt("answer"), 42);
    // The name is the file name without its extension, in the letter case of the file.
    EXPECT_EQ(skin.GetName(), "LOUD");
    EXPECT_FALSE(skin.IsFromResources());
}

TEST_F(SkinTest, ArchiveMadeByTheZipProgramLoads)
{
    if (!TestSupport::HaveProgram("zip"))
        GTEST_SKIP() << "zip is not installed";
    const fs::path source = m_dir.Path() / "source";
    WriteFile(source / "skin.xml", Description("<Image Name=\"Splash\" file=\"art/splash.png\"/>"
                                               "<Rect Name=\"Area\" l=\"1\" t=\"2\" r=\"10\" b=\"20\"/>"));
    WriteFile(source / "art" / "splash.png", TinyPng());
    const fs::path archive = m_dir.Path() / "Zipped.tamboroskin";
    // zip runs inside the folder and packs ".", which puts skin.xml at the top of the archive.
    // Packed from outside, it would lie in a folder and not be found.
    ASSERT_EQ(TestSupport::RunCommand("cd '" + source.string() + "' && zip -q -r '" + archive.string() + "' ."), 0);

    UI::Skin skin(archive.c_str(), false);
    EXPECT_EQ(skin.GetImage("Splash").GetSize(), Size(3, 2));
    // Rect takes left, right, top, bottom, not the order of the attributes: l=1, r=10, t=2, b=20.
    EXPECT_EQ(skin.GetRect("area"), Rect(1, 10, 2, 20));
}

TEST_F(SkinTest, BuiltInSkinMissingFromTheResourcesIsEmptyAndEveryLookupFails)
{
    // Unlike a missing file on disk, a missing resource does not make the constructor throw. The
    // skin is left empty and the failure appears with the first look-up.
    UI::Skin skin("skins/NoSuchSkin.tamboroskin", true);
    EXPECT_TRUE(skin.IsFromResources());
    EXPECT_EQ(LookupFailure([&] { skin.GetInt("Foo"); }), "Can't find int 'Foo'");
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Splash"); }), "Can't find image 'Splash'");
    EXPECT_FALSE(skin.ImageExists("Splash"));
}

TEST_F(SkinTest, EveryLookupOfAMissingKeyNamesTheKeyAsPassed)
{
    // Foo exists as an Int only. Each kind of entry has its own keys, so the look-ups of the other
    // kinds under that name must fail; GetInt needs the unused key Bar.
    UI::Skin skin(Archive(Description("<Int Name=\"Foo\" Value=\"1\"/>")).c_str(), false);
    const struct
    {
        // The lambdas hold the skin by reference, so it has to be declared before this table and
        // outlive it.
        std::function<void()> lookup;
        const char* pszMessage;
    } kCases[] = {
        {[&] { skin.GetFloat("Foo"); }, "Can't find float 'Foo'"},
        {[&] { skin.GetInt("Bar"); }, "Can't find int 'Bar'"},
        {[&] { skin.GetColor("Foo"); }, "Can't find color 'Foo'"},
        {[&] { skin.GetSize("Foo"); }, "Can't find size 'Foo'"},
        {[&] { skin.GetPoint("Foo"); }, "Can't find point 'Foo'"},
        {[&] { skin.GetRect("Foo"); }, "Can't find rect 'Foo'"},
        {[&] { skin.GetString("Foo"); }, "Can't find string 'Foo'"},
        {[&] { skin.GetImage("Foo"); }, "Can't find image 'Foo'"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LookupFailure(c.lookup), c.pszMessage);
    EXPECT_EQ(skin.GetInt("FOO"), 1) << "a failed look-up changes nothing";
}

TEST_F(SkinTest, KeysIgnoreLetterCaseAndTheLaterEntryWins)
{
    UI::Skin skin(Archive(Description(R"(
        <!-- entries and attributes in any letter case -->
        <rect NAME="ChannelSampleNameRect" X="10" Y="4" WIDTH="5" HEIGHT="2"/>
        <int name="Stride" value="1"/>
        <INT Name="STRIDE" Value="2"/>
        <color name="Tint" r="1" g="2" b="3"/>
        <float Name="Half" Value="0,5"/>
        <Image file="unnamed.png"/>
        <Rect x="1" y="1" w="1" h="1"/>
        <Point x="3" y="4"/>
        <Size w="5" h="6"/>
        <String Value="no name"/>
        <String Name="Empty"/>
        <Int Name="Shared" Value="7"/><Float Name="Shared" Value="7.5"/>)"))
                      .c_str(),
                  false);
    // Edges are inclusive: x 10 and width 5 give right 14, y 4 and height 2 give bottom 5.
    EXPECT_EQ(skin.GetRect("channelsamplenamerect"), Rect(10, 14, 4, 5));
    // Stride and STRIDE are the same key, and the second entry replaces the value 1.
    EXPECT_EQ(skin.GetInt("stride"), 2);
    // Whole numbers are channel values from 0 to 255, and the alpha that is not given is 0.
    EXPECT_EQ(skin.GetColor("TINT"), 0x00010203u);
    // The comma in "0,5" is read as a decimal mark.
    EXPECT_FLOAT_EQ(skin.GetFloat("half"), 0.5f);
    // Rect, Point, Size and String entries without a Name still load, whereas Int, Float and Color
    // without one are load errors.
    EXPECT_EQ(skin.GetRect(""), Rect(1, 1, 1, 1));
    EXPECT_EQ(skin.GetPoint(""), Point(3, 4));
    EXPECT_EQ(skin.GetSize(""), Size(5, 6));
    EXPECT_EQ(skin.GetString(""), "no name");
    EXPECT_EQ(skin.GetString("empty"), "");
    // The Float entry of the same name comes later but does not replace the Int, since each kind
    // is stored apart.
    EXPECT_EQ(skin.GetInt("shared"), 7);
    EXPECT_FLOAT_EQ(skin.GetFloat("shared"), 7.5f);
}

struct ColourCase
{
    // Pasted into the Color element after its name, so each row can give just the attributes it is
    // about.
    const char* pszAttributes;
    Color expected;
};

class SkinColours : public SkinTest, public ::testing::WithParamInterface<ColourCase>
{
};

// The expected value has the form 0xAARRGGBB.
TEST_P(SkinColours, ColourEntryPacksAlphaRedGreenBlue)
{
    UI::Skin skin(Archive(Description(std::string("<Color Name=\"C\" ") + GetParam().pszAttributes + "/>")).c_str(),
                  false);
    EXPECT_EQ(skin.GetColor("c"), GetParam().expected) << GetParam().pszAttributes;
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinColours,
                         ::testing::Values(ColourCase{"Color=\"#FF8000\"", 0x00FF8000u},
                                           ColourCase{"Color=\"ff8000\"", 0x00FF8000u},
                                           ColourCase{"Color=\"#FF8000\" A=\"1.0\"", 0xFFFF8000u},
                                           ColourCase{"Color=\"#FF8000\" A=\"0x80\"", 0x80FF8000u},
                                           ColourCase{"Color=\"#102030\" R=\"junk\"", 0x00102030u},
                                           ColourCase{"R=\"0.5\" G=\"1,0\" B=\"0X1F\"", 0x0080FF1Fu},
                                           ColourCase{"R=\"255\" G=\"0\" B=\"0\" A=\"\"", 0x00FF0000u},
                                           ColourCase{"r=\"0\" g=\"0\" b=\"0\" a=\"128\"", 0x80000000u}));

// ParseColorChannel is static and reads only its text, so this test needs neither the fixture nor
// a file.
TEST(SkinColorChannel, ReadsRealsHexAndDecimalWithinAByte)
{
    const struct
    {
        const char* pszText;
        // Empty where the text must be refused.
        std::optional<int> expected;
    } kCases[] = {
        {"0.5", 128}, {"1,0", 255}, {"0.0", 0},   {"0X1F", 31}, {"0xff", 255}, {"255", 255}, {"0", 0},   {" 7 ", 7},
        {"256", {}},  {"1.5", {}},  {"-0.1", {}}, {"", {}},     {"0x100", {}}, {"abc", {}},  {"0x", {}}, {"1.0.0", {}},
    };
    for (const auto& c : kCases)
    {
        uint8_t uChannel = 0;
        const bool bOk = UI::Skin::ParseColorChannel(c.pszText, uChannel);
        EXPECT_EQ(bOk, c.expected.has_value()) << "'" << c.pszText << "'";
        // Comparing the value makes sense only when both sides have one. A disagreement has been
        // reported above, and reading an empty optional would be undefined.
        if (bOk && c.expected)
        {
            EXPECT_EQ(uChannel, *c.expected) << "'" << c.pszText << "'";
        }
    }
}

struct RectCase
{
    // Pasted into the Rect element like the attributes of a colour case.
    const char* pszAttributes;
    Rect expected;
};

class SkinRects : public SkinTest, public ::testing::WithParamInterface<RectCase>
{
};

// Two of left, right and width fix the horizontal extent, and likewise for the vertical one, so
// several spellings lead to the same rectangle.
TEST_P(SkinRects, RectangleIsDerivedFromWhatIsGiven)
{
    UI::Skin skin(Archive(Description(std::string("<Rect Name=\"R\" ") + GetParam().pszAttributes + "/>")).c_str(),
                  false);
    EXPECT_EQ(skin.GetRect("R"), GetParam().expected) << GetParam().pszAttributes;
}

// Right is left + width - 1, so x 10 and width 5 give 14; from right 14 and width 5 the left edge
// comes back as 14 - 5 + 1 = 10. An empty x counts as not given, and left is used. Width 0 is
// allowed and puts right at 9, one before left. The last row stays just inside an int: bottom is 0
// + 2147483647 - 1. Its left edge is written as -2147483647 - 1 because the literal 2147483648
// does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinRects,
    ::testing::Values(RectCase{"x=\"10\" y=\"20\" width=\"5\" height=\"3\"", Rect(10, 14, 20, 22)},
                      RectCase{"left=\"10\" top=\"20\" w=\"5\" h=\"3\"", Rect(10, 14, 20, 22)},
                      RectCase{"l=\"10\" t=\"20\" r=\"14\" b=\"22\"", Rect(10, 14, 20, 22)},
                      RectCase{"x=\"\" left=\"10\" y=\"20\" right=\"14\" bottom=\"22\"", Rect(10, 14, 20, 22)},
                      RectCase{"right=\"14\" width=\"5\" y=\"20\" height=\"3\"", Rect(10, 14, 20, 22)},
                      RectCase{"x=\"10\" bottom=\"22\" width=\"5\" height=\"3\"", Rect(10, 14, 20, 22)},
                      // Given x, y, width and height, right and bottom are not used.
                      RectCase{"x=\"10\" y=\"20\" w=\"5\" h=\"3\" r=\"99\" b=\"99\"", Rect(10, 14, 20, 22)},
                      RectCase{"x=\"10\" y=\"20\" w=\"0\" h=\"3\"", Rect(10, 9, 20, 22)},
                      RectCase{"x=\"-5\" y=\"-6\" w=\"2\" h=\"2\"", Rect(-5, -4, -6, -5)},
                      RectCase{"x=\"-2147483648\" y=\"0\" w=\"1\" h=\"2147483647\"",
                               Rect(-2147483647 - 1, -2147483647 - 1, 0, 2147483646)}));

TEST_F(SkinTest, LooseSkinReadsImagesFromItsFolderAndArtSubfolder)
{
    const fs::path folder = m_dir.Path() / "Loose";
    WriteFile(folder / "skin.xml", Description(R"(
        <Image Name="Splash" file="art/splash.png"/>
        <Image Name="Logo" file="art/logo"/>
        <Image Name="Broken" file="art/broken.png"/>
        <Image Name="Gone" file="art/gone.png"/>)"));
    WriteFile(folder / "art" / "splash.png", TinyPng());
    WriteFile(folder / "art" / "logo.png", TinyPng());
    WriteFile(folder / "art" / "broken.png", "not a picture");
    // Not mentioned in the description, so it can be found only through its file name.
    WriteFile(folder / "Button.png", TinyPng());

    UI::Skin skin((folder / "skin.xml").c_str(), false);
    // A loose skin is named after its folder, as its file is called skin.xml in any case.
    EXPECT_EQ(skin.GetName(), "Loose");
    EXPECT_EQ(skin.GetImage("Splash").GetSize(), Size(3, 2));
    EXPECT_EQ(skin.GetImage("logo").GetSize(), Size(3, 2)) << "a name without a dot reads name.png";
    EXPECT_EQ(skin.GetImage("Button").GetSize(), Size(3, 2)) << "a key without an entry reads key.png";
    EXPECT_TRUE(skin.ImageExists("Button"));
    EXPECT_FALSE(skin.ImageExists("Splash")) << "an Image entry does not count for ImageExists";
    // A file that is there but holds no picture gives a decoding message; one that is absent gives
    // a reading message with the full path.
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Broken"); }), "Can't decode image 'Broken'");
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Gone"); }),
              "Can't read image 'Gone' from file '" + (folder / "art" / "gone.png").string() + "'");
}

TEST_F(SkinTest, LooseSkinRefusesNamesThatLeaveItsFolder)
{
    const fs::path folder = m_dir.Path() / "Inner";
    // A real picture one level above the skin's folder, so the look-ups below cannot fail merely
    // because there is nothing to read or decode.
    WriteFile(m_dir.Path() / "secret.png", TinyPng());
    // The raw string is split to insert the absolute path, which is known only at run time. Inside
    // it the backslash of "..\secret.png" stands for itself.
    WriteFile(folder / "skin.xml", Description(R"(
        <Image Name="Up" file="../secret.png"/>
        <Image Name="Deep" file="art/../../secret.png"/>
        <Image Name="Back" file="..\secret.png"/>
        <Image Name="Absolute" file=")" + (m_dir.Path() / "secret.png").string() +
                                               R"("/>)"));

    UI::Skin skin((folder / "skin.xml").c_str(), false);
    for (const char* pszKey : {"Up", "Deep", "Back", "Absolute"})
    {
        const std::string strMessage = LookupFailure([&] { skin.GetImage(pszKey); });
        // Only the start is compared, because the path that follows differs from key to key.
        EXPECT_EQ(strMessage.rfind(std::string("Can't read image '") + pszKey + "' from file '", 0), 0u) << strMessage;
    }
    EXPECT_FALSE(skin.ImageExists("../secret"));
}

TEST_F(SkinTest, ArchiveImagesAreMatchedByWholePathInAnyCase)
{
    UI::Skin skin(Archive(Description(R"(
        <Image Name="Splash" file="Art/Splash.PNG"/>
        <Image Name="Broken" file="broken.png"/>)"),
                          {{"art/splash.png", TinyPng()}, {"broken.png", "not a picture"}, {"Knob.png", TinyPng()}})
                      .c_str(),
                  false);
    // The entry says Art/Splash.PNG and the archive holds art/splash.png; folder and file name
    // both match without regard to case.
    EXPECT_EQ(skin.GetImage("splash").GetSize(), Size(3, 2));
    EXPECT_EQ(skin.GetImage("KNOB").GetSize(), Size(3, 2));
    EXPECT_TRUE(skin.ImageExists("knob"));
    // The picture lies in the folder art, so there is no Splash.png at the top, and the Image
    // entry of that name does not count.
    EXPECT_FALSE(skin.ImageExists("Splash"));
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Broken"); }), "Can't decode image 'Broken'");
    // Neither an Image entry nor a file has this name, so the message says it was not found, while
    // Broken has a file that fails to decode.
    EXPECT_EQ(LookupFailure([&] { skin.GetImage("Absent"); }), "Can't find image 'Absent'");
}

TEST_F(SkinTest, EachImageFileIsDecodedOnceAndSharedByEveryKeyThatNamesIt)
{
    // Splash and Intro spell the same file in different case, so they must lead to one decoded
    // picture.
    UI::Skin skin(Archive(Description(R"(
        <Image Name="Splash" file="Art/Splash.PNG"/>
        <Image Name="Intro" file="art/splash.png"/>
        <Image Name="Broken" file="broken.png"/>)"),
                          {{"art/splash.png", TinyPng()}, {"broken.png", "not a picture"}, {"Knob.png", TinyPng()}})
                      .c_str(),
                  false);
    const UI::Image first = skin.GetImage("Splash");
    for (const char* pszKey : {"splash", "SPLASH", "Intro"})
        EXPECT_TRUE(skin.GetImage(pszKey).SharesWith(first)) << pszKey;
    // The first look-up of Knob, which decodes the second picture.
    EXPECT_FALSE(skin.GetImage("Knob").SharesWith(first));
    EXPECT_TRUE(skin.GetImage("knob").SharesWith(skin.GetImage("Knob")));

    // A failed look-up keeps nothing: the next one fails the same way and decodes again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(LookupFailure([&] { skin.GetImage("Broken"); }), "Can't decode image 'Broken'");
    EXPECT_TRUE(skin.ImageExists("knob"));
    EXPECT_FALSE(skin.ImageExists("Splash")) << "an Image entry still does not count for ImageExists";

    const UI::Skin::ImageCacheStats stats = skin.GetImageCacheStats();
    EXPECT_EQ(stats.uDecoded, 2u) << "splash and knob";
    // The three keys of the loop and the two look-ups of Knob after its first one: 3 + 2 = 5. The
    // failed look-ups of Broken and the calls of ImageExists are counted in neither number, and a
    // further GetImage above would change this sum.
    EXPECT_EQ(stats.uShared, 5u);
}
