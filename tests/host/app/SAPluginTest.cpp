// The standalone hook, its view and the wrapper element over the stand-in core and a scripted
// MIDI system.
#include "host/app/SAPlugin.h"
#include "host/app/SAView.h"
#include "host/app/SAWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../devices/FakeMIDIBackend.h"
#include "dsp/element/StandaloneElementHost.h"
#include "fixtures/HookBundleTest.h"

namespace
{
using DeviceFakes::FakeMIDIBackend;
using HookTest::TakeStubCalls;

// Filters by operation and keeps the order of the log, so results can be compared by position. The
// entries are copied, which lets a caller pass the temporary that TakeStubCalls returns and loop
// over the result.
std::vector<StubCoreCall> CallsOf(const std::vector<StubCoreCall>& calls, uint32_t uOperation)
{
    std::vector<StubCoreCall> found;
    for (const StubCoreCall& call : calls)
        if (call.uOperation == uOperation)
            found.push_back(call);
    return found;
}

// Base of the hook tests. The MIDI system and the argument array are members because the hook
// receives their addresses: the test body owns the hook and drops it before they go.
class SAPluginTest : public HookTest::HookBundleTest
{
protected:
    // A hook over the stand-in core described by strCoreConfig, with the arguments given.
    std::unique_ptr<SAPlugin> MakeHook(const std::string& strCoreConfig, std::vector<const char*> vArguments = {"prog"})
    {
        UseStubCore("CoreConfig:" + strCoreConfig);
        // vArguments dies when this method returns, while command line queries come later, so the
        // pointers are kept in the member, whose data() serves as argv.
        m_arguments.assign(vArguments.begin(), vArguments.end());
        auto pHook = std::make_unique<SAPlugin>(7, 6, 96000, int(m_arguments.size()),
                                                const_cast<char**>(m_arguments.data()), &m_midi);
        // An EXPECT, because the ASSERT macros of GoogleTest return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(pHook->IsValid());
        return pHook;
    }

    FakeMIDIBackend m_midi;
    std::vector<const char*> m_arguments;
};

TEST_F(SAPluginTest, HookCreatesAStereoStandaloneInstanceInitialisesItAndNamesTheBuses)
{
    {
        // The inner block ends the hook's life before the second look at the log. TakeStubCalls
        // empties the log as it reads, so the three calls here belong to construction and the
        // later two to destruction.
        auto pHook = MakeHook("kit");
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].uOperation, kOpDescribePlugin);
        EXPECT_EQ(calls[1].uOperation, kOpCreateInstance);
        EXPECT_EQ(calls[1].uHostKind, 0u);
        EXPECT_EQ(calls[1].fSampleRate, 44100.0f);
        EXPECT_EQ(calls[1].uChannelConfig, 1u);
        EXPECT_EQ(calls[1].strCoreConfig, "kit");
        EXPECT_EQ(calls[2].uOperation, kOpInitialize);
        EXPECT_EQ(calls[2].uLockIndex, kLockUI);
        EXPECT_TRUE(pHook->IsUIThread());
        EXPECT_TRUE(pHook->EditorFillsWindow());

        std::vector<std::string> vNames;
        for (const PluginHook::AuxBus& bus : pHook->GetAuxBuses())
        {
            vNames.emplace_back(bus.strName.GetCString());
            EXPECT_EQ(bus.iValue, 1);
        }
        EXPECT_EQ(vNames,
                  (std::vector<std::string>{"Stub 2", "Stub 3", "Stub 4", "Stub 5", "Stub 6", "Stub 7", "Stub 8"}));
    }
    const std::vector<StubCoreCall> calls = TakeStubCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].uOperation, kOpUninitialize);
    EXPECT_EQ(calls[1].uOperation, kOpDestroyInstance);
    EXPECT_TRUE(HookTest::Alerts().empty());
}

TEST_F(SAPluginTest, EveryAuxBusOfAnyValidCountPlaysIntoTheHostPair)
{
    struct Case
    {
        const char* pszConfig;
        uint32_t uBuses; // handed to the core
    };
    // Counts from 0 to 128 are passed on as they are. 129 lies above the largest accepted count
    // and is treated as no auxiliary buses at all, so the main pair still plays.
    const Case cases[] = {{"aux=0", 0}, {"aux=7", 7}, {"aux=3", 3}, {"aux=128", 128}, {"aux=129", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszConfig);
        SetUp();
        auto pHook = MakeHook(c.pszConfig);
        float left[4] = {}, right[4] = {};
        float* buffers[2] = {left, right};
        TakeStubCalls();
        pHook->Process(4, buffers);
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].uOperation, kOpProcess);
        EXPECT_EQ(calls[0].uLockIndex, kLockProcessing);
        EXPECT_EQ(calls[0].uFrames, 4u);
        EXPECT_EQ(calls[0].bFlagA, 0u);
        EXPECT_EQ(calls[0].bFlagB, 0u);
        EXPECT_EQ(calls[0].uAuxBusCount, c.uBuses);
        // Without auxiliary buses the core gets the caller's own array: the address of the array
        // is compared here, not just the channel pointers in it.
        if (c.uBuses == 0)
        {
            EXPECT_EQ(calls[0].ppChannels, buffers);
        }
        // Each bus, the main one included, contributes a left and a right pointer to the same two
        // host buffers. For aux=3 the loop runs from k = 0 to 3 and expects eight pointers.
        std::vector<float*> vExpected;
        for (uint32_t k = 0; k <= c.uBuses; ++k)
            vExpected.insert(vExpected.end(), {left, right});
        EXPECT_EQ(calls[0].vBusChannels, vExpected);
        EXPECT_TRUE(pHook->IsProcessThread());
        // Destroying the hook makes it uninitialise and destroy the core's instance, so it has to
        // happen while the fixture is still set up.
        pHook.reset();
        TearDown();
    }
}

// Inputs "keys" and "pads" (and an output and an input that fails to open between them).
class SAPluginMidiTest : public SAPluginTest
{
protected:
    void SetUp() override
    {
        SAPluginTest::SetUp();
        // The flags after the name are input, output and failure to open. Positions matter: the
        // tests address "keys" as device 0 and "pads" as device 3. The list must be in place
        // before MakeHook, which opens the inputs.
        m_midi.devices = {
            {"keys", true, false}, {"out", false, true}, {"broken", true, false, true}, {"pads", true, false}};
    }
    void Queue(int iDevice, uint32_t uCount, uint8_t uData1 = 60)
    {
        // The event's number becomes the velocity, wrapped at 128 to stay within a MIDI data byte:
        // event 1 has velocity 1, event 128 has 0 again. The key, uData1, tells the ports apart.
        for (uint32_t i = 0; i < uCount; ++i)
            m_midi.pending[iDevice].push_back(Pm_Message(0x92, uData1, i % 128));
    }
    std::vector<std::vector<uint32_t>> ProcessAndTakeMidi(SAPlugin& hook)
    {
        float left[8] = {}, right[8] = {};
        float* buffers[2] = {left, right};
        TakeStubCalls();
        hook.Process(8, buffers);
        const std::vector<StubCoreCall> calls = TakeStubCalls();
        std::vector<std::vector<uint32_t>> midi;
        for (const StubCoreCall& call : calls)
        {
            if (call.uOperation == kOpProcessMidi)
            {
                EXPECT_EQ(call.uLockIndex, kLockProcessing);
                midi.push_back(call.vMidiWords);
            }
        }
        // The audio follows the MIDI.
        EXPECT_EQ(calls.back().uOperation, kOpProcess);
        return midi;
    }
};

TEST_F(SAPluginMidiTest, InputsThatOpenAreReadEveryBlockInCallsOfAtMostAThousandEvents)
{
    auto pHook = MakeHook("kit");
    EXPECT_EQ(pHook->GetMidiInputCount(), 2u);
    EXPECT_TRUE(m_midi.IsStreamOpen(0));
    EXPECT_TRUE(m_midi.IsStreamOpen(3));

    struct Case
    {
        const char* pszName;
        uint32_t uKeys, uPads;
        std::vector<size_t> vCalls; // event count of each call, in order
    };
    // The limit holds per call, and events of two ports are not merged: 1024 queued events arrive
    // as 1000 and 24, ten on each port as two calls of ten. With nothing queued there is no MIDI
    // call.
    const Case cases[] = {
        {"a full read of one port", 1024, 0, {1000, 24}},
        {"exactly a thousand", 1000, 0, {1000}},
        {"ten on each port", 10, 10, {10, 10}},
        {"nothing", 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Queue(0, c.uKeys, 60);
        Queue(3, c.uPads, 36);
        const std::vector<std::vector<uint32_t>> midi = ProcessAndTakeMidi(*pHook);
        std::vector<size_t> vCalls;
        for (const auto& words : midi)
            vCalls.push_back(words.size());
        EXPECT_EQ(vCalls, c.vCalls);
        if (c.uKeys != 0 && !midi.empty())
        {
            // Note-on of channel 2, key 60, velocity 1: status, data bytes, low byte 0.
            EXPECT_EQ(midi[0][1], 0x923C0100u);
        }
        if (c.uPads != 0)
        {
            // The first data byte sits in bits 16 to 23: the first pad event is 0x92240000, and
            // shifting by 16 and masking leaves 0x24, which is 36.
            EXPECT_EQ(midi.back()[0] >> 16 & 0xFF, 36u) << "the second port comes second";
        }
    }
}

TEST_F(SAPluginMidiTest, InputsItOpenedAreClosedAgainAndACoreWithItsOwnWindowOpensNone)
{
    {
        auto pHook = MakeHook("kit");
        ASSERT_TRUE(m_midi.IsStreamOpen(0));
    }
    EXPECT_FALSE(m_midi.IsStreamOpen(0));
    EXPECT_FALSE(m_midi.IsStreamOpen(3));

    TearDown();
    SetUp();
    // m_midi outlives the TearDown and SetUp above, so its counter still includes the opens of the
    // first hook. The comparison with this value tells whether the second hook opened anything.
    const int iOpensBefore = m_midi.iOpens;
    auto pHook = MakeHook("fill=0");
    EXPECT_FALSE(pHook->EditorFillsWindow());
    EXPECT_EQ(pHook->GetMidiInputCount(), 0u);
    EXPECT_EQ(m_midi.iOpens, iOpensBefore);
}

class RecordingOpener : public SAPlugin::FileOpener
{
public:
    void OpenFile(const FilePath& path) override { vPaths.emplace_back(path.GetString().GetCString()); }
    std::vector<std::string> vPaths;
};

// A query as the core sends it: through the host callback with the hook as context.
int32_t Query(SAPlugin& hook, uint32_t uCode, uint32_t uSize, void* pBuffer)
{
    HostQueryRecord record{uCode, uSize, pBuffer};
    return PluginHook::HostCallback(kPluginCoreVersion, kHostOpQuery, kLockUI, &hook, &record);
}

TEST_F(SAPluginTest, CommandLineQueriesAnswerTheCountAndEachArgumentCutToTheBuffer)
{
    auto pHook = MakeHook("kit", {"prog", "kit.tamboro", "abcdefgh"});
    struct Case
    {
        const char* pszName;
        uint32_t uCode;
        uint32_t uSize;
        uint32_t uIndex;
        int32_t iResult;
        std::string strText; // the answer text; for the count, its decimal
    };
    // Status 0 is an answer and 5 a refusal. Two bytes are too few for the count, and three too
    // few for an argument request, whose buffer first carries the four-byte index in. Size 5
    // leaves room for four characters and the terminator, so "abcdefgh" comes back as "abcd".
    const Case cases[] = {
        {"the count", SAPlugin::kQueryArgumentCount, 4, 0, 0, "3"},
        {"the count into two bytes", SAPlugin::kQueryArgumentCount, 2, 0, 5, ""},
        {"argument 1", SAPlugin::kQueryArgument, 64, 1, 0, "kit.tamboro"},
        {"argument 0", SAPlugin::kQueryArgument, 64, 0, 0, "prog"},
        {"an argument cut to size - 1", SAPlugin::kQueryArgument, 5, 2, 0, "abcd"},
        {"index 3 of 3", SAPlugin::kQueryArgument, 64, 3, 5, ""},
        {"an argument into three bytes", SAPlugin::kQueryArgument, 3, 1, 5, ""},
        {"a code not answered", 0x12345678, 64, 0, 5, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        char buffer[64];
        // With the 'x' fill, a text compares equal below only if the hook wrote the terminator:
        // after "abcd" the fifth byte would otherwise still be 'x'.
        std::memset(buffer, 'x', sizeof buffer);
        std::memcpy(buffer, &c.uIndex, sizeof c.uIndex);
        EXPECT_EQ(Query(*pHook, c.uCode, c.uSize, buffer), c.iResult);
        if (c.iResult != 0)
            continue;
        if (c.uCode == SAPlugin::kQueryArgumentCount)
        {
            uint32_t uCount = 0;
            std::memcpy(&uCount, buffer, sizeof uCount);
            EXPECT_EQ(std::to_string(uCount), c.strText);
        }
        else
        {
            EXPECT_EQ(std::string(buffer), c.strText);
        }
    }
}

TEST_F(SAPluginTest, OpenFileRequestGoesToTheMainWindowAsAnAbsolutePath)
{
    auto pHook = MakeHook("kit");
    // The size passed covers the whole array, but the path ends at the first zero byte, so
    // "ignored" must not show up in the recorded path.
    char szPath[] = "/tmp/song.wav\0ignored";
    EXPECT_EQ(Query(*pHook, SAPlugin::kRequestOpenFile, sizeof szPath, szPath), 6) << "no main window yet";

    RecordingOpener opener;
    pHook->SetMainWindow(&opener);
    EXPECT_EQ(Query(*pHook, SAPlugin::kRequestOpenFile, sizeof szPath, szPath), 0);
    // Without a terminator the given size is the bound: three bytes make "/ab", and the 'c' that
    // follows in memory stays out.
    char szUnterminated[4] = {'/', 'a', 'b', 'c'};
    EXPECT_EQ(Query(*pHook, SAPlugin::kRequestOpenFile, 3, szUnterminated), 0);
    EXPECT_EQ(opener.vPaths, (std::vector<std::string>{"/tmp/song.wav", "/ab"}));
}

// A hook that records the requests the host callback hands it.
class RecordingHook : public PluginHook
{
public:
    RecordingHook() : PluginHook(kHostStandalone, 44100.0f, 1, "") {}
    int32_t OnHostQuery(uint32_t uLock, uint32_t uCode, uint32_t uSize, void*) override
    {
        vSeen.push_back("query " + std::to_string(uLock) + " " + std::to_string(uCode) + " " + std::to_string(uSize));
        return 42;
    }
    void OnParameterEdit(int32_t iKind, int32_t iIndex, float fValue) override
    {
        vSeen.push_back("edit " + std::to_string(iKind) + " " + std::to_string(iIndex) + " " +
                        std::to_string(int(fValue * 4)));
    }
    void OnLatencyChanged(int32_t iFrames) override { vSeen.push_back("latency " + std::to_string(iFrames)); }
    bool OnHostRequest(int32_t a, int32_t b, int32_t c, int32_t d, int32_t* piOut) override
    {
        vSeen.push_back("request " + std::to_string(a + b + c + d));
        *piOut = 77;
        return true;
    }
    std::vector<std::string> vSeen;
};

TEST_F(SAPluginTest, HostCallbackAnswersWithTheHostsOwnCodesAndPassesRequestsOn)
{
    UseStubCore("");
    RecordingHook hook;
    const std::vector<StubCoreCall> calls = CallsOf(TakeStubCalls(), kOpCreateInstance);
    ASSERT_EQ(calls.size(), 1u);
    const HostCallback pfnCallback = calls[0].pfnHostCallback;
    ASSERT_NE(pfnCallback, nullptr);

    HostParameterEditRecord edit{1, 5, 0.75f};
    HostLatencyRecord latency{64};
    HostQueryRecord query{0xABCD, 16, nullptr};
    // Four arguments go in and the callback writes two words back: whether the hook handled the
    // request, then the value it put into piOut. The last two change from 0, 0 to 1, 77.
    int32_t aiRequest[6] = {1, 2, 3, 4, 0, 0};
    struct Case
    {
        int32_t iVersion;
        uint32_t uOperation;
        void* pContext;
        void* pRecord;
        int32_t iResult;
    };
    // The first four rows each have one thing wrong and get the codes 1 to 4, for version,
    // operation, context and record. The other four are well formed: three return 0, and the query
    // returns the hook's own 42.
    const Case cases[] = {
        {1012, kHostOpQuery, &hook, &query, 1},       {kPluginCoreVersion, 7, &hook, &query, 2},
        {kPluginCoreVersion, 0, nullptr, &edit, 3},   {kPluginCoreVersion, 1, &hook, nullptr, 4},
        {kPluginCoreVersion, 0, &hook, &edit, 0},     {kPluginCoreVersion, 1, &hook, &latency, 0},
        {kPluginCoreVersion, 2, &hook, aiRequest, 0}, {kPluginCoreVersion, 3, &hook, &query, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pfnCallback(c.iVersion, c.uOperation, kLockProcessing, c.pContext, c.pRecord), c.iResult)
            << c.iVersion << " " << c.uOperation;
    // Four entries for eight calls: the refused ones must not reach the hook. 43981 is 0xABCD in
    // decimal, and the edit's 0.75 is noted as 3 because the hook multiplies it by four.
    EXPECT_EQ(hook.vSeen, (std::vector<std::string>{"edit 1 5 3", "latency 64", "request 10", "query 0 43981 16"}));
    EXPECT_EQ(aiRequest[4], 1);
    EXPECT_EQ(aiRequest[5], 77);
}

TEST_F(SAPluginTest, ViewOpensTheEditorAtTheTopOrBelowTheBarsAndClosesItOnce)
{
    for (const char* pszConfig : {"kit", "fill=0"})
    {
        SCOPED_TRACE(pszConfig);
        SetUp();
        auto pHook = MakeHook(pszConfig);
        const int32_t iTop = pHook->EditorFillsWindow() ? 0 : 125;
        SAView view(pHook.get());
        int window = 0, otherWindow = 0;
        TakeStubCalls();

        view.Close();
        EXPECT_TRUE(TakeStubCalls().empty()) << "closing a closed view";
        EXPECT_TRUE(view.Open(&window));
        // Opening with another window while open closes the first editor before opening the
        // second, which is why the log below holds open, close, open, close.
        EXPECT_TRUE(view.Open(&otherWindow));
        EXPECT_EQ(view.GetWindowRef(), &otherWindow);
        view.Close();
        EXPECT_FALSE(view.IsOpen());
        EXPECT_EQ(view.GetWindowRef(), nullptr);

        const std::vector<StubCoreCall> calls = TakeStubCalls();
        ASSERT_EQ(calls.size(), 4u);
        const std::pair<uint32_t, void*> expected[] = {{0, &window}, {1, nullptr}, {0, &otherWindow}, {1, nullptr}};
        for (size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ(calls[i].uOperation, kOpEditorCommand);
            EXPECT_EQ(calls[i].uLockIndex, kLockUI);
            EXPECT_EQ(calls[i].uSubOperation, expected[i].first);
            EXPECT_EQ(calls[i].hParent, expected[i].second);
            if (expected[i].first == 0)
            {
                EXPECT_EQ(calls[i].iTop, iTop);
            }
        }
        EXPECT_STREQ(SAView::MakeWindowClassName().GetCString(), "Audio_Stubv66051f0_Win32PluginWindow");
        pHook.reset();
        TearDown();
    }
}

TEST_F(SAPluginTest, WrapperCutsBlocksAtEightThousandOneHundredNinetyTwoFramesAndKeepsItsFormat)
{
    auto pHook = MakeHook("kit");
    DSP::StandaloneElementHost host;
    DSP::SAWrapper::SAWrapper wrapper(&host, 44100, 1, pHook.get());
    std::vector<float> left(10000), right(10000);
    float* buffers[2] = {left.data(), right.data()};

    // 10000 frames are cut into 8192 and the remaining 1808, 512 fit in one piece, and a block of
    // no frames leads to no call to the core.
    const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {{10000, {8192, 1808}}, {512, {512}}, {0, {}}};
    for (const auto& [uFrames, vPieces] : cases)
    {
        SCOPED_TRACE(uFrames);
        TakeStubCalls();
        wrapper.Process(uFrames, buffers);
        std::vector<uint32_t> vSeen;
        std::vector<float*> vLefts;
        for (const StubCoreCall& call : CallsOf(TakeStubCalls(), kOpProcess))
        {
            vSeen.push_back(call.uFrames);
            vLefts.push_back(call.vBusChannels[0]);
        }
        EXPECT_EQ(vSeen, vPieces);
        if (vPieces.size() == 2)
        {
            // The second piece has to continue where the first ended, so its left pointer is
            // advanced by 8192 samples.
            EXPECT_EQ(vLefts, (std::vector<float*>{left.data(), left.data() + 8192}));
        }
    }

    char szName[32] = {};
    wrapper.GetName(sizeof szName, szName);
    EXPECT_STREQ(szName, "SAWrapper");
    EXPECT_EQ(wrapper.GetFloatCount() + wrapper.GetBoolCount() + wrapper.GetUintCount(), 0u);
    EXPECT_EQ(wrapper.GetLatency(), 0u);
    // The wrapper was built with 44100 and configuration 1, and a later request for another format
    // leaves both as they are.
    wrapper.SetAudioFormat(48000.0f, 0);
    EXPECT_EQ(wrapper.GetSampleRate(), 44100.0f);
    EXPECT_EQ(wrapper.GetChannelConfig(), 1u);
    EXPECT_EQ(wrapper.GetChannelCount(), 2u);
}
} // namespace
