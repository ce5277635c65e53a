/*
 * Exercises how a plugin instance writes, loads and compares its state as a flat byte chunk. Each
 * test makes an instance through the fixture, then calls it directly or sends a state command
 * through the entry point, and checks the fake elements, the returned flags and the recorded host
 * calls. Expected bytes come from a helper that packs one element by hand, so a changed layout
 * shows up as a mismatch.
 */
#include "PluginTestSupport.h"

#include <algorithm>

using namespace PluginTest;

namespace
{
class StateChunk : public PluginFixture
{
protected:
    std::vector<uint8_t> GetState(uint32_t uSize, bool* pbOk = nullptr)
    {
        // 0xEE marks bytes nobody wrote, so a test can tell an untouched byte from a written zero.
        std::vector<uint8_t> chunk(uSize, 0xEE);
        bool bOk = m_pPlugin->GetState(uSize, chunk.data());
        if (pbOk)
            *pbOk = bOk;
        return chunk;
    }
};

// Layout of one fake element: Gain f32, Bypass u8, Mode u32, length i32, data.
std::vector<uint8_t> Chunk(float fGain, uint8_t uBypass, uint32_t uMode, const std::vector<uint8_t>& data,
                           int32_t iLength = INT32_MIN)
{
    std::vector<uint8_t> chunk(4 + 1 + 4 + 4 + data.size());
    // Copied bytewise because the fields are packed: Mode starts at offset 5 and the length at 9,
    // neither aligned for a 32-bit access.
    std::memcpy(&chunk[0], &fGain, 4);
    chunk[4] = uBypass;
    std::memcpy(&chunk[5], &uMode, 4);
    // INT32_MIN stands for the true data size; another value is stored as given, which lets a test
    // claim a length of -5 with no data.
    int32_t iLen = iLength == INT32_MIN ? static_cast<int32_t>(data.size()) : iLength;
    std::memcpy(&chunk[9], &iLen, 4);
    // Copied rather than inserted: GCC 12 under ThreadSanitizer warns falsely on the inlined insert.
    std::copy(data.begin(), data.end(), chunk.begin() + 13);
    return chunk;
}
} // namespace

TEST_F(StateChunk, HoldsTheStateParametersThenTheElementsData)
{
    Make();
    EXPECT_EQ(m_pPlugin->GetStateSize(), 4u + 1u + 4u + 4u + 6u);
    Element().SetFloat(true, 0, 0.25f);
    Element().SetBool(true, 0, true);
    Element().SetUint(true, 0, 3);
    Element().m_data = {10, 11, 12, 13, 14, 15};
    bool bOk = false;
    std::vector<uint8_t> chunk = GetState(19, &bOk);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(chunk, Chunk(0.25f, 1, 3, {10, 11, 12, 13, 14, 15}));

    std::vector<uint8_t> defaults(19, 0xEE);
    EXPECT_TRUE(m_pPlugin->GetDefaultState(19, defaults.data()));
    // Gain 0.5, Bypass 0 and Mode 2 are the defaults the fake element declares; the length word
    // still says 6.
    std::vector<uint8_t> expected = Chunk(0.5f, 0, 2, std::vector<uint8_t>(6, 0xEE));
    EXPECT_EQ(defaults, expected) << "an element's default data leaves the buffer as it was";
}

TEST_F(StateChunk, AWrongSizeFailsWhereTheChunkEnds)
{
    Make();
    Element().m_data = {1, 2, 3, 4, 5, 6};
    bool bOk = true;
    std::vector<uint8_t> shortChunk = GetState(18, &bOk);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(shortChunk[12], 0) << "the length word was written";
    EXPECT_EQ(shortChunk[13], 0xEE) << "the data did not fit and was not written";
    std::vector<uint8_t> longChunk = GetState(20, &bOk);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(longChunk[18], 6) << "a larger buffer is written whole and still fails";
}

TEST_F(StateChunk, LoadingSetsTheValuesAndTellsTheHostOfEachChange)
{
    m_setup.uElements = 2;
    Make();
    // Gain here equals its default of 0.5, as do Bypass and Mode in the second element, so those
    // three must cause no host call.
    std::vector<uint8_t> chunk = Chunk(0.5f, 2, 1, {7, 7, 7, 7, 7, 7});
    std::vector<uint8_t> second = Chunk(0.75f, 0, 2, {8, 8, 8, 8, 8, 8});
    chunk.insert(chunk.end(), second.begin(), second.end());
    StateCommandRecord state{3, 0, static_cast<uint32_t>(chunk.size()), chunk.data(), 0.0f, 0};
    EXPECT_EQ(Call(22, 1, &state), 0);
    EXPECT_EQ(state.bFailed, 0);
    EXPECT_TRUE(Element(0).GetBool(true, 0)) << "any non-zero byte is true";
    EXPECT_EQ(Element(0).GetUint(true, 0), 1u);
    EXPECT_EQ(Element(1).GetFloat(true, 0), 0.75f);
    EXPECT_EQ(Element(0).m_data, std::vector<uint8_t>(6, 7));
    EXPECT_EQ(Element(1).m_data, std::vector<uint8_t>(6, 8));
    // Bypass (2) and Mode (4) of the first element, Gain (5) of the second.
    ASSERT_EQ(m_host.calls.size(), 3u);
    // The second number is the new value as float bits: 0x3F800000 is 1.0, for the uint Mode as
    // well, and 0x3F400000 is 0.75.
    const uint32_t expected[3][2] = {{2, 0x3F800000}, {4, 0x3F800000}, {5, 0x3F400000}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_host.calls[i].auWords[0], 1u);
        EXPECT_EQ(m_host.calls[i].auWords[1], expected[i][0]);
        EXPECT_EQ(m_host.calls[i].auWords[2], expected[i][1]);
    }
    m_host.calls.clear();
    EXPECT_EQ(Call(22, 1, &state), 0);
    EXPECT_TRUE(m_host.calls.empty()) << "unchanged values are not told";
}

TEST_F(StateChunk, AChunkCutShortAppliesWhatItHolds)
{
    m_setup.bVariableSize = true; // no fixed size to refuse the chunk at once
    Make();
    Element().m_data = {1, 1, 1, 1, 1, 1};
    std::vector<uint8_t> chunk = Chunk(0.25f, 1, 3, {9, 9, 9, 9, 9, 9});
    // Eleven bytes hold Gain, Bypass and Mode (9 bytes) but just 2 of the 4 length bytes.
    EXPECT_FALSE(m_pPlugin->SetState(11, chunk.data()));
    EXPECT_EQ(Element().GetUint(true, 0), 3u);
    EXPECT_EQ(Element().m_data, std::vector<uint8_t>(6, 1)) << "cut inside the length word: data untouched";
    EXPECT_FALSE(m_pPlugin->SetState(3, chunk.data()));

    std::vector<uint8_t> negative = Chunk(0.25f, 1, 3, {}, -5);
    EXPECT_FALSE(m_pPlugin->SetState(static_cast<uint32_t>(negative.size()), negative.data()));
    std::vector<uint8_t> longer = chunk;
    longer.push_back(0);
    EXPECT_FALSE(m_pPlugin->SetState(static_cast<uint32_t>(longer.size()), longer.data()));
    EXPECT_EQ(Element().m_data, std::vector<uint8_t>(6, 9)) << "a longer chunk is applied, then fails";
}

TEST_F(StateChunk, AFixedSizeIsCheckedBeforeAnythingIsRead)
{
    m_setup.bVariableSize = false;
    Make();
    // 13 + 5 makes 18 bytes where the fixed size is 19, so Gain must keep 0.5 instead of taking
    // 0.25.
    std::vector<uint8_t> chunk = Chunk(0.25f, 1, 3, {9, 9, 9, 9, 9});
    EXPECT_FALSE(m_pPlugin->SetState(static_cast<uint32_t>(chunk.size()), chunk.data()));
    EXPECT_EQ(Element().GetFloat(true, 0), 0.5f);
    bool bEqual = false;
    EXPECT_FALSE(m_pPlugin->CompareState(static_cast<uint32_t>(chunk.size()), chunk.data(), 0.0f, bEqual));
}

TEST_F(StateChunk, AVariableSizeIsAskedAnewEveryTime)
{
    m_setup.bVariableSize = true;
    Make();
    EXPECT_EQ(m_pPlugin->GetStateSize(), 19u);
    Element().m_data.resize(100);
    EXPECT_EQ(m_pPlugin->GetStateSize(), 113u);
    // The element holds 100 bytes by now, yet a chunk with 3 must load, since the element adopts
    // the incoming length.
    std::vector<uint8_t> chunk = Chunk(0.25f, 1, 3, {9, 9, 9});
    EXPECT_TRUE(m_pPlugin->SetState(static_cast<uint32_t>(chunk.size()), chunk.data()));
}

TEST_F(StateChunk, ComparingHonoursTheToleranceForFloatsOnly)
{
    Make();
    // These bytes differ from the 9s in the chunks below, yet some cases expect equality: element
    // data takes no part in the comparison.
    Element().m_data = {1, 2, 3, 4, 5, 6};
    struct Case
    {
        float fGain;
        uint8_t uBypass;
        uint32_t uMode;
        bool bEqual;
    };
    // Against Gain 0.5 with tolerance 0.1, 0.55 is 0.05 away and equal, while 0.70 is 0.2 away and
    // not. Mode 3 against 2 gets no tolerance, and a NaN Gain counts as equal.
    const Case cases[] = {
        {0.55f, 0, 2, true}, {0.70f, 0, 2, false}, {0.45f, 0, 2, true},
        {0.5f, 1, 2, false}, {0.5f, 0, 3, false},  {std::nanf(""), 0, 2, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> chunk = Chunk(c.fGain, c.uBypass, c.uMode, {9, 9, 9, 9, 9, 9});
        // bEqual starts at 7 so that a written 0 or 1 can be told from no write.
        StateCommandRecord state{4, 0, static_cast<uint32_t>(chunk.size()), chunk.data(), 0.1f, 7};
        EXPECT_EQ(Call(22, 1, &state), 0);
        EXPECT_EQ(state.bFailed, 0);
        EXPECT_EQ(state.bEqual, c.bEqual ? 1u : 0u) << c.fGain << " " << int(c.uBypass) << " " << c.uMode;
    }
    std::vector<uint8_t> cut = Chunk(0.5f, 0, 2, {});
    // Eight bytes end inside Mode, which covers offsets 5 to 8.
    StateCommandRecord state{4, 0, 8, cut.data(), 0.1f, 7};
    EXPECT_EQ(Call(22, 1, &state), 0);
    EXPECT_EQ(state.bFailed, 1);
    EXPECT_EQ(state.bEqual, 7u) << "not written when the comparison failed";
}
