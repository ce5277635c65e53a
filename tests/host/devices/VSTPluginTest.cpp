/*
 * Drives the VST 2 plug-in wrapper against a configurable test effect, then against real plug-ins
 * installed on the system. In the fixture tests a configuration is set first, the wrapper is built
 * on the same library, and the effect's log shows which calls, events and frames reached it. That
 * works because both sides share one loaded copy of the library and so one log. The tests on real
 * plug-ins have no such log and judge by audio output, descriptors and folder order; they are
 * skipped when the packages are absent, except under CI, where that is a failure.
 */
#include "host/devices/MIDIEvent.h"
#include "host/devices/PluginManager.h"
#include "host/devices/VSTPlugin.h"

#include "fixtures/TestEffectControl.h"
#include "support/AllocationCounter.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include "BuildPaths.h"

namespace VST2 = Travik::VST2;

namespace
{
const char* const kEffectPath = TAMBORO_TEST_VST_DIR "TestEffect.so";

// Holds the test effect library open beside the plug-in (one copy in the process) and
// reaches its control functions.
class VSTPluginTest : public ::testing::Test
{
protected:
    // Runs before each test. The ASSERT checks end the test at once if the library or a control
    // function is absent, since the helpers below call through these pointers unchecked.
    void SetUp() override
    {
        m_pHandle = dlopen(kEffectPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_pHandle, nullptr) << dlerror();
        m_configure = reinterpret_cast<TestEffectConfigureProc>(dlsym(m_pHandle, "TestEffectConfigure"));
        m_log = reinterpret_cast<TestEffectLogProc>(dlsym(m_pHandle, "TestEffectLog"));
        ASSERT_NE(m_configure, nullptr);
        ASSERT_NE(m_log, nullptr);
    }
    // Also runs when SetUp failed, hence the null check. A plug-in made in the test body is
    // already destroyed by then, because it is a local of that body.
    void TearDown() override
    {
        if (m_pHandle != nullptr)
            dlclose(m_pHandle);
    }

    // The configuration must be in place before the constructor runs, because the constructor
    // already opens the effect. Tests that call this more than once count on the log starting
    // afresh each time: the calls of an earlier plug-in must not show up in the next one's list.
    std::unique_ptr<Travik::VSTPlugin> Make(const TestEffectConfig& config, const checked_uint& uBlockSize = 512,
                                            bool bScanOnly = false, uint32_t uChannelConfig = 1)
    {
        m_configure(&config);
        return std::make_unique<Travik::VSTPlugin>(FilePath(kEffectPath), 44100, uChannelConfig, bScanOnly, uBlockSize);
    }
    TestEffectLogRecord& Log() { return *m_log(); }
    std::vector<int32_t> Opcodes()
    {
        std::vector<int32_t> opcodes;
        for (const TestEffectCall& call : Log().calls)
            opcodes.push_back(call.iOpcode);
        return opcodes;
    }
    // Runs through the whole log without stopping, so the latest match wins; null means the effect
    // never got that opcode. The pointer leads into the log's own list, so use it before calling
    // the effect again, as a growing list may move its entries.
    const TestEffectCall* LastCall(int32_t iOpcode)
    {
        const TestEffectCall* pFound = nullptr;
        for (const TestEffectCall& call : Log().calls)
            if (call.iOpcode == iOpcode)
                pFound = &call;
        return pFound;
    }

    // This handle keeps the library loaded after a plug-in has closed its own, so the two function
    // pointers and the log stay usable once the plug-in is gone.
    void* m_pHandle = nullptr;
    TestEffectConfigureProc m_configure = nullptr;
    TestEffectLogProc m_log = nullptr;
};

// Gives each frame its own value, so a shifted or repeated block is noticed: Ramp(64, 2.0f) runs
// from 2.000 to 2.063.
std::vector<float> Ramp(uint32_t uFrames, float fStart)
{
    std::vector<float> ramp(uFrames);
    for (uint32_t f = 0; f < uFrames; ++f)
        ramp[f] = fStart + float(f) * 0.001f;
    return ramp;
}
} // namespace

TEST_F(VSTPluginTest, OpensAndPreparesTheEffectThenClosesItOnDestruction)
{
    struct Case
    {
        checked_uint uBlockSize;
        intptr_t expectedBlock;
    };
    // A given block size is announced as it is; a default-constructed one is announced as 65536.
    for (const Case& c : {Case{checked_uint(512), 512}, Case{checked_uint(), 65536}})
    {
        TestEffectConfig config;
        config.iOutputs = 3;
        std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(config, c.uBlockSize);
        ASSERT_TRUE(pPlugin->IsValid());
        EXPECT_TRUE(pPlugin->IsVSTPlugin());
        // Block size, sample rate and output connections are all announced before the effect is
        // resumed. With three outputs the log reads: 0 open, 1 block size, 2 sample rate, 3 to 5
        // outputs, 6 resume, 7 category. The indexes used below rest on this order.
        const std::vector<int32_t> expected = {VST2::effOpen,          VST2::effSetBlockSize,   VST2::effSetSampleRate,
                                               VST2::effConnectOutput, VST2::effConnectOutput,  VST2::effConnectOutput,
                                               VST2::effMainsChanged,  VST2::effGetPlugCategory};
        EXPECT_EQ(Opcodes(), expected);
        const std::vector<TestEffectCall>& calls = Log().calls;
        ASSERT_EQ(calls.size(), expected.size());
        EXPECT_EQ(calls[1].value, c.expectedBlock);
        EXPECT_EQ(calls[2].fOpt, 44100.0f);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(calls[3 + size_t(i)].iIndex, i);
            EXPECT_EQ(calls[3 + size_t(i)].value, 1);
        }
        EXPECT_EQ(calls[6].value, 1); // resumed
        EXPECT_EQ(Log().iOpenEffects, 1);
        // The log can still be read after this, because the fixture holds the library open.
        // effClose has to be the very last call the effect receives.
        pPlugin.reset();
        EXPECT_EQ(Log().calls.back().iOpcode, VST2::effClose);
        EXPECT_EQ(Log().iOpenEffects, 0);
    }

    // A scan opens and checks the effect but does not prepare it.
    std::unique_ptr<Travik::VSTPlugin> pScanned = Make(TestEffectConfig(), 512, true);
    EXPECT_TRUE(pScanned->IsValid());
    EXPECT_EQ(LastCall(VST2::effSetBlockSize), nullptr);
    EXPECT_EQ(LastCall(VST2::effMainsChanged), nullptr);
}

TEST_F(VSTPluginTest, TheHostAnswersTheEffectAsTravikWithAFixedTransport)
{
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(TestEffectConfig());
    ASSERT_TRUE(pPlugin->IsValid());
    // The test effect asks the host these questions itself and keeps the answers in its log, so
    // they are read from there and not from the plug-in.
    const TestEffectLogRecord& log = Log();
    EXPECT_EQ(log.iHostVersion, 2400);
    EXPECT_EQ(log.iVendorVersion, 1000);
    EXPECT_STREQ(log.szVendor, "Travik");
    EXPECT_STREQ(log.szProduct, "Travik");
    EXPECT_EQ(log.iSampleRateInEntry, 44100); // found through the plug-in being loaded
    EXPECT_EQ(log.iSampleRate, 44100);
    EXPECT_EQ(log.iInputPinAnswer, 0);
    EXPECT_EQ(log.dTempo, 120.0);
    EXPECT_EQ(log.dTimeSampleRate, 44100.0);
    EXPECT_EQ(log.iTimeFlags, VST2::kVstTransportPlaying);
    EXPECT_EQ(log.iTimeSigNumerator, 4);
    EXPECT_EQ(log.iTimeSigDenominator, 4);

    // Without an effect only the host-wide questions have answers.
    char szVendor[64] = {};
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f), 1000);
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterGetVendorString, 0, 0, szVendor, 0.0f), 1);
    EXPECT_STREQ(szVendor, "Travik");
    // The same kind of question with no buffer to write to is answered 0, and nothing is written
    // through the null pointer.
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterGetProductString, 0, 0, nullptr, 0.0f), 0);
    // Sample rate and time belong to one plug-in, and a null effect leads to none, so both answers
    // are 0.
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(Travik::VSTPlugin::HostCallback(nullptr, VST2::audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);

    // The effect asked for idle calls at its opening; its answer 0 ends them.
    pPlugin->Idle();
    pPlugin->Idle();
    size_t nIdle = 0;
    for (const TestEffectCall& call : Log().calls)
        nIdle += call.iOpcode == VST2::effIdle ? 1 : 0;
    EXPECT_EQ(nIdle, 1u);
}

TEST_F(VSTPluginTest, EffectsItCannotHostLeaveThePlugInInvalidAndClosed)
{
    struct Case
    {
        const char* szWhat;
        TestEffectConfig config;
        const char* szPath;
    };
    // Each configuration differs from the default in one setting, so a refusal can only come from
    // that setting.
    TestEffectConfig noEditor;
    noEditor.iFlags = 0;
    TestEffectConfig tooManyOutputs;
    tooManyOutputs.iOutputs = 2049;
    TestEffectConfig tooManyInputs;
    tooManyInputs.iInputs = 2049;
    TestEffectConfig noReplacing;
    noReplacing.bNoReplacing = true;
    TestEffectConfig noEffect;
    noEffect.bNullEffect = true;
    const Case cases[] = {
        {"no editor", noEditor, kEffectPath},
        {"more than 2048 outputs", tooManyOutputs, kEffectPath},
        {"more than 2048 inputs", tooManyInputs, kEffectPath},
        {"no replacing processing", noReplacing, kEffectPath},
        {"no effect", noEffect, kEffectPath},
        {"no library", TestEffectConfig(), "/nonexistent/Effect.so"},
        {"no entry", TestEffectConfig(), TAMBORO_TEST_ELEMENTS_DIR "ThreeElements.so"},
    };
    for (const Case& c : cases)
    {
        // Set for the two cases with another path as well, so that the log read below does not
        // depend on the case before.
        m_configure(&c.config);
        Travik::VSTPlugin plugin(FilePath(c.szPath), 44100, 1, false, checked_uint(512));
        EXPECT_FALSE(plugin.IsValid()) << c.szWhat;
        // The plug-in object still exists here, so an effect refused after it was opened must have
        // been closed by the constructor already, not later by the destructor.
        EXPECT_EQ(Log().iOpenEffects, 0) << c.szWhat;
    }
    // 2048 outputs are still hosted.
    TestEffectConfig most;
    // With 2049 refused above, this pins the limit to exactly 2048.
    most.iOutputs = 2048;
    EXPECT_TRUE(Make(most)->IsValid());
}

TEST_F(VSTPluginTest, ProgramsAreNamedAndStoredAndTheCurrentProgramStays)
{
    TestEffectConfig config;
    config.iPrograms = 3;
    config.iCurrentProgram = 1;
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(config);
    ASSERT_EQ(pPlugin->GetProgramCount(), 3);
    // Only program 1 has a name of its own. The others are named from their index plus one, so
    // index 0 becomes "Program 1" and index 2 becomes "Program 3". Index 3 lies past the end and
    // gives an empty string.
    EXPECT_EQ(pPlugin->GetProgramName(0), String("Program 1"));
    EXPECT_EQ(pPlugin->GetProgramName(1), String("B"));
    EXPECT_EQ(pPlugin->GetProgramName(2), String("Program 3"));
    EXPECT_TRUE(pPlugin->GetProgramName(3).IsEmpty());
    // Making the plug-in leaves the effect on the program it had before: the last effSetProgram
    // carries 1, and parameter 0 still has that program's value, 0.2.
    ASSERT_NE(LastCall(VST2::effSetProgram), nullptr);
    EXPECT_EQ(LastCall(VST2::effSetProgram)->value, 1); // the program current before
    EXPECT_FLOAT_EQ(pPlugin->GetParameter(true, 0), 0.2f);

    // The stored values of program 2 start at 0.3 and rise by 0.01 with each parameter, so the
    // four are 0.30, 0.31, 0.32 and 0.33.
    EXPECT_TRUE(pPlugin->SelectProgram(2));
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(pPlugin->GetParameter(true, k), 0.3f + float(k) * 0.01f) << k;
    EXPECT_FALSE(pPlugin->SelectProgram(3));

    // An effect with 300 programs is treated as having none: the count is 0, and even index 5,
    // which the effect itself would have, is refused.
    config.iPrograms = 300;
    std::unique_ptr<Travik::VSTPlugin> pMany = Make(config);
    EXPECT_EQ(pMany->GetProgramCount(), 0);
    EXPECT_FALSE(pMany->SelectProgram(5));
}

TEST_F(VSTPluginTest, StateIsEveryParameterAsFourBytesOrTheEffectsChunk)
{
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(TestEffectConfig());
    std::vector<uint8_t> state;
    pPlugin->GetState(true, state);
    // Four parameters of four bytes each make 16.
    ASSERT_EQ(state.size(), 16u);
    // Little-endian 32-bit floats: the bytes 0, 0, 0x80, 0x3F read as 0x3F800000, which is 1.0.
    // The other three groups are 0.5, 0.25 and 0.
    const std::vector<uint8_t> values = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0, 0};
    // One byte short is refused as a whole. The automation flag checked next is still false, so
    // the values were not passed on up to the point where the effect reports a change.
    EXPECT_FALSE(pPlugin->SetState(true, 15, values.data()));
    EXPECT_FALSE(pPlugin->IsParameterAutomated());
    ASSERT_TRUE(pPlugin->SetState(true, 16, values.data()));
    const float expected[] = {1.0f, 0.5f, 0.25f, 0.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pPlugin->GetParameter(false, k), expected[k]) << k;
    EXPECT_TRUE(pPlugin->IsParameterAutomated()); // the effect reports parameter 3
    // An empty state is accepted, and its null pointer must not be read.
    EXPECT_TRUE(pPlugin->SetState(true, 0, nullptr));

    TestEffectConfig chunky;
    chunky.iFlags = VST2::effFlagsHasEditor | VST2::effFlagsProgramChunks;
    std::unique_ptr<Travik::VSTPlugin> pChunky = Make(chunky);
    ASSERT_TRUE(pChunky->HasProgramChunks());
    // The vector still holds the 16 bytes from before, so GetState has to replace the content, not
    // append to it.
    pChunky->GetState(true, state);
    EXPECT_EQ(state, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // The length differs from the 5 bytes the effect hands out, yet all 7 are passed on: judging a
    // chunk is left to the effect.
    const uint8_t bytes[7] = {};
    EXPECT_TRUE(pChunky->SetState(true, 7, bytes));
    EXPECT_EQ(Log().uLastChunkSize, 7u);
}

TEST_F(VSTPluginTest, NamesTextsAndEditorSize)
{
    TestEffectConfig config;
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(config);
    EXPECT_EQ(pPlugin->GetName(), String("TestEffect")); // the file name without ".so"
    int iWidth = 0;
    int iHeight = 0;
    // The effect gives no rectangle in this configuration, so both sides fall back to 500. Further
    // down it answers, and its own 400 by 300 is used.
    pPlugin->GetEditorSize(iWidth, iHeight);
    EXPECT_EQ(iWidth, 500);
    EXPECT_EQ(iHeight, 500);
    EXPECT_EQ(pPlugin->GetParameterName(0), String("Gain"));
    EXPECT_EQ(pPlugin->GetParameterLabel(0), String("dB"));
    // A parameter for which the effect gives no name is called "Unknown", while a missing label
    // simply stays empty.
    EXPECT_EQ(pPlugin->GetParameterName(1), String("Unknown"));
    EXPECT_TRUE(pPlugin->GetParameterLabel(1).IsEmpty());
    EXPECT_EQ(pPlugin->GetParameterInfo(3).iKind, DSP::ParameterInfo::Float);
    EXPECT_EQ(pPlugin->GetParameterInfo(3).fMax, 1.0f);
    // Beyond the effect's parameters the effect is not asked.
    const size_t nCalls = Log().calls.size();
    for (int iIndex : {-1, 4, 1000})
    {
        EXPECT_TRUE(pPlugin->GetParameterName(iIndex).IsEmpty()) << iIndex;
        EXPECT_TRUE(pPlugin->GetParameterLabel(iIndex).IsEmpty()) << iIndex;
        EXPECT_EQ(pPlugin->GetParameterInfo(iIndex).iKind, DSP::ParameterInfo::Undeclared) << iIndex;
    }
    EXPECT_EQ(Log().calls.size(), nCalls);

    config.bAnswersName = true;
    config.bAnswersRect = true;
    std::unique_ptr<Travik::VSTPlugin> pNamed = Make(config);
    EXPECT_EQ(pNamed->GetName(), String("Test Effect"));
    pNamed->GetEditorSize(iWidth, iHeight);
    EXPECT_EQ(iWidth, 400);
    EXPECT_EQ(iHeight, 300);
}

TEST_F(VSTPluginTest, MidiEventsReachTheEffectInBatchesOfAHundredWithTheirFrameOffsets)
{
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(TestEffectConfig());
    std::vector<Travik::MIDIEvent> events(250);
    // Times are in milliseconds: 10 ms at 44100 Hz is 10 * 44.1 = 441 frames.
    events[0].dTime = 10.0; // 441 frames at 44.1 kHz
    events[0].uCommand = 0x90;
    events[0].uChannel = 3;
    events[0].uData1 = 60;
    events[0].uData2 = 100;
    // A time before the block is clamped to frame 0.
    events[1].dTime = -5.0;
    // 1e12 ms would be 4.41e13 frames, far above INT32_MAX (2147483647), so the offset is clamped
    // there. A plain conversion could not hold the value.
    events[249].dTime = 1e12;
    {
        // The event list is built before counting starts, so the count covers ProcessMidi alone:
        // even 250 events in three batches must not allocate.
        TestSupport::AllocationCounter counter;
        pPlugin->ProcessMidi(uint32_t(events.size()), events.data());
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(Log().eventBatches, (std::vector<int32_t>{100, 100, 50}));
    ASSERT_EQ(Log().deltaFrames.size(), 250u);
    EXPECT_EQ(Log().deltaFrames[0], 441);
    EXPECT_EQ(Log().deltaFrames[1], 0);
    EXPECT_EQ(Log().deltaFrames[2], 0);
    EXPECT_EQ(Log().deltaFrames[249], INT32_MAX); // never negative
    // The status byte joins command and channel: 0x90 | 3 = 0x93.
    EXPECT_EQ(Log().midiBytes[0], 0x93);
    EXPECT_EQ(Log().midiBytes[1], 60);
    EXPECT_EQ(Log().midiBytes[2], 100);
    // With no events the effect is not called at all, so there are still three batches.
    pPlugin->ProcessMidi(0, nullptr);
    EXPECT_EQ(Log().eventBatches.size(), 3u);
}

// Output k of the test effect is input k + 10 (k + 1); output 0 also takes every input
// that has no output of its own.
TEST_F(VSTPluginTest, TheEffectsOutputsReachTheCallersChannels)
{
    struct Case
    {
        const char* szWhat;
        int32_t iInputs;
        int32_t iOutputs;
        int32_t iFlags;
        uint32_t uChannels;
        // expected channel c = sum of the inputs named + constant
        std::vector<std::vector<uint32_t>> inputsOf;
        std::vector<float> constants;
    };
    // In these cases the outputs go to channels one to one only when both counts match; otherwise
    // output 0 is copied to every channel and output 1 is dropped. With four inputs and two
    // outputs, inputs 2 and 3 have no output of their own and join output 0. For a synth the
    // inputs are silent, which leaves the constants 10 and 20.
    const Case cases[] = {
        {"one output, two channels", 1, 1, 1, 2, {{0}, {0}}, {10, 10}},
        {"two outputs, one channel", 2, 2, 1, 1, {{0}}, {10}},
        {"two outputs, six channels", 2, 2, 1, 6, {{0}, {0}, {0}, {0}, {0}, {0}}, {10, 10, 10, 10, 10, 10}},
        {"four inputs, two outputs", 4, 2, 1, 4, {{0, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 2, 3}}, {10, 10, 10, 10}},
        {"two outputs, two channels", 2, 2, 1, 2, {{0}, {1}}, {10, 20}},
        {"a synth hears nothing", 2, 2, VST2::effFlagsHasEditor | VST2::effFlagsIsSynth, 2, {{}, {}}, {10, 20}},
    };
    const uint32_t uFrames = 64;
    for (const Case& c : cases)
    {
        TestEffectConfig config;
        config.iInputs = c.iInputs;
        config.iOutputs = c.iOutputs;
        config.iFlags = c.iFlags;
        std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(config);
        ASSERT_TRUE(pPlugin->IsValid()) << c.szWhat;
        std::vector<std::vector<float>> buffers;
        std::vector<float*> pointers;
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            buffers.push_back(Ramp(uFrames, float(ch + 1)));
        // Process overwrites the caller's buffers with its output, so the inputs are copied first;
        // the expected sums need them.
        const std::vector<std::vector<float>> inputs = buffers;
        for (std::vector<float>& buffer : buffers)
            pointers.push_back(buffer.data());
        {
            // Only Process lies in this scope, as setup and checks allocate themselves.
            TestSupport::AllocationCounter counter;
            pPlugin->Process(uFrames, c.uChannels, pointers.data());
            EXPECT_EQ(counter.Count(), 0u) << c.szWhat;
        }
        // Steps of 21 test frames 0, 21, 42 and 63, so both the first and the last are covered.
        // For "four inputs, two outputs" at frame 21, the sum is 1.021 + 3.021 + 4.021 + 10 =
        // 18.063 in all four channels.
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            for (uint32_t f = 0; f < uFrames; f += 21)
            {
                float fExpected = c.constants[ch];
                for (uint32_t i : c.inputsOf[ch])
                    fExpected += inputs[i][f];
                EXPECT_FLOAT_EQ(buffers[ch][f], fExpected) << c.szWhat << ", channel " << ch << ", frame " << f;
            }
    }
}

TEST_F(VSTPluginTest, BlocksLongerThanTheAnnouncedSizeAreProcessedInSlices)
{
    std::unique_ptr<Travik::VSTPlugin> pPlugin = Make(TestEffectConfig(), 512);
    const uint32_t uFrames = 1300;
    std::vector<float> left = Ramp(uFrames, 0.0f);
    std::vector<float> right = Ramp(uFrames, 1.0f);
    float* pointers[2] = {left.data(), right.data()};
    pPlugin->Process(uFrames, 2, pointers);
    // 512 + 512 + 276 = 1300, so the effect never gets more frames at once than it was told to
    // expect.
    EXPECT_EQ(Log().processedFrames, (std::vector<int32_t>{512, 512, 276}));
    // Every frame is compared, because a slice that read or wrote at the wrong offset would break
    // the ramp at 512 or 1024.
    for (uint32_t f = 0; f < uFrames; ++f)
    {
        ASSERT_FLOAT_EQ(left[f], float(f) * 0.001f + 10.0f) << f;
        ASSERT_FLOAT_EQ(right[f], 1.0f + float(f) * 0.001f + 20.0f) << f;
    }

    // Without buffers the outputs stay in the plug-in for CopyOutputs.
    pPlugin->Process(100, 0, nullptr);
    std::vector<float> out(100, -1.0f);
    float* pOut = out.data();
    pPlugin->CopyOutputs(100, 1, 1, &pOut);
    EXPECT_EQ(out[0], 20.0f);
    EXPECT_EQ(out[99], 20.0f);
    // Refilled with -1 so that a refused copy can be told from one that wrote something: the value
    // must still be there after both calls.
    out.assign(100, -1.0f);
    pPlugin->CopyOutputs(101, 1, 1, &pOut); // more than was processed: nothing
    pPlugin->CopyOutputs(100, 2, 1, &pOut); // no third output: nothing
    EXPECT_EQ(out[0], -1.0f);
}

TEST_F(VSTPluginTest, ThePlugInManagerCreatesVSTPlugInsFromTheirDescriptors)
{
    TestSupport::TempDir folder;
    // Copied rather than linked, because the loader recognises a file it already holds by its
    // identity. A copy gets its own globals, so the fixture's configuration and log do not reach
    // it.
    std::filesystem::copy_file(kEffectPath, folder.Path() / "Effect.so");
    Travik::PluginManager manager;
    manager.SetScanFolders(FolderPath("/nonexistent-element-folder/"), FolderPath((folder.Str() + "/").c_str()));
    manager.ScanVST();
    ASSERT_EQ(manager.GetDescriptors().size(), 1u);
    // The copy is a library of its own, in its default configuration.
    std::unique_ptr<Travik::Plugin> pPlugin = manager.CreatePlugin(48000, 1, manager.GetDescriptors()[0], false, 256);
    ASSERT_NE(pPlugin, nullptr);
    EXPECT_TRUE(pPlugin->IsVSTPlugin());
    // The default configuration gives no effect name, so the name comes from the copied file,
    // Effect.so.
    EXPECT_EQ(pPlugin->GetName(), String("Effect"));
    EXPECT_EQ(pPlugin->GetSampleRate(), 48000.0f);
}

// A Linux VST 2 effect made by others (Debian's dragonfly-reverb-vst) runs a sox-made sine.
TEST(VSTPluginReal, AnEffectMadeElsewhereProcessesASine)
{
    const char* const szPath = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    if (!std::filesystem::exists(szPath))
    {
        // Without the package the test skips on a developer's machine but fails under CI, so that
        // a missing installation there does not go unnoticed.
        if (std::getenv("CI") != nullptr)
            FAIL() << szPath << " is missing: scripts/packages.txt installs dragonfly-reverb-vst";
        GTEST_SKIP() << szPath << " is not installed";
    }
    ASSERT_TRUE(TestSupport::HaveProgram("sox"));
    TestSupport::TempDir dir;
    const std::string strRaw = dir.Str() + "/sine.f32";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 2 -e floating-point -b 32 -t raw '" + strRaw +
                                      "' synth 0.5 sine 440 gain -6"),
              0);
    // Opened at its end, so tellg gives the size in bytes: 22050 frames * 2 channels * 4 bytes =
    // 176400.
    std::ifstream file(strRaw, std::ios::binary | std::ios::ate);
    const size_t uBytes = size_t(file.tellg());
    file.seekg(0);
    std::vector<float> interleaved(uBytes / 4, 0.0f);
    file.read(reinterpret_cast<char*>(interleaved.data()), std::streamsize(uBytes));
    const uint32_t uFrames = uint32_t(interleaved.size() / 2);
    ASSERT_EQ(uFrames, 22050u);
    std::vector<float> left(uFrames), right(uFrames);
    for (uint32_t f = 0; f < uFrames; ++f)
    {
        left[f] = interleaved[2 * f];
        right[f] = interleaved[2 * f + 1];
    }
    // Kept for the comparison at the end, since processing replaces the samples in place.
    const std::vector<float> sourceLeft = left;

    Travik::VSTPlugin plugin(FilePath(szPath), 44100, 1, false, checked_uint(512));
    ASSERT_TRUE(plugin.IsValid());
    int iInputs = 0;
    int iOutputs = 0;
    plugin.GetIOCounts(iInputs, iOutputs);
    EXPECT_EQ(iOutputs, 2);
    EXPECT_FALSE(plugin.GetName().IsEmpty());
    // 22050 frames are 43 blocks of 512 and a last one of 34, which std::min cuts to fit; a full
    // last block would run past the vectors.
    for (uint32_t uDone = 0; uDone < uFrames; uDone += 512)
    {
        float* pointers[2] = {left.data() + uDone, right.data() + uDone};
        plugin.Process(std::min(512u, uFrames - uDone), 2, pointers);
    }
    double dEnergy = 0.0;
    double dDifference = 0.0;
    for (uint32_t f = 0; f < uFrames; ++f)
    {
        // Checked before summing, because one infinite sample would let both sums below pass.
        ASSERT_TRUE(std::isfinite(left[f]) && std::isfinite(right[f])) << f;
        dEnergy += double(left[f]) * left[f] + double(right[f]) * right[f];
        dDifference += std::fabs(double(left[f]) - sourceLeft[f]);
    }
    // Both checks are needed. Silence has no energy but differs from the source, while audio
    // passed through unchanged has energy but a difference of 0.
    EXPECT_GT(dEnergy, 1.0);
    EXPECT_GT(dDifference, 1.0);
}

// The plug-in manager's standard VST folder is where Debian installs Linux VST 2 plug-ins:
// a scan finds the reverb and makes a working plug-in of it.
TEST(VSTPluginReal, TheStandardScanFindsInstalledPlugIns)
{
    if (!std::filesystem::exists("/usr/lib/lxvst/DragonflyRoomReverb-vst.so"))
    {
        if (std::getenv("CI") != nullptr)
            FAIL() << "scripts/packages.txt installs dragonfly-reverb-vst";
        GTEST_SKIP() << "dragonfly-reverb-vst is not installed";
    }
    Travik::PluginManager manager;
    // No scan folders were set, so this uses the manager's standard ones.
    manager.ScanVST();
    const Travik::PluginDescriptor* pFound = nullptr;
    for (const Travik::PluginDescriptor& descriptor : manager.GetDescriptors())
        if (descriptor.strName == String("DragonflyRoomReverb-vst"))
            pFound = &descriptor;
    // The pointer leads into the manager's own descriptor list, so it must not be used after
    // another scan.
    ASSERT_NE(pFound, nullptr);
    std::unique_ptr<Travik::Plugin> pPlugin = manager.CreatePlugin(48000, 1, *pFound, false, checked_uint(256));
    ASSERT_NE(pPlugin, nullptr);
    EXPECT_TRUE(pPlugin->IsVSTPlugin());
    EXPECT_GT(pPlugin->GetParameterCount(), 0);
}

// Plug-ins are found where Linux users and Debian's packages keep them: the two system folders,
// ~/.vst, ~/.lxvst and the folders of VST_PATH, in that order; a folder or a library reached
// twice is listed once. Each kind of folder holds a real plug-in made elsewhere, and each runs.
TEST(VSTPluginReal, EveryFolderKindIsScannedOnceInOrder)
{
    const std::filesystem::path lxvst = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    const std::filesystem::path vst = "/usr/lib/vst/MVerb-vst.so";
    if (!std::filesystem::exists(lxvst) || !std::filesystem::exists(vst))
    {
        if (std::getenv("CI") != nullptr)
            FAIL() << "scripts/packages.txt installs dragonfly-reverb-vst and dpf-plugins-vst";
        GTEST_SKIP() << "dragonfly-reverb-vst or dpf-plugins-vst is not installed";
    }
    TestSupport::TempDir home;
    TestSupport::TempDir extra;
    std::filesystem::create_directories(home.Path() / ".vst");
    std::filesystem::create_directories(home.Path() / ".lxvst");
    // These three are copies under new names and not links: a link would count as the system
    // plug-in already listed and would not show that its folder was scanned.
    std::filesystem::copy_file("/usr/lib/lxvst/DragonflyPlateReverb-vst.so", home.Path() / ".vst/UserPlate.so");
    std::filesystem::copy_file("/usr/lib/vst/3BandEQ-vst.so", home.Path() / ".lxvst/UserEQ.so");
    std::filesystem::copy_file("/usr/lib/vst/CycleShifter-vst.so", extra.Path() / "PathShifter.so");
    // A link to a system plug-in, and a link to the folder itself: both reached already.
    std::filesystem::create_symlink(vst, extra.Path() / "LinkedVerb.so");
    std::filesystem::create_directory_symlink(extra.Path(), home.Path() / "extra-link");
    TestSupport::EnvironmentGuard environment;
    environment.Set("HOME", home.Str());
    // Four entries, one of them new: the extra folder counts, the relative one is ignored,
    // /usr/lib/lxvst is a standard folder already, and extra-link leads back to the extra folder.
    // The variables are set before the manager is made, so it cannot pick up the old ones.
    environment.Set("VST_PATH",
                    extra.Str() + ":relative/ignored:/usr/lib/lxvst:" + (home.Path() / "extra-link").string());

    Travik::PluginManager manager;
    const std::vector<FolderPath> folders = manager.GetVSTFolders();
    // Makes sure the five indexes below exist. Each folder is reported with a trailing slash,
    // whether or not it was written with one.
    ASSERT_GE(folders.size(), 5u);
    EXPECT_EQ(folders[0].GetString(), String("/usr/lib/lxvst/"));
    EXPECT_EQ(folders[1].GetString(), String("/usr/lib/vst/"));
    EXPECT_EQ(folders[2].GetString(), String((home.Str() + "/.vst/").c_str()));
    EXPECT_EQ(folders[3].GetString(), String((home.Str() + "/.lxvst/").c_str()));
    EXPECT_EQ(folders[4].GetString(), String((extra.Str() + "/").c_str()));

    manager.ScanVST();
    std::vector<std::string> names;
    for (const Travik::PluginDescriptor& descriptor : manager.GetDescriptors())
        names.push_back(descriptor.strName.GetCString());
    // Gives the index only for a name that occurs exactly once. Missing and repeated names both
    // give -1, so a single check catches either fault.
    auto position = [&](const std::string& strName) {
        return std::count(names.begin(), names.end(), strName) == 1
                   ? std::find(names.begin(), names.end(), strName) - names.begin()
                   : -1;
    };
    const std::vector<std::string> inOrder = {"DragonflyRoomReverb-vst", "MVerb-vst", "UserPlate", "UserEQ",
                                              "PathShifter"};
    for (size_t i = 0; i < inOrder.size(); ++i)
    {
        ASSERT_GE(position(inOrder[i]), 0) << inOrder[i] << " is not listed once";
        if (i > 0)
        {
            // Only the relative order is compared, since other installed plug-ins may stand in
            // between.
            EXPECT_LT(position(inOrder[i - 1]), position(inOrder[i])) << inOrder[i];
        }
    }
    EXPECT_EQ(position("LinkedVerb"), -1) << "a link to a listed library is not listed again";

    for (const char* pszName : {"MVerb-vst", "UserPlate", "UserEQ", "PathShifter"})
    {
        SCOPED_TRACE(pszName);
        // names was filled from the descriptors one by one, so its positions are valid there too.
        // The loop above has already stopped the test if one of these names gave -1.
        const Travik::PluginDescriptor& descriptor = manager.GetDescriptors()[size_t(position(pszName))];
        std::unique_ptr<Travik::Plugin> pPlugin = manager.CreatePlugin(48000, 1, descriptor, false, checked_uint(256));
        ASSERT_NE(pPlugin, nullptr);
        EXPECT_TRUE(pPlugin->IsVSTPlugin());
    }
}
