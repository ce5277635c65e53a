/*
 * Keeps what every edit shares; constructing one applies nothing until Redo.
 */
#include "drum/state/DrumEdit.h"

namespace DSP::Drum
{
DrumEdit::DrumEdit(DrumState* pState, const String& strText, bool bGroupStart)
    : m_strText(strText)
    , m_pState(pState)
    , m_bGroupStart(bGroupStart)
{
}
} // namespace DSP::Drum
