/*
 * Checks the tables of names, labels, flags and value texts that describe an element's float, bool
 * and uint parameters. A Resize call comes first in each test, because it creates the entries that
 * the setters, the direct field writes and the getters then index. The two helpers turn the
 * getters' character buffers into strings, so the tests can compare whole texts.
 */
#include "dsp/element/ElementMetadataImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using DSP::ElementMetadataImpl;

namespace
{
std::string Read(void (ElementMetadataImpl::*get)(uint32_t, uint32_t, char*) const, const ElementMetadataImpl& m,
                 uint32_t uIndex, uint32_t uCapacity = 1024)
{
    // One byte more than the getter is told about, all filled with '#'. If the getter wrote no
    // terminator, the filler would show up in the result.
    std::string buffer(uCapacity + 1, '#');
    (m.*get)(uIndex, uCapacity, buffer.data());
    // Converting from a character pointer ends the string at the first terminator and drops the
    // filler behind it.
    return buffer.c_str();
}

std::string ValueText(const ElementMetadataImpl& m, uint32_t uIndex, uint32_t uValue)
{
    // Left uninitialised, so the getter has to write a terminator even when there is no text to
    // give.
    char buffer[2047];
    m.GetUintValueText(uIndex, uValue, sizeof buffer, buffer);
    return buffer;
}
} // namespace

TEST(ElementMetadataImpl, FreshlySizedTablesReadEmptyWithFirstFlagsSet)
{
    ElementMetadataImpl m;
    m.ResizeFloat(2);
    m.ResizeBool(1);
    m.ResizeUint(1);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Read(&ElementMetadataImpl::GetFloatName, m, i), "");
        EXPECT_EQ(Read(&ElementMetadataImpl::GetFloatLabel, m, i), "");
        EXPECT_TRUE(m.GetFloatFlag(i));
        EXPECT_FALSE(m.GetFloatSecondFlag(i));
    }
    EXPECT_EQ(Read(&ElementMetadataImpl::GetBoolName, m, 0), "");
    EXPECT_EQ(Read(&ElementMetadataImpl::GetUintName, m, 0), "");
    EXPECT_TRUE(m.GetBoolFlag(0));
    EXPECT_TRUE(m.GetUintFlag(0));
}

TEST(ElementMetadataImpl, TextsAreCutToTheCapacityAndZeroCapacityWritesNothing)
{
    ElementMetadataImpl m;
    m.ResizeUint(1);
    m.m_uintNames[0] = String(std::string(2000, 'x').c_str());
    const std::string cut = Read(&ElementMetadataImpl::GetUintName, m, 0, 1024);
    // One of the 1024 bytes goes to the terminator, which leaves 1023 characters.
    EXPECT_EQ(cut, std::string(1023, 'x'));

    // Holds no terminator, hence the comparison by memcmp below.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    m.GetUintName(0, 0, buffer);
    m.GetUintValueText(0, 7, 0, buffer);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);

    m.m_uintNames[0] = "Pattern";
    EXPECT_EQ(Read(&ElementMetadataImpl::GetUintName, m, 0, 5), "Patt");
}

TEST(ElementMetadataImpl, UintValuesReadAsDecimalWithoutTextsAndAsTheirTextOtherwise)
{
    ElementMetadataImpl m;
    m.ResizeUint(2);
    m.m_uintNames[0] = "Pattern";
    // Having a name does not matter here: without value texts the number itself is written, up to
    // the largest 32-bit value.
    EXPECT_EQ(ValueText(m, 0, 0), "0");
    EXPECT_EQ(ValueText(m, 0, 99), "99");
    EXPECT_EQ(ValueText(m, 0, 4294967295u), "4294967295");

    // Once a parameter has texts it no longer falls back to decimal: the null entry and value 3,
    // one past the table, both read as empty.
    const char* texts[] = {"Off", nullptr, "On"};
    m.SetUintValueTexts(1, 3, texts);
    EXPECT_EQ(ValueText(m, 1, 0), "Off");
    EXPECT_EQ(ValueText(m, 1, 1), "");
    EXPECT_EQ(ValueText(m, 1, 2), "On");
    EXPECT_EQ(ValueText(m, 1, 3), "");
    EXPECT_EQ(ValueText(m, 0, 3), "3") << "the other parameter keeps its decimal texts";
}

TEST(ElementMetadataImpl, ResizingSetsFirstFlagsAgainAndKeepsTextsAndSecondFlagsThatRemain)
{
    ElementMetadataImpl m;
    m.ResizeBool(2);
    m.SetBoolFlag(1, false);
    EXPECT_FALSE(m.GetBoolFlag(1));
    // Even a resize to the same count sets the first flags back to true.
    m.ResizeBool(2);
    EXPECT_TRUE(m.GetBoolFlag(1));

    m.ResizeFloat(3);
    m.m_floatNames[0] = "Gain";
    m.m_floatLabels[0] = "dB";
    m.m_floatNames[2] = "Mix";
    m.m_floatSecondFlags[0] = true;
    m.m_floatSecondFlags[2] = true;
    m.SetFloatFlag(0, false);
    // Shrinking to one entry discards entries 1 and 2, so growing again brings them back blank.
    // Entry 0 survives both steps, except for its first flag, which returns to true.
    m.ResizeFloat(1);
    m.ResizeFloat(3);
    EXPECT_EQ(Read(&ElementMetadataImpl::GetFloatName, m, 0), "Gain");
    EXPECT_EQ(Read(&ElementMetadataImpl::GetFloatLabel, m, 0), "dB");
    EXPECT_TRUE(m.GetFloatSecondFlag(0));
    EXPECT_TRUE(m.GetFloatFlag(0));
    EXPECT_EQ(Read(&ElementMetadataImpl::GetFloatName, m, 2), "");
    EXPECT_FALSE(m.GetFloatSecondFlag(2));
}
