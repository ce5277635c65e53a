#pragma once

// The bench of the drum editor's view tests: a real drum instance (plug-in core, DSP set,
// drum element and drum state) made through the entry point, a plug-in frame of 800 x 600
// painting into memory on the headless window system, and the built-in skin. The views are
// driven by calling their event handlers; Paint writes the frame's picture for a screenshot.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Context.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PixelBuffer.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/Skin.h"
#include "drum/engine/Drum.h"
#include "drum/plugin/Transform.h"
#include "drum/state/DrumState.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginFactoryImpl.h"
#include "plugin/PluginFrame.h"
#include "support/TestSupport.h"
#include "support/WavFile.h"
#include "BuildPaths.h"

namespace EditorBench
{
// A 16-bit mono WAV of uFrames frames at 44.1 kHz, every frame at fValue.
inline void WriteWav(const std::string& strPath, uint32_t uFrames, float fValue)
{
    TestSupport::WriteConstantWav(strPath, uFrames, fValue);
}

// A drum instance made through the entry point, as a host of that kind makes it; the host's
// callback gets the context. Destroy it with kOpDestroyInstance and clear the transform maker.
inline PluginCore* CreateDrumInstance(uint32_t uHostKind, HostCallback pfnCallback, void* pContext)
{
    PluginFactoryImpl::SetTransformMaker([](Plugin* pPlugin) -> std::unique_ptr<DSP::TransformBase> {
        return std::make_unique<DSP::Transform>(pPlugin);
    });
    PluginCore* pInstance = nullptr;
    auto pArgs = std::make_unique<PluginInstanceArgs>();
    std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
    std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "editor bench");
    pArgs->uHostKind = uHostKind;
    pArgs->pfnHostCallback = pfnCallback;
    pArgs->pHostContext = pContext;
    pArgs->ppInstance = &pInstance;
    pArgs->fSampleRate = 44100.0f;
    pArgs->uChannelConfig = 1;
    EXPECT_EQ(PluginCoreCallback(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, pArgs.get()), kResultDone);
    return pInstance;
}

// The core bundle's resource archive, where the built-in skin and the widgets' images live.
inline bool LoadBundleResources()
{
    const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
    return Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str()));
}

class EditorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Plugin::SetAutomaticPulse(false);
        Home() = std::make_unique<TestSupport::TempDir>();
        setenv("XDG_CONFIG_HOME", (Home()->Str() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Home()->Str() + "/data").c_str(), 1);
        ASSERT_TRUE(LoadBundleResources());
        Skin() = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
    }
    static void TearDownTestSuite()
    {
        Skin().reset();
        Home().reset();
        Plugin::SetAutomaticPulse(true);
    }
    static std::unique_ptr<UI::Skin>& Skin()
    {
        static std::unique_ptr<UI::Skin> s_pSkin;
        return s_pSkin;
    }
    static std::unique_ptr<TestSupport::TempDir>& Home()
    {
        static std::unique_ptr<TestSupport::TempDir> s_pHome;
        return s_pHome;
    }

    // uHostKind 0 is the standalone host.
    explicit EditorTest(uint32_t uHostKind = 2)
        : context("Test", 1, 0, "", "UI/Layout")
        , dc(SharedPtr<String>(new String("Editor DrawContext")))
    {
        m_pInstance = CreateDrumInstance(uHostKind, &EditorTest::HostCallback, this);
        plugin = static_cast<Plugin*>(m_pInstance);
        // A native window at the screen's origin: global mouse points are frame points.
        window = system.CreateWindow(Rect(0, 799, 0, 599));
        frame = std::make_unique<UI::PluginFrame>(&context, window, &dc, Point(0, 0), plugin, "MainPluginWindow Frame",
                                                  Rect(0, 799, 0, 599), nullptr);
    }
    ~EditorTest() override
    {
        frame.reset();
        if (m_pInstance)
            PluginCoreCallback(kPluginCoreVersion, kOpDestroyInstance, 0, m_pInstance, nullptr);
        PluginFactoryImpl::SetTransformMaker(nullptr);
    }

    // The host's side of the entry point: records the parameter notifications, answers
    // nothing else.
    static int32_t HostCallback(int32_t /*iVersion*/, uint32_t uOperation, uint32_t /*uLockIndex*/, void* pContext,
                                void* pRecord)
    {
        if (uOperation != kHostOpParameterEdit || !pContext || !pRecord)
            return kResultNotHandled;
        static_cast<EditorTest*>(pContext)->hostEdits.push_back(*static_cast<HostParameterEditRecord*>(pRecord));
        return kResultDone;
    }

    // An operation of the entry point on the instance.
    int32_t Call(uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
    {
        return PluginCoreCallback(kPluginCoreVersion, uOperation, uLockIndex, m_pInstance, pRecord);
    }
    // uBlocks blocks of 512 frames through the entry point, each followed by the plug-in's
    // pulse (which runs the drum state's idle poll). With bHostPlaying the host's transport
    // runs at 120 beats a minute, on from where the last playing block ended.
    void ProcessBlocks(uint32_t uBlocks, bool bHostPlaying = false)
    {
        std::vector<float> left(512), right(512);
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            HostTimeInfo time{};
            if (bHostPlaying)
            {
                time.nTransportState = 2;
                time.dTempo = 120.0;
                time.dSamplePosition = m_dHostFrame;
                time.bSamplePositionValid = 1;
                time.dPPQPosition = m_dHostFrame / 44100.0 / 60.0 * 120.0;
                time.bPPQPositionValid = 1;
                m_dHostFrame += 512.0;
            }
            float* channels[2] = {left.data(), right.data()};
            ProcessRecord record{};
            record.uFrames = 512;
            record.ppChannels = channels;
            record.pTimeInfo = &time;
            ASSERT_EQ(Call(kOpProcess, kLockProcessing, &record), kResultDone);
            plugin->RunPulse();
        }
    }

    DSP::Drum::DrumState& State() const
    {
        return *static_cast<DSP::Transform*>(plugin->GetTransform())->GetDrum()->GetDrumState();
    }
    // A WAV of the name in the test's home folder.
    static std::string Sample(const std::string& strName)
    {
        const std::string strPath = Home()->Str() + "/" + strName;
        if (!std::filesystem::exists(strPath))
            WriteWav(strPath, 256, 0.5f);
        return strPath;
    }
    // An operation of the entry point on this instance.
    int32_t CallEntry(uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
    {
        return PluginCoreCallback(kPluginCoreVersion, uOperation, uLockIndex, plugin, pRecord);
    }
    // The host initialises the instance and starts processing: from then on commands wait
    // for the next block.
    void StartHostProcessing()
    {
        ASSERT_EQ(CallEntry(kOpInitialize, kLockUI, nullptr), kResultDone);
        ProcessingStateRecord start{1, 0};
        ASSERT_EQ(CallEntry(kOpSetProcessingState, kLockUI, &start), kResultDone);
    }
    // One block of 512 frames through the entry point with the host's transport stopped,
    // then the plug-in's pulse; returns the block's peak over both outputs.
    float ProcessHostBlock()
    {
        std::vector<float> left(512), right(512);
        HostTimeInfo time{};
        float* channels[2] = {left.data(), right.data()};
        ProcessRecord record{};
        record.uFrames = 512;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        EXPECT_EQ(CallEntry(kOpProcess, kLockProcessing, &record), kResultDone);
        plugin->RunPulse();
        float fPeak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            fPeak = std::max({fPeak, std::fabs(left[i]), std::fabs(right[i])});
        return fPeak;
    }
    // Paints what is dirty and returns the frame's picture.
    WidgetShot::Picture Paint()
    {
        frame->SetPaintingEnabled(true);
        frame->InvalidateRect(Rect(0, 799, 0, 599), false);
        frame->Paint(true);
        const SharedPtr<UI::PixelBuffer> buffer = dc.GetBuffer();
        WidgetShot::Picture picture(buffer->GetSize(), 0);
        for (int32_t y = 0; y < buffer->GetHeight(); ++y)
            for (int32_t x = 0; x < buffer->GetWidth(); ++x)
                picture.At(x, y) = buffer->GetData()[y * buffer->GetStride() + x] & 0xFFFFFF;
        return picture;
    }

    UI::Native::HeadlessWindowSystem system;
    UI::Context context;
    UI::MemoryDrawContext dc;
    UI::Native::PlatformWindow* window = nullptr;
    PluginCore* m_pInstance = nullptr;
    Plugin* plugin = nullptr;
    std::unique_ptr<UI::PluginFrame> frame;
    std::vector<HostParameterEditRecord> hostEdits;

private:
    double m_dHostFrame = 0.0;
};
} // namespace EditorBench
