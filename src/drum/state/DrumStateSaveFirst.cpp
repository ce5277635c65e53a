// Saving a changed kit before a command would lose it: Open, New, a kit chosen or handed over,
// the editor window's close. The user who answers "save" to the question wants the changes
// kept: a save that did not happen (a cancelled Save As dialog, one ended by the window's
// close, a declined replace, a failed write) stops the command, and the changed kit stays
// open, changed and where it was. So does a question nobody answered.
#include "drum/state/DrumState.h"

namespace DSP::Drum
{
SaveOutcome DrumState::SaveChanges()
{
    if (m_ProjectFolder.bSet && m_ProjectName.bSet)
        return SaveProject() ? SaveOutcome::kSaved : SaveOutcome::kFailed;
    return SaveProjectAs();
}

bool DrumState::SaveChangesFirst()
{
    if (!m_bDirty)
        return true;
    // Where nothing can ask (no editor, no display) the command stops rather than throw the
    // changes away unasked.
    SaveReply reply = SaveReply::Cancel;
    sigUIPromptSaveProject(reply);
    switch (reply)
    {
    case SaveReply::Cancel:
        return false;
    case SaveReply::DontSave:
        return true;
    case SaveReply::Save:
        return SaveChanges() == SaveOutcome::kSaved;
    }
    return false;
}
} // namespace DSP::Drum
