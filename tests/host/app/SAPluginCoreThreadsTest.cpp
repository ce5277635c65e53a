// The standalone hook over the built core, bound as the host binds it: through the built host
// bundle's KvCore.path and KvHook.config. The core runs its pulses on a timer thread of its
// own while these tests process blocks.
#include "host/app/SAPlugin.h"
#include "host/app/SAWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../devices/FakeMIDIBackend.h"
#include "dsp/element/StandaloneElementHost.h"
#include "fixtures/HookBundleTest.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

namespace
{
constexpr uint32_t kBlock = 512;
constexpr double kRate = 44100.0;
// A sixteenth note at 120 beats a minute.
constexpr double kSlotFrames = kRate * 60.0 / 120.0 / 4.0;

std::string FactoryKit()
{
    return std::string(TAMBORO_BINARY_DIR) + "/generated/factory/Kits/default.tamboro";
}

class SAPluginCoreThreads : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The core keeps its preferences and finds its start-up kit in the user's folders:
        // empty ones here, so only the command line brings a kit.
        s_pHome = new TestSupport::TempDir;
        setenv("XDG_CONFIG_HOME", (s_pHome->Str() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_pHome->Str() + "/data").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_pHome;
        s_pHome = nullptr;
    }
    void SetUp() override
    {
        PluginHook::ResetProcessState();
        PluginHook::SetAlertFunction(&HookTest::RecordAlert);
        PluginHook::SetStandaloneHost(true);
        PluginHook::SetHostBundleFolder(FolderPath((std::string(TAMBORO_BINARY_DIR) + "/tamborohost.app").c_str()));
        HookTest::Alerts().clear();
    }
    void TearDown() override { PluginHook::ResetProcessState(); }

    // How the hook is made: whole on this thread, or its instance on a helper thread (as the
    // program makes it) and the rest here, which is then the hook's UI thread.
    enum class Making
    {
        Here,
        InstanceOnAHelper,
    };

    std::unique_ptr<SAPlugin> MakeHook(std::vector<std::string> vArguments, Making eMaking = Making::Here)
    {
        m_arguments = std::move(vArguments);
        m_argv.clear();
        for (std::string& str : m_arguments)
            m_argv.push_back(str.data());
        if (eMaking == Making::Here)
            return std::make_unique<SAPlugin>(0, 2, 44100, int(m_argv.size()), m_argv.data(), &m_midi);
        std::unique_ptr<SAPlugin> pHook;
        std::thread([&] {
            pHook = std::make_unique<SAPlugin>(SAPlugin::InstanceOnly{}, int(m_argv.size()), m_argv.data());
        }).join();
        pHook->SetUp(&m_midi);
        return pHook;
    }

    // Renders uFrames through the wrapper with the host transport playing from frame 0 at
    // 120 beats a minute; counts what the audio-thread chain allocates.
    std::vector<float> PlayFromStart(SAPlugin& hook, DSP::SAWrapper::SAWrapper& wrapper, uint32_t uFrames,
                                     size_t& uAllocations)
    {
        hook.SetHostTempo(120.0);
        hook.SetHostTimeSignature(4, 4);
        hook.SetHostTransportState(2);
        std::vector<float> output;
        std::vector<float> left(kBlock), right(kBlock);
        for (uint32_t uPosition = 0; uPosition < uFrames; uPosition += kBlock)
        {
            hook.SetHostSamplePosition(double(uPosition));
            hook.SetHostMusicalPosition(double(uPosition) / kRate * 2.0);
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* buffers[2] = {left.data(), right.data()};
            {
                TestSupport::AllocationCounter counter;
                wrapper.Process(kBlock, buffers);
                uAllocations += counter.Count();
            }
            for (uint32_t i = 0; i < kBlock; ++i)
                output.push_back(left[i] + right[i]);
        }
        // Stopped, so the next run starts over.
        hook.SetHostTransportState(1);
        float* buffers[2] = {left.data(), right.data()};
        wrapper.Process(kBlock, buffers);
        return output;
    }

    static double Rms(const std::vector<float>& signal, double dFrom, size_t uLength)
    {
        const size_t uStart = size_t(std::max(0.0, dFrom));
        double dSum = 0.0;
        for (size_t i = uStart; i < uStart + uLength && i < signal.size(); ++i)
            dSum += double(signal[i]) * signal[i];
        return std::sqrt(dSum / double(uLength));
    }

    // Plays a bar of the factory kit named on the command line and checks its hits.
    void PlayTheCommandLineKit(Making eMaking);

    DeviceFakes::FakeMIDIBackend m_midi;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    static TestSupport::TempDir* s_pHome;
};
TestSupport::TempDir* SAPluginCoreThreads::s_pHome = nullptr;

TEST_F(SAPluginCoreThreads, BuiltHostBundleBindsTheCoreThatDescribesItsWindowAndBuses)
{
    const PluginDescription& description = PluginHook::GetHookConfig();
    EXPECT_TRUE(HookTest::Alerts().empty()) << HookTest::Alerts()[0];
    EXPECT_STREQ(description.szProductName, "Tamboro");
    EXPECT_EQ(description.uEditorWidth, 650u);
    EXPECT_EQ(description.uEditorHeight, 480u);
    EXPECT_EQ(description.bOptionC, 1u) << "the editor fills the window";
    EXPECT_EQ(description.uAuxOutputCount, 7u);
    EXPECT_EQ(std::string(PluginHook::GetCorePath()), std::string(TAMBORO_BINARY_DIR) + "/tamborocore.bundle");

    auto pHook = MakeHook({"tamborohost"});
    ASSERT_TRUE(pHook->IsValid());
    EXPECT_EQ(pHook->GetAuxBusCount(), 7u);
    EXPECT_TRUE(pHook->IsChannelConfigFixed());
    EXPECT_STREQ(pHook->GetDefinitionName().GetCString(), "Default");
    EXPECT_EQ(pHook->DefinitionQuery(), 0u);

    // An empty state is never what the core saves: header, then its parameters and kit.
    std::vector<uint8_t> state;
    ASSERT_TRUE(pHook->GetState(state));
    EXPECT_EQ(state.size(), pHook->GetStateSize());
    EXPECT_EQ(PluginHook::CheckStateHeader(state.data()), state.size() - PluginHook::kStateHeaderSize);
    std::vector<uint8_t> defaults;
    EXPECT_TRUE(pHook->GetDefaultState(defaults));
    EXPECT_TRUE(pHook->SetState(state));
}

TEST_F(SAPluginCoreThreads, KitNamedOnTheCommandLinePlaysItsPatternThroughWrapperHookAndCore)
{
    for (const Making eMaking : {Making::Here, Making::InstanceOnAHelper})
    {
        SCOPED_TRACE(eMaking == Making::Here ? "made here" : "instance made on a helper");
        PlayTheCommandLineKit(eMaking);
    }
}

void SAPluginCoreThreads::PlayTheCommandLineKit(Making eMaking)
{
    auto pHook = MakeHook({"tamborohost", FactoryKit()}, eMaking);
    ASSERT_TRUE(pHook->IsValid());
    // Whichever thread made the instance, the thread that set the hook up is its UI thread
    // and the core's editor fills the window.
    EXPECT_TRUE(pHook->IsUIThread());
    EXPECT_TRUE(pHook->EditorFillsWindow());
    EXPECT_EQ(pHook->GetAuxBusCount(), 7u);
    DSP::StandaloneElementHost host;
    DSP::SAWrapper::SAWrapper wrapper(&host, 44100, 1, pHook.get());

    // One bar; the kit's samples may still be on their way for the first tries.
    const uint32_t uBar = uint32_t(16 * kSlotFrames);
    size_t uAllocations = 0;
    std::vector<float> bar;
    for (int iTry = 0; iTry < 50; ++iTry)
    {
        bar = PlayFromStart(*pHook, wrapper, uBar, uAllocations);
        if (Rms(bar, 0, bar.size()) > 0.0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(uAllocations, 0u) << "the audio-thread chain allocated";

    // Hits begin on the demo pattern's sixteenths: every clear rise in level lies on a slot
    // that has a hit (never on 1, 5 or 13, which have none), and the kick, snare and high tom
    // slots all show one.
    std::set<uint32_t> slots;
    // Windows longer than a kick's period, so its waveform shows no rise of its own.
    const size_t uWindow = 1024;
    for (size_t uAt = uWindow; uAt + uWindow <= bar.size(); uAt += 128)
    {
        const double dBefore = Rms(bar, double(uAt - uWindow), uWindow);
        const double dAfter = Rms(bar, double(uAt), uWindow);
        if (dAfter < 1.5 * dBefore || dAfter - dBefore < 0.05)
            continue;
        const double dSlot = std::round(double(uAt) / kSlotFrames);
        EXPECT_LT(std::fabs(double(uAt) - dSlot * kSlotFrames), 1200.0) << "a rise between slots at frame " << uAt;
        slots.insert(uint32_t(dSlot) % 16);
    }
    for (uint32_t uEmpty : {1u, 5u, 13u})
        EXPECT_EQ(slots.count(uEmpty), 0u) << "slot " << uEmpty;
    for (uint32_t uLoud : {4u, 6u, 10u, 15u})
        EXPECT_EQ(slots.count(uLoud), 1u) << "slot " << uLoud;
    EXPECT_GT(Rms(bar, 0, uWindow), 0.1) << "the bar starts with its first hits";
}

TEST_F(SAPluginCoreThreads, WithoutAKitOnTheCommandLineTheCorePlaysNothing)
{
    auto pHook = MakeHook({"tamborohost"});
    DSP::SAWrapper::SAWrapper wrapper(nullptr, 44100, 1, pHook.get());
    size_t uAllocations = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<float> bar = PlayFromStart(*pHook, wrapper, uint32_t(16 * kSlotFrames), uAllocations);
    EXPECT_LT(Rms(bar, 0, bar.size()), 1e-6);
}
} // namespace
