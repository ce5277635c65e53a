// Opening a kit without the memory for it: the document is brought back as it was.
#include "drum/state/DrumState.h"

#include "drum/state/ErrorDetail.h"
#include "drum/state/KeptKit.h"
#include "drum/state/SampleLoader.h"

#include <new>

namespace DSP::Drum
{
bool DrumState::LoadKeepingKit(const std::function<bool()>& fnLoad)
{
    // What fails for memory before the load begins changes nothing; what fails inside it
    // (the kit's bytes, its channel records, the engine slots' steps, the editor's strips)
    // may come after the channels of the document went.
    try
    {
        KeptKit kept(GetSampleCache());
        KeepKit(kept);
        try
        {
            return fnLoad();
        }
        catch (const std::bad_alloc&)
        {
            // What the new kit took goes as the kept one is applied, in the room the reserve
            // kept for it.
            kept.ReleaseReserve();
            try
            {
                BringBack(kept);
            }
            catch (const std::bad_alloc&)
            {
                // Not even that fitted: what the document holds now is offered for saving.
                SetDirty(true);
                ReportError(kErrorKitMemory, Translate("the kit that was open could not be brought back whole"));
                return false;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    // Until the first opening has run, no kit was open: the document kept is the empty one.
    ReportError(m_bProjectOpened ? kErrorKitMemory : kErrorStartupKitMemory, String());
    return false;
}

void DrumState::KeepKit(KeptKit& kept)
{
    // Bringing a channel back takes its record and its engine command (each about as large as
    // its part of the stream) and its strip; the editor's updates take some more.
    constexpr size_t kReserveFactor = 4;
    constexpr size_t kReserveBase = size_t(1) << 20;
    kept.Reserve(kReserveFactor * GetStateSize() + kReserveBase);
    kept.m_Stream.resize(GetStateSize());
    if (!SerializeKit(static_cast<uint32_t>(kept.m_Stream.size()), kept.m_Stream.data()))
        kept.m_Stream.clear();
    for (uint32_t u = 0; u < m_Channels.GetCount(); ++u)
    {
        const ChannelState& channel = *m_Channels.GetAt(u);
        if (channel.m_bHasSample)
            kept.Hold(SampleLoader::FindCached(GetSampleCache(), channel.m_SamplePath));
    }
    kept.m_ProjectFolder = m_ProjectFolder;
    kept.m_ProjectName = m_ProjectName;
    kept.m_bDirty = m_bDirty;
    const checked_uint uSelected = GetFirstSelectedChannelIndex();
    kept.m_iSelected = uSelected.bValid ? int64_t(uSelected.uValue) : -1;
}

void DrumState::BringBack(const KeptKit& kept)
{
    // The kept stream is parsed again as any kit is; its samples are found in the cache.
    ParseKit(false, static_cast<uint32_t>(kept.m_Stream.size()), kept.m_Stream.data(), {}, true);
    m_ProjectFolder = kept.m_ProjectFolder;
    m_ProjectName = kept.m_ProjectName;
    sigUIUpdateProjectName();
    if (kept.m_iSelected >= 0 && uint64_t(kept.m_iSelected) < m_Channels.GetCount())
        SelectOnlyForKit(uint32_t(kept.m_iSelected));
    SetDirty(kept.m_bDirty);
    sigUIUpdateAll();
}
} // namespace DSP::Drum
