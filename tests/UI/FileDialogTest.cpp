// The logic of the file dialogs: the type codes of the extensions, the open dialog's filter,
// the save dialog's extension kept in step with its pop-up, the option area's size, the
// scripted answers and the storing of chosen items.

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWindowBackend.h"
#include "UI/Context.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Native/HostWindow.h"
#include "support/TestSupport.h"

namespace
{
using namespace UI::Native;

std::vector<String> Lines(const char* sz)
{
    return Util::Split('\n', String(sz));
}

// A code that comes up again is not repeated: .aif and .aiff give one AIFF, .l and .r one Sd2f.
// One extension can give two codes, as .mp3 does, and .mid gives none, which leaves the list
// empty.
TEST(FileDialog, ExtensionsGiveTheirTypeCodesInOrderOfFirstAppearance)
{
    const struct
    {
        const char* szExtensions;
        // An unset value and 0 both add nothing. Another value is added without a look at what the
        // extensions gave, so .wav together with WAVE yields WAVE twice.
        checked_uint uFileType;
        std::vector<uint32_t> expected;
    } cases[] = {
        {".WAV\n.Aif", {}, {FourCC("WAVE"), FourCC("AIFF")}},
        {".mp3\n.mp3", {}, {FourCC("MPG3"), FourCC("Mp3 ")}},
        {".aif\n.aiff\n.wav", {}, {FourCC("AIFF"), FourCC("WAVE")}},
        {".mid", {}, {}},
        {"", {}, {}},
        {".wav", checked_uint(0), {FourCC("WAVE")}},
        {".wav", checked_uint(FourCC("WAVE")), {FourCC("WAVE"), FourCC("WAVE")}},
        {".mov\n.avi\n.dv\n.m4v\n.m4a\n.m4b\n.l\n.r",
         {},
         {FourCC("MooV"), FourCC("AVI "), FourCC("dvc!"), FourCC("M4V "), FourCC("M4A "), FourCC("M4B "),
          FourCC("Sd2f")}},
    };
    for (const auto& c : cases)
    {
        const FileDialogState state(FolderPath(), checked_uint(), c.uFileType, c.szExtensions);
        EXPECT_EQ(state.fileTypes, c.expected) << c.szExtensions;
    }
    EXPECT_EQ(FourCC("Mp3 "), 0x4D703320u); // the blank stays the fourth character
}

// Only the folder is created on disk; the file names in the table have no file behind them, so the
// answers rest on the path text and the type passed in. The folder's name ends in .d, which no
// list holds, so it can be shown only for being a folder.
TEST(FileDialog, TheFilterListsFoldersAndFilesByTheirExtensionsOrTypes)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "Kits.wav.d");
    const String strFolder = (dir.Str() + "/Kits.wav.d").c_str();
    const struct
    {
        const char* szExtensions;
        const char* szName;
        // The type is a second way in: take has no extension and shows for .wav when its type is
        // WAVE. It helps only if the list's extensions have codes, so WAVE does not let a.txt
        // through for .mid.
        std::optional<uint32_t> type;
        bool bShown;
    } cases[] = {
        {".wav\n.aif", "kick.wav", {}, true},
        {".wav\n.aif", "KICK.WAV", {}, true},
        {".aif", "x.aiff", {}, false},
        {".aiff", "x.aiff", {}, true},
        {".aif", "x.aif", {}, true},
        {".mid", "a.mid", {}, true},
        {".mid", "a.txt", {}, false},
        {".mid", "a.txt", FourCC("WAVE"), false},
        {".wav", "take", FourCC("WAVE"), true},
        {".wav", "take", FourCC("AIFF"), false},
        {"", "a.wav", {}, false},
        // The kit dialog's list, whose later entries are written as patterns.
        {".tamboro\n*.tamboroproject\n*.kit", "Groove.tamboroproject", {}, true},
        {".tamboro\n*.tamboroproject\n*.kit", "Tamboro.kit", {}, true},
        {".tamboro\n*.tamboroproject\n*.kit", "Tamboro.kits", {}, false},
    };
    for (const auto& c : cases)
    {
        const FileDialogState state(FolderPath(), checked_uint(), checked_uint(), c.szExtensions);
        const String strPath = (dir.Str() + "/" + c.szName).c_str();
        EXPECT_EQ(FileDialogFilter(&state, strPath, c.type), c.bShown) << c.szExtensions << " " << c.szName;
        EXPECT_TRUE(FileDialogFilter(&state, strFolder)) << "a folder with " << c.szExtensions;
    }
    EXPECT_TRUE(FileDialogFilter(nullptr, "/nowhere/a.txt"));
}

// The part after the last dot is replaced, so a.b.c becomes a.b.wav, while a dot at the very start
// belongs to the name and .hidden gains an extension. Types 0 and -1 leave the name as it is; 3
// gives .wav. An empty name becomes the bare extension.
TEST(FileDialog, TheProposedNameTakesThePopUpsExtension)
{
    const struct
    {
        const char* szName;
        int32_t iValue;
        const char* szExpected;
    } cases[] = {
        {"Pattern 1.aif", kFileTypeWav, "Pattern 1.wav"},
        {"Pattern 1.wav", kFileTypeAiff, "Pattern 1.aif"},
        {"Song", kFileTypeWav, "Song.wav"},
        {"a.b.c", kFileTypeWav, "a.b.wav"},
        {".hidden", kFileTypeWav, ".hidden.wav"},
        {"Song", 3, "Song.wav"},
        {"Song.aif", 0, "Song.aif"},
        {"Song.aif", -1, "Song.aif"},
        {"", kFileTypeAiff, ".aif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncSaveFileExtension(c.szName, c.iValue), String(c.szExpected)) << c.szName << " " << c.iValue;
}

// The height is 45 plus 12 per option, so 1 gives 57 and 2 gives 69. The type pane adds nothing to
// options already there and counts as one option when there are none; with neither, the size is 0
// by 0 and not a bare 45.
TEST(FileDialog, TheOptionAreaGrowsTwelvePixelsPerOption)
{
    const struct
    {
        size_t uOptions;
        bool bTypePane;
        Size expected;
    } cases[] = {
        {1, false, Size(446, 57)}, {2, false, Size(446, 69)}, {0, true, Size(446, 57)},
        {2, true, Size(446, 69)},  {0, false, Size(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogCustomAreaSize(c.uOptions, c.bTypePane), c.expected) << c.uOptions << c.bTypePane;
}

// The vector starts with an old path to show that success replaces the contents instead of
// appending: three lines leave three paths.
TEST(FileDialog, AFailedItemClearsTheChosenPathsInsteadOfLeavingAPartialList)
{
    std::vector<FilePath> paths(1);
    paths[0].Set("/old/choice.wav");
    EXPECT_TRUE(StoreChosenPaths(Lines("/a/1.wav\n/a/2 x.wav\n/b/3.aif"), &paths));
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[1].GetString(), String("/a/2 x.wav"));
    EXPECT_EQ(paths[2].GetString(), String("/b/3.aif"));

    // The empty second item fails the whole call, and the good items on either side of it are
    // dropped too.
    EXPECT_FALSE(StoreChosenPaths({"/a/1.wav", "", "/b/3.aif"}, &paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(StoreChosenPaths({}, &paths));
}

void NoTypeControl(void*, PlatformWindow*) {}

// Answers with the paths given and records what was asked.
class ScriptedDialogs : public ::testing::Test
{
protected:
    // The dialogs belong to a window of a context, whose script answers them.
    ScriptedDialogs()
    {
        // The backend has to be in place before Create gives the parent its native window.
        SetWindowBackend(&backend);
        parent->Create(nullptr, "Parent", Rect(Point(10, 10), Size(200, 100)), false, false, nullptr, false);
        context.m_fileDialogScript = [this](const FileDialogRequest& request) {
            asked.push_back(request);
            // The type codes are copied while the dialog is asking, so a test need not follow a
            // pState kept in asked after the dialog has returned and its state may be gone.
            if (request.pState)
                fileTypes = request.pState->fileTypes;
            return answer;
        };
    }
    ~ScriptedDialogs() override
    {
        // The window goes first, while the backend it was created under is still installed. Left
        // to the member's own destruction, it would go after the backend had been unset.
        parent.reset();
        SetWindowBackend(nullptr);
    }
    PlatformWindow* Parent() const { return parent->GetNativeWindow(); }

    // A null pPaths asks for a single choice, which is returned. With a vector, several may be
    // chosen; they are stored there and the returned path is empty.
    FilePath Open(std::vector<FilePath>* pPaths)
    {
        return ShowOpenFileDialog(FolderPath("/tmp"), "", "", "", 0, checked_uint(), checked_uint(), ".wav\n.aif",
                                  "Open", Parent(), 0, 0, 0, 0, pPaths, false, nullptr, nullptr, nullptr, false);
    }
    FilePath Save(const char* szStart, int32_t* pTypeIndex)
    {
        return ShowSaveFileDialog(FolderPath(szStart), "Pattern 1.wav", "", "", 1, "Save", Parent(), 0, 0, 0, 0,
                                  pTypeIndex, NoTypeControl, nullptr, false, true, nullptr, nullptr);
    }

    UI::Native::HeadlessWindowSystem system;
    HeadlessUI::FakeBackend backend;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    // Declared after the context whose address it takes, so it is also destroyed before it. This
    // makes only the object; Create follows in the constructor, once the backend is set.
    std::unique_ptr<HostWindow> parent = std::make_unique<HostWindow>(&context, "Parent");
    FileDialogAnswer answer;
    std::vector<FileDialogRequest> asked;
    std::vector<uint32_t> fileTypes;
};

TEST_F(ScriptedDialogs, AnOpenDialogReturnsTheChoiceOrStoresSeveral)
{
    answer.paths = {"/tmp/kick.wav"};
    EXPECT_EQ(Open(nullptr).GetString(), String("/tmp/kick.wav"));
    EXPECT_FALSE(asked.back().bMultiple);
    EXPECT_EQ(fileTypes, (std::vector<uint32_t>{FourCC("WAVE"), FourCC("AIFF")}));

    std::vector<FilePath> paths;
    answer.paths = {"/tmp/1.wav", "/tmp/2.wav", "/tmp/3.aif"};
    EXPECT_TRUE(Open(&paths).IsEmpty());
    EXPECT_TRUE(asked.back().bMultiple);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2].GetString(), String("/tmp/3.aif"));

    answer.paths.clear(); // cancelled: the vector stays
    EXPECT_TRUE(Open(&paths).IsEmpty());
    EXPECT_EQ(paths.size(), 3u);
}

TEST_F(ScriptedDialogs, ASaveDialogProposesTheSyncedNameEvenWithoutItsStartFolder)
{
    TestSupport::TempDir dir;
    const std::string strMissing = dir.Str() + "/missing";
    for (const std::string& strStart : {dir.Str(), strMissing})
    {
        // Neither of the scripted indices is -1, so the 0 expected below must have been written by
        // the dialog.
        int32_t iType = -1;
        answer.paths = {(strStart + "/Pattern 1.wav").c_str()};
        answer.typeIndex = 0;
        EXPECT_EQ(Save(strStart.c_str(), &iType).GetString(), String((strStart + "/Pattern 1.wav").c_str()));
        EXPECT_EQ(asked.back().strDefaultName, String("Pattern 1.aif")) << strStart; // initial type 1: AIFF
        EXPECT_EQ(iType, 0);

        answer.paths.clear(); // a cancel still reports the pop-up's choice
        answer.typeIndex = 1;
        EXPECT_TRUE(Save(strStart.c_str(), &iType).IsEmpty());
        EXPECT_EQ(iType, 1);
    }
}

TEST_F(ScriptedDialogs, WithoutAParentOfAContextEveryDialogAnswersAsCancelled)
{
    answer.paths = {"/tmp"};
    // This call shows that the script answers for a proper parent, so the empty results below come
    // from the parent alone.
    EXPECT_FALSE(ShowFolderDialog(FolderPath("/"), "Folder", Parent()).IsEmpty());
    EXPECT_EQ(asked.back().kind, FileDialogRequest::Kind::Folder);
    const size_t uAsked = asked.size();
    // No parent, or a native window that no host window of ours is bound to: no context, so
    // neither the script nor a window can answer.
    EXPECT_TRUE(ShowFolderDialog(FolderPath("/"), "Folder").IsEmpty());
    // The value is no real address: the lookup may compare the pointer but must not read through
    // it.
    EXPECT_TRUE(
        ShowFolderDialog(FolderPath("/"), "Folder", reinterpret_cast<PlatformWindow*>(uintptr_t(0x7777))).IsEmpty());
    // 5 differs from the initial type 1, so the check below proves that the index is written even
    // though the script is not asked.
    int32_t iType = 5;
    EXPECT_TRUE(ShowSaveFileDialog(FolderPath("/tmp"), "Pattern 1.wav", "", "", 1, "Save", nullptr, 0, 0, 0, 0, &iType,
                                   NoTypeControl, nullptr, false, true, nullptr, nullptr)
                    .IsEmpty());
    EXPECT_EQ(iType, 1); // the initial choice
    EXPECT_EQ(asked.size(), uAsked);
}
} // namespace
