#pragma once

#include "Util/String.h"

namespace DSP::Drum
{
class DrumState;

// One undoable change of the drum document. It holds what it changes, the values before
// and after, a description and whether it begins a group of edits that belong together.
// Redo writes the values after the change into the drum state's mirror, posts the matching
// engine command and tells the UI; Undo does the same with the values before. UI thread
// only, held through shared handles.
class DrumEdit
{
public:
    DrumEdit(DrumState* pState, const String& strText, bool bGroupStart);
    DrumEdit(const DrumEdit&) = delete;
    DrumEdit& operator=(const DrumEdit&) = delete;

    virtual void Redo() = 0;
    virtual void Undo() = 0;
    virtual ~DrumEdit() = default;

    const String& GetText() const { return m_strText; }
    bool IsGroupStart() const { return m_bGroupStart; }

protected:
    String m_strText;
    DrumState* m_pState;
    bool m_bGroupStart;
};
} // namespace DSP::Drum
