// Saving a changed kit before a command replaces it. The user who answers "save" to the
// question wants the changes kept: a save that did not happen (a cancelled Save As dialog, one
// ended by the window's close, a declined replace, a failed write) stops the command, and the
// changed kit stays open, changed and where it was.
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
    bool bCancel = false;
    bool bSave = false;
    sigUIPromptSaveProject(bCancel, bSave);
    if (bCancel)
        return false;
    return !bSave || SaveChanges() == SaveOutcome::kSaved;
}
} // namespace DSP::Drum
