// A kit is outside input (a host's state chunk): values that are not numbers never reach the
// engine, and a channel slot that gets a new channel starts from clean filter state.
#include "drum/state/DrumConstants.h"
#include "drum/state/DrumState.h"
#include "support/TestSupport.h"

#include "DrumStateFixture.h"
#include "SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using DSP::Drum::DrumState;

namespace
{
class KitValues : public DrumStateTest::DrumStateFixture
{
protected:
    KitValues()
    {
        SampleFiles::WriteWav16(strSample, 1, 44100, 4000,
                                [](uint32_t, uint32_t f) { return std::sin(f * 0.3) * 0.5; });
    }

    // The kit of one channel with the sample on every quarter note of pattern 0; the setter
    // may change the channel before it is written.
    std::vector<uint8_t> Kit(void (*pfnChange)(DrumState&, DSP::Drum::ChannelID) = nullptr)
    {
        DrumState state(nullptr, nullptr);
        state.AddChannel(FilePath(strSample.c_str()), false, checked_uint(0));
        const DSP::Drum::ChannelID id = state.GetChannelAt(0)->m_ID;
        for (uint32_t uStep : {0u, 16u, 32u, 48u})
            state.SetStep(id, uStep, 127);
        if (pfnChange)
            pfnChange(state, id);
        std::vector<uint8_t> bytes(state.GetStateSize());
        state.SerializeKit(uint32_t(bytes.size()), bytes.data());
        return bytes;
    }

    // Plays a bar on the drum's own clock; true when every output sample is finite, and at
    // least one is not silent.
    bool PlaysFinite()
    {
        State().SetSlaveToHost(false);
        State().SetShuttleState(1);
        std::vector<float> left(512), right(512);
        float* buffers[] = {left.data(), right.data()};
        bool bFinite = true, bSound = false;
        for (int b = 0; b < 180; ++b)
        {
            Drum().AdvanceClock(512);
            host.ProcessLocked(Drum(), 512, buffers);
            for (float f : left)
            {
                bFinite = bFinite && std::isfinite(f);
                bSound = bSound || f != 0.0f;
            }
        }
        State().SetShuttleState(0);
        Idle();
        return bFinite && bSound;
    }

    TestSupport::TempDir dir;
    std::string strSample = (dir.Path() / "sine.wav").string();
};

// Where the kits differ: the bytes of the value that the change touched.
std::vector<size_t> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

// The big-endian float of the value found at the first differing byte (a float's sign and
// exponent byte always differ for the values used) made a NaN.
void PutNaN(std::vector<uint8_t>& kit, size_t uAt)
{
    const uint8_t nan[4] = {0x7F, 0xC0, 0x00, 0x00};
    std::memcpy(kit.data() + uAt, nan, 4);
}
} // namespace

TEST_F(KitValues, ValuesThatAreNotNumbersNeverReachTheSoundAndTheNextKitPlaysClean)
{
    const std::vector<uint8_t> clean = Kit();
    struct Field
    {
        const char* pszName;
        void (*pfnChange)(DrumState&, DSP::Drum::ChannelID);
    } fields[] = {
        {"volume", [](DrumState& s, DSP::Drum::ChannelID id) { s.SetChannelVolume(id, -64.0f); }},
        {"pan", [](DrumState& s, DSP::Drum::ChannelID id) { s.SetChannelPan(id, -64.0f); }},
        {"high-pass", [](DrumState& s, DSP::Drum::ChannelID id) { s.SetChannelHighpass(id, 8000.0f); }},
        {"low-pass", [](DrumState& s, DSP::Drum::ChannelID id) { s.SetChannelLowpass(id, 8000.0f); }},
    };
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.pszName);
        const std::vector<size_t> at = Differences(clean, Kit(field.pfnChange));
        ASSERT_FALSE(at.empty());
        std::vector<uint8_t> damaged = clean;
        PutNaN(damaged, at.front());

        ASSERT_TRUE(State().ParseKit(true, uint32_t(damaged.size()), damaged.data(), {}, false));
        const DSP::Drum::ChannelState& channel = *State().GetChannelAt(0);
        for (float f : {channel.m_fVolume, channel.m_fPan, channel.m_fHighpass, channel.m_fLowpass})
            EXPECT_FALSE(std::isnan(f));
        EXPECT_TRUE(PlaysFinite() || channel.m_fVolume == 0.0f);
        ASSERT_TRUE(State().ParseKit(true, uint32_t(clean.size()), clean.data(), {}, false));
        EXPECT_TRUE(PlaysFinite());
    }
}

TEST_F(KitValues, SettersKeepValuesThatAreNotNumbersOutOfTheDocument)
{
    const std::vector<uint8_t> clean = Kit();
    ASSERT_TRUE(State().ParseKit(true, uint32_t(clean.size()), clean.data(), {}, false));
    const DSP::Drum::ChannelID id = State().GetChannelAt(0)->m_ID;
    State().SetChannelVolume(id, NAN);
    State().SetChannelPan(id, NAN);
    State().SetChannelHighpass(id, NAN);
    State().SetChannelLowpass(id, NAN);
    State().SetChannelDecay(id, NAN);
    State().SetTempo(NAN, DrumState::TempoSource::User, DrumState::Dirtying::Mark);
    const DSP::Drum::ChannelState& channel = *State().GetChannelAt(0);
    EXPECT_EQ(channel.m_fVolume, DSP::Drum::VolumeRange.fallback);
    EXPECT_EQ(channel.m_fPan, 0.0f);
    EXPECT_EQ(channel.m_fHighpass, 20.0f) << "open";
    EXPECT_EQ(channel.m_fLowpass, 19000.0f) << "open";
    EXPECT_EQ(channel.m_fDecay, 1.0f) << "no decay";
    EXPECT_EQ(State().GetTempo(), 120.0);
    State().SetChannelVolume(id, 0.5f);
    EXPECT_TRUE(PlaysFinite());
}
