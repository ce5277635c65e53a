/*
 * The tests check what a plugin reports of the host's transport, position, signature and tempo.
 * The values are readable only while a block is processed, so During hooks a reader into the
 * transform, processes one frame with the given record and returns what was seen. Each value
 * carries its own valid mark, and a missing or unusable one reads as not valid. One test sends the
 * record through the host operation instead, and the last covers the queries the plugin sends to
 * the host.
 */
#include "PluginTestSupport.h"

using namespace PluginTest;

namespace
{
// Runs one block with the record and returns what the accessors gave inside it.
struct Seen
{
    // No test expects -99, so a hook that did not run shows up as a failure instead of passing for
    // the state 0.
    int32_t iState = -99;
    HostValue<int64_t> position;
    HostValue<double> ppq;
    HostValue<int32_t> numerator;
    HostValue<int32_t> denominator;
    HostValue<double> tempo;
};

Seen Read(const Plugin& plugin)
{
    Seen seen;
    seen.iState = plugin.GetHostTransportState();
    seen.position = plugin.GetHostSamplePosition();
    seen.ppq = plugin.GetHostPPQPosition();
    plugin.GetHostTimeSignature(seen.numerator, seen.denominator);
    seen.tempo = plugin.GetHostTempo();
    return seen;
}

class HostTime : public PluginFixture
{
protected:
    // What the accessors give inside a processing call with the record.
    Seen During(const HostTimeInfo* pInfo)
    {
        Seen seen;
        // The hook holds a reference to the local variable, so it must be taken off again before
        // the function returns.
        Transform().onProcess = [&] { seen = Read(*m_pPlugin); };
        float left[1] = {};
        float right[1] = {};
        float* channels[] = {left, right};
        m_pPlugin->Process(1, channels, pInfo, false, false);
        Transform().onProcess = nullptr;
        return seen;
    }
};
} // namespace

TEST_F(HostTime, AnEmptyRecordCarriesNoTime)
{
    Make();
    // The braces set every field to zero, including the valid flags.
    HostTimeInfo info{};
    Seen seen = During(&info);
    EXPECT_EQ(seen.iState, 0);
    EXPECT_FALSE(seen.position.bValid);
    EXPECT_FALSE(seen.ppq.bValid);
    EXPECT_FALSE(seen.numerator.bValid);
    EXPECT_FALSE(seen.denominator.bValid);
    EXPECT_FALSE(seen.tempo.bValid);

    // A null record must read the same as an empty one.
    Seen none = During(nullptr);
    EXPECT_EQ(none.iState, 0);
    EXPECT_FALSE(none.position.bValid);
    EXPECT_FALSE(none.tempo.bValid);

    // Outside a processing call nothing is valid, even after one with a full record.
    info.dTempo = 120.0;
    info.nTransportState = 2;
    // The result is dropped on purpose: the call is there to show that its tempo and state don't
    // linger afterwards.
    During(&info);
    Seen after = Read(*m_pPlugin);
    EXPECT_EQ(after.iState, 0);
    EXPECT_FALSE(after.tempo.bValid);
}

TEST_F(HostTime, ReadsEveryValidValue)
{
    Make();
    HostTimeInfo info{};
    info.dTempo = 123.5;
    info.nTransportState = 2;
    info.nTimeSigNumerator = 7;
    info.nTimeSigDenominator = 8;
    // Positions are whole samples, so 44100.4 is expected as 44100.
    info.dSamplePosition = 44100.4;
    // Position and PPQ have flags of their own in the record. Tempo and signature are valid by
    // their values alone.
    info.bSamplePositionValid = 1;
    info.dPPQPosition = 16.25;
    info.bPPQPositionValid = 1;
    Seen seen = During(&info);
    EXPECT_EQ(seen.iState, 2);
    EXPECT_EQ(seen.position.value, 44100);
    EXPECT_TRUE(seen.position.bValid);
    EXPECT_DOUBLE_EQ(seen.ppq.value, 16.25);
    EXPECT_TRUE(seen.ppq.bValid);
    EXPECT_EQ(seen.numerator.value, 7);
    EXPECT_EQ(seen.denominator.value, 8);
    EXPECT_TRUE(seen.numerator.bValid && seen.denominator.bValid);
    EXPECT_DOUBLE_EQ(seen.tempo.value, 123.5);
    EXPECT_TRUE(seen.tempo.bValid);
}

TEST_F(HostTime, EdgeValues)
{
    Make();
    struct Case
    {
        int32_t iState;
        int32_t iExpectedState;
        double dPosition;
        int64_t iExpectedPosition;
        int32_t iNumerator;
        int32_t iDenominator;
        bool bSignatureValid;
        double dTempo;
        bool bTempoValid;
    };
    // States 5 and -1 are unknown and become 0, while 4 passes. Positions round to the nearest
    // sample with halves away from zero: 10.5 gives 11, -10.5 gives -11 and -0.5 gives -1. A
    // signature is refused when either part is 0, yet -3/4 is taken. A tempo must be above 0, so
    // 0.001 is enough.
    const Case cases[] = {
        {5, 0, 10.5, 11, 3, 0, false, 0.0, false},
        {-1, 0, -10.5, -11, 0, 4, false, -120.0, false},
        {1, 1, 2.49, 2, 3, 4, true, 0.001, true},
        {4, 4, -0.5, -1, -3, 4, true, 300.0, true},
    };
    for (const Case& c : cases)
    {
        HostTimeInfo info{};
        info.nTransportState = c.iState;
        info.dSamplePosition = c.dPosition;
        // The flag is neither 0 nor 1, and the position must still come through.
        info.bSamplePositionValid = 7;
        info.nTimeSigNumerator = c.iNumerator;
        info.nTimeSigDenominator = c.iDenominator;
        info.dTempo = c.dTempo;
        Seen seen = During(&info);
        EXPECT_EQ(seen.iState, c.iExpectedState) << c.iState;
        EXPECT_EQ(seen.position.value, c.iExpectedPosition) << c.dPosition;
        EXPECT_EQ(seen.numerator.bValid, c.bSignatureValid);
        EXPECT_EQ(seen.denominator.bValid, c.bSignatureValid);
        // A refused signature reads as 0 and not as what the host sent: 3/0 gives a numerator of
        // 0.
        EXPECT_EQ(seen.numerator.value, c.bSignatureValid ? c.iNumerator : 0);
        EXPECT_EQ(seen.tempo.bValid, c.bTempoValid) << c.dTempo;
    }
}

TEST_F(HostTime, TheTransformSeesTheRecordOfItsBlock)
{
    Make();
    HostTimeInfo info{};
    info.dTempo = 99.0;
    float left[4] = {};
    float right[4] = {};
    float* channels[] = {left, right};
    // Here the record arrives with operation 15, the host's way in, and not by calling Process
    // directly.
    ProcessRecord process{};
    process.uFrames = 4;
    process.ppChannels = channels;
    process.pTimeInfo = &info;
    EXPECT_EQ(Call(15, 0, &process), 0);
    EXPECT_DOUBLE_EQ(Transform().m_fTempoSeen, 99.0);
}

TEST_F(HostTime, QueriesAskTheHostWithTheUILock)
{
    Make();
    m_host.iQueryValue = 42;
    m_host.strQueryText = "/kits/Default.tamboro";
    EXPECT_EQ(m_pPlugin->QueryHostValue(), 42);
    EXPECT_EQ(m_pPlugin->QueryHostString(3), "/kits/Default.tamboro");
    ASSERT_EQ(m_host.calls.size(), 2u);
    EXPECT_EQ(m_host.calls[0].uOperation, 3u);
    EXPECT_EQ(m_host.calls[0].uLockIndex, 1u);
    // The first word tells the two queries apart. The third carries the index, which stays 0 for
    // the plain value.
    EXPECT_EQ(m_host.calls[0].auWords[0], 0x807B5009u);
    EXPECT_EQ(m_host.calls[0].auWords[1], 4u);
    EXPECT_EQ(m_host.calls[0].auWords[2], 0u);
    EXPECT_EQ(m_host.calls[1].auWords[0], 0x800086A7u);
    EXPECT_EQ(m_host.calls[1].auWords[1], 1024u);
    EXPECT_EQ(m_host.calls[1].auWords[2], 3u) << "the index travels in the first word";

    // The fake host still holds 42 and the path, so 0 and the empty text show that a query left
    // unanswered falls back to a default.
    m_host.bAnswerQueries = false;
    EXPECT_EQ(m_pPlugin->QueryHostValue(), 0);
    EXPECT_EQ(m_pPlugin->QueryHostString(0), "");
}
