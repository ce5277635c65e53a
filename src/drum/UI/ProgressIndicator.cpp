#include "drum/UI/ProgressIndicator.h"

namespace UI
{
ProgressIndicator::ProgressIndicator(Frame* pFrame, Window* pParent, const String& strName)
    : Window(pFrame, pParent, strName)
{
}

// Draws nothing, children included: the bounce shows its own progress sheet.
void ProgressIndicator::Paint(DrawContext* /*pDC*/) {}
} // namespace UI
