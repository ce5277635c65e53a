#include "drum/state/DrumState.h"

#include "Util/File.h"
#include "drum/state/DrumBounce.h"

namespace DSP::Drum
{
uint32_t DrumState::GetBounceFramesPerBar(double dTempo)
{
    return DrumBounce::GetFramesPerBar(dTempo);
}

String DrumState::GetBounceFileName(const String& strChosen, BounceType type, checked_uint uChannelIndex)
{
    return DrumBounce::GetFileName(strChosen, type, uChannelIndex);
}

bool DrumState::Bounce(bool bSong)
{
    const String strStart = bSong ? GetProjectTitle() : String("Pattern %1").Arg(GetPatternNumberText());
    FilePath path;
    bool bSeparate = false;
    BounceType type = kBounceWAV;
    sigBrowseBounce(bSong, path, bSeparate, type, strStart);
    if (path.IsEmpty())
        return true;

    if (Util::File(path).Exists())
    {
        bool bReplace = false;
        sigPromptYesNo(
            bReplace,
            Translate("The file \"%1\" already exists in this location.  Are you sure you want to replace it?")
                .Arg(path.GetFileName()),
            Translate("If you choose to replace this file, it will overwrite all contents."));
        if (!bReplace)
            return true;
    }

    if (!m_pBounce->Prepare(*this))
    {
        // Nothing is written rather than files in which a channel is silent.
        m_pBounce->ReleaseSamples();
        sigError(kErrorBounce);
        return false;
    }
    sigShowBounceProgress();

    std::vector<FilePath> files;
    if (!bSeparate)
        files.emplace_back(GetBounceFileName(path.GetString(), type, checked_uint()));
    else
    {
        // One pass writes every channel's file, each channel heard as in the mix (chokes
        // included) whatever its mute or solo, so that the files add up to the whole kit.
        for (uint32_t i = 0; i < m_Channels.GetCount(); ++i)
        {
            files.emplace_back(GetBounceFileName(path.GetString(), type, checked_uint(i)));
            m_pBounce->IgnoreMuteAndSolo(i);
        }
    }
    const bool bFailed = !RenderBounce(files, bSong, type, bSeparate);
    m_pBounce->ReleaseSamples();
    if (bFailed)
        sigError(kErrorBounce);
    sigHideBounceProgress();
    return !bFailed;
}

bool DrumState::RenderBounce(const std::vector<FilePath>& files, bool bSong, BounceType type, bool bStems)
{
    const uint32_t uPerBar = GetBounceFramesPerBar(m_dTempo);
    return m_pBounce->Render(files, bSong ? uPerBar * m_pSong->GetLength() : uPerBar, type, bStems);
}
} // namespace DSP::Drum
