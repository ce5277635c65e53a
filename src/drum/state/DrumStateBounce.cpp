// Bounce Pattern and Bounce Song: the file names, the question about files it would replace,
// the render through DrumBounce, and the message when a file cannot be written.
#include "drum/state/DrumState.h"

#include "Util/Dir_linux.h"
#include "Util/File.h"
#include "drum/state/DrumBounce.h"
#include "drum/state/ErrorDetail.h"

#include <cerrno>
#include <new>

namespace DSP::Drum
{
namespace
{

// The files of the list that a bounce would write over: those that exist and are no folders
// (a folder is never replaced; writing there fails and says so).
std::vector<FilePath> ExistingFiles(const std::vector<FilePath>& files)
{
    std::vector<FilePath> existing;
    for (const FilePath& file : files)
        if (Util::File(file).Exists() && !Util::Dir(FolderPath(file.GetString())).Exists())
            existing.push_back(file);
    return existing;
}
} // namespace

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
    const String strStart = GetProposedFileName(bSong);
    FilePath path;
    bool bSeparate = false;
    BounceType type = kBounceWAV;
    sigBrowseBounce(bSong, path, bSeparate, type, strStart);
    if (path.IsEmpty())
        return true;

    // The files the bounce writes: the chosen name with the type's extension, or one file
    // per channel. The question is about those, never about the typed name itself.
    std::vector<FilePath> files;
    if (!bSeparate)
        files.emplace_back(GetBounceFileName(path.GetString(), type, checked_uint()));
    else
        for (uint32_t i = 0; i < m_Channels.GetCount(); ++i)
            files.emplace_back(GetBounceFileName(path.GetString(), type, checked_uint(i)));
    if (!AskToReplaceBounceFiles(ExistingFiles(files)))
        return true;

    std::vector<DrumBounce::Failure> failures;
    bool bFailed = false;
    bool bShowingProgress = false;
    try
    {
        if (!m_pBounce->Prepare(*this))
        {
            // Nothing is written rather than files in which a channel is silent.
            m_pBounce->Release();
            sigError(kErrorBounce);
            return false;
        }
        sigShowBounceProgress();
        bShowingProgress = true;

        // One pass writes every channel's file, each channel heard as in the mix (chokes
        // included) whatever its mute or solo, so that the files add up to the whole kit.
        if (bSeparate)
            for (uint32_t i = 0; i < m_Channels.GetCount(); ++i)
                m_pBounce->IgnoreMuteAndSolo(i);
        bFailed = !RenderBounce(files, bSong, type, bSeparate, failures);
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the private element, for its copies of the samples at the bounce's
        // rate or for the encoders: a large kit can ask for more than there is. What they
        // hold goes first; an encoder that went removed what it had begun. Each file is
        // named with the reason, and the document is untouched.
        m_pBounce->Release();
        failures.clear();
        for (const FilePath& file : files)
            failures.push_back({file, ENOMEM});
        bFailed = true;
    }
    m_pBounce->Release();
    if (bFailed && !failures.empty())
    {
        // The user hears which file and why; further files that failed are counted.
        String strFiles = failures.front().file.GetFileName();
        if (failures.size() > 1)
            strFiles =
                Translate("%1 and %2 other files").Args(strFiles, String::FromUInt(uint32_t(failures.size() - 1)));
        ReportError(kErrorBounce, ErrorDetail{strFiles, DescribeBounceFailure(failures.front().iErrno)}.Join());
    }
    else if (bFailed)
        sigError(kErrorBounce);
    if (bShowingProgress)
        sigHideBounceProgress();
    return !bFailed;
}

bool DrumState::AskToReplaceBounceFiles(const std::vector<FilePath>& existing)
{
    if (existing.empty())
        return true;
    // Without an answer nothing is replaced.
    PromptReply reply = PromptReply::NotAnswered;
    if (existing.size() == 1)
    {
        sigPromptYesNo(
            reply,
            Translate("The file \"%1\" already exists in this location.  Are you sure you want to replace it?")
                .Args(existing.front().GetFileName(), String()),
            Translate("If you choose to replace this file, it will overwrite all contents."));
        return reply == PromptReply::Yes;
    }
    // Several: their number and the first names, so that the question stays readable for a
    // kit of many channels.
    constexpr size_t kNamed = 3;
    String strNames;
    for (size_t i = 0; i < existing.size() && i < kNamed; ++i)
        strNames += String(i == 0 ? "\"" : ", \"") + existing[i].GetFileName() + "\"";
    if (existing.size() > kNamed)
        strNames = Translate("%1 and %2 more").Args(strNames, String::FromUInt(uint32_t(existing.size() - kNamed)));
    sigPromptYesNo(reply,
                   Translate("%1 files of this bounce already exist in this location: %2.  Are you sure you "
                             "want to replace them?")
                       .Args(String::FromUInt(uint32_t(existing.size())), strNames),
                   Translate("If you choose to replace these files, it will overwrite all their contents."));
    return reply == PromptReply::Yes;
}

String DrumState::DescribeBounceFailure(int iErrno) const
{
    switch (iErrno)
    {
    case EISDIR:
        return Translate("a folder has that name");
    case ENOMEM:
        return Translate("there is not enough memory for it; close other programs, then bounce again");
    case 0:
        // A failure without the system's reason (a stream that broke off).
        return DescribeSaveFailure(EIO);
    default:
        return DescribeSaveFailure(iErrno);
    }
}

bool DrumState::RenderBounce(const std::vector<FilePath>& files, bool bSong, BounceType type, bool bStems,
                             std::vector<DrumBounce::Failure>& failures)
{
    const uint32_t uPerBar = GetBounceFramesPerBar(m_dTempo);
    // The render holds the UI thread: after every block the progress is told (the editor
    // keeps its windows drawn), between the show and the hide of the progress.
    return m_pBounce->Render(files, bSong ? uPerBar * m_pSong->GetLength() : uPerBar, type, bStems, failures,
                             [this] { sigBounceProgress(); });
}
} // namespace DSP::Drum
