// The skin that the standalone host's instance prepares on a thread of its own while it is
// made: what the editor takes from it is what loading the skin directly gives -- the same
// pictures to the byte, the same failures with the same messages -- and the thread is
// joined however the instance ends. Every suite here starts threads ("Threads": the race
// checker runs them).

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "SkinFixtures.h"
#include "UI/ImageCache.h"
#include "UI/Native/ModalScript.h"
#include "UI/PngDecoder.h"
#include "Util/Preferences.h"
#include "Util/ResourceArchive.h"
#include "Util/ScopedLock.h"
#include "drum/UI/AboutPanel.h"
#include "drum/UI/InfoPanel.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/MainWindow.h"
#include "drum/UI/SkinPreparation.h"
#include "drum/UI/SkinValidator.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/ThreadController.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

namespace
{
namespace fs = std::filesystem;

// What a skin's construction, or a look-up in it, gave: the skin, or the failure's whole
// description (message, source file and line).
struct Outcome
{
    std::unique_ptr<UI::Skin> pSkin;
    std::string strFailure;
};

Outcome Attempt(const std::function<std::unique_ptr<UI::Skin>()>& fnLoad)
{
    Outcome outcome;
    try
    {
        outcome.pSkin = fnLoad();
    }
    catch (const UI::Exception::InvalidSkin& error)
    {
        outcome.strFailure = error.GetDescription().GetCString();
    }
    return outcome;
}

std::string ImageFailure(const UI::Skin& skin, const char* pszKey)
{
    try
    {
        skin.GetImage(pszKey);
    }
    catch (const UI::Exception::InvalidSkin& error)
    {
        return error.GetDescription().GetCString();
    }
    return std::string();
}

// Both pictures have the same size, transparency flag and pixels.
void ExpectSamePicture(const UI::Image& mine, const UI::Image& theirs)
{
    ASSERT_FALSE(mine.IsEmpty());
    ASSERT_FALSE(theirs.IsEmpty());
    ASSERT_EQ(mine.GetSize(), theirs.GetSize());
    EXPECT_EQ(mine->hasTransparency, theirs->hasTransparency);
    for (int32_t y = 0; y < mine.GetSize().height; ++y)
        ASSERT_TRUE(std::equal(mine->Row(y), mine->Row(y) + mine.GetSize().width, theirs->Row(y))) << "row " << y;
}

class SkinPreparationThreads : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EditorBench::LoadBundleResources()); }
    TestSupport::TempDir folder;
};

TEST_F(SkinPreparationThreads, ThePreparedBuiltInSkinHoldsTheDirectlyLoadedOnesPictures)
{
    UI::SkinPreparation preparation(UI::Skin::GetDefaultResourceName(), true);
    ASSERT_TRUE(preparation.IsFor(UI::Skin::GetDefaultResourceName(), true));
    const std::unique_ptr<UI::Skin> pPrepared = preparation.Take();
    ASSERT_NE(pPrepared, nullptr);
    EXPECT_EQ(preparation.Take(), nullptr) << "handed over once";

    const UI::Skin direct(UI::Skin::GetDefaultResourceName(), true);
    const UI::Skin::UndecodedImages files = direct.ReadUndecodedImages();
    ASSERT_GT(files.keys.size(), size_t(30));
    EXPECT_TRUE(pPrepared->ReadUndecodedImages().keys.empty()) << "every picture decoded ahead";
    for (const String& strKey : files.keys)
    {
        SCOPED_TRACE(strKey.GetCString());
        ExpectSamePicture(pPrepared->GetImage(strKey), direct.GetImage(strKey));
    }
    EXPECT_EQ(pPrepared->GetImageCacheStats().uDecoded, direct.GetImageCacheStats().uDecoded);
    EXPECT_EQ(pPrepared->GetImageCacheStats().uShared, direct.GetImageCacheStats().uShared);
    EXPECT_TRUE(UI::ValidateSkin(*pPrepared).empty()) << "every key the editor reads";

    // The panels' resource pictures joined the process's cache at the take: what the panels
    // load is the archive's file decoded.
    for (const String& strName : {UI::InfoPanel::BackgroundImageName(), String(UI::AboutPanel::kImageName)})
    {
        SCOPED_TRACE(strName.GetCString());
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        Util::ResourceArchive::Get().Find(strName, pData, uSize);
        ASSERT_NE(pData, nullptr);
        ExpectSamePicture(UI::LoadImage(strName), UI::DecodePng(uSize, pData));
    }
}

TEST_F(SkinPreparationThreads, APreparedSkinFailsWhereAndAsTheDirectlyLoadedOneFails)
{
    const std::string strPng = SkinFixtures::TinyPng();
    const std::string strGood = SkinFixtures::Description("<Image Name=\"Bad\" file=\"bad.png\"/><Int Name=\"N\" "
                                                          "Value=\"3\"/>");
    struct Case
    {
        const char* pszName;
        std::function<void(const fs::path&)> fnWrite; // nothing written: the file is missing
        bool bFromResources = false;
    };
    const std::vector<Case> cases = {
        {"missing.tamboroskin", nullptr},
        {"notazip.tamboroskin", [](const fs::path& path) { SkinFixtures::WriteFile(path, "PK but not a zip"); }},
        {"nodescription.tamboroskin",
         [&](const fs::path& path) {
             ASSERT_TRUE(SkinFixtures::WriteZip(path, {{"Folder/skin.xml", strGood}}));
         }},
        {"badxml.tamboroskin",
         [](const fs::path& path) {
             ASSERT_TRUE(SkinFixtures::WriteZip(path, {{"skin.xml", "<Skin><Int"}}));
         }},
        {"wrongroot.tamboroskin",
         [](const fs::path& path) {
             ASSERT_TRUE(
                 SkinFixtures::WriteZip(path, {{"skin.xml", "<?xml version=\"1.0\"?><skin SkinVersion=\"1\"/>"}}));
         }},
        {"badentry.tamboroskin",
         [](const fs::path& path) {
             ASSERT_TRUE(SkinFixtures::WriteZip(
                 path, {{"skin.xml", SkinFixtures::Description("<Int Name=\"N\" Value=\"12px\"/>")}}));
         }},
        // Loads; its picture "Bad" does not decode, and "good" does.
        {"badpicture.tamboroskin",
         [&](const fs::path& path) {
             ASSERT_TRUE(
                 SkinFixtures::WriteZip(path, {{"skin.xml", strGood}, {"bad.png", "not a png"}, {"good.png", strPng}}));
         }},
        {"loose/skin.xml", [](const fs::path& path) { SkinFixtures::WriteFile(path, "<?xml version=\"1.0\"?>"); }},
        // A built-in skin the resource archive does not hold: empty, without an error.
        {"skins/Absent.tamboroskin", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const fs::path path = folder.Path() / c.pszName;
        if (c.fnWrite)
            c.fnWrite(path);
        const String strPath(c.bFromResources ? c.pszName : path.string().c_str());

        const Outcome direct = Attempt([&] { return std::make_unique<UI::Skin>(strPath, c.bFromResources); });
        UI::SkinPreparation preparation(strPath, c.bFromResources);
        const Outcome prepared = Attempt([&] { return preparation.Take(); });

        EXPECT_EQ(prepared.strFailure, direct.strFailure);
        ASSERT_EQ(prepared.pSkin != nullptr, direct.pSkin != nullptr);
        if (!direct.pSkin)
        {
            EXPECT_FALSE(direct.strFailure.empty());
            continue;
        }
        for (const char* pszKey : {"Bad", "good", "absent"})
        {
            EXPECT_EQ(prepared.pSkin->ImageExists(pszKey), direct.pSkin->ImageExists(pszKey)) << pszKey;
            EXPECT_EQ(ImageFailure(*prepared.pSkin, pszKey), ImageFailure(*direct.pSkin, pszKey)) << pszKey;
        }
        EXPECT_EQ(prepared.pSkin->GetImageCacheStats().uDecoded, direct.pSkin->GetImageCacheStats().uDecoded);
    }
}

// The preparation runs beside the making of the instance, when memory is scarcest. One that
// ran out of it is done again at the take, on the taker's thread: the editor gets the skin.
TEST_F(SkinPreparationThreads, APreparationThatRanOutOfMemoryIsDoneAgainAtTheTake)
{
    std::unique_ptr<UI::Skin> pSkin;
    {
        // Every request fails on the preparation's thread, none on this one.
        TestSupport::FailingAllocations failing(1, "Skin preparatio");
        UI::SkinPreparation preparation(UI::Skin::GetDefaultResourceName(), true);
        pSkin = preparation.Take();
        EXPECT_GT(failing.Failed(), 0u);
        EXPECT_EQ(preparation.Take(), nullptr) << "handed over once";
    }
    ASSERT_NE(pSkin, nullptr);
    EXPECT_TRUE(UI::ValidateSkin(*pSkin).empty()) << "every key the editor reads";
}

// A drum instance made as the standalone host makes it (host kind 0), with the core's maker
// of the editor's preparation.
class StandaloneInstanceThreads : public EditorBench::EditorTest
{
protected:
    static void SetUpTestSuite()
    {
        EditorTest::SetUpTestSuite();
        PluginFactoryImpl::SetEditorPreparationMaker(&UI::SkinPreparation::Start);
    }
    static void TearDownTestSuite()
    {
        PluginFactoryImpl::SetEditorPreparationMaker(nullptr);
        EditorTest::TearDownTestSuite();
    }
    StandaloneInstanceThreads() : EditorTest(0) {}
    ~StandaloneInstanceThreads() override { PluginFactoryImpl::SetMainWindowMaker(nullptr); }

    PluginCore* MakeInstance(uint32_t uHostKind)
    {
        return EditorBench::CreateDrumInstance(uHostKind, &EditorTest::HostCallback, this);
    }
    static void Destroy(PluginCore* pInstance)
    {
        PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, pInstance, nullptr);
    }
};

TEST_F(StandaloneInstanceThreads, OnlyTheStandaloneHostsInstancePreparesItsEditor)
{
    const std::unique_ptr<EditorPreparation> pMine = plugin->TakeEditorPreparation();
    EXPECT_NE(dynamic_cast<UI::SkinPreparation*>(pMine.get()), nullptr);
    EXPECT_EQ(plugin->TakeEditorPreparation(), nullptr) << "handed over once";

    PluginCore* pForeign = MakeInstance(2);
    ASSERT_NE(pForeign, nullptr);
    EXPECT_EQ(static_cast<Plugin*>(pForeign)->TakeEditorPreparation(), nullptr)
        << "a host that may never open the editor";
    Destroy(pForeign);
}

TEST_F(StandaloneInstanceThreads, AnInstanceThatGoesBeforeItsEditorOpensJoinsItsPreparation)
{
    // Destroyed at once, while the skin may still be read or decoded, and once it is done.
    for (const int iWaitMs : {0, 2, 50})
    {
        PluginCore* pInstance = MakeInstance(0);
        ASSERT_NE(pInstance, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(iWaitMs));
        Destroy(pInstance);
    }
}

TEST_F(StandaloneInstanceThreads, TheFirstEditorTakesThePreparedSkinAndBuildsWhatTheDirectLoadBuilds)
{
    Util::ScopedLock lock(plugin->GetThreadController().GetUILock());
    PluginFactoryImpl::SetMainWindowMaker(&UI::MainWindow::Make);
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    EXPECT_EQ(plugin->TakeEditorPreparation(), nullptr) << "taken by the editor";
    auto* pWindow = static_cast<UI::MainWindow*>(plugin->GetMainWindow());
    ASSERT_NE(pWindow->GetSkin(), nullptr);
    ASSERT_NE(pWindow->GetInfoPanel(), nullptr);
    const UI::Skin::ImageCacheStats prepared = pWindow->GetSkin()->GetImageCacheStats();
    plugin->CloseEditor(false, false);

    // The next editor loads its own skin: its views ask for the same pictures as often.
    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    pWindow = static_cast<UI::MainWindow*>(plugin->GetMainWindow());
    ASSERT_NE(pWindow->GetSkin(), nullptr);
    const UI::Skin::ImageCacheStats direct = pWindow->GetSkin()->GetImageCacheStats();
    EXPECT_EQ(prepared.uDecoded, direct.uDecoded);
    EXPECT_EQ(prepared.uShared, direct.uShared);
    plugin->CloseEditor(false, false);
}

TEST_F(StandaloneInstanceThreads, AUsersBrokenSkinIsLoadedItselfAndFailsAsItWouldWithoutThePreparation)
{
    const fs::path skins = fs::path(Home()->Str()) / "data/Tamboro/Skins";
    fs::create_directories(skins);
    SkinFixtures::WriteFile(skins / "Broken.tamboroskin", "zip");
    State().BuildSkinList();
    plugin->GetPreferences().SetString("CurrentSkinName", "Broken");
    ASSERT_FALSE(State().IsDefaultSkin());
    const String strPath = State().GetCurrentSkinPath();

    UI::Native::ModalScript script{UI::Native::ModalAnswer::Press(UI::Native::kKeyEscape)};
    SharedPtr<HostWindowHolder> holder;
    auto pWindow = std::make_unique<UI::MainWindow>(&context, nullptr, 0, 0, plugin, holder);
    EXPECT_EQ(plugin->TakeEditorPreparation(), nullptr) << "discarded";
    EXPECT_EQ(pWindow->GetSkin(), nullptr);
    EXPECT_EQ(State().GetSkinError(), String("Can't read skin zip archive '%1'").Arg(strPath));
    EXPECT_EQ(plugin->GetPreferences().GetString("CurrentSkinName", ""), String("Default"));
    pWindow.reset();
    plugin->GetPreferences().Remove("CurrentSkinName");
    fs::remove_all(skins);
}

// A user's skin larger than the memory left (here: no block as large as its archive can be
// had) gives way to the built-in skin as a broken one does, with the reason, instead of
// ending the program.
TEST_F(StandaloneInstanceThreads, AUsersSkinThatDoesNotFitInMemoryGivesWayToTheBuiltInOneAndSaysSo)
{
    const fs::path skins = fs::path(Home()->Str()) / "data/Tamboro/Skins";
    fs::create_directories(skins);
    // 4 MB that deflate cannot make smaller: the archive holds them whole.
    std::string strNoise(4u << 20, '\0');
    std::mt19937 random(7);
    for (char& c : strNoise)
        c = static_cast<char>(random());
    ASSERT_TRUE(SkinFixtures::WriteZip(skins / "Large.tamboroskin",
                                       {{"skin.xml", SkinFixtures::Description("")}, {"noise.bin", strNoise}}));
    ASSERT_GT(fs::file_size(skins / "Large.tamboroskin"), 4000000u);
    State().BuildSkinList();
    plugin->GetPreferences().SetString("CurrentSkinName", "Large");
    ASSERT_FALSE(State().IsDefaultSkin());

    UI::Native::ModalScript script{UI::Native::ModalAnswer::Press(UI::Native::kKeyEscape)};
    SharedPtr<HostWindowHolder> holder;
    std::unique_ptr<UI::MainWindow> pWindow;
    {
        TestSupport::FailingAllocations failing(3u << 20);
        pWindow = std::make_unique<UI::MainWindow>(&context, nullptr, 0, 0, plugin, holder);
        EXPECT_GT(failing.Failed(), 0u);
    }
    EXPECT_EQ(pWindow->GetSkin(), nullptr);
    EXPECT_EQ(
        State().GetSkinError(),
        String("There is not enough memory to load the skin 'Large'. Close other programs, then choose it again."));
    EXPECT_EQ(plugin->GetPreferences().GetString("CurrentSkinName", ""), String("Default"));
    pWindow.reset();
    plugin->GetPreferences().Remove("CurrentSkinName");
    fs::remove_all(skins);
}

// Without memory for the built-in skin no editor can be built: the opening fails, nothing is
// left of the editor, and the instance goes on; with the memory back, the editor opens.
TEST_F(StandaloneInstanceThreads, WithoutMemoryForTheBuiltInSkinTheEditorDoesNotOpenAndTheInstanceGoesOn)
{
    plugin->TakeEditorPreparation().reset();
    const uint8_t* pBuiltIn = nullptr;
    uint32_t uBuiltIn = 0;
    Util::ResourceArchive::Get().Find(UI::Skin::GetDefaultResourceName(), pBuiltIn, uBuiltIn);
    ASSERT_NE(pBuiltIn, nullptr);

    Util::ScopedLock lock(plugin->GetThreadController().GetUILock());
    PluginFactoryImpl::SetMainWindowMaker(&UI::MainWindow::Make);
    SharedPtr<HostWindowHolder> holder;
    {
        // No block as large as the skin's archive.
        TestSupport::FailingAllocations failing(uBuiltIn);
        EXPECT_FALSE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
        EXPECT_GT(failing.Failed(), 0u);
    }
    EXPECT_EQ(plugin->GetMainWindow(), nullptr);
    EXPECT_EQ(plugin->GetEditorWindow(), nullptr);
    EXPECT_EQ(State().GetChannelCount(), 0u);

    ASSERT_TRUE(plugin->OpenEditor(nullptr, 0, 0, 0, holder));
    auto* pWindow = static_cast<UI::MainWindow*>(plugin->GetMainWindow());
    ASSERT_NE(pWindow->GetSkin(), nullptr);
    EXPECT_NE(pWindow->GetInfoPanel(), nullptr);
    plugin->CloseEditor(false, false);
}
} // namespace
