/*
 * Checks that the Global element exposes no parameters or state and passes audio through
 * untouched.
 */
#include "FakeElementHost.h"

#include "dsp/element/Global.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::FakeElementHost;

TEST(GlobalElement, HasNoParametersNoStateAndLeavesTheAudioAsItWas)
{
    FakeElementHost host(true);
    DSP::Global element(&host, 48000.0f, 1);
    EXPECT_EQ(element.GetFloatCount(), 0u);
    EXPECT_EQ(element.GetBoolCount(), 0u);
    EXPECT_EQ(element.GetUintCount(), 0u);
    EXPECT_FALSE(element.HasState());
    EXPECT_EQ(element.GetStateSize(), 0u);
    char name[64] = {};
    element.GetName(sizeof name, name);
    EXPECT_STREQ(name, "Global");

    std::vector<float> left{0.25f, -0.5f, 1.0f}, right{-1.0f, 0.0f, 0.75f};
    // Process works in place, so the expected samples must be copied beforehand.
    const std::vector<float> leftBefore = left, rightBefore = right;
    float* buffers[2] = {left.data(), right.data()};
    element.Process(3, buffers);
    // Runs before the comparison, so that it too is shown to leave the samples alone.
    element.SyncParameters();
    EXPECT_EQ(left, leftBefore);
    EXPECT_EQ(right, rightBefore);
}
