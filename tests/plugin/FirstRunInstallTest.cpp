// The run command's install step (scripts/install-user-files.sh), judged by what the drum
// machine finds afterwards: the step runs in fresh HOME and XDG folders against a build folder
// of its own, which is removed before the instance is made, so nothing the step installed may
// lean on the build.
#include "drum/engine/Drum.h"
#include "drum/plugin/Transform.h"
#include "drum/state/ChannelState.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginFactoryImpl.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace
{
namespace fs = std::filesystem;
using DSP::Drum::DrumState;

constexpr const char* kEnvironment[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};

std::unique_ptr<DSP::TransformBase> MakeDrumTransform(Plugin* pPlugin)
{
    return std::make_unique<DSP::Transform>(pPlugin);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FirstRunInstall : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Plugin::SetAutomaticPulse(false);
        s_pRoot = new TestSupport::TempDir;
        for (const char* pszName : kEnvironment)
        {
            const char* pszValue = std::getenv(pszName);
            s_saved.emplace_back(pszValue ? std::optional<std::string>(pszValue) : std::nullopt);
        }
        setenv("HOME", Root("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", Root("home/config").c_str(), 1);
        setenv("XDG_DATA_HOME", Root("home/data").c_str(), 1);
        // A relative entry does not count; the first absolute one is the local folder.
        setenv("XDG_DATA_DIRS", ("relative/share:" + Root("share") + ":/usr/share").c_str(), 1);

        const fs::path build = BuildFolder("build");
        s_iInstallStatus = InstallStep(build);
        fs::remove_all(build);
    }
    static void TearDownTestSuite()
    {
        for (size_t i = 0; i < std::size(kEnvironment); ++i)
        {
            if (s_saved[i])
                setenv(kEnvironment[i], s_saved[i]->c_str(), 1);
            else
                unsetenv(kEnvironment[i]);
        }
        s_saved.clear();
        delete s_pRoot;
        Plugin::SetAutomaticPulse(true);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_iInstallStatus, 0) << "the install step failed";
        PluginFactoryImpl::SetTransformMaker(&MakeDrumTransform);
    }
    void TearDown() override
    {
        for (PluginCore* pInstance : m_instances)
            PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, pInstance, nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
    }

    static std::string Root(const std::string& strRelative) { return (s_pRoot->Path() / strRelative).string(); }
    static fs::path StartupKit() { return fs::path(Root("home/data")) / "Tamboro" / "Kits" / "default.tamboro"; }

    // A build folder to hand the step: only what it uses, copied from this build.
    static fs::path BuildFolder(const std::string& strName)
    {
        const fs::path build = Root(strName);
        fs::create_directories(build / "tools" / "factorykit");
        fs::copy_file(fs::path(TAMBORO_BINARY_DIR) / "tools" / "factorykit" / "factorykit",
                      build / "tools" / "factorykit" / "factorykit");
        fs::copy_file(fs::path(TAMBORO_BINARY_DIR) / "resources.resembed", build / "resources.resembed");
        return build;
    }

    static int InstallStep(const fs::path& build)
    {
        return TestSupport::RunCommand("bash '" TAMBORO_SOURCE_DIR "/scripts/install-user-files.sh' '" +
                                       build.string() + "' > '" + Root("install.log") + "' 2>&1");
    }

    // The drum product as a host makes it: its drum state opens the start-up kit of the data
    // folder while it is made.
    Plugin* Make()
    {
        PluginInstanceArgs args;
        std::memset(&args, 0, sizeof(args));
        std::snprintf(args.szCoreConfig, sizeof(args.szCoreConfig), "first run test");
        PluginCore* pInstance = nullptr;
        args.ppInstance = &pInstance;
        args.uHostKind = 2;
        args.fSampleRate = 44100.0f;
        args.uChannelConfig = 1;
        EXPECT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, &args), kResultDone);
        m_instances.push_back(pInstance);
        return static_cast<Plugin*>(pInstance);
    }
    static DrumState& StateOf(Plugin* pPlugin)
    {
        return *static_cast<DSP::Transform*>(pPlugin->GetTransform())->GetDrum()->GetDrumState();
    }

    static inline TestSupport::TempDir* s_pRoot = nullptr;
    static inline std::vector<std::optional<std::string>> s_saved;
    static inline int s_iInstallStatus = -1;
    std::vector<PluginCore*> m_instances;
};
} // namespace

TEST_F(FirstRunInstall, StartupKitPlaysItsOwnSamplesOnceTheBuildIsGone)
{
    Plugin* pPlugin = Make();
    ASSERT_NE(pPlugin, nullptr);
    DrumState& state = StateOf(pPlugin);
    ASSERT_EQ(state.GetChannelCount(), 10u) << ReadAll(Root("install.log"));
    const std::string strSamples = (StartupKit() / "Contents" / "Resources" / "Samples").string() + "/";
    for (uint32_t i = 0; i < state.GetChannelCount(); ++i)
    {
        const DSP::Drum::ChannelState* pChannel = state.FindChannel(state.GetChannelIDAt(i).uValue);
        ASSERT_NE(pChannel, nullptr);
        EXPECT_TRUE(pChannel->m_bHasSample) << "channel " << i << " lost its sample";
        const std::string strPath = pChannel->m_SamplePath.GetString().GetCString();
        EXPECT_EQ(strPath.rfind(strSamples, 0), 0u) << strPath;
    }

    // Read from outside: no path in the kit file names the build it was made by.
    const std::string strKit = ReadAll(StartupKit() / "Contents" / "Resources" / "Tamboro.kit");
    std::string strBuildUtf16;
    for (char c : std::string(TAMBORO_BINARY_DIR))
        strBuildUtf16 += std::string(1, '\0') + c;
    EXPECT_EQ(strKit.find(strBuildUtf16), std::string::npos);
}

TEST_F(FirstRunInstall, HelpCommandFindsWholePagesWhereItLooks)
{
    Plugin* pPlugin = Make();
    ASSERT_NE(pPlugin, nullptr);
    const fs::path help(pPlugin->GetHelpFilePath().GetString().GetCString());
    EXPECT_EQ(help, fs::path(Root("share")) / "Korvane" / "Tamboro" / "Help" / "en_mac" / "index.html");
    ASSERT_TRUE(fs::is_regular_file(help)) << help << "\n" << ReadAll(Root("install.log"));
    const std::string strCheck =
        TestSupport::CommandOutput("python3 '" TAMBORO_SOURCE_DIR "/tests/plugin/check_help_pages.py' '" +
                                   help.parent_path().string() + "' index.html 2>&1");
    EXPECT_EQ(strCheck.rfind("pages=", 0), 0u) << strCheck;
}

// The installed help promises only what the editor gives: the tempo and song position
// displays take drags and the wheel (no typing, no arrows), and there is no undo command.
TEST_F(FirstRunInstall, TheInstalledHelpPromisesNothingTheEditorLacks)
{
    const fs::path help = fs::path(Root("share")) / "Korvane" / "Tamboro" / "Help" / "en_mac" / "index.html";
    ASSERT_TRUE(fs::is_regular_file(help)) << ReadAll(Root("install.log"));
    // The page's text as a browser shows it (python3's HTML parser), lower case, blanks made one.
    const std::string strText =
        TestSupport::CommandOutput("python3 -c \"import html.parser, sys\n"
                                   "class P(html.parser.HTMLParser):\n"
                                   "    text = []\n"
                                   "    def handle_data(self, d): self.text.append(d)\n"
                                   "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                                   "print(' '.join(''.join(p.text).lower().split()))\" '" +
                                   help.string() + "' 2>&1");
    ASSERT_NE(strText.find("tempo"), std::string::npos) << strText;
    const struct
    {
        const char* pszPhrase;
        bool bPresent;
    } phrases[] = {
        {"type a new value", false},    {"can be undone", false},      {"song position arrows", false},
        {"takes no typing", true},      {"has no undo command", true}, {"it has no arrows", true},
        {"turn the mouse wheel", true},
    };
    for (const auto& phrase : phrases)
        EXPECT_EQ(strText.find(phrase.pszPhrase) != std::string::npos, phrase.bPresent)
            << "\"" << phrase.pszPhrase << "\" in the help:\n"
            << strText;
}

TEST_F(FirstRunInstall, AStartupKitOfTheUserIsKeptOnTheNextRun)
{
    const fs::path kitFile = StartupKit() / "Contents" / "Resources" / "Tamboro.kit";
    const std::string strMarker = "a kit the user saved";
    {
        std::ofstream(kitFile, std::ios::binary | std::ios::app) << strMarker;
    }
    const std::string strBefore = ReadAll(kitFile);
    // No build folder at all: a kit that is there needs none.
    const fs::path empty = Root("empty-build");
    fs::create_directories(empty);
    ASSERT_EQ(InstallStep(empty), 0) << ReadAll(Root("install.log"));
    EXPECT_EQ(ReadAll(kitFile), strBefore);
}

TEST_F(FirstRunInstall, ACopyThatLeansOnABuildTreeIsKeptAsideAndMadeAnew)
{
    // What an earlier install left: the build's kit copied as it was, its sample paths in
    // the build's generated/factory folder.
    const fs::path kitFile = StartupKit() / "Contents" / "Resources" / "Tamboro.kit";
    std::string strOld;
    for (char c : std::string("/old/build/generated/factory/Kits/default.tamboro/Contents/Resources/Samples/Kick.wav"))
        strOld += std::string(1, '\0') + c;
    {
        std::ofstream(kitFile, std::ios::binary | std::ios::trunc) << strOld;
    }
    const fs::path build = BuildFolder("build-again");
    ASSERT_EQ(InstallStep(build), 0) << ReadAll(Root("install.log"));
    fs::remove_all(build);

    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(StartupKit().parent_path()))
        if (entry.path().filename().string().rfind("default.tamboro.build-tree-copy-", 0) == 0)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u) << ReadAll(Root("install.log"));
    EXPECT_EQ(ReadAll(aside[0] / "Contents" / "Resources" / "Tamboro.kit"), strOld);

    Plugin* pPlugin = Make();
    ASSERT_NE(pPlugin, nullptr);
    DrumState& state = StateOf(pPlugin);
    ASSERT_EQ(state.GetChannelCount(), 10u);
    for (uint32_t i = 0; i < state.GetChannelCount(); ++i)
        EXPECT_TRUE(state.FindChannel(state.GetChannelIDAt(i).uValue)->m_bHasSample) << i;
    fs::remove_all(aside[0]);
}
