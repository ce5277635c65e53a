/*
 * Exercises the plug-in wrapper around an element: a flat parameter index over typed values, state
 * chunks, processing, and creation from scanned descriptors. The leading bool of the parameter and
 * state calls picks the UI side when true and the processing side when false. Most tests share a
 * fixture with one parameter of each type. The last one uses an element with two floats, so that
 * an index or chunk offset that assumed one value per type would fail.
 */
#include "../engine/GainElement.h"

#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"

#include <gtest/gtest.h>

#include <memory>
#include "BuildPaths.h"

namespace
{
// A gain element (one float, one bool, one uint parameter) held as a plug-in.
struct AnElementPlugin : ::testing::Test
{
    // Members are initialised in the order of their declaration: the manager first, whose element
    // host the other two need, then the element, then the plug-in that wraps it. Changing the
    // declarations would hand out a host that does not exist yet.
    AnElementPlugin()
        : pElement(new EngineFakes::GainElement(manager.GetElementHost(), 0.5f))
        , plugin(pElement, manager.GetElementHost())
    {
    }

    Travik::PluginManager manager;
    // Kept to look at typed values behind the plug-in's back; the fixture does not delete it.
    EngineFakes::GainElement* pElement;
    Travik::ElementPlugin plugin;
};
} // namespace

TEST(ElementPlugin, TheChannelCountFollowsTheConfigurationCode)
{
    // Codes 0, 1 and 2 stand for 1, 2 and 6 channels, while 3 and 24 are the count itself. 25 and
    // the largest uint give 0 channels.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 2}, {2, 6}, {3, 3}, {24, 24}, {25, 0}, {4294967295u, 0}};
    for (const auto& [uCode, uChannels] : cases)
    {
        // A library that does not exist: an invalid plug-in, its base state all the same.
        Travik::ElementPlugin plugin(FilePath("/nonexistent/library.so"), 0, 48000, uCode, nullptr);
        EXPECT_FALSE(plugin.IsValid());
        EXPECT_EQ(plugin.GetChannelCount(), uChannels) << uCode;
        EXPECT_EQ(plugin.GetSampleRate(), 48000.0f);
    }
}

TEST_F(AnElementPlugin, WrapsAnElementWithItsOwnFormatAndName)
{
    EXPECT_TRUE(plugin.IsValid());
    EXPECT_FALSE(plugin.IsVSTPlugin());
    EXPECT_EQ(plugin.GetName(), String("Gain"));
    EXPECT_EQ(plugin.GetSampleRate(), 44100.0f);
    EXPECT_EQ(plugin.GetChannelCount(), 2u);
    EXPECT_EQ(plugin.GetElement(), pElement);
}

TEST_F(AnElementPlugin, ParametersAreTheFloatsThenTheBoolsThenTheUints)
{
    ASSERT_EQ(plugin.GetParameterCount(), 3);
    EXPECT_EQ(plugin.GetParameterInfo(0).iKind, DSP::ParameterInfo::Float);
    EXPECT_EQ(plugin.GetParameterInfo(1).iKind, DSP::ParameterInfo::Bool);
    EXPECT_EQ(plugin.GetParameterInfo(2).iKind, DSP::ParameterInfo::Uint);
    // Index 3 is one past the last. The answer is an undeclared kind with an inverted range,
    // minimum 1 above maximum 0, which no value can satisfy.
    const DSP::ParameterInfo none = plugin.GetParameterInfo(3);
    EXPECT_EQ(none.iKind, DSP::ParameterInfo::Undeclared);
    EXPECT_EQ(none.fMin, 1.0f);
    EXPECT_EQ(none.fMax, 0.0f);

    EXPECT_EQ(plugin.GetParameterName(0), String("Gain"));
    EXPECT_EQ(plugin.GetParameterName(1), String("Mute"));
    EXPECT_EQ(plugin.GetParameterName(2), String("Steps"));
    EXPECT_TRUE(plugin.GetParameterName(3).IsEmpty());
    EXPECT_EQ(plugin.GetParameterLabel(0), String("x"));
    // 1 and 2 are real parameters without a label; 3 and -1 lie outside the list on either side
    // and must be answered just as quietly.
    for (int i : {1, 2, 3, -1})
    {
        EXPECT_TRUE(plugin.GetParameterLabel(i).IsEmpty()) << i;
        EXPECT_FALSE(plugin.GetParameterFlag(i)) << i;
    }
    EXPECT_EQ(plugin.GetParameterValueText(2, 1), String("one"));
    EXPECT_TRUE(plugin.GetParameterValueText(0, 1).IsEmpty());
    EXPECT_TRUE(plugin.GetParameterValueText(1, 1).IsEmpty());
}

TEST_F(AnElementPlugin, SetParameterRoundsUintsAndThresholdsBools)
{
    // Halves round up, negatives become 0 and 5e9 stops at the largest uint. The limit has to come
    // before the conversion, because converting an out-of-range float to an integer is undefined
    // in C++.
    const std::pair<float, uint32_t> uints[] = {{2.5f, 3}, {2.49f, 2}, {-0.7f, 0}, {5e9f, 4294967295u}, {0.0f, 0}};
    for (const auto& [fValue, uExpected] : uints)
    {
        plugin.SetParameter(false, 2, fValue);
        EXPECT_EQ(pElement->GetUint(false, 0), uExpected) << fValue;
    }
    plugin.SetParameter(false, 2, 5e9f);
    // The nearest float to 4294967295 is 4294967296. Read as a signed number, the same bits would
    // give -1.
    EXPECT_FLOAT_EQ(plugin.GetParameter(false, 2), 4.2949673e9f); // read as unsigned

    // 0.5 itself already counts as true, and reading back gives 1, not the 0.5 that was set.
    plugin.SetParameter(false, 1, 0.5f);
    EXPECT_TRUE(pElement->GetBool(false, 0));
    EXPECT_EQ(plugin.GetParameter(false, 1), 1.0f);
    plugin.SetParameter(false, 1, 0.4999f);
    EXPECT_FALSE(pElement->GetBool(false, 0));

    plugin.SetParameter(false, 0, 0.75f);
    EXPECT_EQ(plugin.GetParameter(false, 0), 0.75f);
    // Setting past the last parameter is ignored, and reading there gives 0.
    plugin.SetParameter(false, 3, 1.0f); // nothing
    EXPECT_EQ(plugin.GetParameter(false, 3), 0.0f);
}

TEST_F(AnElementPlugin, AStateChunkWrittenFromTheUISideRestoresTheProcessingSide)
{
    // Only the UI side is set, so the chunk below can hold these values only if it is taken from
    // that side.
    plugin.SetParameter(true, 0, 1.25f);
    plugin.SetParameter(true, 1, 1.0f);
    plugin.SetParameter(true, 2, 7.0f);
    std::vector<uint8_t> state;
    plugin.GetState(true, state);
    // Floats, then bools, then uints, packed without padding: 4 + 1 + 4 bytes.
    ASSERT_EQ(state.size(), 4u + 1u + 4u);
    // Little-endian: the float 1.25 is 0x3FA00000; the bool one byte; the uint 7.
    EXPECT_EQ(state, (std::vector<uint8_t>{0x00, 0x00, 0xA0, 0x3F, 0x01, 0x07, 0x00, 0x00, 0x00}));

    Travik::ElementPlugin other(new EngineFakes::GainElement(manager.GetElementHost(), 0.5f), manager.GetElementHost());
    // One byte short. The size must be checked before anything is stored, or the gain would
    // already have changed from 0.5.
    EXPECT_FALSE(other.SetState(false, uint32_t(state.size() - 1), state.data()));
    EXPECT_EQ(other.GetParameter(false, 0), 0.5f); // a wrong size changes nothing
    EXPECT_TRUE(other.SetState(false, uint32_t(state.size()), state.data()));
    EXPECT_EQ(other.GetParameter(false, 0), 1.25f);
    EXPECT_EQ(other.GetParameter(false, 1), 1.0f);
    EXPECT_EQ(other.GetParameter(false, 2), 7.0f);
}

TEST_F(AnElementPlugin, ProcessRunsTheElementAndAnEmptyCallOnlyItsCommands)
{
    std::vector<float> left(64, 1.0f), right(64, -1.0f);
    float* buffers[2] = {left.data(), right.data()};
    plugin.Process(64, 2, buffers);
    EXPECT_EQ(left[10], 0.5f);
    EXPECT_EQ(right[10], -0.5f);
    // With no frames there are no buffers either, so the null pointer must not be followed.
    plugin.Process(0, 0, nullptr);
    plugin.Reset();
    EXPECT_TRUE(plugin.CanProcess());
    EXPECT_FALSE(plugin.CanRunOffline());
}

TEST(ElementPlugin, ThePlugInManagerCreatesElementPlugInsOnlyFromUsableDescriptors)
{
    Travik::PluginManager manager;
    // The folders must be set before the scan. The second one does not exist, which must not
    // disturb the first.
    manager.SetScanFolders(FolderPath(TAMBORO_TEST_ELEMENTS_DIR), FolderPath("/nonexistent-vst-folder/"));
    manager.ScanElements();
    ASSERT_EQ(manager.GetDescriptors().size(), 1u);
    Travik::PluginDescriptor descriptor = manager.GetDescriptors()[0];

    // Configuration code 0 is one channel, as the channel count below confirms.
    std::unique_ptr<Travik::Plugin> pPlugin = manager.CreatePlugin(48000, 0, descriptor, false, checked_uint());
    ASSERT_NE(pPlugin, nullptr);
    EXPECT_EQ(pPlugin->GetName(), String("Scan Gain"));
    EXPECT_EQ(pPlugin->GetChannelCount(), 1u);
    EXPECT_EQ(pPlugin->GetSampleRate(), 48000.0f);
    pPlugin.reset(); // the element goes before its library

    // Each copy departs from the working descriptor in one field only, so a null result can be put
    // down to that field.
    Travik::PluginDescriptor disabled = descriptor;
    disabled.bEnabled = false;
    Travik::PluginDescriptor otherKind = descriptor;
    otherKind.iKind = 2;
    Travik::PluginDescriptor vst = descriptor;
    vst.iKind = Travik::PluginDescriptor::kVST;
    Travik::PluginDescriptor noClass = descriptor;
    noClass.iClassIndex = 1; // the library answers null for it
    Travik::PluginDescriptor noLibrary = descriptor;
    noLibrary.path = FilePath("/nonexistent/library.so");
    for (const Travik::PluginDescriptor& unusable : {disabled, otherKind, vst, noClass, noLibrary})
        EXPECT_EQ(manager.CreatePlugin(44100, 1, unusable, false, checked_uint()), nullptr);
}

namespace
{
// Two float parameters, one bool and one uint, doing nothing with them.
class TwoFloatsElement : public DSP::ElementDispatcher<TwoFloatsElement>
{
public:
    explicit TwoFloatsElement(DSP::ElementHost* pHost) : ElementDispatcher(pHost, "Two Floats", 44100.0f, 1)
    {
        SetParameterCounts(this, 2, 1, 1);
        for (uint32_t i = 0; i < 2; ++i)
        {
            // The slot points straight at the member, so the values live in this object and the
            // slots are good only as long as it is.
            m_floats[i].info = {DSP::ParameterInfo::Float, 0, -10.0f, 10.0f, 0.0f};
            m_floats[i].pValue = &fValues[i];
        }
        m_bools[0].info = {DSP::ParameterInfo::Bool, 0, 0.0f, 1.0f, 0.0f};
        m_bools[0].pValue = &bValue;
        m_bools[0].rangeMin = false;
        m_bools[0].rangeMax = true;
        // As a float this maximum is really 4294967296, one more than a uint can hold.
        m_uints[0].info = {DSP::ParameterInfo::Uint, 0, 0.0f, 4294967295.0f, 0.0f};
        m_uints[0].pValue = &uValue;
    }
    bool SupportsOffline() override { return false; }

    float fValues[2] = {0.0f, 0.0f};
    bool bValue = false;
    uint32_t uValue = 0;
};
} // namespace

// 2 floats, 1 bool and 1 uint: indexes 2 and 3 are the bool and the uint, 4 denotes nothing,
// and the 13-byte chunk written from the UI side restores the processing side of another.
TEST(ElementPlugin, TwoFloatsABoolAndAUintMakeAThirteenByteChunk)
{
    Travik::PluginManager manager;
    Travik::ElementHostImpl& host = *manager.GetElementHost();
    Travik::ElementPlugin plugin(new TwoFloatsElement(&host), &host);
    ASSERT_EQ(plugin.GetParameterCount(), 4);
    EXPECT_EQ(plugin.GetParameterInfo(2).iKind, DSP::ParameterInfo::Bool);
    EXPECT_EQ(plugin.GetParameterInfo(3).iKind, DSP::ParameterInfo::Uint);
    EXPECT_EQ(plugin.GetParameterInfo(4).iKind, DSP::ParameterInfo::Undeclared);
    plugin.SetParameter(true, 0, -2.5f);
    plugin.SetParameter(true, 1, 3.0f);
    plugin.SetParameter(true, 2, 1.0f);
    // This literal also rounds up to 4294967296, so the value has to be limited to reach the four
    // 0xFF bytes expected below.
    plugin.SetParameter(true, 3, 4294967295.0f);
    std::vector<uint8_t> state;
    plugin.GetState(true, state);
    ASSERT_EQ(state.size(), 13u);
    // Little-endian again: -2.5 is 0xC0200000 and 3 is 0x40400000. The bool follows at offset 8
    // and the uint at offset 9.
    EXPECT_EQ(state,
              (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x40, 0x40, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));

    auto* pOther = new TwoFloatsElement(&host);
    Travik::ElementPlugin other(pOther, &host);
    ASSERT_TRUE(other.SetState(false, 13, state.data()));
    // Read from the element itself, so an error made alike in writing and reading plug-in
    // parameters cannot cancel out.
    EXPECT_EQ(pOther->GetFloat(false, 0), -2.5f);
    EXPECT_EQ(pOther->GetFloat(false, 1), 3.0f);
    EXPECT_TRUE(pOther->GetBool(false, 0));
    EXPECT_EQ(pOther->GetUint(false, 0), 4294967295u);
    EXPECT_FALSE(other.SetState(false, 12, state.data()));
}
