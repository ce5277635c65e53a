/*
 * Exercises ElementDispatcher's parameter tables through an element with one float, one bool and
 * one uint. The first argument of the setters and getters picks the side: true for the UI's copy,
 * false for the value used in processing. A UI set normally stores its copy, raises the pending
 * count and posts a command; Process or an idle host's PostCommand then applies the value and
 * lowers the count. SyncParameters copies values back to the UI, but not over a change still
 * pending.
 */
#include "FakeElementHost.h"

#include "dsp/element/ElementDispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using TestSupport::FakeElementHost;

namespace
{
// One float (0..1), one bool and one uint (0..99) parameter, all clamped; the uint
// parameter is declared like the drum element's "Pattern".
class ParameterElement : public DSP::ElementDispatcher<ParameterElement>
{
public:
    explicit ParameterElement(DSP::ElementHost* pHost) : ElementDispatcher(pHost, "Params", 44100.0f, 1)
    {
        // The counts come first because they size the tables and the metadata names that the lines
        // below index.
        SetParameterCounts(this, 1, 1, 1);
        m_floats[0].info = {DSP::ParameterInfo::Float, 1, 0.0f, 1.0f, 0.5f};
        m_floats[0].pValue = &fGain;
        // The UI copy must start equal to the processing value, since a UI set is compared with
        // this copy to decide whether anything changed.
        m_floats[0].uiValue = fGain;
        m_floats[0].rangeMin = 0.0f;
        m_floats[0].rangeMax = 1.0f;
        m_floats[0].bClamp = true;
        m_bools[0].info = {DSP::ParameterInfo::Bool, 0, 0.0f, 1.0f, 0.0f};
        m_bools[0].pValue = &bMute;
        m_bools[0].rangeMin = false;
        m_bools[0].rangeMax = true;
        m_uints[0].info = {DSP::ParameterInfo::Uint, 0, 0.0f, 99.0f, 0.0f};
        m_uints[0].pValue = &uPattern;
        m_uints[0].onProcessingChange = &ParameterElement::OnPattern;
        m_uints[0].rangeMin = 0;
        m_uints[0].rangeMax = 99;
        m_uints[0].bClamp = true;
        GetMetadataImpl()->m_uintNames[0] = "Pattern";
    }

    void OnPattern(uint32_t, uint32_t uValue) { patternChanges.push_back(uValue); }
    void OnUIGain(uint32_t, float fValue) { uiGainChanges.push_back(fValue); }
    void ThrowingSetter(uint32_t, float) { throw std::runtime_error("setter failed"); }
    void ResizeTables(uint32_t uFloats) { SetParameterCounts(this, uFloats, 1, 1); }
    // Kind 0 reads the float table, 1 the bool table and any other number the uint table.
    int32_t Pending(int iKind)
    {
        return iKind == 0 ? m_floats[0].iPending : iKind == 1 ? m_bools[0].iPending : m_uints[0].iPending;
    }
    using ElementDispatcher::m_floats;
    using ElementDispatcher::m_uints;

    float fGain = 0.5f;
    bool bMute = false;
    uint32_t uPattern = 0;
    std::vector<uint32_t> patternChanges;
    std::vector<float> uiGainChanges;
};

// The host is declared before the element, which takes its address, so it is also destroyed after
// it. ProcessAndPump runs the processing side first and then the UI side, the order in which a
// command travels.
struct DispatcherTest : ::testing::Test
{
    FakeElementHost host{true};
    ParameterElement element{&host};
    float fSample = 0.0f;
    float* buffers[2] = {&fSample, &fSample};
    void ProcessAndPump()
    {
        element.Process(1, buffers);
        element.RunUICommands();
    }
};
} // namespace

TEST_F(DispatcherTest, DescribesItsParametersAndSizesTheMetadataWithThem)
{
    const DSP::ParameterInfo info = element.GetUintInfo(0);
    EXPECT_EQ(info.iKind, 2);
    EXPECT_EQ(info.iStorage, 0);
    EXPECT_EQ(info.fMin, 0.0f);
    EXPECT_EQ(info.fMax, 99.0f);
    EXPECT_EQ(info.fDefault, 0.0f);
    char name[1024];
    element.GetMetadata()->GetUintName(0, sizeof name, name);
    EXPECT_STREQ(name, "Pattern");
    element.GetMetadata()->GetUintValueText(0, 42, sizeof name, name);
    EXPECT_STREQ(name, "42");

    element.ResizeTables(3);
    EXPECT_EQ(element.GetFloatCount(), 3u);
    const DSP::ParameterInfo added = element.GetFloatInfo(2);
    // A slot added by growing has no description yet: its kind is 3 and its range is empty, with a
    // minimum above the maximum. Entries already present are kept.
    EXPECT_EQ(added.iKind, 3);
    EXPECT_EQ(added.fMin, 1.0f);
    EXPECT_EQ(added.fMax, 0.0f);
    EXPECT_EQ(element.GetFloatInfo(0).iKind, 0) << "kept";
    element.GetMetadata()->GetFloatName(2, sizeof name, name);
    EXPECT_STREQ(name, "");
    element.ResizeTables(0);
    EXPECT_EQ(element.GetFloatCount(), 0u);
}

TEST_F(DispatcherTest, ValuesAreClampedOnBothSides)
{
    element.SetUint(true, 0, 150);
    EXPECT_EQ(element.GetUint(true, 0), 99u);
    ProcessAndPump();
    EXPECT_EQ(element.uPattern, 99u);
    EXPECT_EQ(element.patternChanges, std::vector<uint32_t>({99}));

    // 150 is clamped to 99 before the comparison with the held 99, so OnPattern is not called a
    // second time.
    element.SetUint(false, 0, 150);
    EXPECT_EQ(element.patternChanges.size(), 1u) << "the value held calls nothing";
    element.SetUint(false, 0, 7);
    EXPECT_EQ(element.patternChanges, std::vector<uint32_t>({99, 7}));

    element.SetFloat(false, 0, 1e9f);
    EXPECT_EQ(element.fGain, 1.0f);
}

// NaN compares unequal even to itself, so a test for an unchanged value would let it through. It
// has to be rejected on both sides, and on the UI side before a command is posted.
TEST_F(DispatcherTest, NotANumberIsRejectedAndTheOldValueStays)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    element.SetFloat(true, 0, fNaN);
    EXPECT_EQ(element.GetFloat(true, 0), 0.5f);
    EXPECT_EQ(element.Pending(0), 0);
    element.SetFloat(false, 0, fNaN);
    EXPECT_EQ(element.fGain, 0.5f);
}

TEST_F(DispatcherTest, SettingTheUIValueAlreadyHeldDoesNothing)
{
    element.SetFloat(false, 0, 0.25f);
    // The UI still holds 0.5, so this set is dropped even though the processing value is already
    // 0.25.
    element.SetFloat(true, 0, 0.5f);
    EXPECT_EQ(element.Pending(0), 0);
    EXPECT_EQ(host.PostedCount(), 0u);
    EXPECT_EQ(element.fGain, 0.25f);
}

TEST_F(DispatcherTest, WhileProcessingAChangeStaysPendingUntilTheProcessingSideAppliesIt)
{
    element.SetFloat(true, 0, 0.75f);
    element.SetFloat(true, 0, 0.8f);
    // Two sets post two commands, and each counts until it has run. A plain flag would be cleared
    // by the first command and let SyncParameters overwrite the second change.
    EXPECT_EQ(element.Pending(0), 2);
    element.SyncParameters();
    EXPECT_EQ(element.GetFloat(true, 0), 0.8f) << "a change on its way is not overwritten";
    EXPECT_EQ(element.GetFloat(false, 0), 0.5f);
    ProcessAndPump();
    EXPECT_EQ(element.Pending(0), 0);
    EXPECT_EQ(element.fGain, 0.8f);
    EXPECT_EQ(host.DoneCount(), 2u);
    element.SetFloat(false, 0, 0.1f);
    element.SyncParameters();
    EXPECT_EQ(element.GetFloat(true, 0), 0.1f);
}

// An idle host has no Process call to wait for, so PostCommand applies the value itself and the
// command is done without RunUICommands.
TEST_F(DispatcherTest, WhileIdleAUISetReachesTheProcessingSideAtOnce)
{
    host.SetProcessing(false);
    element.SetBool(true, 0, true);
    EXPECT_TRUE(element.bMute);
    EXPECT_EQ(element.Pending(1), 0);
    EXPECT_EQ(host.DoneCount(), 1u);
}

TEST_F(DispatcherTest, AUIChangeCallbackTakesThePlaceOfTheCommand)
{
    element.m_floats[0].onUIChange = &ParameterElement::OnUIGain;
    element.SetFloat(true, 0, 0.9f);
    EXPECT_EQ(element.uiGainChanges, std::vector<float>({0.9f}));
    EXPECT_EQ(element.Pending(0), 0);
    EXPECT_EQ(host.PostedCount(), 0u);
    // The callback replaced the command, so fGain never changed and nothing is pending; the sync
    // therefore puts 0.5 back over the UI's 0.9.
    element.SyncParameters();
    EXPECT_EQ(element.GetFloat(true, 0), 0.5f);
}

// If the count stayed up after a throwing setter, SyncParameters would go on skipping this
// parameter. The command must still be reported done.
TEST_F(DispatcherTest, PendingComesBackDownWhenTheProcessingSideSetFails)
{
    element.m_floats[0].setter = &ParameterElement::ThrowingSetter;
    element.SetFloat(true, 0, 0.3f);
    ProcessAndPump();
    EXPECT_EQ(element.Pending(0), 0);
    EXPECT_EQ(host.DoneCount(), 1u);
}

// iKind and fValue go into the command; the other three fields are the values expected afterwards,
// with 0.5, false and 0 meaning untouched.
struct ConversionCase
{
    int32_t iKind;
    float fValue;
    float fGain;
    bool bMute;
    uint32_t uPattern;
};

class DispatcherConversion : public DispatcherTest, public ::testing::WithParamInterface<ConversionCase>
{
};

// A command converts its value to the kind it names; the pending count it raised comes
// down in its own table whatever the kind.
TEST_P(DispatcherConversion, ACommandSetsTheKindItNames)
{
    const ConversionCase& c = GetParam();
    // The usual limit of 99 would hide how large values convert, so the range is opened to the
    // full uint32_t.
    element.m_uints[0].rangeMax = 4294967295u;
    // The command is built directly here, not through SetFloat, so the count it will lower has to
    // be raised by hand.
    element.m_floats[0].iPending = 1;
    ParameterElement::SimpleCommand<float> command(c.iKind, &element, 0, c.fValue);
    // False means the command is finished after this one pass and needs no UI step.
    EXPECT_FALSE(command.Execute());
    EXPECT_EQ(element.fGain, c.fGain);
    EXPECT_EQ(element.bMute, c.bMute);
    EXPECT_EQ(element.uPattern, c.uPattern);
    EXPECT_EQ(element.Pending(0), 0);
}

// As a uint, 3.7 loses its fraction, -2 becomes 0, 5e9 stops at the largest uint32_t and NaN
// becomes 0; a plain cast of the last three would be undefined in C++. As a bool, anything nonzero
// is true, NaN included. Kind 7 names no table, so no value changes, yet the pending count still
// drops.
INSTANTIATE_TEST_SUITE_P(Kinds, DispatcherConversion,
                         ::testing::Values(ConversionCase{0, 0.25f, 0.25f, false, 0},
                                           ConversionCase{1, 0.25f, 0.5f, true, 0},
                                           ConversionCase{1, std::numeric_limits<float>::quiet_NaN(), 0.5f, true, 0},
                                           ConversionCase{2, 3.7f, 0.5f, false, 3},
                                           ConversionCase{2, -2.0f, 0.5f, false, 0},
                                           ConversionCase{2, 5e9f, 0.5f, false, 4294967295u},
                                           ConversionCase{2, std::numeric_limits<float>::quiet_NaN(), 0.5f, false, 0},
                                           ConversionCase{7, 0.25f, 0.5f, false, 0}));
