/*
 * Keeps the registered text drawing function in one static pointer, null until set; the latest
 * registration wins.
 */
#include "UI/TextRendering.h"

namespace UI
{
namespace
{
TextRenderFunction s_pTextRender = nullptr;
}

void SetTextRenderFunction(TextRenderFunction pFunction) noexcept
{
    s_pTextRender = pFunction;
}

TextRenderFunction GetTextRenderFunction() noexcept
{
    return s_pTextRender;
}
} // namespace UI
