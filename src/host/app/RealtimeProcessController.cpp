/*
 * Passes element changes to a worker over the current clip, drops them when there is none, and
 * ends the worker when the clip changes.
 */
#include "host/app/RealtimeProcessController.h"

#include "host/engine/RealtimeProcessThread.h"

namespace UI
{
RealtimeProcessController::RealtimeProcessController(Travik::EngineUI* pEngine, Atomic::CommandPipeLow* pDiskReaderPipe,
                                                     Travik::ElementHostImpl* pElementHost)
    : Object("RealtimeProcessController")
    , m_pEngine(pEngine)
    , m_pDiskReaderPipe(pDiskReaderPipe)
    , m_pElementHost(pElementHost)
{
}

// Defined here because destroying the unique_ptr needs the complete thread type, which the header
// only declares.
RealtimeProcessController::~RealtimeProcessController() = default;

void RealtimeProcessController::SetClip(Travik::Clip* pClip)
{
    // The worker is destroyed before the clip pointer moves on.
    m_pThread.reset();
    m_pClip = pClip;
}

void RealtimeProcessController::Clear()
{
    m_pThread.reset();
    m_pClip = nullptr;
}

void RealtimeProcessController::RemoveAllElements()
{
    if (m_pThread)
        m_pThread->RemoveAllElements();
}

void RealtimeProcessController::AddElement(DSP::Element* pElement)
{
    if (m_pThread)
        m_pThread->AddElement(pElement);
}
} // namespace UI
