#include "drum/UI/ProgressIndicator.h"

namespace UI
{
ProgressIndicator::ProgressIndicator(Frame* pFrame, Window* pParent, const String& strName)
    : Window(pFrame, pParent, strName)
{
}

void ProgressIndicator::Paint(DrawContext* /*pDC*/) {}
} // namespace UI
