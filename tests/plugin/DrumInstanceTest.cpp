// The drum machine as one instance: the plug-in core with the drum transform, element and
// drum state, driven through PluginCoreCallback with the editor-side API of the drum state
// where a user would act. The pulse runs by hand, on the test's thread.
#include "drum/engine/Drum.h"
#include "drum/plugin/Transform.h"
#include "drum/state/DrumState.h"
#include "object/Object.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginFactoryImpl.h"
#include "support/TestSupport.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
using DSP::Drum::DrumState;

// A 16-bit mono WAV of uFrames frames at 44.1 kHz, every frame at fValue.
void WriteClick(const std::string& strPath, uint32_t uFrames, float fValue)
{
    TestSupport::WriteConstantWav(strPath, uFrames, fValue);
}

std::unique_ptr<DSP::TransformBase> MakeDrumTransform(Plugin* pPlugin)
{
    return std::make_unique<DSP::Transform>(pPlugin);
}

// Answers the drum state's bounce question with a file of the test's choice.
class BounceAnswer : public Object
{
    TAMBORO_OBJECT(BounceAnswer, Object,
                   SLOTS((slotBrowseBounce, (bool, bSong), (FilePath&, pathOutput), (bool&, bSeparateChannels),
                          (DSP::Drum::BounceType&, bounceType), (const String&, strStartFile))))

public:
    BounceAnswer(DrumState& state, const std::string& strPath) : Object("Bounce Answer"), m_strPath(strPath)
    {
        Object::Connect(&state, "2sigBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)", this,
                        "1slotBrowseBounce(bool,FilePath&,bool&,DSP::Drum::BounceType&,const String&)");
    }
    void slotBrowseBounce(bool, FilePath& pathOutput, bool& bSeparateChannels, DSP::Drum::BounceType& bounceType,
                          const String&)
    {
        pathOutput = FilePath(m_strPath.c_str());
        bSeparateChannels = false;
        bounceType = DSP::Drum::kBounceWAV;
    }

private:
    std::string m_strPath;
};

// What sox says of a file: its length in frames, its peak and its rough frequency.
struct SoxView
{
    std::string strFrames;
    double dPeak = -1.0;
    double dFrequency = -1.0;
};

// The frequency is measured on the left channel over the first 0.4 seconds, where the sine
// sample sounds.
SoxView Inspect(const std::string& strFile)
{
    auto number = [&](const char* pszLabel) {
        const std::string strOut = TestSupport::CommandOutput(
            "sox '" + strFile + "' -n remix 1 trim 0 0.4 stat 2>&1 | grep '" + pszLabel + "'");
        const size_t uColon = strOut.find(':');
        return uColon == std::string::npos ? -1.0 : std::stod(strOut.substr(uColon + 1));
    };
    SoxView view;
    view.strFrames = TestSupport::CommandOutput("soxi -s '" + strFile + "'");
    view.dPeak = number("Maximum amplitude");
    view.dFrequency = number("Rough   frequency");
    return view;
}

class DrumInstance : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Plugin::SetAutomaticPulse(false);
        s_pHome = new TestSupport::TempDir;
        setenv("XDG_CONFIG_HOME", (s_pHome->Str() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_pHome->Str() + "/data").c_str(), 1);
        WriteClick(Click(), 64, 0.5f);
        // The start-up kit: 120 beats a minute, pattern 0; its first channel plays the click
        // on the quarter notes of pattern 0 and on the first step of pattern 5, two more
        // channels play it in pattern 9 only.
        DrumState startup(nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            startup.AddChannel(FilePath(Click().c_str()), false, checked_uint(0));
            if (i < 2)
                startup.SetStepInPattern(startup.GetChannelAt(0)->m_ID, 9, 0, 127);
        }
        const DSP::Drum::ChannelID id = startup.GetChannelAt(0)->m_ID;
        for (uint32_t uStep : {0u, 16u, 32u, 48u})
            startup.SetStepInPattern(id, 0, uStep, 127);
        startup.SetStepInPattern(id, 5, 0, 127);
        startup.SetTempo(120.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
        const std::string strKits = s_pHome->Str() + "/data/Tamboro/Kits/";
        std::filesystem::create_directories(strKits);
        const FolderPath kits(strKits.c_str());
        ASSERT_TRUE(startup.SaveBundle(kits, "default", false, false));
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        Plugin::SetAutomaticPulse(true);
    }
    void SetUp() override { PluginFactoryImpl::SetTransformMaker(&MakeDrumTransform); }
    void TearDown() override
    {
        for (PluginCore* pInstance : m_instances)
            PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, pInstance, nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
    }

    static std::string Click() { return s_pHome->Str() + "/click.wav"; }

    Plugin* Make(float fSampleRate = 44100.0f)
    {
        auto pArgs = std::make_unique<PluginInstanceArgs>();
        std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
        std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "drum instance test");
        pArgs->uHostKind = 2;
        PluginCore* pInstance = nullptr;
        pArgs->ppInstance = &pInstance;
        pArgs->fSampleRate = fSampleRate;
        pArgs->uChannelConfig = 1;
        EXPECT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, pArgs.get()), kResultDone);
        m_instances.push_back(pInstance);
        return static_cast<Plugin*>(pInstance);
    }
    static int32_t Call(Plugin* pPlugin, uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
    {
        return PluginCoreCallback(kPluginCoreVersion, uOperation, uLockIndex, pPlugin, pRecord);
    }
    static DrumState& StateOf(Plugin* pPlugin)
    {
        return *static_cast<DSP::Transform*>(pPlugin->GetTransform())->GetDrum()->GetDrumState();
    }

    // Plays uBlocks blocks of uFrames with the host's transport running from iStart and its
    // musical position at dTempo, and a pulse after each block; returns the left output. The
    // host reports its tempo only with bHostTempo (otherwise the drum keeps its own).
    static std::vector<float> Play(Plugin* pPlugin, uint32_t uBlocks, uint32_t uFrames, double dTempo,
                                   int64_t iStart = 0, bool bHostTempo = false)
    {
        std::vector<float> output;
        std::vector<float> left(uFrames), right(uFrames);
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            const double dPosition = double(iStart) + double(b) * uFrames;
            HostTimeInfo time{};
            time.nTransportState = 2;
            time.dTempo = bHostTempo ? dTempo : 0.0;
            time.dSamplePosition = dPosition;
            time.bSamplePositionValid = 1;
            time.dPPQPosition = dPosition / 44100.0 / 60.0 * dTempo;
            time.bPPQPositionValid = 1;
            float* channels[2] = {left.data(), right.data()};
            ProcessRecord record{};
            record.uFrames = uFrames;
            record.ppChannels = channels;
            record.pTimeInfo = &time;
            EXPECT_EQ(Call(pPlugin, kOpProcess, kLockProcessing, &record), kResultDone);
            output.insert(output.end(), left.begin(), left.end());
            pPlugin->RunPulse();
        }
        return output;
    }

    // The frames where a hit starts: a sample above the noise after at least 32 silent ones.
    static std::vector<size_t> Onsets(const std::vector<float>& output)
    {
        std::vector<size_t> onsets;
        size_t uQuiet = 32;
        for (size_t i = 0; i < output.size(); ++i)
        {
            if (std::fabs(output[i]) > 1e-3f)
            {
                if (uQuiet >= 32)
                    onsets.push_back(i);
                uQuiet = 0;
            }
            else
                ++uQuiet;
        }
        return onsets;
    }

    std::vector<uint8_t> GetState(Plugin* pPlugin)
    {
        StateCommandRecord size{};
        EXPECT_EQ(Call(pPlugin, kOpStateCommand, kLockUI, &size), kResultDone);
        std::vector<uint8_t> state(size.uSize);
        StateCommandRecord get{2, 0, uint32_t(state.size()), state.data(), 0.0f, 0};
        EXPECT_EQ(Call(pPlugin, kOpStateCommand, kLockUI, &get), kResultDone);
        EXPECT_EQ(get.bFailed, 0);
        return state;
    }
    void SetState(Plugin* pPlugin, std::vector<uint8_t> state)
    {
        StateCommandRecord set{3, 0, uint32_t(state.size()), state.data(), 0.0f, 0};
        EXPECT_EQ(Call(pPlugin, kOpStateCommand, kLockUI, &set), kResultDone);
        EXPECT_EQ(set.bFailed, 0);
    }

    static TestSupport::TempDir* s_pHome;
    std::vector<PluginCore*> m_instances;
};
TestSupport::TempDir* DrumInstance::s_pHome = nullptr;
} // namespace

TEST_F(DrumInstance, AKitSwitchedToPattern5AndTempo97IsRestoredByANewInstanceBeforeAndAfterInitialisation)
{
    Plugin* pOriginal = Make();
    ASSERT_EQ(Call(pOriginal, kOpInitialize, kLockUI, nullptr), kResultDone);
    DrumState& original = StateOf(pOriginal);
    ASSERT_EQ(original.GetChannelCount(), 3u) << "the start-up kit";
    original.SetPattern(5, true);
    original.SetTempo(97.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
    EXPECT_EQ(original.GetCurrentPattern(), 5);
    const std::vector<uint8_t> state = GetState(pOriginal);

    Plugin* pRestoredFirst = Make();
    SetState(pRestoredFirst, state);
    ASSERT_EQ(Call(pRestoredFirst, kOpInitialize, kLockUI, nullptr), kResultDone);
    Plugin* pInitialisedFirst = Make();
    ASSERT_EQ(Call(pInitialisedFirst, kOpInitialize, kLockUI, nullptr), kResultDone);
    SetState(pInitialisedFirst, state);

    for (Plugin* pRestored : {pRestoredFirst, pInitialisedFirst})
    {
        EXPECT_EQ(StateOf(pRestored).GetCurrentPattern(), 5);
        EXPECT_EQ(StateOf(pRestored).GetTempo(), 97.0);
    }

    // Two bars at 97 beats a minute; the click on the first step of pattern 5 only.
    const std::vector<size_t> expected = Onsets(Play(pOriginal, 220, 512, 97.0));
    ASSERT_EQ(expected.size(), 2u) << "one hit a bar";
    // A bar at 97 beats a minute, give or take the clock's tick (57 frames).
    EXPECT_NEAR(double(expected[1] - expected[0]), 4 * 60.0 / 97.0 * 44100.0, 60.0);
    EXPECT_EQ(Onsets(Play(pRestoredFirst, 220, 512, 97.0)), expected);
    EXPECT_EQ(Onsets(Play(pInitialisedFirst, 220, 512, 97.0)), expected);
}

TEST_F(DrumInstance, TheChunksOfALongHostBlockFollowTheHostsTime)
{
    Plugin* pPlugin = Make();
    ASSERT_EQ(Call(pPlugin, kOpInitialize, kLockUI, nullptr), kResultDone);
    // The start-up kit plays its quarter notes at 120 beats a minute: every 22050 frames.
    // One block of 30000 frames runs as chunks of 8192, 8192, 8192 and 5424.
    const std::vector<size_t> onsets = Onsets(Play(pPlugin, 1, 30000, 120.0, 0, true));
    ASSERT_EQ(onsets.size(), 2u) << ::testing::PrintToString(onsets);
    EXPECT_LE(onsets[0], 1u);
    // On time, give or take the one frame by which the clock's host sync may hold a tick at
    // each of the three chunk starts before it.
    EXPECT_NEAR(double(onsets[1]), 22050.0 + onsets[0], 4.0);
}

TEST_F(DrumInstance, NoteOnsThroughTheMIDIOperationWhileRecordingBecomeSteps)
{
    Plugin* pPlugin = Make();
    ASSERT_EQ(Call(pPlugin, kOpInitialize, kLockUI, nullptr), kResultDone);
    DrumState& state = StateOf(pPlugin);
    ASSERT_EQ(state.GetChannelCount(), 3u);
    DSP::Drum::ChannelState& channel = *state.GetChannelAt(0);
    const uint32_t uNote = uint32_t(channel.m_iMIDINote);
    state.SetPattern(2, true);
    state.SetRecording(true);
    // The transport runs up to frame 44032; then a note-on of the channel's note, velocity
    // 100, 5 frames later: next to the half bar at 44100 frames (step 32).
    Play(pPlugin, 86, 512, 120.0);
    const uint32_t uMessage = (0x90u << 24) | (uNote << 16) | (100u << 8);
    const uint32_t uOffset = 5;
    MidiEventsRecord midi{1, &uMessage, &uOffset};
    ASSERT_EQ(Call(pPlugin, kOpProcessMidi, kLockProcessing, &midi), kResultDone);
    Play(pPlugin, 4, 512, 120.0, 86 * 512);

    const uint32_t uWord = channel.m_Parts[2][32];
    EXPECT_NE(uWord & 0xFF00u, 0u) << "the step is on";
    EXPECT_EQ((uWord >> 16) & 0xFFu, 100u) << "with the note's velocity";
    EXPECT_EQ(channel.m_Parts[2][31] & 0xFF00u, 0u);
}

TEST_F(DrumInstance, ABounceAtAnotherHostRateKeepsThePitchAndLengthOfOneAt44100)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox judges the bounce";
    const std::string strSine = s_pHome->Str() + "/sine.wav";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + strSine + "' synth 0.5 sine 1000 vol 0.5"), 0);
    std::vector<SoxView> views;
    for (float fRate : {44100.0f, 48000.0f})
    {
        Plugin* pPlugin = Make(fRate);
        DrumState& state = StateOf(pPlugin);
        state.RemoveAllChannels(false);
        ASSERT_TRUE(state.AddChannel(FilePath(strSine.c_str()), false, checked_uint(0)));
        state.SetStep(state.GetChannelAt(0)->m_ID, 0, 127);
        const std::string strFile = s_pHome->Str() + "/bounce" + std::to_string(int(fRate)) + ".wav";
        BounceAnswer answer(state, strFile);
        ASSERT_TRUE(state.Bounce(false));
        views.push_back(Inspect(strFile));
    }
    EXPECT_EQ(views[0].strFrames, "88200\n") << "one bar at 120 beats a minute";
    EXPECT_EQ(views[1].strFrames, views[0].strFrames);
    EXPECT_NEAR(views[0].dFrequency, 1000.0, 20.0);
    EXPECT_NEAR(views[1].dFrequency, views[0].dFrequency, 10.0);
    EXPECT_NEAR(views[1].dPeak, views[0].dPeak, 0.02);
}

TEST_F(DrumInstance, AOneFileBounceHoldsOnlyTheDocumentsChannels)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox judges the bounce";
    // A document of two channels that play nothing in pattern 9, where the start-up kit's
    // other channels play.
    Plugin* pPlugin = Make();
    DrumState& state = StateOf(pPlugin);
    ASSERT_EQ(state.GetChannelCount(), 3u);
    state.RemoveAllChannels(false);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(state.AddChannel(FilePath(Click().c_str()), false, checked_uint(0)));
    state.SetStep(state.GetChannelAt(0)->m_ID, 0, 127);
    state.SetPattern(9, false);
    const std::string strFile = s_pHome->Str() + "/two.wav";
    BounceAnswer answer(state, strFile);
    ASSERT_TRUE(state.Bounce(false));
    EXPECT_EQ(Inspect(strFile).dPeak, 0.0) << "nothing of the start-up kit plays";
}
