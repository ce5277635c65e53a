// The plug-in hook's operation wrappers and state reads against the stand-in core.
#include "host/app/PluginHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fixtures/HookBundleTest.h"

namespace
{
using HookTest::TakeStubCalls;

class PluginHookOperationsTest : public HookTest::HookBundleTest
{
protected:
    void SetUp() override
    {
        HookBundleTest::SetUp();
        UseStubCore("");
        // The hook starts at 44100 Hz in channel configuration 1, the baseline that the first row
        // of the audio format test repeats.
        m_pHook = std::make_unique<PluginHook>(PluginHook::kHostStandalone, 44100.0f, 1, "");
        ASSERT_TRUE(m_pHook->IsValid());
        // Drops the calls made during construction, so that a test counts just the ones it causes
        // itself.
        TakeStubCalls();
    }
    void TearDown() override
    {
        // The hook is destroyed while what the base fixture set up is still in place.
        m_pHook.reset();
        HookBundleTest::TearDown();
    }

    // Taking the calls also clears the record, so each use reports what was sent since the
    // previous take.
    std::vector<uint32_t> Operations()
    {
        std::vector<uint32_t> vOperations;
        for (const StubCoreCall& call : TakeStubCalls())
            vOperations.push_back(call.uOperation);
        return vOperations;
    }

    std::unique_ptr<PluginHook> m_pHook;
};

// The rows depend on their order: each is measured against the format the row before it left
// behind, so inserting or moving one changes what the next should expect.
TEST_F(PluginHookOperationsTest, AudioFormatIsSentOnlyWhenSomethingChanged)
{
    // NaN compares unequal even to itself, so a repeated NaN rate still counts as a change; the
    // last two rows both expect a call.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* pszName;
        float fRate;
        uint32_t uConfig;
        // A default-constructed value stands for no secondary rate; going back to it from 88200 is
        // a change like any other.
        checked_float secondary;
        bool bCall;
    };
    const Case cases[] = {
        {"unchanged", 44100.0f, 1, checked_float(), false},
        {"a new rate", 48000.0f, 1, checked_float(), true},
        {"the same again", 48000.0f, 1, checked_float(), false},
        {"a new configuration", 48000.0f, 0, checked_float(), true},
        {"a secondary rate", 48000.0f, 0, checked_float(96000.0f), true},
        {"the same secondary rate", 48000.0f, 0, checked_float(96000.0f), false},
        {"another secondary rate", 48000.0f, 0, checked_float(88200.0f), true},
        {"the secondary rate gone", 48000.0f, 0, checked_float(), true},
        {"a rate that is not a number", fNaN, 0, checked_float(), true},
        {"not a number again", fNaN, 0, checked_float(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_pHook->SetAudioFormat(kLockUI, c.fRate, c.uConfig, c.secondary);
        EXPECT_EQ(Operations(), c.bCall ? std::vector<uint32_t>{kOpSetAudioFormat} : std::vector<uint32_t>{});
    }
    // Configuration 0 came in with the fourth row and was repeated by the later ones, so the
    // getter must report it and no longer the 1 from construction.
    EXPECT_EQ(m_pHook->GetChannelConfig(), 0u);
}

TEST_F(PluginHookOperationsTest, ProcessingStartsAndStopsOnceUnlessTheStateIsKept)
{
    struct Step
    {
        bool bStart;
        bool bKeep;
        bool bCall;
        bool bProcessingAfter;
    };
    // The steps run as one sequence from a stopped hook. A plain request for the state already
    // held sends nothing, as in the first, third and sixth steps. With bKeep the call goes out
    // even then: the fourth step starts while started and the last stops while stopped, and
    // IsProcessing reads the same afterwards.
    const Step steps[] = {
        {false, false, false, false}, {true, false, true, true},   {true, false, false, true},
        {true, true, true, true},     {false, false, true, false}, {false, false, false, false},
        {false, true, true, false},
    };
    for (const Step& step : steps)
    {
        const int32_t iResult =
            step.bStart ? m_pHook->StartProcessing(kLockUI, step.bKeep) : m_pHook->StopProcessing(kLockUI, step.bKeep);
        // A request that sends nothing still reports success.
        EXPECT_EQ(iResult, kResultDone);
        EXPECT_EQ(Operations(), step.bCall ? std::vector<uint32_t>{kOpSetProcessingState} : std::vector<uint32_t>{});
        EXPECT_EQ(m_pHook->IsProcessing(), step.bProcessingAfter);
    }
}

TEST_F(PluginHookOperationsTest, StateIsTheCoresPayloadBehindTheProductHeader)
{
    HookTest::StubSettings()->uStateSize = 0;
    // Three stale bytes go in, to show that GetState replaces the buffer's content and does not
    // append to it.
    std::vector<uint8_t> blob(3, 0xFF);
    ASSERT_TRUE(m_pHook->GetState(blob));
    // The header is 12 bytes, and its last four hold the payload size, low byte first: here 0, and
    // 4 in the blob given to SetState below.
    EXPECT_EQ(blob, (std::vector<uint8_t>{0x31, 0x4D, 0x42, 0x54, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TakeStubCalls().size(), 1u) << "an empty state is not read";
    // The size includes the header: 12 + 0 bytes.
    EXPECT_EQ(m_pHook->GetStateSize(), 12u);

    HookTest::StubSettings()->uStateSize = 4;
    // Clears the record after the size query above, so that the two calls counted below belong to
    // GetState.
    TakeStubCalls();
    ASSERT_TRUE(m_pHook->GetState(blob));
    ASSERT_EQ(blob.size(), 16u);
    EXPECT_EQ(PluginHook::CheckStateHeader(blob.data()), 4u);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 12, blob.end()), std::vector<uint8_t>(4, 0xC5));
    const std::vector<StubCoreCall> calls = TakeStubCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].uSubOperation, 2u);
    EXPECT_EQ(calls[1].uLockIndex, kLockUI);

    ASSERT_TRUE(m_pHook->GetDefaultState(blob));
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 12, blob.end()), std::vector<uint8_t>(4, 0xDE));

    HookTest::StubSettings()->uStateSize = 0;
    TakeStubCalls();
    ASSERT_TRUE(m_pHook->GetDefaultState(blob));
    EXPECT_EQ(blob.size(), 12u);
    EXPECT_EQ(TakeStubCalls().size(), 2u) << "the default state is read even when empty";

    HookTest::StubSettings()->uStateSize = 4;
    HookTest::StubSettings()->bFailDefaultState = true;
    EXPECT_FALSE(m_pHook->GetDefaultState(blob));
    // Restoring a state does not depend on the default one: this succeeds while the default state
    // is still set to fail. The blob is 16 bytes, the header announcing 4 and the 4 that follow.
    EXPECT_TRUE(m_pHook->SetState(std::vector<uint8_t>{0x31, 0x4D, 0x42, 0x54, 2, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(PluginHookOperationsTest, WrappersPassTheirLockAndTheHostTimeGoesWithEveryBlock)
{
    const uint32_t aWords[2] = {0x90243F00, 0x80240000};
    const uint32_t aOffsets[2] = {0, 7};
    m_pHook->ProcessMidi(2, aWords, aOffsets);
    m_pHook->Reset();
    m_pHook->Initialize();
    m_pHook->SetCoreFlag();
    EXPECT_TRUE(m_pHook->GetCoreFlag());
    m_pHook->ClearCoreFlag();
    EXPECT_FALSE(m_pHook->GetCoreFlag());
    m_pHook->HostMessage(kLockUI, 0x800680a2, 1024, "path");
    EXPECT_EQ(m_pHook->DefinitionQuery(), 0u);
    EXPECT_STREQ(m_pHook->GetDefinitionName().GetCString(), "Default");
    const std::vector<StubCoreCall> calls = TakeStubCalls();
    // Ten wrapper calls leave eight records, because reading the core flag back does not go to the
    // core. MIDI and reset travel under the processing lock, the others under the UI lock.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kOpProcessMidi, kLockProcessing}, {kOpReset, kLockProcessing},   {kOpInitialize, kLockUI},
        {kOpReserved2, kLockUI},           {kOpReserved3, kLockUI},       {kOpHostMessage, kLockUI},
        {kOpDefinitionQuery, kLockUI},     {kOpDefinitionQuery, kLockUI},
    };
    // Must stop the test on a mismatch, as the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].uOperation, expected[i].first) << i;
        EXPECT_EQ(calls[i].uLockIndex, expected[i].second) << i;
    }
    EXPECT_EQ(calls[0].vMidiWords, std::vector<uint32_t>(aWords, aWords + 2));

    HostTimeInfo zero{};
    // A bytewise comparison works here because the record is packed and has no padding bytes with
    // undefined content.
    EXPECT_EQ(std::memcmp(&m_pHook->GetHostTimeInfo(), &zero, sizeof zero), 0) << "nothing known until set";
    m_pHook->SetHostTempo(98.0);
    m_pHook->SetHostTransportState(2);
    m_pHook->SetHostTimeSignature(7, 8);
    m_pHook->SetHostSamplePosition(1000.0);
    m_pHook->SetHostMusicalPosition(3.5);
    m_pHook->SetHostTimePair1(1.0, 2.0);
    m_pHook->SetHostTimePair2(3.0, 4.0);
    m_pHook->SetHostTimeSwitch(true);
    m_pHook->SetHostTimePair3(5.0, 6.0);
    // The record is packed: its doubles are read as values, never bound by reference.
    const HostTimeInfo& time = m_pHook->GetHostTimeInfo();
    EXPECT_EQ(double(time.dTempo), 98.0);
    EXPECT_EQ(int32_t(time.nTransportState), 2);
    // Folds both numbers into one check: 7 * 10 + 8 = 78.
    EXPECT_EQ(time.nTimeSigNumerator * 10 + time.nTimeSigDenominator, 78);
    EXPECT_EQ(double(time.dSamplePosition), 1000.0);
    EXPECT_EQ(double(time.dPPQPosition), 3.5);
    // The second values of pairs 2 and 3: 4.0 + 6.0 = 10.0.
    EXPECT_EQ(time.adReserved[3] + time.adReserved2[1], 10.0);
    // Seven terms, each expected to be 1 once its setter has run, so a single one left at 0 brings
    // the sum below 7.
    EXPECT_EQ(time.bSamplePositionValid + time.bPPQPositionValid + time.abReservedValid[0] + time.abReservedValid[3] +
                  time.bReservedFlagValid + time.abReserved2Valid[1] + uint32_t(time.nReservedFlag),
              7u);
}

TEST_F(PluginHookOperationsTest, HookWithoutAnInstanceAnswersPlainDefaultsWithoutCallingTheCore)
{
    // Names a core bundle that does not exist, so the hook constructed below ends up without an
    // instance.
    WriteResource("KvCore.path", "Missing.bundle");
    PluginHook::ResetProcessState();
    PluginHook::SetAlertFunction(&HookTest::RecordAlert);
    PluginHook::SetStandaloneHost(true);
    PluginHook::SetHostBundleFolder(BundleFolder());
    PluginHook hook(PluginHook::kHostStandalone, 44100.0f, 1, "");
    ASSERT_FALSE(hook.IsValid());
    std::vector<uint8_t> blob;
    EXPECT_EQ(hook.Initialize(), kResultNoInstance);
    EXPECT_EQ(hook.GetParameterCount(kLockUI), 0u);
    EXPECT_EQ(hook.GetParameterValue(kLockUI, 0), 0.0f);
    EXPECT_EQ(hook.GetLatency(kLockUI), 0u);
    EXPECT_FALSE(hook.GetState(blob));
    // Without an instance the size is 0, not the 12 of a header with an empty payload.
    EXPECT_EQ(hook.GetStateSize(), 0u);
    EXPECT_STREQ(hook.GetDefinitionName().GetCString(), "Default");
    EXPECT_EQ(hook.Process(16, nullptr, false, false), kResultNoInstance);
    EXPECT_TRUE(TakeStubCalls().empty());
}

TEST_F(PluginHookOperationsTest, CoreThatDoesNotDescribeItselfLeavesTheHookConfigurationUninitialised)
{
    // The fixture's hook goes first, before the process-wide state it was created under is reset.
    m_pHook.reset();
    PluginHook::ResetProcessState();
    PluginHook::SetAlertFunction(&HookTest::RecordAlert);
    PluginHook::SetStandaloneHost(true);
    PluginHook::SetHostBundleFolder(BundleFolder());
    HookTest::Alerts().clear();
    // Has to be set before the next query, which is what makes the hook ask the core for its
    // description.
    HookTest::LoadedStubSettings().iDescribeResult = kResultUnknownOperation;

    EXPECT_FALSE(PluginHook::IsHookConfigInitialized());
    EXPECT_EQ(HookTest::Alerts(), std::vector<std::string>{"The plug-in core could not describe itself (error 3)"});
    EXPECT_STREQ(PluginHook::GetHookConfig().szProductName, "");
    EXPECT_EQ(PluginHook::GetCoreEntry(), nullptr) << "the binding made for the description is forgotten";
    // Put back so that the refusal does not outlast this test in the loaded core's settings.
    HookTest::LoadedStubSettings().iDescribeResult = kResultDone;
}
} // namespace
