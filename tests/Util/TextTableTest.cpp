/*
 * Checks how Util::TextTable reads groups of "code: text" lines and which text it answers for a
 * key, a context and a language. Most tests parse a resource from memory, set eLanguage and
 * compare the result of Translate; the parameterised ones run one body over a list of cases. The
 * last test takes the longer way: it packs files with the resembed tool, loads the archive and
 * fills the table from there. Language codes are checked on their own, with and without the
 * fall-back to English.
 */
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "Util/TextTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace
{
// The size goes along with the pointer, so the parser gets no promise of a closing null. Calling
// this again on the same table adds to it.
void ParseInto(Util::TextTable& table, const std::string& strResource)
{
    table.Parse(reinterpret_cast<const uint8_t*>(strResource.data()), static_cast<uint32_t>(strResource.size()));
}

// The std::string is built while the String returned by Translate still exists; handing out the
// bare pointer would leave it dangling.
std::string Translated(const Util::TextTable& table, const char* pKey, const char* pContext = "")
{
    return table.Translate(pKey, pContext).GetCString();
}

// Literals are split after some hex escapes because an escape takes in all hex digits that follow:
// "\x96" directly before "ffnen" would be read as one overlong number. The doubled backslashes put
// a backslash and an n into the table, not a line break. The last line has neither text nor a line
// end, to cover an empty translation at the very end of the data.
const char* const kTable = "# Interface texts\n"
                           "en: Open\n"
                           "de: \xC3\x96"
                           "ffnen\n"
                           "FR: Ouvrir\n"
                           "ja: \xE9\x96\x8B\xE3\x81\x8F\n"
                           "\n"
                           "en: Volume|mixer\n"
                           "de: Lautst\xC3\xA4rke\n"
                           "de: Pegel\n"
                           "en: Line one\\nLine two\n"
                           "de: Zeile eins\\nZeile zwei\n"
                           "en: Save\n"
                           "it: Salva\n"
                           "en: Save\n"
                           "fr: Enregistrer\n"
                           "en: Empty\n"
                           "ko: ";
} // namespace

struct Translation
{
    Util::Language eLanguage;
    const char* pKey;
    const char* pContext;
    const char* pExpected;
};

class TextTableTranslate : public ::testing::TestWithParam<Translation>
{
};

TEST_P(TextTableTranslate, AnswersInTheTablesLanguage)
{
    Util::TextTable table;
    ParseInto(table, kTable);
    // Set only after the parsing, so the answer depends on the table having kept the lines of all
    // languages and choosing among them at the lookup.
    table.eLanguage = GetParam().eLanguage;
    EXPECT_EQ(Translated(table, GetParam().pKey, GetParam().pContext), GetParam().pExpected);
}

// Three outcomes are told apart. A group with a line for the language gives that line; a known
// group without one gives an empty text; an unknown key comes back itself, in the form the table
// writes it: "Close" with context "menu" gives "Close|menu", and a line break turns into a
// backslash and an n. A known English key comes back without its context and with real line
// breaks.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTableTranslate,
    ::testing::Values(Translation{Util::kLanguageGerman, "Open", "",
                                  "\xC3\x96"
                                  "ffnen"},
                      Translation{Util::kLanguageFrench, "Open", "", "Ouvrir"}, // code in capitals
                      Translation{Util::kLanguageEnglish, "Open", "", "Open"},
                      Translation{Util::kLanguageSpanish, "Open", "", ""}, // no line: no fall-back
                      Translation{Util::kLanguageOther, "Open", "", ""},
                      Translation{Util::kLanguageOther, "Close", "", "Close"},
                      Translation{Util::kLanguageGerman, "Volume", "mixer", "Pegel"}, // later line wins
                      Translation{Util::kLanguageEnglish, "Volume", "mixer", "Volume"},
                      Translation{Util::kLanguageGerman, "Volume", "", "Volume"},
                      Translation{Util::kLanguageGerman, "Close", "menu", "Close|menu"},
                      Translation{Util::kLanguageGerman, "Line one\nLine two", "", "Zeile eins\nZeile zwei"},
                      Translation{Util::kLanguageEnglish, "Line one\nLine two", "", "Line one\nLine two"},
                      Translation{Util::kLanguageGerman, "Missing\nbreak", "", "Missing\\nbreak"},
                      Translation{Util::kLanguageItalian, "Save", "", ""}, // the second group replaced it
                      Translation{Util::kLanguageFrench, "Save", "", "Enregistrer"},
                      Translation{Util::kLanguageKorean, "Empty", "", ""},
                      Translation{Util::kLanguageEnglish, "Empty", "", "Empty"}));

struct Stop
{
    const char* pName;
    const char* pResource;
};

class TextTableStop : public ::testing::TestWithParam<Stop>
{
};

TEST_P(TextTableStop, ReadingEndsAtAMalformedLineAndKeepsWhatCameBefore)
{
    // Every resource holds the group "Before" and then a line that stops the reading; the
    // group "After" beyond it must not be read.
    Util::TextTable table;
    // The inserted line directly follows the group "Before". If a bad "de" line were accepted
    // there, it would replace "Vorher", since a later line wins; if it were merely skipped,
    // "After" would give "Danach". The two expectations catch one mistake each.
    ParseInto(table, std::string("en: Before\nde: Vorher\n") + GetParam().pResource + "\nen: After\nde: Danach\n");
    table.eLanguage = Util::kLanguageGerman;
    EXPECT_EQ(Translated(table, "Before"), "Vorher");
    EXPECT_EQ(Translated(table, "After"), "After");
}

// A comment or an empty line is allowed in itself, as kTable shows. What stops the reading in
// those two cases is the translation after it, which no longer has a group to belong to.
INSTANTIATE_TEST_SUITE_P(Lines, TextTableStop,
                         ::testing::Values(Stop{"NoBlankAfterColon", "de:Danach"}, Stop{"LeadingBlank", " de: Danach"},
                                           Stop{"UnknownCode", "xx: Danach"},
                                           Stop{"TranslationAfterComment", "# note\nde: Danach"},
                                           Stop{"TranslationAfterEmptyLine", "\nde: Danach"}, Stop{"ShortLine", "ab"},
                                           Stop{"ThreeLetterCode", "deu: Danach"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(TextTable, CarriageReturnsBelongToTheText)
{
    Util::TextTable table;
    ParseInto(table, "en: Open\r\nde: \xC3\x96"
                     "ffnen\r\n\r\nen: Close\r\nde: Schlie\xC3\x9F"
                     "en\r\n");
    table.eLanguage = Util::kLanguageGerman;
    EXPECT_EQ(Translated(table, "Open\r"), "\xC3\x96"
                                           "ffnen\r");
    // "\r\n" is no empty line: the CR alone is a line that stops the reading.
    EXPECT_EQ(Translated(table, "Close\r"), "Close\r");
}

TEST(TextTable, GroupsOfSeveralResourcesAddUp)
{
    Util::TextTable table;
    ParseInto(table, "en: Open\nde: Auf\n");
    ParseInto(table, "en: Close\nde: Zu\n");
    // An empty resource must leave the groups read so far in place.
    ParseInto(table, "");
    table.eLanguage = Util::kLanguageGerman;
    EXPECT_EQ(Translated(table, "Open"), "Auf");
    EXPECT_EQ(Translated(table, "Close"), "Zu");
}

struct Code
{
    const char* pCode;
    Util::Language eLanguage;
};

class LanguageCode : public ::testing::TestWithParam<Code>
{
};

TEST_P(LanguageCode, ReadsTheWholeCodeInAnyCase)
{
    EXPECT_EQ(Util::LanguageFromCode(GetParam().pCode), GetParam().eLanguage);
    // The two functions differ only for codes that are not known: "zh" gives kLanguageOther from
    // the first and kLanguageEnglish from the second.
    const Util::Language eOrEnglish =
        GetParam().eLanguage == Util::kLanguageOther ? Util::kLanguageEnglish : GetParam().eLanguage;
    EXPECT_EQ(Util::LanguageFromCodeOrEnglish(GetParam().pCode), eOrEnglish);
}

// "e" and "deu" are there to catch a comparison of only the first letters.
INSTANTIATE_TEST_SUITE_P(Codes, LanguageCode,
                         ::testing::Values(Code{"en", Util::kLanguageEnglish}, Code{"JA", Util::kLanguageJapanese},
                                           Code{"De", Util::kLanguageGerman}, Code{"fr", Util::kLanguageFrench},
                                           Code{"it", Util::kLanguageItalian}, Code{"es", Util::kLanguageSpanish},
                                           Code{"ko", Util::kLanguageKorean}, Code{"e", Util::kLanguageOther},
                                           Code{"deu", Util::kLanguageOther}, Code{"", Util::kLanguageOther},
                                           Code{"zh", Util::kLanguageOther}));

TEST(TextTable, LoadsItsTextsFromThePackedResourceArchive)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    // Creates the folders named in pName as well. The stream is a temporary and closes within the
    // call, so the packing tool later finds complete files.
    const auto Write = [&](const char* pName, const std::string& strBytes) {
        fs::create_directories((dir.Path() / "res" / pName).parent_path());
        std::ofstream(dir.Path() / "res" / pName, std::ios::binary) << strBytes;
    };
    // The three bytes in front are the UTF-8 byte order mark. LoadResource expects it, whereas
    // Parse is given the same table without it in the tests above.
    Write("Lang/Tamboro.txt", std::string("\xEF\xBB\xBF") + kTable);
    Write("Lang/NoMark.txt", "en: Open\nde: Auf\n");
    Write("Lang/MarkOnly.txt", "\xEF\xBB\xBF");
    Write("Lang/Short.txt", "\xEF\xBB");
    const fs::path bundle = dir.Path() / "Bundle";
    fs::create_directories(bundle / "Contents/Resources");
    // The archive must lie at this place inside the bundle, because Load is given only the bundle
    // folder.
    ASSERT_EQ(TestSupport::RunCommand(std::string(TAMBORO_BINARY_DIR) + "/tools/resembed/resembed --output " +
                                      (bundle / "Contents/Resources/resources.resembed").string() + " " +
                                      (dir.Path() / "res").string()),
              0);
    Util::ResourceArchive archive;
    ASSERT_TRUE(archive.Load(FolderPath(bundle.c_str())));

    Util::TextTable table;
    table.eLanguage = Util::kLanguageGerman;
    // None of these four may add a text: the mark is absent, followed by nothing, cut after two
    // bytes, or the resource does not exist. "Open" therefore comes back as its own key; had
    // NoMark.txt been read, it would be "Auf".
    for (const char* pName : {"Lang/NoMark.txt", "Lang/MarkOnly.txt", "Lang/Short.txt", "Lang/Missing.txt"})
    {
        table.LoadResource(archive, pName);
        EXPECT_EQ(Translated(table, "Open"), "Open") << pName;
    }
    // Uses the same table again, so the failed loads before must not have spoiled it.
    table.LoadResource(archive, "Lang/Tamboro.txt");
    EXPECT_EQ(Translated(table, "Open"), "\xC3\x96"
                                         "ffnen");
    EXPECT_EQ(Translated(table, "Volume", "mixer"), "Pegel");
    EXPECT_EQ(Translated(table, "Line one\nLine two"), "Zeile eins\nZeile zwei");
}
