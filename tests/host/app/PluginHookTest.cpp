#include "host/app/PluginHook.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "fixtures/HookBundleTest.h"

namespace fs = std::filesystem;

namespace
{
using HookTest::StubBundle;
using HookTest::TakeStubCalls;

// A reference to the fixture's own list, not a copy, so clearing it here also empties what later
// alerts are added to.
std::vector<std::string>& g_alerts = HookTest::Alerts();

// Adds a shortcut for tests that need the configuration parsed but no core bound.
class PluginHookTest : public HookTest::HookBundleTest
{
protected:
    // Reading and parsing are separate steps: ReadHookConfig keeps the trimmed text inside
    // PluginHook, and ParseHookConfig works on that kept text. settings goes in and out, so the
    // caller must fill in the host kind and channel configuration first.
    void ParseConfig(const std::string& strConfig, PluginHook::HookSettings& settings)
    {
        WriteResource("KvHook.config", strConfig);
        PluginHook::ReadHookConfig(BundleFolder());
        PluginHook::ParseHookConfig(settings);
    }
};

// One row of the search for a core: what the resource says, where a core really lies, and which
// path or alert must come out.
struct CorePathCase
{
    const char* pszName;
    std::string strCorePath;  // KvCore.path; "@" stands for the stand-in bundle's own path
    std::string strPlaceAt;   // where a core is linked in, under the temporary folder; empty: nowhere
    const char* pszStub;      // which stand-in
    // "@" has the same meaning here as in strCorePath. Being empty also marks the row as one where
    // LoadCore must fail, which is when strAlert is looked at.
    std::string strBoundPath; // under the temporary folder; empty: not bound
    std::string strAlert;     // the alert's beginning; empty: none
};

TEST_F(PluginHookTest, CorePathResourceFindsTheCoreOrSaysWhyNot)
{
    // The fixed part of the alert for a core that cannot be found; a row completes it with the
    // path as written in the resource and a closing bracket.
    const std::string strFound = "One of the files this plug-in needs cannot be found, please reinstall or contact "
                                 "technical support for assistance (attempting to load ";
    // Blanks around the path are dropped, but the size limit counts them: 100001 spaces plus
    // "Core.bundle" are refused although trimming would leave a usable name. The home folder row
    // still binds because "~/Core.bundle" falls back to its last component beside the host bundle.
    const CorePathCase cases[] = {
        {"bare name beside the host bundle", "Core.bundle\n", "apps/Core.bundle", "StubCore", "apps/Core.bundle", ""},
        {"bare name falls back to the resources", "  Core.bundle ", "apps/Host.app/Contents/Resources/Core.bundle",
         "StubCore", "apps/Host.app/Contents/Resources/Core.bundle", ""},
        {"relative path taken from the resources", "cores/Core.bundle",
         "apps/Host.app/Contents/Resources/cores/Core.bundle", "StubCore",
         "apps/Host.app/Contents/Resources/cores/Core.bundle", ""},
        {"relative path falls back to its last component beside the bundle", "elsewhere/Core.bundle",
         "apps/Core.bundle", "StubCore", "apps/Core.bundle", ""},
        {"home folder is not expanded", "~/Core.bundle", "apps/Core.bundle", "StubCore", "apps/Core.bundle", ""},
        {"absolute path", "@", "", "StubCore", "@", ""},
        {"not found anywhere", "Missing.bundle", "", "StubCore", "", strFound + "Missing.bundle)"},
        {"blank resource", " \t\n", "", "StubCore", "", "Can't find core path"},
        {"over the size limit", std::string(100001, ' ') + "Core.bundle", "apps/Core.bundle", "StubCore", "",
         "Core path resource too large"},
        {"a bundle without the entry", "@", "", "NoEntryCore", "", "Can't get core function pointer"},
    };
    for (const CorePathCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // gtest runs the set-up once per test, so it is repeated here for each row. Nothing else
        // in the loop empties the alerts, and the failing rows expect exactly one.
        SetUp();
        // Cores placed for earlier rows must go, or they would be found first. The second row, for
        // example, reaches the resources folder only if the first row's core beside the bundle is
        // gone.
        fs::remove_all(m_dir.Path() / "apps" / "Core.bundle");
        fs::remove_all(Resources() / "Core.bundle");
        fs::remove_all(Resources() / "cores");
        WriteResource("KvCore.path", c.strCorePath == "@" ? StubBundle(c.pszStub) : c.strCorePath);
        // An empty configuration is accepted silently, while a missing file would raise an alert
        // of its own and break the check for no alerts.
        WriteResource("KvHook.config", "");
        if (!c.strPlaceAt.empty())
            PlaceCore(m_dir.Path() / c.strPlaceAt, c.pszStub);

        const bool bBound = PluginHook::LoadCore();

        EXPECT_EQ(bBound, !c.strBoundPath.empty());
        EXPECT_EQ(PluginHook::GetCoreEntry() != nullptr, bBound);
        if (bBound)
        {
            const std::string strExpected =
                c.strBoundPath == "@" ? StubBundle(c.pszStub) : (m_dir.Path() / c.strBoundPath).string();
            EXPECT_EQ(std::string(PluginHook::GetCorePath()), strExpected);
            EXPECT_TRUE(g_alerts.empty());
        }
        else
        {
            // The assertion leaves the test on failure, which protects the index below from an
            // empty list.
            ASSERT_EQ(g_alerts.size(), 1u);
            EXPECT_EQ(g_alerts[0], c.strAlert);
        }
    }
}

TEST_F(PluginHookTest, FileErrorsOnTheResourcesAreShownAndAMissingHookConfigStillBinds)
{
    // No KvCore.path has been written yet, so reading it fails. Just the start of the alert is
    // compared, since the reason for the failure follows it.
    EXPECT_FALSE(PluginHook::LoadCore());
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0].rfind("Can't read core path resource: ", 0), 0u) << g_alerts[0];

    g_alerts.clear();
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    // An unreadable KvHook.config is reported but does not stop the binding; the configuration
    // text is simply empty.
    EXPECT_TRUE(PluginHook::LoadCore());
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0].rfind("Can't read hook config resource: ", 0), 0u) << g_alerts[0];
    EXPECT_STREQ(PluginHook::GetHookConfigText(), "");

    // The next binding reads the resource again: the same failure is not told twice, nor is
    // the channel configuration the unread resource lacks.
    PluginHook::ReleaseCoreEntry();
    EXPECT_TRUE(PluginHook::LoadCore());
    PluginHook::HookSettings settings;
    // Asking for the configured channels when the resource could not be read falls back to 1
    // without an alert. An empty resource that was read does raise one, as the second row of the
    // channel and media test shows.
    settings.uChannelConfig = PluginHook::kChannelConfigFromHookConfig;
    PluginHook::ParseHookConfig(settings);
    EXPECT_EQ(settings.uChannelConfig, 1u);
    EXPECT_EQ(g_alerts.size(), 1u);
}

TEST_F(PluginHookTest, BindingIsRefusedOutsideTheStandaloneHost)
{
    PluginHook::SetStandaloneHost(false);
    // Neither resource exists here, yet the single alert is the refusal, so the host check comes
    // before anything is read.
    EXPECT_FALSE(PluginHook::LoadCore());
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], "This plug-in is being loaded in an unexpected way, please contact technical support "
                           "for assistance");
}

TEST_F(PluginHookTest, HookConfigResourceKeepsItsTextWhenTheNewOneIsTooLong)
{
    // "CoreConfig:" has 11 characters, so 1013 more make exactly 1024, the longest text accepted.
    // The blanks and newline written around it do not count, because the limit applies after
    // trimming.
    const std::string strExact = "CoreConfig:" + std::string(1024 - 11, 'a');
    WriteResource("KvHook.config", "  " + strExact + "\n");
    PluginHook::ReadHookConfig(BundleFolder());
    EXPECT_EQ(std::string(PluginHook::GetHookConfigText()), strExact);
    EXPECT_TRUE(g_alerts.empty());

    // One character over, 1025, and a resource above the 100000 mark are turned down with
    // different alerts.
    const std::pair<std::string, std::string> refused[] = {
        {strExact + "b", "Invalid hook config resource"},
        {std::string(100001, 'c'), "Hook config string too long"},
    };
    for (const auto& [strText, strAlert] : refused)
    {
        g_alerts.clear();
        WriteResource("KvHook.config", strText);
        PluginHook::ReadHookConfig(BundleFolder());
        // A refused text leaves the previously accepted one in place instead of clearing it.
        EXPECT_EQ(std::string(PluginHook::GetHookConfigText()), strExact);
        EXPECT_EQ(g_alerts, std::vector<std::string>{strAlert});
    }
}

// One configuration text with the settings before parsing (uHostKind, uChannelConfigIn) and those
// expected afterwards.
struct HookConfigCase
{
    const char* pszConfig;
    uint32_t uHostKind;
    uint32_t uChannelConfigIn;
    bool bFixed;
    uint32_t uChannelConfig;
    std::vector<std::string> vMedia;
    std::vector<std::string> vAlerts;
};

TEST_F(PluginHookTest, HookConfigSetsChannelsAndMediaOfTheHooksOwnFormat)
{
    constexpr uint32_t kAsk = PluginHook::kChannelConfigFromHookConfig;
    const std::string strNoFixed = "Hook config string should contain fixed channel config";
    // Keys, format prefixes and channel names ignore case, and a later Media entry replaces an
    // earlier one. Host kind 6 picks the AU- entry, 2 the VST- ones and 1 the DX- one. Parsing
    // stops at the first bad piece but keeps what came before: an empty piece ahead of
    // "FixedChannelConfig:mono" leaves the channels at 1, while the same piece after it leaves the
    // 0 already set. An unknown channel name such as quad leaves the incoming value untouched.
    const HookConfigCase cases[] = {
        {"", 0, 1, false, 1, {}, {}},
        {"", 0, kAsk, false, 1, {}, {strNoFixed}},
        {" fixedchannelconfig : MONO ", 0, kAsk, true, 0, {}, {}},
        {"FixedChannelConfig:stereo|CoreConfig:x", 0, 0, true, 1, {}, {}},
        {"FixedChannelConfig:quad", 0, kAsk, false, kAsk, {}, {"Invalid hook config fixed channel config quad"}},
        {"Media:VST-one,AU-two,DX-three", 6, 1, false, 1, {"two"}, {}},
        {"Media:VST-one,AU-two,DX-three", 2, 1, false, 1, {"one"}, {}},
        {"Media:vst-one,dx-three", 1, 1, false, 1, {"three"}, {}},
        {"Media:VST-one|Media:VST-four,VST-five", 2, 1, false, 1, {"four", "five"}, {}},
        {"Media:VST-one, AU-two",
         6,
         1,
         false,
         1,
         {},
         {"Invalid hook config media strings VST-one, AU-two, unknown hook format"}},
        {"Media:plain", 0, 1, false, 1, {"plain"}, {"Invalid hook config media strings plain, unknown hook format"}},
        {"Media: ", 0, 1, false, 1, {}, {"Invalid hook config media strings "}},
        {"CoreConfig:a||FixedChannelConfig:mono", 0, 1, false, 1, {}, {"Invalid hook config string "}},
        {"|FixedChannelConfig:mono", 0, 1, false, 1, {}, {"Invalid hook config string "}},
        {"FixedChannelConfig:mono|", 0, 1, true, 0, {}, {"Invalid hook config string "}},
        {"CoreConfig:a:b", 0, 1, false, 1, {}, {"Invalid hook config string CoreConfig:a:b"}},
        {"Lang:de|FixedChannelConfig:mono", 0, 1, false, 1, {}, {"Invalid hook config string Lang"}},
    };
    for (const HookConfigCase& c : cases)
    {
        SCOPED_TRACE(c.pszConfig);
        // This loop does not repeat the set-up, so the alerts are cleared by hand; the
        // configuration text is replaced by the next read.
        g_alerts.clear();
        PluginHook::HookSettings settings;
        settings.uHostKind = c.uHostKind;
        settings.uChannelConfig = c.uChannelConfigIn;
        ParseConfig(c.pszConfig, settings);
        EXPECT_EQ(settings.bFixedChannelConfig, c.bFixed);
        EXPECT_EQ(settings.uChannelConfig, c.uChannelConfig);
        std::vector<std::string> vMedia;
        for (const String& str : settings.vMediaStrings)
            vMedia.emplace_back(str.GetCString());
        EXPECT_EQ(vMedia, c.vMedia);
        EXPECT_EQ(g_alerts, c.vAlerts);
    }
}

// One request for the description: the configuration and language given, and the text the core
// must receive.
struct CoreConfigCase
{
    std::string strConfig;
    const char* pszLanguage;
    std::string strCoreConfig; // handed to the core; empty with bInitialized false: no call
    bool bInitialized;
    std::vector<std::string> vAlerts;
};

TEST_F(PluginHookTest, DescriptionIsAskedOnceWithTheLastCoreConfigAndTheLanguage)
{
    // The last CoreConfig wins and its value is trimmed. The language is cut to two letters, so
    // "fr_FR" becomes "Lang:fr", and a single letter adds nothing. In the longest row the resource
    // is 11 + 1013 = 1024 characters, and the result is 1013 + 8 = 1021.
    const CoreConfigCase cases[] = {
        {"", nullptr, "", true, {}},
        {"CoreConfig: a |coreconfig:b|FixedChannelConfig:mono|Other:x", nullptr, "b", true, {}},
        {"", "de", "Lang:de", true, {}},
        {"CoreConfig:kit", "fr_FR", "kit|Lang:fr", true, {}},
        {"CoreConfig:kit", "d", "kit", true, {}},
        {"CoreConfig:" + std::string(1013, 'k'), "de", std::string(1013, 'k') + "|Lang:de", true, {}},
        {"CoreConfig:a|x", nullptr, "", false, {"Invalid hook config string x"}},
    };
    // Placed once for all rows, so the set-up repeated in the loop has to leave these files alone.
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    for (const CoreConfigCase& c : cases)
    {
        SCOPED_TRACE(c.strConfig);
        SetUp();
        // Must come before GetHookConfig, because the language becomes part of the text sent with
        // the one description call.
        PluginHook::SetLanguage(c.pszLanguage);
        WriteResource("KvHook.config", c.strConfig);

        // Binds the core by itself when none is bound; no LoadCore is needed first.
        const PluginDescription& description = PluginHook::GetHookConfig();

        EXPECT_EQ(g_alerts, c.vAlerts);
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        if (!c.bInitialized)
        {
            EXPECT_TRUE(calls.empty());
            EXPECT_STREQ(description.szProductName, "");
            // The binding made for the attempt stays; the next call tries again.
            EXPECT_NE(PluginHook::GetCoreEntry(), nullptr);
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].iVersion, kPluginCoreVersion);
        EXPECT_EQ(calls[0].uOperation, kOpDescribePlugin);
        EXPECT_EQ(calls[0].uLockIndex, kLockUI);
        EXPECT_EQ(calls[0].pInstance, nullptr);
        EXPECT_EQ(calls[0].strCoreConfig, c.strCoreConfig);
        EXPECT_EQ(std::string(PluginHook::GetCoreConfig()), c.strCoreConfig);
        EXPECT_STREQ(description.szProductName, "Stub");
        // The binding made only for the description is forgotten again.
        EXPECT_EQ(PluginHook::GetCoreEntry(), nullptr);

        EXPECT_TRUE(PluginHook::IsHookConfigInitialized());
        // The description is kept although the entry has been forgotten, so a second request
        // neither binds nor calls the core. Taking the calls above emptied the record, which makes
        // this check meaningful.
        PluginHook::GetHookConfig();
        EXPECT_TRUE(TakeStubCalls().empty());
    }
}

TEST_F(PluginHookTest, EntryStaysBoundWhileAnyUserRemains)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "");

    // A release without a user leaves the count at 0; if it went to -1, the next acquire would be
    // miscounted.
    PluginHook::ReleaseCore();
    EXPECT_EQ(PluginHook::GetCoreUsers(), 0);

    EXPECT_EQ(PluginHook::AcquireCore(), 1);
    EXPECT_NE(PluginHook::GetCoreEntry(), nullptr);
    // The result is 1 for success, not the number of users, which is 2 by now.
    EXPECT_EQ(PluginHook::AcquireCore(), 1);
    EXPECT_EQ(PluginHook::GetCoreUsers(), 2);

    PluginHook::ReleaseCore();
    EXPECT_NE(PluginHook::GetCoreEntry(), nullptr);
    PluginHook::ReleaseCore();
    EXPECT_EQ(PluginHook::GetCoreEntry(), nullptr);
    EXPECT_EQ(PluginHook::GetCoreUsers(), 0);
    EXPECT_TRUE(g_alerts.empty());
}

TEST(SplitString, GivesEveryPieceBetweenSeparators)
{
    // Text with n separators gives n + 1 pieces, empty ones included: "a||b|" has three and gives
    // four. Empty text is the exception and gives no piece at all, not one empty piece.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}}, {"a", {"a"}}, {"a|b", {"a", "b"}}, {"|", {"", ""}}, {"a||b|", {"a", "", "b", ""}},
    };
    for (const auto& [pszText, vExpected] : cases)
    {
        std::vector<std::string> vPieces;
        for (const String& str : Util::SplitString('|', String(pszText)))
            vPieces.emplace_back(str.GetCString());
        EXPECT_EQ(vPieces, vExpected) << pszText;
    }
}
} // namespace

namespace
{
TEST_F(PluginHookTest, HookCreatesItsInstanceWithTheBoundPathConfigAndFormat)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "CoreConfig:kit|FixedChannelConfig:mono|Media:VST-a,AU-b");
    {
        // The hook lives in an inner block so that its destructor has run before the calls are
        // taken again below.
        PluginHook hook(PluginHook::kHostVST, 48000.0f, PluginHook::kChannelConfigFromHookConfig, "de");
        ASSERT_TRUE(hook.IsValid());
        EXPECT_EQ(hook.GetChannelConfig(), 0u);
        ASSERT_EQ(hook.GetMediaStrings().size(), 1u);
        EXPECT_STREQ(hook.GetMediaStrings()[0].GetCString(), "a");

        const std::vector<StubCoreCall> calls = TakeStubCalls();
        // The constructor causes two calls in this order: the description, then the instance.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].uOperation, kOpDescribePlugin);
        const StubCoreCall& create = calls[1];
        EXPECT_EQ(create.uOperation, kOpCreateInstance);
        EXPECT_EQ(create.uLockIndex, kLockUI);
        EXPECT_EQ(create.strCorePath, (Apps() / "Core.bundle").string());
        // The language passed to the constructor is joined to the configured text, as SetLanguage
        // does for the static path.
        EXPECT_EQ(create.strCoreConfig, "kit|Lang:de");
        EXPECT_EQ(create.uHostKind, PluginHook::kHostVST);
        EXPECT_EQ(create.fSampleRate, 48000.0f);
        EXPECT_EQ(create.fSecondaryRate, 48000.0f);
        EXPECT_EQ(create.uChannelConfig, 0u);
        // The core gets the hook's own address as context, so the hook must stay at that address
        // while its instance exists.
        EXPECT_EQ(create.pHostContext, static_cast<void*>(&hook));
        EXPECT_TRUE(create.bHostCallback);
        EXPECT_NE(create.pInstanceSlot, nullptr);
    }
    const std::vector<StubCoreCall> calls = TakeStubCalls();
    ASSERT_EQ(calls.size(), 1u);
    // Destroying the hook hands the instance back to the core before the last user's release
    // forgets the entry.
    EXPECT_EQ(calls[0].uOperation, kOpDestroyInstance);
    EXPECT_NE(calls[0].pInstance, nullptr);
    EXPECT_EQ(PluginHook::GetCoreEntry(), nullptr);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(PluginHookTest, EntryStaysBoundWhileTwoHooksLiveAndIsForgottenAfterTheLast)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "");
    // Held by pointers so that the two hooks can be destroyed one at a time, with the binding
    // checked in between.
    auto pFirst = std::make_unique<PluginHook>(PluginHook::kHostStandalone, 44100.0f, 1, "");
    auto pSecond = std::make_unique<PluginHook>(PluginHook::kHostStandalone, 44100.0f, 1, "");
    EXPECT_EQ(PluginHook::GetCoreUsers(), 2);
    pFirst.reset();
    EXPECT_NE(PluginHook::GetCoreEntry(), nullptr);
    pSecond.reset();
    EXPECT_EQ(PluginHook::GetCoreEntry(), nullptr);
    EXPECT_EQ(PluginHook::GetCoreUsers(), 0);
}

TEST_F(PluginHookTest, HookWithoutABoundCoreNeverCallsIt)
{
    WriteResource("KvCore.path", "Missing.bundle");
    {
        PluginHook hook(PluginHook::kHostStandalone, 44100.0f, 1, "");
        EXPECT_FALSE(hook.IsValid());
    }
    EXPECT_TRUE(TakeStubCalls().empty());
    // A constructor that fails to bind leaves no user counted, so its destructor has nothing to
    // release.
    EXPECT_EQ(PluginHook::GetCoreUsers(), 0);
    // The number of alerts is left open, as KvHook.config is not written here either.
    EXPECT_FALSE(g_alerts.empty());
}
} // namespace

namespace
{
// Lays the words out in the machine's byte order, then cuts or zero-fills to uSize. Three words
// are 12 bytes: a size of 11 loses the last byte, and 16 gains four zero bytes as payload.
std::vector<uint8_t> Blob(std::vector<uint32_t> vWords, size_t uSize)
{
    std::vector<uint8_t> blob(uSize, 0);
    std::memcpy(blob.data(), vWords.data(), std::min(uSize, vWords.size() * 4));
    return blob;
}

TEST_F(PluginHookTest, StateWithOurHeaderGoesToTheCoreAsStateAndAnyOtherAsAChunk)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "");
    PluginHook hook(PluginHook::kHostStandalone, 44100.0f, 1, "");
    // Drops the calls made while creating the hook, so that the loop sees just those from
    // SetState.
    TakeStubCalls();

    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> blob;
        bool bResult;
        uint32_t uOperation; // 0: no call
        uint32_t uSize;
    };
    // The header is 12 bytes: two identifiers and the payload size. With 16 bytes the payload is
    // 4, so a stated 4 goes on as state without its header, while a stated 9 or a foreign
    // identifier sends the full 16 bytes as a chunk. A header with no payload succeeds without
    // calling the core, and 11 bytes fail.
    const Case cases[] = {
        {"shorter than a header", Blob({kStubStateId1, kStubStateId2, 0}, 11), false, 0, 0},
        {"a header alone", Blob({kStubStateId1, kStubStateId2, 0}, 12), true, 0, 0},
        {"a header and its payload", Blob({kStubStateId1, kStubStateId2, 4}, 16), true, kOpStateCommand, 4},
        {"a header of another product", Blob({7, kStubStateId2, 4}, 16), true, kOpLoadStateChunk, 16},
        {"a header with another size", Blob({kStubStateId1, kStubStateId2, 9}, 16), true, kOpLoadStateChunk, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(hook.SetState(c.blob), c.bResult);
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        if (c.uOperation == 0)
        {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].uOperation, c.uOperation);
        EXPECT_EQ(calls[0].uStateSize, c.uSize);
        if (c.uOperation == kOpStateCommand)
        {
            EXPECT_EQ(calls[0].uSubOperation, 3u);
        }
    }

    uint8_t header[PluginHook::kStateHeaderSize];
    // Writing and checking must agree on the layout: the size written comes back unchanged, and a
    // null header gives 0.
    PluginHook::WriteStateHeader(header, 40);
    EXPECT_EQ(PluginHook::CheckStateHeader(header), 40u);
    EXPECT_EQ(PluginHook::CheckStateHeader(nullptr), 0u);
}
} // namespace

namespace
{
TEST_F(PluginHookTest, BlockHandsEachAuxBusItsPairAfterTheMainChannels)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "");
    struct Case
    {
        uint32_t uChannelConfig;
        size_t uBuses;
        std::vector<long> vSlots;
    };
    // The slots are the positions in the channel array where the buses' pairs begin. Configuration
    // 1 has two main channels, so pairs start at 2, 4 and so on; 0 has one, giving 1 and 3; 2 has
    // six. For 30 no main channels are counted and the first pair starts at 0.
    const Case cases[] = {
        {1, 0, {}}, {1, 7, {2, 4, 6, 8, 10, 12, 14}}, {0, 2, {1, 3}}, {2, 1, {6}}, {30, 2, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uChannelConfig);
        PluginHook hook(PluginHook::kHostStandalone, 44100.0f, c.uChannelConfig, "");
        ASSERT_TRUE(hook.SetAuxBuses(std::vector<PluginHook::AuxBus>(c.uBuses)));
        std::vector<float*> vChannels(32, nullptr);
        // Creating the hook and setting its buses may already have reached the core; those calls
        // are dropped before the block is processed.
        TakeStubCalls();
        EXPECT_EQ(hook.Process(256, vChannels.data(), true, false), kResultDone);
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].uOperation, kOpProcess);
        EXPECT_EQ(calls[0].uLockIndex, kLockProcessing);
        EXPECT_EQ(calls[0].uFrames, 256u);
        EXPECT_EQ(calls[0].uAuxBusCount, c.uBuses);
        EXPECT_EQ(calls[0].vAuxSlots, c.vSlots);
        // The two booleans given to Process arrive in the same order, as 1 and 0.
        EXPECT_EQ(calls[0].bFlagA, 1u);
        EXPECT_EQ(calls[0].bFlagB, 0u);
    }
}

TEST_F(PluginHookTest, MoreAuxBusesThanTheCoreTakesAreRefused)
{
    PlaceCore(Apps() / "Core.bundle");
    WriteResource("KvCore.path", "Core.bundle");
    WriteResource("KvHook.config", "");
    PluginHook hook(PluginHook::kHostStandalone, 44100.0f, 1, "");
    // 128 buses is the largest count accepted. Refusing 129 changes nothing, so the count read
    // afterwards is still 128.
    EXPECT_TRUE(hook.SetAuxBuses(std::vector<PluginHook::AuxBus>(128)));
    EXPECT_FALSE(hook.SetAuxBuses(std::vector<PluginHook::AuxBus>(129)));
    EXPECT_EQ(hook.GetAuxBusCount(), 128u);
}
} // namespace
