#pragma once

#include <memory>

#include "host/engine/SampleRange.h"
#include "object/Object.h"

namespace Atomic
{
class CommandPipeLow;
}
namespace DSP
{
class Element;
}
namespace Travik
{
class Clip;
class EngineUI;
class ElementHostImpl;
class RealtimeProcessThread;
} // namespace Travik

namespace UI
{
class RealtimeProcessOverlay;

// What processing the open clip on a worker thread needs: the engine, the disk reader's
// pipe, the element host and the clip. The main window keeps it following the open clip and
// polls it; no worker is created in this program (offline processing goes through the main
// window's slotProcess), so the thread stays null and the signal is never emitted.
// UI thread only.
class RealtimeProcessController : public Object
{
    TAMBORO_OBJECT(UI::RealtimeProcessController, Object,
                   SIGNALS((sigSamplesProcessed, (const Travik::SampleCount&, samples))))

public:
    RealtimeProcessController(Travik::EngineUI* pEngine, Atomic::CommandPipeLow* pDiskReaderPipe,
                              Travik::ElementHostImpl* pElementHost);
    ~RealtimeProcessController() override;
    RealtimeProcessController(const RealtimeProcessController&) = delete;
    RealtimeProcessController& operator=(const RealtimeProcessController&) = delete;

    // Follows the clip opened in the main window (a worker over the old one ends).
    void SetClip(Travik::Clip* pClip);
    // The main window closed its file.
    void Clear();
    Travik::Clip* GetClip() const noexcept { return m_pClip; }
    void SetOverlay(RealtimeProcessOverlay* pOverlay) noexcept { m_pOverlay = pOverlay; }
    RealtimeProcessOverlay* GetOverlay() const noexcept { return m_pOverlay; }
    Travik::RealtimeProcessThread* GetThread() const noexcept { return m_pThread.get(); }

    // Every poll of the main window; nothing to do without a worker.
    void Poll() {}
    // Forwarded to the worker when there is one.
    void RemoveAllElements();
    void AddElement(DSP::Element* pElement);

private:
    Travik::EngineUI* m_pEngine;
    Atomic::CommandPipeLow* m_pDiskReaderPipe;
    Travik::ElementHostImpl* m_pElementHost;
    Travik::Clip* m_pClip = nullptr;
    std::unique_ptr<Travik::RealtimeProcessThread> m_pThread;
    RealtimeProcessOverlay* m_pOverlay = nullptr;
};
} // namespace UI
