/*
 * The tests drive a plugin's parameters as a host does: operation 7 counts them, 8 describes them,
 * 9 reads a value and 10 sets one. A flat index runs through the elements one after another, five
 * parameters for each fake element. Every parameter has two values, and the lock index picks the
 * side: 1 for the user interface and 0 for processing. The remaining tests cover edits told to the
 * host, values kept in the preferences and the editor's pending update.
 */
#include "PluginTestSupport.h"

#include "Util/Preferences.h"
#include "plugin/ParameterDescription.h"

using namespace PluginTest;

namespace
{
class Parameters : public PluginFixture
{
protected:
    float Get(uint32_t uIndex, uint32_t uLock = 1)
    {
        // The -1 is replaced by a successful read; it remains visible if the call leaves the
        // record alone.
        ParameterValueRecord value{uIndex, -1.0f};
        EXPECT_EQ(Call(9, uLock, &value), 0);
        return value.fValue;
    }
    int32_t Set(uint32_t uIndex, float fValue, uint32_t uLock = 1)
    {
        ParameterValueRecord value{uIndex, fValue};
        return Call(10, uLock, &value);
    }
};

// Flat order of one fake element: Gain, Width, Bypass, Scratch, Mode.
constexpr uint32_t kGain = 0, kWidth = 1, kBypass = 2, kScratch = 3, kMode = 4;
} // namespace

TEST_F(Parameters, TheFlatListTakesFloatsThenBoolsThenUintsPerElement)
{
    m_setup.uElements = 2;
    Make();
    ParameterCountRecord count{0};
    EXPECT_EQ(Call(7, 0, &count), 0);
    EXPECT_EQ(count.uCount, 10u);

    std::vector<ParameterDescription> records(10);
    // Filling the records with 0x5A makes a byte that was written as 0 different from one that was
    // not touched.
    for (ParameterDescription& record : records)
        std::memset(&record, 0x5A, sizeof(record));
    ParameterInfoRequest request{10, records.data()};
    EXPECT_EQ(Call(8, 1, &request), 0);
    const char* names[] = {"Gain", "Width", "Bypass", "Scratch", "Mode"};
    // The kinds are 0 for float, 1 for bool and 2 for uint, in the order in which the list takes
    // them.
    const uint32_t kinds[] = {0, 0, 1, 1, 2};
    for (uint32_t i = 0; i < 10; ++i)
    {
        // The second element repeats the names of the first without any prefix, so the flat index
        // alone tells them apart.
        EXPECT_STREQ(records[i].szName, names[i % 5]);
        EXPECT_EQ(records[i].uKind, kinds[i % 5]);
        EXPECT_EQ(records[i].szReserved[0], 0);
        EXPECT_EQ(records[i].szReserved[1], 0x5A) << "the rest of the reserved text is the host's";
        EXPECT_EQ(records[i].uZero, 0u);
        EXPECT_EQ(records[i].uConstant, 25u);
        EXPECT_EQ(records[i].uFlag, 1u);
        EXPECT_EQ(records[i].uFlagAgain, 1u);
    }
    EXPECT_STREQ(records[0].szUnit, "dB");
    EXPECT_STREQ(records[0].szValueTexts, "");
    EXPECT_EQ(records[0].fMin, 0.0f);
    EXPECT_EQ(records[0].fMax, 1.0f);
    EXPECT_EQ(records[0].fDefault, 0.5f);
    EXPECT_STREQ(records[2].szUnit, "");
    // A tab separates the texts for the values 0 to 3; the default 2 therefore stands for "Mid".
    EXPECT_STREQ(records[4].szValueTexts, "Off\tLow\tMid\tHigh");
    EXPECT_EQ(records[4].fDefault, 2.0f);
    EXPECT_EQ(records[4].uSecondFlag, 0u);
}

TEST_F(Parameters, ADescriptionArrayTooSmallKeepsWhatFits)
{
    Make();
    std::vector<ParameterDescription> records(5);
    // This record lies just past the capacity of 3, so its mark must survive the call.
    records[3].szName[0] = 'Q';
    ParameterInfoRequest request{3, records.data()};
    // The call returns 6 and still fills the three records that fit; index 2 is the last of them.
    EXPECT_EQ(Call(8, 1, &request), 6);
    EXPECT_STREQ(records[2].szName, "Bypass");
    EXPECT_EQ(records[3].szName[0], 'Q');
    request.uCapacity = 0;
    EXPECT_EQ(Call(8, 1, &request), 6);
    request.uCapacity = 5;
    EXPECT_EQ(Call(8, 1, &request), 0);
}

TEST_F(Parameters, ValuesConvertToTheParameterKind)
{
    Make();
    struct Case
    {
        uint32_t uIndex;
        float fSet;
        float fGet;
    };
    // Bools turn on from 0.5. Uints round, with 2.5 going up to 3, and stay within 0 to 3. 5e9
    // doesn't fit 32 bits, so the limit has to apply before the conversion, which C++ leaves
    // undefined for such a value. Floats are held to their range: 4.0 becomes the maximum 1.0.
    const Case cases[] = {
        {kBypass, 0.49f, 0.0f}, {kBypass, 0.5f, 1.0f}, {kBypass, 7.0f, 1.0f}, {kBypass, -1.0f, 0.0f},
        {kMode, 2.5f, 3.0f},    {kMode, -0.4f, 0.0f},  {kMode, -3.0f, 0.0f},  {kMode, 1.49f, 1.0f},
        {kMode, 5e9f, 3.0f},    {kGain, 0.3f, 0.3f},   {kGain, 4.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Set(c.uIndex, c.fSet), 0);
        EXPECT_EQ(Get(c.uIndex), c.fGet) << "index " << c.uIndex << " set " << c.fSet;
    }
}

TEST_F(Parameters, NotANumberSetsAUintParameterToZero)
{
    Make();
    Element().SetUint(true, 0, 1);
    // A NaN compares false with both limits, so clamping alone would let it through to the
    // conversion.
    EXPECT_EQ(Set(kMode, std::nanf("")), 0);
    EXPECT_EQ(Element().GetUint(true, 0), 0u);
}

TEST_F(Parameters, OutOfRangeIndicesChangeNothing)
{
    Make();
    // One element has the indices 0 to 4, so 5 is the first one outside.
    ParameterValueRecord value{5, 1.0f};
    EXPECT_EQ(Call(9, 1, &value), 6);
    EXPECT_EQ(Call(10, 1, &value), 6);
    value.uIndex = 0xFFFFFFFF;
    EXPECT_EQ(Call(10, 0, &value), 6);
    EXPECT_EQ(Element().GetFloat(true, 0), 0.5f);
}

TEST_F(Parameters, TheLockIndexChoosesTheSideOfTheValue)
{
    Make();
    EXPECT_EQ(Set(kGain, 0.25f, 0), 0);
    EXPECT_EQ(Element().GetFloat(false, 0), 0.25f);
    EXPECT_EQ(Element().GetFloat(true, 0), 0.5f) << "the user-interface side follows only at the next sync";
    EXPECT_EQ(Get(kGain, 0), 0.25f);
    EXPECT_EQ(Get(kGain, 1), 0.5f);
}

TEST_F(Parameters, EditsAreToldToTheHostWithTheFlatIndex)
{
    m_setup.uElements = 2;
    Make();
    // The first argument is the kind and the fourth the index within that kind. Element 1 starts
    // at 5, so its uint 0 is 5 + 4 = 9 and its bool 1 is 5 + 2 + 1 = 8.
    m_pPlugin->NotifyParameterEdit(2, 0, &Element(1), 0, 0.0f);
    m_pPlugin->NotifyParameterEdit(2, 1, &Element(1), 0, 3.0f);
    m_pPlugin->NotifyParameterEdit(1, 7, &Element(1), 1, 0.0f);
    m_pPlugin->NotifyParameterEdit(3, 1, nullptr, 0, 9.0f);
    // This element doesn't belong to the plugin and has no flat index, so five edits lead to four
    // calls.
    FakeElement stranger(nullptr, nullptr, 44100.0f, 1, 0, false);
    m_pPlugin->NotifyParameterEdit(0, 1, &stranger, 0, 1.0f);
    ASSERT_EQ(m_host.calls.size(), 4u);
    // The words are the action, the flat index and the bits of the float: 0x40400000 is 3.0f.
    // Action 7 goes out as 2, and kind 3 goes out as 3 with the other words 0, whatever value was
    // given.
    const uint32_t expected[4][3] = {{0, 9, 0}, {1, 9, 0x40400000}, {2, 8, 0}, {3, 0, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_host.calls[i].uOperation, 0u);
        EXPECT_EQ(m_host.calls[i].uLockIndex, 1u);
        for (size_t w = 0; w < 3; ++w)
            EXPECT_EQ(m_host.calls[i].auWords[w], expected[i][w]) << "call " << i << " word " << w;
    }
}

TEST_F(Parameters, PreferenceParametersPersistUnderTheirKeys)
{
    std::string strKey = NewKey();
    MakeWithKey(strKey);
    EXPECT_EQ(m_pPlugin->MakeFloatParameterKey(&Element(), 1), "Params.Fake::Element.Float.Width");
    EXPECT_EQ(m_pPlugin->MakeBoolParameterKey(&Element(), 0), "Params.Fake::Element.Bool.Bypass");
    EXPECT_EQ(m_pPlugin->MakeEnumParameterKey(&Element(), 0), "Params.Fake::Element.Enum.Mode");
    EXPECT_EQ(Get(kWidth), 1.0f) << "the default without a stored value";
    EXPECT_EQ(Set(kWidth, 1.75f), 0);
    EXPECT_EQ(Set(kScratch, 0.0f), 0);
    EXPECT_EQ(Set(kGain, 0.125f), 0);
    EXPECT_EQ(PluginCoreCallback(1013, 6, 0, m_pPlugin, nullptr), 0);
    m_instances.clear();

    Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
    // The fallback of -1 is a value this test doesn't set, so it tells a missing entry from a
    // stored one.
    EXPECT_EQ(prefs.GetFloat("Params.Fake::Element.Float.Width", -1.0f), 1.75f);
    EXPECT_EQ(prefs.GetFloat("Params.Fake::Element.Float.Gain", -1.0f), -1.0f) << "state parameters stay out";
    // Scratch was set to 0, so a stored entry would give false; true is the fallback.
    EXPECT_TRUE(prefs.GetBool("Params.Fake::Element.Bool.Scratch", true)) << "storage 2 stays out";

    MakeWithKey(strKey);
    // The new instance shares the key: Width returns as it was set, while Gain is back at its
    // default and not at 0.125.
    EXPECT_EQ(Get(kWidth), 1.75f);
    EXPECT_EQ(Get(kGain), 0.5f);
}

TEST_F(Parameters, SettingTheSameValueAgainDoesNothing)
{
    m_setup.bWithEditor = true;
    Make();
    int iParent = 0;
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(&iParent, 0, 0, 0, holder));
    // Mode is 2 by default, so this first set changes nothing and must not ask the editor to
    // update.
    EXPECT_EQ(Set(kMode, 2.0f), 0);
    EXPECT_FALSE(m_pPlugin->IsEditorUpdatePending());
    EXPECT_EQ(Set(kMode, 1.0f), 0);
    EXPECT_TRUE(m_pPlugin->IsEditorUpdatePending());
}
