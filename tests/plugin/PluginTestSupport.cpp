/*
 * Prepares the test process and drives the life of plugin instances through the core's entry
 * point. Suite setup redirects the preference folders before an instance exists; making an
 * instance registers a fake factory under a key and then asks the entry point to create from that
 * key; teardown destroys what the test made.
 */
#include "PluginTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace PluginTest
{
namespace
{
uint32_t s_uNextKey = 0;
}

void PluginFixture::SetUpTestSuite()
{
    // The tests run the pulse by hand, on the test's own thread.
    Plugin::SetAutomaticPulse(false);
    // Suite setup runs once per test suite, so a filled path means an earlier suite in this
    // process has already done the work.
    static std::string s_strRoot;
    if (!s_strRoot.empty())
        return;
    char szTemplate[] = "/tmp/plugcore-prefs-XXXXXX";
    s_strRoot = mkdtemp(szTemplate);
    // The folder goes with the test program (each test runs in a process of its own).
    std::atexit([] {
        // The error_code overload keeps a failed delete from throwing out of an exit handler,
        // which would end the process abnormally.
        std::error_code error;
        std::filesystem::remove_all(s_strRoot, error);
    });
    setenv("XDG_CONFIG_HOME", (s_strRoot + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (s_strRoot + "/system").c_str(), 1);
    setenv("XDG_DATA_DIRS", (s_strRoot + "/data").c_str(), 1);
}

std::string PluginFixture::NewKey()
{
    // The process id separates test processes running side by side; the counter separates keys
    // within one.
    return "test.plugin." + std::to_string(getpid()) + "." + std::to_string(++s_uNextKey);
}

Plugin* PluginFixture::Make(float fRate, uint32_t uConfig, uint32_t uHostKind)
{
    return MakeWithKey(NewKey(), fRate, uConfig, uHostKind);
}

Plugin* PluginFixture::MakeWithKey(const std::string& strKey, float fRate, uint32_t uConfig, uint32_t uHostKind)
{
    // Registration must come first, because the creation call below carries just the key.
    PluginFactory::Register(strKey.c_str(), new FakeFactory(strKey, &m_journal, m_setup));
    auto pArgs = std::make_unique<PluginInstanceArgs>();
    std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
    pArgs->pfnHostCallback = &FakeHost::Callback;
    pArgs->pHostContext = &m_host;
    std::snprintf(pArgs->szCoreConfig, sizeof(pArgs->szCoreConfig), "%s", strKey.c_str());
    pArgs->uHostKind = uHostKind;
    PluginCore* pInstance = nullptr;
    pArgs->ppInstance = &pInstance;
    pArgs->fSampleRate = fRate;
    pArgs->uChannelConfig = uConfig;
    EXPECT_EQ(PluginCoreCallback(1013, 1, 0, nullptr, pArgs.get()), 0);
    m_pPlugin = static_cast<Plugin*>(pInstance);
    m_instances.push_back(m_pPlugin);
    m_strKey = strKey;
    return m_pPlugin;
}

void PluginFixture::TearDown()
{
    for (Plugin* pPlugin : m_instances)
        EXPECT_EQ(PluginCoreCallback(1013, 6, 0, pPlugin, nullptr), 0);
    m_instances.clear();
    // The clock is static on Plugin, so one set by a test would otherwise outlast it.
    Plugin::SetClock(nullptr);
}
} // namespace PluginTest
