#include "drum/plugin/Transform.h"

#include "drum/engine/Drum.h"
#include "drum/plugin/DSPSet.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"

#include <cmath>
#include <cstring>

namespace DSP
{
Transform::Transform(Plugin* pPlugin) : TransformBase(pPlugin), m_pSet(std::make_unique<DSPSet>(pPlugin))
{
    if (pPlugin != nullptr)
        m_pSet->CreateElements(pPlugin->GetSampleRate(), pPlugin->GetChannelConfig());
}

Transform::~Transform() = default;

PluginCoreDSPSet* Transform::GetDSPSet()
{
    return m_pSet.get();
}

Drum::Drum* Transform::GetDrum() const
{
    return m_pSet->GetDrum();
}

void Transform::CreateElements(float fSampleRate, uint32_t uChannelConfig)
{
    m_pSet->CreateElements(fSampleRate, uChannelConfig);
}

// ---- User-interface side

void Transform::Initialize()
{
    if (Drum::Drum* pDrum = GetDrum())
        pDrum->GetDrumState()->OpenStartupDocument();
}

void Transform::DoIdleWork()
{
    Drum::Drum* pDrum = GetDrum();
    if (pDrum == nullptr)
        return;
    Drum::DrumState* pState = pDrum->GetDrumState();
    pState->PollEngine();
    pState->ReportHeldErrors();
    if (!pState->IsSkinChangePending())
        return;

    // A new skin means a new editor, and the editor is rebuilt with the drum element: the
    // plug-in keeps the kit through its state, but the project location must be carried
    // across by hand.
    Drum::FlaggedValue<FolderPath> folder;
    Drum::FlaggedValue<String> name;
    pState->GetProjectLocation(folder, name);
    pState->ChangeCursor(Drum::kDrumCursorBusy);
    // An editor that cannot load the chosen skin selects the built-in one (and says why):
    // that fallback is carried out at once, so the user never sees an editor without a
    // skin. The built-in skin selects nothing, so there are at most two rounds.
    String strSkinError;
    bool bRebuilt = false;
    for (int iRound = 0; iRound < 2 && pState->IsSkinChangePending(); ++iRound)
    {
        // The editor that failed may have been built before this call (when it opened):
        // its reason is on the element about to be rebuilt.
        if (!pState->GetSkinError().IsEmpty())
            strSkinError = pState->GetSkinError();
        PluginCore* pPlugin = pState->GetSkinChangePlugin();
        if (!pPlugin)
            break;
        pPlugin->ReapplyAudioFormat(PluginCore::ForceReapply());
        // pState is gone when the element was rebuilt.
        pState = GetDrum()->GetDrumState();
        pState->SetProjectLocation(folder, name);
        if (!pState->GetSkinError().IsEmpty())
            strSkinError = pState->GetSkinError();
        bRebuilt = true;
    }
    if (bRebuilt)
        pState->RefreshAfterSkinChange();
    pState->ChangeCursor(Drum::kDrumCursorArrow);
    // Only now, with the locks of the rebuild let go: the editor's alert runs a nested loop,
    // which must never run under the processing lock.
    if (!strSkinError.IsEmpty())
        pState->ReportError(Drum::kErrorInvalidSkin, strSkinError);
}

bool Transform::LoadStateChunk(uint32_t uSize, const uint8_t* pData)
{
    Drum::Drum* pDrum = GetDrum();
    if (pDrum == nullptr)
        return false;
    return pDrum->GetDrumState()->ParseKit(true, uSize, pData, {}, false);
}

bool Transform::HostMessage(uint32_t /*uLockIndex*/, uint32_t uCode, uint32_t uFlag, const void* pData)
{
    if (uCode == kKeepRecoverableMessage || uCode == kOfferRecoveryMessage)
    {
        Drum::Drum* pDrum = GetDrum();
        if (pDrum == nullptr)
            return false;
        Drum::DrumState* pState = pDrum->GetDrumState();
        return uCode == kKeepRecoverableMessage ? pState->KeepRecoverable() : pState->OfferRecovery();
    }
    if (uCode != kOpenDocumentMessage)
        return false;
    Drum::Drum* pDrum = GetDrum();
    if (uFlag == 0 || pDrum == nullptr)
        return true;
    // The path ends at its zero byte, and never beyond the 1024 bytes a host sends.
    String strPath;
    if (pData != nullptr)
    {
        const char* pText = static_cast<const char*>(pData);
        strPath = String(pText, static_cast<uint32_t>(strnlen(pText, kOpenDocumentMaxBytes)));
    }
    pDrum->GetDrumState()->OpenDocumentPath(strPath);
    return true;
}

// ---- Transport

bool Transform::HostPosition(bool bMusicalValid, double fMusical, bool bSampleValid, int64_t iSample,
                             double fSampleRate, double fTempo, double& fPosition)
{
    if (bMusicalValid)
    {
        fPosition = fMusical;
        return true;
    }
    if (!bSampleValid)
        return false;
    fPosition = static_cast<double>(iSample) / fSampleRate / 60.0 * fTempo;
    return true;
}

int64_t Transform::TicksFromPosition(double fPosition)
{
    const double fTicks = std::trunc(fPosition * kTicksPerQuarterNote);
    if (!(fTicks == fTicks))
        return 0; // NaN
    if (fTicks >= 9.2e18)
        return INT64_MAX;
    if (fTicks <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(fTicks);
}

void Transform::UpdateHostTransport()
{
    Drum::Drum* pDrum = GetDrum();
    if (m_pPlugin == nullptr || pDrum == nullptr)
        return;
    const Plugin& plugin = *m_pPlugin;
    const int32_t iState = plugin.GetHostTransportState();
    const HostValue<double> tempo = plugin.GetHostTempo();
    const HostValue<int64_t> samplePosition = plugin.GetHostSamplePosition();
    const HostValue<double> musicalPosition = plugin.GetHostPPQPosition();
    HostValue<int32_t> numerator, denominator;
    plugin.GetHostTimeSignature(numerator, denominator);

    double fPosition = 0.0;
    if (!HostPosition(musicalPosition.bValid, musicalPosition.value, samplePosition.bValid, samplePosition.value,
                      plugin.GetSampleRate(), tempo.value, fPosition))
        return; // the element keeps its last snapshot
    pDrum->UpdateTransport(iState, TicksFromPosition(fPosition), tempo.value, tempo.bValid, numerator.value,
                           numerator.bValid && denominator.bValid, denominator.value);
}

// ---- Processing

void Transform::BeginProcess(uint32_t uAuxBusCount, float** const* ppAuxBuses) noexcept
{
    m_uChunkOffset = 0;
    m_bAux = uAuxBusCount == kAuxPairs && ppAuxBuses != nullptr;
    if (!m_bAux)
        return;
    for (uint32_t k = 0; k < kAuxPairs; ++k)
    {
        m_AuxBase[2 * k] = ppAuxBuses[k] != nullptr ? ppAuxBuses[k][0] : nullptr;
        m_AuxBase[2 * k + 1] = ppAuxBuses[k] != nullptr ? ppAuxBuses[k][1] : nullptr;
    }
    if (Drum::Drum* pDrum = GetDrum())
    {
        for (uint32_t k = 0; k < kAuxPairs; ++k)
        {
            m_AuxChunk[k] = {m_AuxBase[2 * k], m_AuxBase[2 * k + 1]};
            m_AuxTable[k] = m_AuxChunk[k].data();
        }
        pDrum->SetAuxOutputBuffers(kAuxPairs, m_AuxTable.data());
    }
}

void Transform::EndProcess() noexcept
{
    m_bAux = false;
    m_uChunkOffset = 0;
    if (Drum::Drum* pDrum = GetDrum())
        pDrum->ClearAuxOutputBuffers();
}

void Transform::Process(uint32_t uFrames, float** ppChannels) noexcept
{
    Drum::Drum* pDrum = GetDrum();
    if (pDrum == nullptr)
        return;
    UpdateHostTransport();
    pDrum->AdvanceClock(uFrames);
    if (m_bAux && m_uChunkOffset != 0)
    {
        // A later chunk of the same host call writes on from where the last one stopped.
        for (uint32_t k = 0; k < kAuxPairs; ++k)
        {
            for (uint32_t s = 0; s < 2; ++s)
            {
                float* pBase = m_AuxBase[2 * k + s];
                m_AuxChunk[k][s] = pBase != nullptr ? pBase + m_uChunkOffset : nullptr;
            }
            m_AuxTable[k] = m_AuxChunk[k].data();
        }
        pDrum->SetAuxOutputBuffers(kAuxPairs, m_AuxTable.data());
    }
    pDrum->Process(uFrames, ppChannels);
    m_uChunkOffset += uFrames;
}

void Transform::ProcessMidi(uint32_t uCount, const uint32_t* pMessages, const uint32_t* pOffsets) noexcept
{
    Drum::Drum* pDrum = GetDrum();
    if (pDrum == nullptr)
        return;
    UpdateHostTransport();
    pDrum->AdvanceClock(0);
    if (!pDrum->IsBouncing())
        pDrum->ProcessMidi(uCount, pMessages, pOffsets);
}
} // namespace DSP
