/*
 * Supplies fake counterparts for both sides of the plugin core, so tests can run it without a real
 * product or host. The fixture registers a factory, and the core asks that factory for a
 * definition, a transform and a window; the transform owns a set of elements. Transform and
 * elements write to one journal shared by the test, while calls in the other direction land in the
 * fake host's list. Options are copied at each step down from the factory, so they must be set
 * before an instance is made.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementMetadataImpl.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/MainPluginWindow.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginCoreDSPSet.h"
#include "plugin/PluginDefinitionImpl.h"
#include "plugin/PluginFactory.h"
#include "plugin/TransformBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PluginTest
{
// What the fake transform and element were asked to do, in order.
struct Journal
{
    // Entries of all instances in a test are mixed here in call order, which lets a test check one
    // step against another.
    std::vector<std::string> calls;
    // One entry per Process call, matching the entry at the same index in chunkChannels.
    std::vector<uint32_t> chunkFrames;
    // Holds the channel pointers, not the samples, so a test can see which buffer offsets were
    // passed.
    std::vector<std::vector<float*>> chunkChannels;
    // Reflects the latest Process call; each call overwrites it.
    bool bProcessingSeenInChunk = false;
    // Compares the whole text, so an entry logged with a number needs it too: "BeginProcess 64" is
    // not found as "BeginProcess".
    bool Called(const std::string& strName) const
    {
        for (const std::string& strCall : calls)
            if (strCall == strName)
                return true;
        return false;
    }
    size_t Count(const std::string& strName) const
    {
        size_t uCount = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const std::string& strCall : calls)
            uCount += strCall == strName;
        return uCount;
    }
};

// An element with one parameter of each kind in the state, one float in the preferences
// and one bool kept nowhere, a settable latency and its own state bytes.
//   floats: 0 "Gain" (state, 0..1, default 0.5, unit "dB"), 1 "Width" (preferences, 0..2, default 1)
//   bools:  0 "Bypass" (state, default false), 1 "Scratch" (storage 2, default true)
//   uints:  0 "Mode" (state, 0..3, default 2, texts "Off", "Low", "Mid", "High")
class FakeElement : public DSP::ElementDispatcher<FakeElement>
{
public:
    FakeElement(DSP::ElementHost* pHost, Journal* pJournal, float fRate, uint32_t uConfig, uint32_t uDataSize,
                bool bVariableSize)
        : ElementDispatcher(pHost, "Fake::Element", fRate, uConfig)
        , m_data(uDataSize, 0)
        , m_pJournal(pJournal)
        , m_bVariableSize(bVariableSize)
    {
        // Two floats, two bools and one uint, in step with the five entries declared next.
        SetParameterCounts(this, 2, 2, 1);
        Declare(m_floats[0], &m_fGain, 0.0f, 1.0f, 0.5f, DSP::ParameterInfo::Float, DSP::ParameterInfo::InState);
        Declare(m_floats[1], &m_fWidth, 0.0f, 2.0f, 1.0f, DSP::ParameterInfo::Float, DSP::ParameterInfo::InPreferences);
        Declare(m_bools[0], &m_bBypass, false, true, 0.0f, DSP::ParameterInfo::Bool, DSP::ParameterInfo::InState);
        Declare(m_bools[1], &m_bScratch, false, true, 1.0f, DSP::ParameterInfo::Bool, 2);
        Declare(m_uints[0], &m_uMode, 0u, 3u, 2.0f, DSP::ParameterInfo::Uint, DSP::ParameterInfo::InState);
        DSP::ElementMetadataImpl& metadata = *GetMetadataImpl();
        metadata.m_floatNames = {"Gain", "Width"};
        metadata.m_floatLabels = {"dB", ""};
        metadata.m_boolNames = {"Bypass", "Scratch"};
        metadata.m_uintNames = {"Mode"};
        const char* const texts[] = {"Off", "Low", "Mid", "High"};
        // Four texts for the values 0 to 3 that Mode can take; a wider range would need more
        // texts.
        metadata.SetUintValueTexts(0, 4, texts);
    }

    // Tied to the option rather than to m_data: with a fixed size this returns false although
    // GetStateSize still reports the bytes.
    bool HasState() override { return m_bVariableSize; }
    uint32_t GetStateSize() override { return static_cast<uint32_t>(m_data.size()); }
    void GetState(uint32_t uSize, void* pBuffer) override
    {
        // Copies the smaller of the two sizes. With 6 bytes held and room for 10, the last 4 bytes
        // of the buffer stay as they were.
        std::memcpy(pBuffer, m_data.data(), std::min<size_t>(uSize, m_data.size()));
    }
    void SetState(uint32_t uSize, const void* pData) override
    {
        // Takes on the incoming length, so m_data may grow or shrink and GetStateSize follows it.
        m_data.assign(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + uSize);
        // The journal is optional for an element, unlike for the transform, which writes to it
        // unchecked.
        if (m_pJournal)
            m_pJournal->calls.push_back("element SetState");
    }
    void OnReset() override
    {
        if (m_pJournal)
            m_pJournal->calls.push_back("element Reset");
    }
    uint32_t GetElementLatency() override { return m_uLatency; }

    // Public so that a test can change the latency or the state bytes behind the core's back and
    // see what it picks up.
    uint32_t m_uLatency = 0;
    std::vector<uint8_t> m_data;

private:
    // V is deduced from the entry, the value pointer and both limits, so these must agree exactly.
    // That is why the uint limits are written 0u and 3u and the bool limits false and true.
    template <typename V>
    static void Declare(DSP::ParameterEntry<FakeElement, V>& entry, V* pValue, V min, V max, float fDefault,
                        int32_t iKind, int32_t iStorage)
    {
        entry.info.iKind = iKind;
        entry.info.iStorage = iStorage;
        entry.info.fMin = static_cast<float>(min);
        entry.info.fMax = static_cast<float>(max);
        entry.info.fDefault = fDefault;
        // A plain cast would turn any non-zero default into true; the threshold makes 1.0 true and
        // 0.0 false, with 0.5 counting as true.
        if constexpr (std::is_same_v<V, bool>)
            *pValue = fDefault >= 0.5f;
        else
            *pValue = static_cast<V>(fDefault);
        // The entry points into the element itself, so the element must stay at its address for as
        // long as the entry is used.
        entry.pValue = pValue;
        // The UI copy starts out equal to the value behind pValue, so the two do not differ before
        // the first change.
        entry.uiValue = *pValue;
        entry.rangeMin = min;
        entry.rangeMax = max;
        entry.bClamp = true;
    }

    Journal* m_pJournal;
    bool m_bVariableSize;
    // Declare writes its default over these initial values in the constructor, so a changed
    // default has to be changed there to take effect.
    float m_fGain = 0.5f;
    float m_fWidth = 1.0f;
    bool m_bBypass = false;
    bool m_bScratch = true;
    uint32_t m_uMode = 2;
};

// How a test wants its instances made.
struct Options
{
    // Read when elements are built, so a rebuild makes this many again.
    uint32_t uElements = 1;
    uint32_t uDataSize = 6;
    // Returned by each element's HasState.
    bool bVariableSize = false;
    uint32_t uPulseInterval = 100;
    // When false, the factory returns no window.
    bool bWithEditor = true;
    // When false, LoadStateChunk refuses every chunk but still logs the call.
    bool bHandlesChunks = true;
    bool bHandlesMessage = true;
    std::string strHelpTemplate = "Tamboro/Help/%LANGUAGE_mac/index.html";
    std::string strHelpFile;
};

// Builds the fake elements and holds a reference to each until the next build or its own
// destruction. Pointers obtained from Element must therefore be fetched again after a rebuild.
class FakeSet : public DSP::PluginCoreDSPSet
{
public:
    FakeSet(Plugin* pPlugin, Journal* pJournal, const Options& setup)
        : PluginCoreDSPSet(pPlugin)
        , m_pPlugin(pPlugin)
        , m_pJournal(pJournal)
        , m_setup(setup)
    {
    }
    ~FakeSet() override { Clear(); }
    void CreateElements(float fRate, uint32_t uConfig) override
    {
        // The old elements go first; without this a rebuild would append to them and double the
        // count.
        Clear();
        for (uint32_t i = 0; i < m_setup.uElements; ++i)
            m_elements.push_back(
                new FakeElement(m_pPlugin, m_pJournal, fRate, uConfig, m_setup.uDataSize, m_setup.bVariableSize));
        // The transform's constructor causes the first build, so a fresh instance already stands
        // at 1.
        ++m_uBuilds;
    }
    // The downcast holds because CreateElements adds nothing but FakeElement objects. The index is
    // not checked and must be below the number of elements built.
    FakeElement* Element(uint32_t i) const { return static_cast<FakeElement*>(m_elements[i]); }
    uint32_t m_uBuilds = 0;

private:
    // Gives up the references through Release instead of delete, then empties the list so that a
    // second call has nothing left to release.
    void Clear()
    {
        for (DSP::Element* pElement : m_elements)
            pElement->Release();
        m_elements.clear();
    }
    Plugin* m_pPlugin;
    Journal* m_pJournal;
    Options m_setup;
};

// Logs the core's calls into the journal and passes audio on to its elements. It offers two hooks,
// so a test can act in the middle of a query or at the end of a chunk.
class FakeTransform : public DSP::TransformBase
{
public:
    FakeTransform(Plugin* pPlugin, Journal* pJournal, const Options& setup)
        : TransformBase(pPlugin)
        , m_set(pPlugin, pJournal, setup)
        , m_pJournal(pJournal)
        , m_setup(setup)
    {
        // Goes straight to the set, so this first build leaves no "CreateElements" entry; such an
        // entry means a later rebuild. The plugin must already know its sample rate and channel
        // configuration here.
        m_set.CreateElements(pPlugin->GetSampleRate(), pPlugin->GetChannelConfig());
    }
    DSP::PluginCoreDSPSet* GetDSPSet() override { return &m_set; }
    bool IsElementActive(uint32_t, uint32_t) override { return true; }
    void Initialize() override { Log("Initialize"); }
    void Uninitialize() override { Log("Uninitialize"); }
    void DoIdleWork() override { Log("DoIdleWork"); }
    void OnBeforeFormatChange() override { Log("OnBeforeFormatChange"); }
    void OnAfterFormatChange() override { Log("OnAfterFormatChange"); }
    void SetProcessingState(bool bStart) override { Log(bStart ? "SetProcessingState 1" : "SetProcessingState 0"); }
    void CreateElements(float fRate, uint32_t uConfig) override
    {
        Log("CreateElements");
        m_set.CreateElements(fRate, uConfig);
    }
    void BeginProcess(uint32_t uCount, float** const*) noexcept override
    {
        Log("BeginProcess " + std::to_string(uCount));
    }
    void EndProcess() noexcept override { Log("EndProcess"); }
    bool LoadStateChunk(uint32_t uSize, const uint8_t*) override
    {
        Log("LoadStateChunk " + std::to_string(uSize));
        // An empty chunk is refused even when chunks are handled; the call is logged in both
        // cases.
        return m_setup.bHandlesChunks && uSize > 0;
    }
    void Process(uint32_t uFrames, float** ppChannels) noexcept override
    {
        m_pJournal->chunkFrames.push_back(uFrames);
        // Copies one pointer per channel, since the caller's array need not outlive the call.
        m_pJournal->chunkChannels.emplace_back(ppChannels, ppChannels + GetPlugin()->GetChannelCount());
        m_pJournal->bProcessingSeenInChunk = GetPlugin()->IsProcessing();
        // Kept in a member so a test can read, after the call, which tempo was visible during the
        // chunk.
        m_fTempoSeen = GetPlugin()->GetHostTempo().value;
        for (DSP::Element* pElement : m_set.GetElements())
            pElement->Process(uFrames, ppChannels);
        // Runs after the elements have processed, so the hook sees their finished output.
        if (onProcess)
            onProcess();
    }
    void ProcessMidi(uint32_t uCount, const uint32_t*, const uint32_t*) noexcept override
    {
        Log("ProcessMidi " + std::to_string(uCount));
    }
    uint32_t TransformQuery(uint32_t uWord) override
    {
        // Runs before the base class answers, so whatever the hook changes is in place when the
        // query is worked out.
        if (onQuery)
            onQuery();
        return TransformBase::TransformQuery(uWord);
    }
    void TransformSet(uint32_t uWord) override { Log("TransformSet " + std::to_string(uWord)); }
    void TransformNotify() override { Log("TransformNotify"); }
    bool HostMessage(uint32_t, uint32_t uCode, uint32_t, const void*) override
    {
        Log("HostMessage");
        // One code is accepted and others return false; the journal entry does not say which code
        // came.
        return m_setup.bHandlesMessage && uCode == 0x800680A2;
    }
    FakeSet& Set() { return m_set; }
    double m_fTempoSeen = 0.0;
    std::function<void()> onQuery;
    std::function<void()> onProcess;

private:
    void Log(const std::string& strCall) { m_pJournal->calls.push_back(strCall); }
    // Declared before m_pJournal and m_setup, hence initialized before them; the constructor
    // therefore hands it the arguments rather than those members.
    FakeSet m_set;
    Journal* m_pJournal;
    Options m_setup;
};

// A product main window that counts what it is asked.
class FakeMainWindow : public UI::MainPluginWindow
{
public:
    using MainPluginWindow::MainPluginWindow;
    void CreateContent() override { ++uContent; }
    void UpdateAll() override { ++uUpdates; }
    void OnTick() override { ++uTicks; }
    void OnOpened() override { ++uOpened; }
    // A test clears bMayClose to act as a user who refuses to close.
    bool ConfirmClose() override { return bMayClose; }
    bool OnCustomEvent(uint32_t uCode) override
    {
        lastCustomCode = uCode;
        return true;
    }
    // Returns true for key 49 alone, whatever the other arguments are.
    bool OnKey(bool, uint32_t uKey, char, uint32_t, bool) override { return uKey == 49; }
    uint32_t uContent = 0;
    uint32_t uUpdates = 0;
    uint32_t uTicks = 0;
    uint32_t uOpened = 0;
    bool bMayClose = true;
    // Holds the latest code; earlier ones are overwritten.
    uint32_t lastCustomCode = 0;
};

class FakeDefinition : public PluginDefinitionImpl
{
public:
    // The prefix is the key the fixture registered, which is what gives instances with different
    // keys separate preferences.
    FakeDefinition(const std::string& strPrefix, const Options& setup) : m_strPrefix(strPrefix.c_str()), m_setup(setup)
    {
    }
    String GetIdentifierPrefix() const override { return m_strPrefix; }
    uint32_t GetPulseInterval() const override { return m_setup.uPulseInterval; }
    String GetHelpPageTemplate() const override { return m_setup.strHelpTemplate.c_str(); }
    String GetHelpFilePath() const override { return m_setup.strHelpFile.c_str(); }

private:
    String m_strPrefix;
    Options m_setup;
};

// The journal and setup of the instances a factory makes are the test's.
class FakeFactory : public PluginFactory
{
public:
    // Copies the setup but shares the journal pointer, so the journal must outlive the instances
    // made here, and later changes to the test's options do not reach this factory.
    FakeFactory(const std::string& strPrefix, Journal* pJournal, const Options& setup)
        : m_definition(strPrefix, setup)
        , m_pJournal(pJournal)
        , m_setup(setup)
    {
    }
    // Points at a member, so it is valid for the life of the factory.
    PluginDefinition* GetDefinition() override { return &m_definition; }
    std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin* pPlugin) override
    {
        // Each plugin gets a transform and elements of its own, but they all log to the same
        // journal.
        return std::make_unique<FakeTransform>(pPlugin, m_pJournal, m_setup);
    }
    std::unique_ptr<UI::MainPluginWindow> CreateMainWindow(UI::Context* pContext, WindowRef hParent, int32_t iX,
                                                           int32_t iY, Plugin* pPlugin,
                                                           SharedPtr<HostWindowHolder>& holder) override
    {
        // The null window lets a test see how the core copes with a product that has no editor.
        if (!m_setup.bWithEditor)
            return nullptr;
        return std::make_unique<FakeMainWindow>(pContext, hParent, iX, iY, pPlugin, holder);
    }

private:
    FakeDefinition m_definition;
    Journal* m_pJournal;
    Options m_setup;
};

// One call the core made into the host.
struct HostCall
{
    uint32_t uOperation;
    uint32_t uLockIndex;
    // What they hold depends on the operation: three record words for 0, one for 1, and code, size
    // and first buffer word for 3. Words not filled stay zero.
    uint32_t auWords[3];
};

// The host side: records every callback and answers the two queries when told to.
class FakeHost
{
public:
    static int32_t Callback(int32_t iVersion, uint32_t uOperation, uint32_t uLockIndex, void* pContext, void* pRecord)
    {
        // The context is the address the fixture put in pHostContext, so a static function can
        // reach the test's own host.
        auto* pHost = static_cast<FakeHost*>(pContext);
        EXPECT_EQ(iVersion, 1013);
        HostCall call{uOperation, uLockIndex, {0, 0, 0}};
        if (uOperation == 0)
            std::memcpy(call.auWords, pRecord, 12);
        else if (uOperation == 1)
            std::memcpy(call.auWords, pRecord, 4);
        else if (uOperation == 3)
        {
            auto* pQuery = static_cast<HostQueryRecord*>(pRecord);
            call.auWords[0] = pQuery->uCode;
            call.auWords[1] = pQuery->uSize;
            // Taken before the answer overwrites the buffer, so it shows what the core had put
            // there. The buffer must hold at least 4 bytes.
            std::memcpy(&call.auWords[2], pQuery->pBuffer, 4);
            // Recorded before the refusal below, so Count includes queries that were turned down.
            pHost->calls.push_back(call);
            if (!pHost->bAnswerQueries)
                return 1;
            // This code gets the 4-byte integer. Other codes get the text, cut to fit uSize with
            // its terminator: a size of 4 leaves room for 3 characters.
            if (pQuery->uCode == 0x807B5009)
                std::memcpy(pQuery->pBuffer, &pHost->iQueryValue, 4);
            else
                std::snprintf(static_cast<char*>(pQuery->pBuffer), pQuery->uSize, "%s", pHost->strQueryText.c_str());
            return 0;
        }
        pHost->calls.push_back(call);
        return 0;
    }
    size_t Count(uint32_t uOperation) const
    {
        size_t uCount = 0;
        for (const HostCall& call : calls)
            uCount += call.uOperation == uOperation;
        return uCount;
    }

    std::vector<HostCall> calls;
    // When false, a query returns 1 and its buffer is left alone.
    bool bAnswerQueries = true;
    int32_t iQueryValue = 0;
    std::string strQueryText;
};

// Creates instances through the entry point with a factory of the test's own, and
// destroys them at the end.
class PluginFixture : public ::testing::Test
{
protected:
    // Preferences go to a folder of the test run's own; every instance uses its own
    // preferences domain unless the test shares a key.
    static void SetUpTestSuite();

    Plugin* Make(float fRate = 44100.0f, uint32_t uConfig = 1, uint32_t uHostKind = 0);
    Plugin* MakeWithKey(const std::string& strKey, float fRate = 44100.0f, uint32_t uConfig = 1,
                        uint32_t uHostKind = 0);
    void TearDown() override;
    // Without an instance the call goes to the one made last; a test with several must name the
    // others.
    int32_t Call(uint32_t uOperation, uint32_t uLockIndex, void* pRecord, PluginCore* pInstance = nullptr)
    {
        return PluginCoreCallback(1013, uOperation, uLockIndex, pInstance ? pInstance : m_pPlugin, pRecord);
    }
    // Valid once Make has run, since m_pPlugin is null before that.
    FakeTransform& Transform() const { return *static_cast<FakeTransform*>(m_pPlugin->GetTransform()); }
    FakeElement& Element(uint32_t i = 0) const { return *Transform().Set().Element(i); }
    // A unique key (and preferences domain) for this test.
    std::string NewKey();

    // Each Make copies these, so they can be changed between two calls to get differing instances.
    Options m_setup;
    Journal m_journal;
    // The core keeps its address as context, so it must stay in place until teardown has destroyed
    // the instances.
    FakeHost m_host;
    Plugin* m_pPlugin = nullptr;
    // Every instance made, in order, for teardown to destroy; m_pPlugin is the last of them.
    std::vector<Plugin*> m_instances;
    std::string m_strKey;
};
} // namespace PluginTest
