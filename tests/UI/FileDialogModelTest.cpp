// What the file dialog window shows and does with keys and clicks, apart from drawing: the
// filtered listing, typing a name, Return, and the question before a file is replaced.

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Native/FileDialogModel.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

namespace
{
using UI::Native::FileDialogModel;
using UI::Native::FileDialogRequest;
using UI::Native::FileDialogState;
using Step = FileDialogModel::Step;

class FileDialogWindowModel : public ::testing::Test
{
protected:
    FileDialogWindowModel() : state(FolderPath(), checked_uint(), checked_uint(), ".wav")
    {
        std::filesystem::create_directory(dir.Path() / "sub");
        for (const char* sz : {"a.wav", "b.txt", ".hidden.wav", "Kick.WAV", "sub/inner.wav"})
            std::ofstream(dir.Path() / sz) << "x";
    }
    std::string Folder() const { return dir.Str(); }
    std::vector<std::string> Listed(const FileDialogModel& model) const
    {
        std::vector<std::string> names;
        for (const FileDialogModel::Entry& e : model.GetEntries())
            names.push_back(std::string(e.strName.GetCString()) + (e.bFolder ? "/" : ""));
        return names;
    }
    void Type(FileDialogModel& model, const char* sz)
    {
        for (; *sz; ++sz)
            model.TypeCharacter(*sz);
    }

    TestSupport::TempDir dir;
    FileDialogState state;
};

TEST_F(FileDialogWindowModel, TheListShowsFoldersFirstThenTheFilesTheFilterLetsThrough)
{
    FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath(Folder().c_str()), "");
    EXPECT_EQ(Listed(model), (std::vector<std::string>{"sub/", "a.wav", "Kick.WAV"}));
    model.Choose(0);
    EXPECT_EQ(Listed(model), (std::vector<std::string>{"inner.wav"}));
    EXPECT_FALSE(model.SetFolder(FolderPath((Folder() + "/missing").c_str())));
    EXPECT_EQ(Listed(model), (std::vector<std::string>{"inner.wav"}));

    FileDialogModel save(FileDialogRequest::Kind::Save, &state, FolderPath(Folder().c_str()), "");
    EXPECT_EQ(Listed(save), (std::vector<std::string>{"sub/", "a.wav", "b.txt", "Kick.WAV"}));

    FileDialogModel folders(FileDialogRequest::Kind::Folder, nullptr, FolderPath(Folder().c_str()), "");
    EXPECT_EQ(Listed(folders), (std::vector<std::string>{"sub/"}));
}

TEST_F(FileDialogWindowModel, ATypedNameAndReturnGiveTheFolderAndName)
{
    FileDialogModel model(FileDialogRequest::Kind::Save, &state, FolderPath(Folder().c_str()), "");
    EXPECT_EQ(model.Return(), Step::Stay); // no name yet
    Type(model, "new\x01.wav");            // no control characters in a name
    EXPECT_EQ(std::string(model.GetName().GetCString()), "new.wav");
    ASSERT_EQ(model.Return(), Step::Done);
    EXPECT_EQ(std::string(model.GetResult().GetCString()), Folder() + "/new.wav");

    model.SetName("sub"); // a folder's name enters it
    EXPECT_EQ(model.Return(), Step::Stay);
    EXPECT_EQ(std::string(model.GetFolder().GetString().GetCString()).rfind(Folder() + "/sub", 0), 0u);
    EXPECT_TRUE(model.GetName().IsEmpty());

    model.SetName("Gr\xC3\xBC");
    model.Backspace(); // a whole character
    EXPECT_EQ(std::string(model.GetName().GetCString()), "Gr");
    model.SelectName(); // Ctrl+A: the next typing replaces the whole name
    Type(model, "Hat");
    EXPECT_EQ(std::string(model.GetName().GetCString()), "Hat");
}

TEST_F(FileDialogWindowModel, AnExistingNameAsksBeforeItIsReplaced)
{
    FileDialogModel model(FileDialogRequest::Kind::Save, &state, FolderPath(Folder().c_str()), "a.wav");
    ASSERT_EQ(model.Return(), Step::AskReplace);
    EXPECT_EQ(model.Confirm(false), Step::Stay);
    EXPECT_TRUE(model.GetResult().IsEmpty());
    ASSERT_EQ(model.Return(), Step::AskReplace);
    ASSERT_EQ(model.Confirm(true), Step::Done);
    EXPECT_EQ(std::string(model.GetResult().GetCString()), Folder() + "/a.wav");
}

TEST_F(FileDialogWindowModel, TheOpenDialogTakesOnlyListedFiles)
{
    const struct
    {
        const char* szName;
        Step expected;
    } cases[] = {{"a.wav", Step::Done}, {"b.txt", Step::Stay}, {"missing.wav", Step::Stay}, {"..", Step::Stay}};
    for (const auto& c : cases)
    {
        FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath(Folder().c_str()), c.szName);
        EXPECT_EQ(model.Return(), c.expected) << c.szName;
    }
}

TEST_F(FileDialogWindowModel, ATypedPathReachesFilesAndFoldersAnywhere)
{
    TestSupport::EnvironmentGuard environment;
    environment.Set("HOME", Folder());
    const std::string strSub = Folder() + "/sub";
    const struct
    {
        const char* szStart; // relative to the test folder
        std::string strTyped;
        Step expected;
        std::string strResult; // the chosen file, or the folder entered
    } cases[] = {
        {"sub", Folder() + "/a.wav", Step::Done, Folder() + "/a.wav"}, // absolute
        {"", "sub/inner.wav", Step::Done, strSub + "/inner.wav"},      // relative
        {"sub", "../a.wav", Step::Done, Folder() + "/a.wav"},          // up a folder
        {"sub", "~/a.wav", Step::Done, Folder() + "/a.wav"},           // the home folder
        {"", strSub + "/", Step::Stay, strSub},                        // a folder is entered
        {"sub", "..", Step::Stay, Folder()},                           // the parent
        {"", Folder() + "/missing/x.wav", Step::Stay, Folder()},       // no such folder
        {"", Folder() + "/b.txt", Step::Stay, Folder()},               // filtered out
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strTyped);
        const std::string strStart = *c.szStart ? Folder() + "/" + c.szStart : Folder();
        FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath(strStart.c_str()), "");
        Type(model, c.strTyped.c_str());
        ASSERT_EQ(model.Return(), c.expected);
        if (c.expected == Step::Done)
            EXPECT_EQ(std::string(model.GetResult().GetCString()), c.strResult);
        else
            EXPECT_EQ(std::string(model.GetFolder().GetString().GetCString()).rfind(c.strResult, 0), 0u)
                << model.GetFolder().GetString().GetCString();
    }
}

TEST_F(FileDialogWindowModel, NamesSortNaturallyWithoutCaseAndHiddenOnesShowOnlyWhenAsked)
{
    for (const char* sz : {"take 10.wav", "Take 2.wav", "take 1.wav", "take 02b.wav"})
        std::ofstream(dir.Path() / "sub" / sz) << "x";
    std::filesystem::create_directory(dir.Path() / "sub" / "Zebra");
    std::filesystem::create_directory(dir.Path() / "sub" / ".cache");
    FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath((Folder() + "/sub").c_str()), "");
    EXPECT_EQ(Listed(model), (std::vector<std::string>{"Zebra/", "inner.wav", "take 1.wav", "Take 2.wav",
                                                       "take 02b.wav", "take 10.wav"}));
    model.SetShowHidden(true);
    EXPECT_EQ(Listed(model).front(), ".cache/");
}

TEST_F(FileDialogWindowModel, TheStartFolderIsTheRememberedOneElseTheDataFolderOrHomeNeverTheRoot)
{
    TestSupport::EnvironmentGuard environment;
    const std::string strHome = Folder() + "/sub";
    environment.Set("HOME", strHome);
    environment.Set("XDG_DATA_HOME", Folder() + "/data");
    const auto start = [](const std::string& str, String* pFile = nullptr) {
        return std::string(FileDialogModel::StartFolder(FolderPath(str.c_str()), pFile).GetString().GetCString());
    };
    EXPECT_EQ(start(""), strHome + "/") << "no data folder yet: home";
    std::filesystem::create_directories(Folder() + "/data/Tamboro");
    EXPECT_EQ(start(""), Folder() + "/data/Tamboro/");
    EXPECT_EQ(start("/"), Folder() + "/data/Tamboro/") << "never the root";
    EXPECT_EQ(start(Folder()), Folder() + "/");
    String strFile;
    EXPECT_EQ(start(Folder() + "/a.wav", &strFile), Folder() + "/") << "a remembered file: its folder";
    EXPECT_EQ(std::string(strFile.GetCString()), "a.wav");
    EXPECT_EQ(start(Folder() + "/gone/deeper"), Folder() + "/data/Tamboro/") << "a remembered folder that went";
}

TEST_F(FileDialogWindowModel, AFolderThatGoesAwayLeavesAMessageAndTheWayUp)
{
    std::filesystem::create_directories(dir.Path() / "sub" / "doomed");
    FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath((Folder() + "/sub/doomed").c_str()), "");
    EXPECT_TRUE(model.GetMessage().IsEmpty());
    std::filesystem::remove_all(dir.Path() / "sub");
    EXPECT_TRUE(model.HasChangedOnDisk());
    model.Refresh();
    EXPECT_FALSE(model.GetMessage().IsEmpty());
    EXPECT_TRUE(model.GetEntries().empty());
    EXPECT_TRUE(model.GoUp()); // past the vanished parent too
    EXPECT_EQ(std::string(model.GetFolder().GetString().GetCString()), Folder() + "/");
    EXPECT_TRUE(model.GetMessage().IsEmpty());
    EXPECT_EQ(Listed(model), (std::vector<std::string>{"a.wav", "Kick.WAV"}));
}

TEST_F(FileDialogWindowModel, SelectingAnEntryReportsItsPathAndTypeAheadFindsItByPrefix)
{
    std::vector<std::string> reports;
    state.pSelectionContext = &reports;
    state.pfnSelection = [](void* pContext, const String& strPath) {
        static_cast<std::vector<std::string>*>(pContext)->push_back(strPath.GetCString());
    };
    FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath(Folder().c_str()), "");
    ASSERT_TRUE(model.SelectByPrefix("ki", 10));
    EXPECT_EQ(model.GetSelected(), 2);
    EXPECT_EQ(std::string(model.GetName().GetCString()), "Kick.WAV");
    model.MoveSelection(-1, 10);
    EXPECT_EQ(reports, (std::vector<std::string>{Folder() + "/Kick.WAV", Folder() + "/a.wav"}));
    // The selected entry's name is replaced by what is typed next.
    model.TypeText("Caf\xC3\xA9 (2).wav");
    EXPECT_EQ(std::string(model.GetName().GetCString()), "Caf\xC3\xA9 (2).wav");
}
} // namespace

// A kit bundle is a folder named with the dialog's extension: the kit dialog chooses it whole,
// the sample dialog (packages may be opened) enters it to reach a sample inside.
TEST(FileDialogPackages, AFolderNamedWithTheExtensionIsOneItemUnlessPackagesMayBeOpened)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "My Kit.tamboro" / "Samples");
    std::filesystem::create_directory(dir.Path() / "Plain");
    const FileDialogState state(FolderPath(), checked_uint(), checked_uint(), ".tamboro\n.kit");
    const FolderPath folder(dir.Str().c_str());
    for (const bool bItems : {true, false})
    {
        FileDialogModel model(FileDialogRequest::Kind::Open, &state, folder, "", bItems);
        std::vector<std::pair<std::string, bool>> listed;
        for (const FileDialogModel::Entry& e : model.GetEntries())
            listed.emplace_back(e.strName.GetCString(), e.bFolder);
        EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{bItems ? "Plain" : "My Kit.tamboro", true},
                                                                     {bItems ? "My Kit.tamboro" : "Plain", !bItems}}))
            << bItems;
        for (const char c : std::string("My Kit.tamboro"))
            model.TypeCharacter(c);
        if (bItems)
        {
            ASSERT_EQ(model.Return(), Step::Done);
            EXPECT_EQ(std::string(model.GetResult().GetCString()), dir.Str() + "/My Kit.tamboro");
        }
        else
        {
            EXPECT_EQ(model.Return(), Step::Stay);
            ASSERT_EQ(model.GetEntries().size(), 1u);
            EXPECT_EQ(model.GetEntries()[0].strName, String("Samples"));
        }
    }
}

// The kit's save dialog takes a bundle as one item too. However the user reaches an existing
// bundle (its name typed, its path typed, a double click, a selection and Return) the dialog
// stays where it is and answers the bundle itself, once asked whether it may be replaced;
// whatever would lead into the bundle (a path into it, a start folder inside it) shows the
// bundle's folder with the bundle selected, and no name inside it is answered.
TEST(FileDialogPackages, TheSaveDialogAnswersAnExistingBundleAsOneItemAndNeverSavesInsideIt)
{
    TestSupport::TempDir dir;
    const std::filesystem::path bundle = dir.Path() / "Second Kit.tamboro";
    std::filesystem::create_directories(bundle / "Contents" / "Resources");
    std::filesystem::create_directory(dir.Path() / "Plain");
    const FileDialogState state(FolderPath(), checked_uint(), checked_uint(), ".tamboro");
    const FolderPath folder(dir.Str().c_str());
    const auto folderOf = [](const FileDialogModel& model) {
        std::string str = model.GetFolder().GetString().GetCString();
        return str.size() > 1 && str.back() == '/' ? str.substr(0, str.size() - 1) : str;
    };
    const auto selected = [](const FileDialogModel& model) {
        return model.GetSelected() < 0
                   ? std::string()
                   : std::string(model.GetEntries()[size_t(model.GetSelected())].strName.GetCString());
    };

    FileDialogModel listing(FileDialogRequest::Kind::Save, &state, folder, "My Kit.tamboro", true);
    std::vector<std::pair<std::string, bool>> listed;
    for (const FileDialogModel::Entry& e : listing.GetEntries())
        listed.emplace_back(e.strName.GetCString(), e.bFolder);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"Plain", true}, {"Second Kit.tamboro", false}}));

    const struct
    {
        const char* pszWay;
        std::function<Step(FileDialogModel&)> reach;
    } ways[] = {
        {"its name typed",
         [](FileDialogModel& model) {
             model.SetName("Second Kit.tamboro");
             return model.Return();
         }},
        {"its path typed",
         [&](FileDialogModel& model) {
             model.SetName(bundle.string().c_str());
             return model.Return();
         }},
        {"a double click", [](FileDialogModel& model) { return model.Activate(1); }},
        {"selected, then Return",
         [](FileDialogModel& model) {
             model.Select(1, 10);
             return model.Return();
         }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.pszWay);
        FileDialogModel model(FileDialogRequest::Kind::Save, &state, folder, "My Kit.tamboro", true);
        ASSERT_EQ(way.reach(model), Step::AskReplace);
        EXPECT_EQ(folderOf(model), dir.Str());
        EXPECT_EQ(model.Confirm(true), Step::Done);
        EXPECT_EQ(std::string(model.GetResult().GetCString()), bundle.string());
    }

    // Into the bundle: its folder is shown instead, the bundle selected; nothing inside it is
    // answered, and the dialog says why.
    const struct
    {
        const char* pszTyped;
        bool bMessage;
    } inside[] = {{"Second Kit.tamboro/Contents", false},
                  {"Second Kit.tamboro/Contents/Resources/", false},
                  {"Second Kit.tamboro/Other.tamboro", true},
                  {"Second Kit.tamboro/Contents/Resources/Other", true}};
    for (const auto& c : inside)
    {
        SCOPED_TRACE(c.pszTyped);
        FileDialogModel model(FileDialogRequest::Kind::Save, &state, folder, "", true);
        model.SetName(c.pszTyped);
        EXPECT_EQ(model.Return(), Step::Stay);
        EXPECT_TRUE(model.GetResult().IsEmpty());
        EXPECT_EQ(folderOf(model), dir.Str());
        EXPECT_EQ(!model.GetMessage().IsEmpty(), c.bMessage) << model.GetMessage().GetCString();
        if (!c.bMessage)
        {
            EXPECT_EQ(selected(model), "Second Kit.tamboro");
        }
    }
    // A start folder inside the bundle (remembered from an earlier save there).
    FileDialogModel remembered(FileDialogRequest::Kind::Save, &state,
                               FolderPath((bundle / "Contents" / "Resources").string().c_str()), "My Kit.tamboro",
                               true);
    EXPECT_EQ(folderOf(remembered), dir.Str());
    EXPECT_EQ(selected(remembered), "Second Kit.tamboro");
    EXPECT_EQ(std::string(remembered.GetName().GetCString()), "My Kit.tamboro");
}

// Every save dialog of the programs takes a kit bundle as one item, as the kit's Save As does,
// whatever its caller asks for packages: the bounce's (packages as items, no extension of its
// own), the MIDI export's and the part preset's (neither), the standalone program's Save File
// As and Save Processed File As, and the designer's screenshot (neither). A name inside the
// bundle is never answered and the dialog says why; a path or start folder into it shows the
// bundle's folder with the bundle selected; an ordinary folder is still entered.
TEST(FileDialogPackages, EverySaveDialogTakesAKitBundleAsOneItemWhateverItsCallerAsks)
{
    TestSupport::TempDir dir;
    const std::filesystem::path bundle = dir.Path() / "default.tamboro";
    std::filesystem::create_directories(bundle / "Contents" / "Resources");
    std::ofstream(bundle / "Contents" / "Resources" / "Tamboro.kit") << "kit";
    std::filesystem::create_directories(dir.Path() / "Plain");
    const FolderPath folder(dir.Str().c_str());
    const auto folderOf = [](const FileDialogModel& model) {
        std::string str = model.GetFolder().GetString().GetCString();
        return str.size() > 1 && str.back() == '/' ? str.substr(0, str.size() - 1) : str;
    };

    const struct
    {
        const char* pszDialog;
        const char* pszExtensions; // the caller's, one per line
        bool bPackagesAreItems;
    } dialogs[] = {
        {"the kit's Save As", ".tamboro", true},
        {"Bounce Pattern and Bounce Song", "", true},
        {"Save Pattern As MIDI", "", false},
        {"Save Part", "", false},
        {"the standalone program's Save File As and Save Processed File As", "", false},
        {"the designer's Save Screenshot", "", false},
    };
    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE(dialog.pszDialog);
        FileDialogState state;
        if (*dialog.pszExtensions)
            state.extensions = Util::Split('\n', String(dialog.pszExtensions));
        const auto make = [&](const FolderPath& start) {
            return FileDialogModel(FileDialogRequest::Kind::Save, &state, start, "Name", dialog.bPackagesAreItems);
        };

        FileDialogModel listing = make(folder);
        std::vector<std::pair<std::string, bool>> listed;
        for (const FileDialogModel::Entry& e : listing.GetEntries())
            listed.emplace_back(e.strName.GetCString(), e.bFolder);
        EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"Plain", true}, {"default.tamboro", false}}));

        for (const char* pszInside :
             {"default.tamboro/Inside", "default.tamboro/Contents/Resources/Tamboro.kit", "default.tamboro/Contents/x"})
        {
            SCOPED_TRACE(pszInside);
            FileDialogModel model = make(folder);
            model.SetName(pszInside);
            EXPECT_EQ(model.Return(), Step::Stay);
            EXPECT_TRUE(model.GetResult().IsEmpty());
            EXPECT_EQ(std::string(model.GetMessage().GetCString()),
                      "\"" + std::string(pszInside) + "\" cannot be saved inside \"default.tamboro\".");
        }
        // A path into the bundle, and a start folder in it, show the folder that holds it.
        FileDialogModel into = make(folder);
        into.SetName((bundle / "Contents").string().c_str());
        EXPECT_EQ(into.Return(), Step::Stay);
        EXPECT_EQ(folderOf(into), dir.Str());
        ASSERT_GE(into.GetSelected(), 0);
        EXPECT_EQ(into.GetEntries()[size_t(into.GetSelected())].strName, String("default.tamboro"));
        EXPECT_EQ(folderOf(make(FolderPath((bundle / "Contents" / "Resources").string().c_str()))), dir.Str());
        // A folder that is no bundle is entered, and a name in it answered.
        FileDialogModel plain = make(folder);
        plain.SetName("Plain/Song.wav");
        EXPECT_EQ(plain.Return(), Step::Done);
        EXPECT_EQ(std::string(plain.GetResult().GetCString()), dir.Str() + "/Plain/Song.wav");
    }
}

// A file typed by its path inside a bundle in a dialog that takes bundles as items (the kit's
// Open...: a bare "Tamboro.kit" may be opened) is answered, and the folder remembered for it,
// by the dialog and by its caller, is the one that holds the bundle: no dialog starts inside a
// bundle or lists one of its folders among the recent places. A dialog that enters bundles (the
// sample dialog) remembers the folder inside, where it goes again.
TEST(FileDialogPackages, AFileChosenInsideABundleIsRememberedByTheFolderThatHoldsTheBundle)
{
    TestSupport::TempDir dir;
    const std::filesystem::path resources = dir.Path() / "Kits" / "My Kit.tamboro" / "Contents" / "Resources";
    std::filesystem::create_directories(resources);
    std::ofstream(resources / "Tamboro.kit") << "kit";
    const std::string strKit = (resources / "Tamboro.kit").string();
    const String strExtensions(".tamboro\n*.tamboroproject\n*.kit");
    const FileDialogState state(FolderPath(), checked_uint(), checked_uint(), strExtensions);
    const auto text = [](const FolderPath& folder) { return std::string(folder.GetString().GetCString()); };

    for (const bool bItems : {true, false})
    {
        SCOPED_TRACE(bItems ? "bundles are items" : "bundles are entered");
        const std::string strExpected = bItems ? dir.Str() + "/Kits/" : resources.string() + "/";
        FileDialogModel model(FileDialogRequest::Kind::Open, &state, FolderPath((dir.Str() + "/Kits").c_str()), "",
                              bItems);
        model.SetName("My Kit.tamboro/Contents/Resources/Tamboro.kit");
        ASSERT_EQ(model.Return(), Step::Done);
        EXPECT_EQ(std::string(model.GetResult().GetCString()), strKit);
        EXPECT_EQ(text(model.FolderToRemember(model.GetResult())), strExpected);
        FilePath chosen;
        chosen.Set(String(strKit.c_str()));
        EXPECT_EQ(text(UI::Native::FolderToRemember(chosen, bItems ? strExtensions : String())), strExpected);
    }
    // The bundle chosen whole is remembered by its folder, as any file.
    FilePath bundle;
    bundle.Set(String((dir.Str() + "/Kits/My Kit.tamboro").c_str()));
    EXPECT_EQ(text(UI::Native::FolderToRemember(bundle, strExtensions)), dir.Str() + "/Kits/");
    EXPECT_TRUE(UI::Native::FolderToRemember(FilePath(), strExtensions).IsEmpty());
}
