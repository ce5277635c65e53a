#pragma once

#include "host/display/AudioCalculator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace DisplayTest
{
// What a scripted pass does.
enum class PassScript : int
{
    kFinish,         // one progress report, then the scripted result
    kTicks,          // ten reports 1 ms apart, then the scripted result
    kUntilCancelled, // reports every millisecond until a report says stop
    kBlock,          // no report at all until the probe releases it, then the result
    kThrowOnce,      // throws std::bad_alloc, and finishes from the next pass on
};

// One pass as the calculator saw it.
struct PassRecord
{
    Travik::SampleRange dirty;
    bool bFullRedraw = false;
    int32_t iResult = 0;
    int32_t iWidth = 0;
    Travik::SampleRange visible;
    std::thread::id thread;
};

// Shared by a test and its calculator, and outliving the calculator: the script, what the
// passes saw, and whether the calculator was ever entered by two passes at once.
class CalculatorProbe
{
public:
    std::atomic<int> script{int(PassScript::kFinish)};
    std::atomic<int32_t> result{0};
    // ApplySettings throws for settings whose first byte is this value.
    static constexpr uint8_t kThrowingSetting = 0xEE;

    void SetScript(PassScript s) { script.store(int(s)); }

    // Waits (at most 10 s) until n passes have ended / started.
    bool WaitForPasses(size_t n)
    {
        return WaitUntil([&] { return m_passes.size() >= n; });
    }
    bool WaitForEntries(int n)
    {
        return WaitUntil([&] { return m_iEntries >= n; });
    }
    bool WaitForDestruction()
    {
        return WaitUntil([&] { return m_bDestroyed; });
    }
    bool WaitForSettingsFailures(int n)
    {
        return WaitUntil([&] { return m_iSettingsFailures >= n; });
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }

    std::vector<PassRecord> Passes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passes;
    }
    size_t PassCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passes.size();
    }
    bool IsDestroyed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bDestroyed;
    }
    bool WasEnteredTwice() const { return m_bEnteredTwice.load(); }

    // ---- For the calculator
    void Enter()
    {
        if (m_iDepth.fetch_add(1) != 0)
            m_bEnteredTwice.store(true);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iEntries;
        m_changed.notify_all();
    }
    void Leave(const PassRecord& record)
    {
        m_iDepth.fetch_sub(1);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passes.push_back(record);
        m_changed.notify_all();
    }
    void WaitForRelease()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_bReleased; });
    }
    void NoteSettingsFailure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_iSettingsFailures;
        m_changed.notify_all();
    }
    void MarkDestroyed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDestroyed = true;
        m_changed.notify_all();
    }

private:
    bool WaitUntil(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PassRecord> m_passes;
    int m_iEntries = 0;
    int m_iSettingsFailures = 0;
    bool m_bReleased = false;
    bool m_bDestroyed = false;
    std::atomic<int> m_iDepth{0};
    std::atomic<bool> m_bEnteredTwice{false};
};

// A calculator whose passes follow its probe's script.
class ScriptedCalculator : public UI::AudioCalculator
{
public:
    explicit ScriptedCalculator(std::shared_ptr<CalculatorProbe> pProbe, bool bVisible = true)
        : UI::AudioCalculator(nullptr)
        , m_pProbe(std::move(pProbe))
    {
        SetVisible(bVisible);
    }
    ~ScriptedCalculator() override { m_pProbe->MarkDestroyed(); }

    void ApplySettings(const std::vector<uint8_t>& settings, bool& bRecalculate, bool& bRerender) override
    {
        if (!settings.empty() && settings[0] == CalculatorProbe::kThrowingSetting)
        {
            m_pProbe->NoteSettingsFailure();
            throw std::bad_alloc();
        }
        bRecalculate = false;
        bRerender = settings != m_settings;
        m_settings = settings;
    }

    // The reports, for tests of the base alone.
    using UI::AudioCalculator::ReportProgress;
    using UI::AudioCalculator::ReportRenderProgress;

protected:
    int32_t Calculate(UI::ImageData& image) override
    {
        m_pProbe->Enter();
        PassRecord record;
        GetDirtyRange(record.dirty, record.bFullRedraw);
        record.iWidth = image.width;
        record.visible = GetVisibleSamples();
        record.thread = std::this_thread::get_id();
        int32_t r = m_pProbe->result.load();
        switch (PassScript(m_pProbe->script.load()))
        {
        case PassScript::kFinish:
            if (!ReportProgress(50.0f, false))
                r = kStopped;
            break;
        case PassScript::kTicks:
            for (int i = 0; i < 10 && r != kStopped; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!ReportProgress(float(i * 10), false))
                    r = kStopped;
            }
            break;
        case PassScript::kUntilCancelled:
            while (ReportProgress(1.0f, false))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            r = kStopped;
            break;
        case PassScript::kBlock:
            m_pProbe->WaitForRelease();
            break;
        case PassScript::kThrowOnce:
            m_pProbe->SetScript(PassScript::kFinish);
            record.iResult = -100;
            m_pProbe->Leave(record);
            throw std::bad_alloc();
        }
        record.iResult = r;
        m_pProbe->Leave(record);
        return r;
    }

    int32_t CalculateDirtyRange(UI::ImageData&) override { return kDone; }

private:
    std::shared_ptr<CalculatorProbe> m_pProbe;
    std::vector<uint8_t> m_settings;
};
} // namespace DisplayTest
