#pragma once

// A host written for the tests: it loads the built core bundle from the build tree with
// dlopen, as a host would, and reaches it only through PluginCoreCallback and the plain
// records of the entry point.
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginCoreRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace CoreTest
{
using EntryPoint = int32_t (*)(int32_t, uint32_t, uint32_t, PluginCore*, void*);

// The core module, loaded once per test program and kept (a module that started threads
// is never unloaded while they may run).
inline EntryPoint LoadCore()
{
    static EntryPoint s_pfnEntry = [] {
        const std::string strPath =
            std::string(TAMBORO_BINARY_DIR) + "/tamborocore.bundle/Contents/Linux/tamborocore.so";
        void* pHandle = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (pHandle == nullptr)
            return EntryPoint(nullptr);
        return reinterpret_cast<EntryPoint>(dlsym(pHandle, "PluginCoreCallback"));
    }();
    return s_pfnEntry;
}

// The host's side of one instance: creation at a rate, stereo with the seven auxiliary
// pairs, blocks with a transport, and the state operations.
class CoreInstance
{
public:
    explicit CoreInstance(float fSampleRate = 44100.0f) : m_pfnEntry(LoadCore())
    {
        if (m_pfnEntry == nullptr)
            return;
        auto pArgs = std::make_unique<PluginInstanceArgs>();
        std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
        pArgs->pfnHostCallback = &HostCallbackOf;
        pArgs->pHostContext = this;
        const std::string strResources = std::string(TAMBORO_BINARY_DIR) + "/tamborocore.bundle/Contents/Resources/";
        std::snprintf(pArgs->szResourceFolder, sizeof(pArgs->szResourceFolder), "%s", strResources.c_str());
        pArgs->uHostKind = 2; // not the standalone host
        pArgs->ppInstance = &m_pInstance;
        pArgs->fSampleRate = fSampleRate;
        pArgs->uChannelConfig = 1;
        EXPECT_EQ(m_pfnEntry(kPluginCoreVersion, kOpCreateInstance, 0, nullptr, pArgs.get()), kResultDone);
        m_fSampleRate = fSampleRate;
        for (auto& channel : m_aux)
            channel.assign(kMaxBlock, 0.0f);
        for (uint32_t k = 0; k < 7; ++k)
        {
            m_auxPairs[k][0] = m_aux[2 * k].data();
            m_auxPairs[k][1] = m_aux[2 * k + 1].data();
        }
        m_left.assign(kMaxBlock, 0.0f);
        m_right.assign(kMaxBlock, 0.0f);
    }
    ~CoreInstance()
    {
        if (m_pInstance != nullptr)
            m_pfnEntry(kPluginCoreVersion, kOpDestroyInstance, 0, m_pInstance, nullptr);
    }
    CoreInstance(const CoreInstance&) = delete;
    CoreInstance& operator=(const CoreInstance&) = delete;

    bool IsValid() const { return m_pInstance != nullptr; }
    int32_t Call(uint32_t uOperation, uint32_t uLockIndex, void* pRecord)
    {
        return m_pfnEntry(kPluginCoreVersion, uOperation, uLockIndex, m_pInstance, pRecord);
    }

    static constexpr uint32_t kMaxBlock = 16384;

    // One block of uFrames at the transport position (frames from the start), playing or
    // stopped, at the tempo; the main output is left in Left() and Right().
    int32_t Process(uint32_t uFrames, int64_t iPosition, bool bPlaying, double dTempo = 120.0)
    {
        HostTimeInfo time{};
        time.dTempo = dTempo;
        time.nTransportState = bPlaying ? 2 : 1;
        time.nTimeSigNumerator = 4;
        time.nTimeSigDenominator = 4;
        time.dSamplePosition = double(iPosition);
        time.bSamplePositionValid = 1;
        time.dPPQPosition = double(iPosition) / m_fSampleRate / 60.0 * dTempo;
        time.bPPQPositionValid = 1;
        float* channels[2] = {m_left.data(), m_right.data()};
        ProcessRecord record{};
        record.uFrames = uFrames;
        record.ppChannels = channels;
        record.pTimeInfo = &time;
        record.uAuxBusCount = 7;
        for (uint32_t k = 0; k < 7; ++k)
            record.ppAuxBuses[k] = m_auxPairs[k];
        return Call(kOpProcess, kLockProcessing, &record);
    }
    const std::vector<float>& Left() const { return m_left; }
    const std::vector<float>& Right() const { return m_right; }

    int32_t SetPatternParameter(uint32_t uPattern)
    {
        // The drum element's one parameter, "Pattern", is the instance's parameter 0.
        ParameterValueRecord value{0, float(uPattern)};
        return Call(kOpSetParameterValue, kLockUI, &value);
    }

    // The instance state through operation 22 (sub-operations 0 size, 2 get, 3 set).
    std::vector<uint8_t> GetState()
    {
        StateCommandRecord size{};
        size.uSubOperation = 0;
        EXPECT_EQ(Call(kOpStateCommand, kLockUI, &size), kResultDone);
        std::vector<uint8_t> state(size.uSize, 0);
        StateCommandRecord get{};
        get.uSubOperation = 2;
        get.uSize = uint32_t(state.size());
        get.pBuffer = state.data();
        EXPECT_EQ(Call(kOpStateCommand, kLockUI, &get), kResultDone);
        EXPECT_EQ(get.bFailed, 0);
        return state;
    }
    bool SetState(std::vector<uint8_t>& state)
    {
        StateCommandRecord set{};
        set.uSubOperation = 3;
        set.uSize = uint32_t(state.size());
        set.pBuffer = state.data();
        return Call(kOpStateCommand, kLockUI, &set) == kResultDone && set.bFailed == 0;
    }

private:
    static int32_t HostCallbackOf(int32_t, uint32_t, uint32_t, void*, void*) { return 1; }

    EntryPoint m_pfnEntry;
    PluginCore* m_pInstance = nullptr;
    float m_fSampleRate = 44100.0f;
    std::vector<float> m_left, m_right;
    std::vector<float> m_aux[14];
    float* m_auxPairs[7][2] = {};
};
} // namespace CoreTest
