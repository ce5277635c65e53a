// Language and skin choice on a real drum instance: the preference "Lang" picks the texts of
// the shipped language table, the preference "CurrentSkinName" picks the skin, and a chosen
// skin is carried out by the plug-in's idle work, which rebuilds the drum element.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "../state/DrumStateTestSupport.h"
#include "EditorBench.h"
#include "SkinFixtures.h"
#include "UI/Native/ModalScript.h"
#include "Util/Preferences.h"
#include "Util/TextTable.h"
#include "drum/UI/CommandMenu.h"
#include "drum/UI/MainWindow.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/PluginDefinition.h"
#include "BuildPaths.h"

namespace
{
using DSP::Drum::DrumState;

class SkinSelectionTest : public EditorBench::EditorTest
{
protected:
    ~SkinSelectionTest() override
    {
        Prefs().Remove("Lang");
        Prefs().Remove("CurrentSkinName");
        // The text table is shared by every instance of the definition.
        plugin->GetDefinition().GetTextTable()->eLanguage = Util::kLanguageEnglish;
        std::filesystem::remove_all(SkinsFolder());
    }
    Util::Preferences& Prefs() const { return plugin->GetPreferences(); }
    static std::filesystem::path SkinsFolder() { return std::filesystem::path(Home()->Str()) / "data/Tamboro/Skins"; }
    // Puts (empty) skin archives of these names into the skins folder and lists them.
    void MakeSkins(const std::vector<std::string>& names)
    {
        std::filesystem::create_directories(SkinsFolder());
        for (const std::string& strName : names)
            std::ofstream(SkinsFolder() / (strName + ".tamboroskin")) << "zip";
        State().BuildSkinList();
    }
    std::string Translated(const char* szCode, const char* szText)
    {
        Prefs().SetString("Lang", szCode);
        State().LoadLanguage(plugin);
        return State().Translate(szText).GetCString();
    }
};

// The C++ string literals that follow one another from pos on (blanks between them), joined
// and unescaped; pos ends after the last one.
std::string ReadLiterals(const std::string& strSource, size_t& pos)
{
    std::string strText;
    for (;;)
    {
        while (pos < strSource.size() && std::isspace(static_cast<unsigned char>(strSource[pos])))
            ++pos;
        if (pos >= strSource.size() || strSource[pos] != '"')
            return strText;
        for (++pos; pos < strSource.size() && strSource[pos] != '"'; ++pos)
        {
            if (strSource[pos] == '\\' && pos + 1 < strSource.size())
                ++pos;
            strText += strSource[pos];
        }
        ++pos;
    }
}

// Every text the program passes through the language table: the literals handed to Translate
// and GetText, and the labels of the command menu's table.
std::set<std::string> TranslatedTextsOfTheSources()
{
    std::set<std::string> texts;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(TAMBORO_SOURCE_DIR) + "/src/drum"))
    {
        if (entry.path().extension() != ".cpp")
            continue;
        std::stringstream buffer;
        buffer << std::ifstream(entry.path()).rdbuf();
        const std::string strSource = buffer.str();
        for (const char* szCall : {"Translate(", "GetText("})
            for (size_t pos = strSource.find(szCall); pos != std::string::npos; pos = strSource.find(szCall, pos))
            {
                pos += std::strlen(szCall);
                const std::string strText = ReadLiterals(strSource, pos);
                if (!strText.empty() && pos < strSource.size() && strSource[pos] == ')')
                    texts.insert(strText);
            }
        if (entry.path().filename() != "CommandMenu.cpp")
            continue;
        // Rows {id, "label"} of the command table; "Help" is shown untranslated everywhere.
        for (size_t pos = strSource.find(", \""); pos != std::string::npos; pos = strSource.find(", \"", pos))
        {
            size_t digits = pos;
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(strSource[digits - 1])))
                --digits;
            pos += 1;
            // Command ids have one or two digits (the help pages' four-digit rows are not texts).
            const bool bRow = digits < pos - 1 && pos - 1 - digits <= 2 && digits > 0 && strSource[digits - 1] == '{';
            const std::string strText = ReadLiterals(strSource, pos);
            if (bRow && strSource.compare(pos, 1, "}") == 0 && strText != "Help")
                texts.insert(strText);
        }
    }
    return texts;
}
} // namespace

TEST_F(SkinSelectionTest, TheLanguagePreferenceChoosesTheTextsOfTheTable)
{
    struct Case
    {
        const char* szCode;
        const char* szExpected;
    };
    const Case cases[] = {
        {"de", "Kanal %1"}, {"DE", "Kanal %1"},   {"fr", "Canal %1"},   {"ja", "チャンネル %1"},
        {"ko", "채널 %1"},  {"pt", "Channel %1"}, {"en", "Channel %1"}, {"", "Channel %1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translated(c.szCode, "Channel %1"), c.szExpected) << "Lang = " << c.szCode;

    Prefs().Remove("Lang");
    State().LoadLanguage(plugin);
    EXPECT_EQ(plugin->GetDefinition().GetTextTable()->eLanguage, Util::kLanguageEnglish);
    // A text the table does not hold stays as written in any language.
    EXPECT_EQ(Translated("de", "Not in the table"), "Not in the table");
    // Placeholders are filled after translation.
    EXPECT_EQ(State().Translate("Are you sure you want Tamboro to delete Channel %1?").Arg(3u),
              String("Soll Tamboro Kanal 3 wirklich löschen?"));
}

TEST_F(SkinSelectionTest, EveryTranslatedTextHasAllSixLanguagesWithItsPlaceholders)
{
    const std::set<std::string> texts = TranslatedTextsOfTheSources();
    ASSERT_GT(texts.size(), 25u); // the scan found the menu and the drum state's texts
    Util::TextTable& table = *plugin->GetDefinition().GetTextTable();
    table.LoadResource("Lang/Tamboro.txt");
    // In a language the table does not know, a key it holds gives an empty text and a key
    // it lacks gives itself back.
    table.eLanguage = Util::kLanguageOther;
    for (const std::string& strText : texts)
        EXPECT_TRUE(table.Translate(strText.c_str(), String()).IsEmpty())
            << "\"" << strText << "\" is not in the table";
    for (uint32_t uLanguage = Util::kLanguageJapanese; uLanguage <= Util::kLanguageKorean; ++uLanguage)
    {
        table.eLanguage = Util::Language(uLanguage);
        for (const std::string& strText : texts)
        {
            const std::string strTranslated = table.Translate(strText.c_str(), String()).GetCString();
            EXPECT_FALSE(strTranslated.empty()) << "no language " << uLanguage << " text for \"" << strText << "\"";
            if (strText.find("%1") != std::string::npos)
            {
                EXPECT_NE(strTranslated.find("%1"), std::string::npos) << strTranslated;
            }
        }
    }
}

TEST_F(SkinSelectionTest, TheCurrentSkinIsTheFirstWhoseNameMatchesWithCase)
{
    MakeSkins({"Blue", "blue"});
    ASSERT_EQ(State().GetSkins().size(), 3u);
    struct Case
    {
        const char* szPreference;
        uint32_t uIndex;
        bool bDefault;
    };
    for (const Case& c : {Case{"blue", 2, false}, Case{"Blue", 1, false}, Case{"BLUE", 0, true}, Case{"Gone", 0, true},
                          Case{"Default", 0, true}})
    {
        Prefs().SetString("CurrentSkinName", c.szPreference);
        EXPECT_EQ(State().GetCurrentSkinIndex(), c.uIndex) << c.szPreference;
        EXPECT_EQ(State().IsDefaultSkin(), c.bDefault) << c.szPreference;
        EXPECT_EQ(State().GetCurrentSkinPath(),
                  c.bDefault ? DrumState::GetDefaultSkinPath() : State().GetSkins()[c.uIndex].path.GetString());
    }
    Prefs().Remove("CurrentSkinName");
    EXPECT_EQ(State().GetCurrentSkinIndex(), 0u);
}

TEST_F(SkinSelectionTest, ASelectionPastTheListChangesNothing)
{
    MakeSkins({"Blue"});
    State().SelectSkin(2, plugin);
    EXPECT_FALSE(State().IsSkinChangePending());
    EXPECT_EQ(Prefs().GetString("CurrentSkinName", "unset"), String("unset"));
}

TEST_F(SkinSelectionTest, TheIdleWorkRebuildsTheDrumStateWithTheChosenSkinAndTheProjectLocation)
{
    MakeSkins({"Blue"});
    const DSP::Drum::FlaggedValue<FolderPath> folder{FolderPath(String((Home()->Str() + "/Kits/").c_str())), true};
    const DSP::Drum::FlaggedValue<String> name{"Mine.tamboro", true};
    State().SetProjectLocation(folder, name);
    std::vector<std::string> log;
    DrumStateTest::Recorder::Watch(&State(), "2sigUIChangeCursor(DSP::Drum::DrumCursor)", log);

    DrumState* pBefore = &State();
    State().SelectSkin(1, plugin);
    // The choice is stored before the idle work runs.
    EXPECT_EQ(Prefs().GetString("CurrentSkinName", ""), String("Blue"));
    EXPECT_TRUE(State().IsSkinChangePending());

    plugin->GetTransform()->DoIdleWork();
    EXPECT_EQ(log, std::vector<std::string>{"sigUIChangeCursor(DSP::Drum::DrumCursor)"}); // busy, on the old state
    DrumState& after = State();
    EXPECT_NE(&after, pBefore);
    EXPECT_FALSE(after.IsSkinChangePending());
    EXPECT_EQ(after.GetCurrentSkinIndex(), 1u);
    DSP::Drum::FlaggedValue<FolderPath> keptFolder;
    DSP::Drum::FlaggedValue<String> keptName;
    after.GetProjectLocation(keptFolder, keptName);
    EXPECT_TRUE(keptFolder.bSet && keptName.bSet);
    EXPECT_EQ(keptFolder.value.GetString(), folder.value.GetString());
    EXPECT_EQ(keptName.value, name.value);

    // The change is carried out once.
    plugin->GetTransform()->DoIdleWork();
    EXPECT_EQ(&State(), &after);
}

TEST_F(SkinSelectionTest, TheRefreshShowsTheAboutBoxOnlyForAnArchiveSkin)
{
    MakeSkins({"Blue"});
    std::vector<std::string> log;
    DrumStateTest::Recorder::Watch(&State(), "2sigUIUpdateAll()", log);
    DrumStateTest::Recorder::Watch(&State(), "2sigShowAboutSkinBox()", log);
    for (const char* szSkin : {"Default", "Blue"})
    {
        Prefs().SetString("CurrentSkinName", szSkin);
        log.clear();
        State().RefreshAfterSkinChange();
        std::vector<std::string> expected{"sigUIUpdateAll()"};
        if (std::string(szSkin) == "Blue")
            expected.push_back("sigShowAboutSkinBox()");
        EXPECT_EQ(log, expected) << szSkin;
    }
}

TEST_F(SkinSelectionTest, TheSkinMenuChecksTheCurrentSkinAndChoosingOneSchedulesIt)
{
    MakeSkins({"Blue", "Zeta"});
    Prefs().SetString("CurrentSkinName", "Zeta");
    UI::CommandMenu menu(plugin, &State(), checked_uint(), frame.get(), "Command Menu");
    const auto& items = menu.GetSkinMenu()->GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].bChecked);
    EXPECT_FALSE(items[1].bChecked);
    EXPECT_TRUE(items[2].bChecked);

    UI::Native::ModalScript script{UI::Native::ModalAnswer::Choose("Skins/Blue")};
    menu.HandleCommand(Point(100, 100));
    EXPECT_EQ(Prefs().GetString("CurrentSkinName", ""), String("Blue"));
    EXPECT_TRUE(State().IsSkinChangePending());
    EXPECT_EQ(State().GetSkinChangePlugin(), plugin);
}

TEST_F(SkinSelectionTest, AnEditorWhoseSkinCannotBeLoadedFallsBackToTheBuiltInSkin)
{
    enum class Broken
    {
        Removed,
        NoZip,
        Nested, // a description nesting a million elements: once a crash at every start
    };
    for (const Broken eBroken : {Broken::Removed, Broken::NoZip, Broken::Nested})
    {
        const bool bRemoved = eBroken == Broken::Removed;
        // A listed archive that is gone by the time the editor opens, or that is no zip.
        MakeSkins({"Broken"});
        if (bRemoved)
            std::filesystem::remove(SkinsFolder() / "Broken.tamboroskin");
        if (eBroken == Broken::Nested)
        {
            std::string strNested;
            for (int i = 0; i < 1000000; ++i)
                strNested += "<a>";
            const std::string strDeep = SkinFixtures::Description(strNested);
            ASSERT_TRUE(SkinFixtures::WriteZip(SkinsFolder() / "Broken.tamboroskin", {{"skin.xml", strDeep}}));
        }
        Prefs().SetString("CurrentSkinName", "Broken");
        ASSERT_EQ(State().GetCurrentSkinIndex(), 1u);

        UI::Native::ModalScript script{UI::Native::ModalAnswer::Press(UI::Native::kKeyEscape)}; // the alert
        SharedPtr<HostWindowHolder> holder;
        auto pWindow = std::make_unique<UI::MainWindow>(&context, nullptr, 0, 0, plugin, holder);
        EXPECT_EQ(pWindow->GetSkin(), nullptr);
        EXPECT_EQ(Prefs().GetString("CurrentSkinName", ""), String("Default")) << bRemoved;
        EXPECT_TRUE(State().IsSkinChangePending());
        pWindow.reset();

        plugin->GetTransform()->DoIdleWork();
        EXPECT_TRUE(State().IsDefaultSkin());
        EXPECT_EQ(State().GetCurrentSkinPath(), DrumState::GetDefaultSkinPath());
        std::filesystem::remove_all(SkinsFolder());
    }
}

namespace
{
// The entries of the generated built-in skin, each PNG passed through fnPicture (an empty
// answer leaves the entry out).
std::vector<SkinFixtures::ZipEntry> BuiltInSkinEntries(const std::function<std::string(const std::string&)>& fnPicture)
{
    std::vector<SkinFixtures::ZipEntry> all = SkinFixtures::GeneratedSkinEntries();
    EXPECT_GT(all.size(), 1u);
    std::vector<SkinFixtures::ZipEntry> entries;
    for (SkinFixtures::ZipEntry& entry : all)
    {
        const size_t uLength = entry.strName.size();
        if (uLength > 4 && entry.strName.compare(uLength - 4, 4, ".png") == 0)
            entry.strData = fnPicture(entry.strData);
        if (!entry.strData.empty())
            entries.push_back(entry);
    }
    return entries;
}
} // namespace

// A skin whose description is whole but whose pictures cannot be decoded (cut short, or not
// pictures at all, as a link's target path is) is refused when the editor loads it, as a
// broken description is: the built-in skin is chosen again, with the reason for the alert. A
// skin that lacks a picture's file altogether is not refused here: the window that reads it
// stops the building.
TEST_F(SkinSelectionTest, ASkinWhosePicturesCannotBeDecodedFallsBackToTheBuiltInSkin)
{
    const struct
    {
        const char* szName;
        std::function<std::string(const std::string&)> fnPicture;
        bool bRefused;
    } cases[] = {
        {"Cut", [](const std::string& str) { return str.substr(0, str.size() / 2); }, true},
        {"Linked", [](const std::string&) { return std::string("/etc/passwd"); }, true},
        {"Missing", [](const std::string&) { return std::string(); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        std::filesystem::create_directories(SkinsFolder());
        ASSERT_TRUE(SkinFixtures::WriteZip(SkinsFolder() / (std::string(c.szName) + ".tamboroskin"),
                                           BuiltInSkinEntries(c.fnPicture)));
        State().BuildSkinList();
        State().SetSkinError(String());
        Prefs().SetString("CurrentSkinName", c.szName);
        ASSERT_FALSE(State().IsDefaultSkin());

        UI::Native::ModalScript script; // nothing may ask here
        SharedPtr<HostWindowHolder> holder;
        auto pWindow = std::make_unique<UI::MainWindow>(&context, nullptr, 0, 0, plugin, holder);
        EXPECT_TRUE(script.GetQuestions().empty());
        if (c.bRefused)
        {
            EXPECT_EQ(pWindow->GetSkin(), nullptr);
            EXPECT_EQ(State().GetSkinError(), String("Can't decode image 'ChannelViewTopImage'"));
            EXPECT_EQ(Prefs().GetString("CurrentSkinName", ""), String("Default"));
        }
        else
        {
            EXPECT_NE(pWindow->GetSkin(), nullptr);
            EXPECT_TRUE(State().GetSkinError().IsEmpty());
            EXPECT_EQ(Prefs().GetString("CurrentSkinName", ""), String(c.szName));
        }
        pWindow.reset();
        std::filesystem::remove_all(SkinsFolder());
    }
}
