/*
 * Resolves an unset colour to the frame's colour entry 6 at call time.
 */
#include "host/framework/TextColor.h"

#include "UI/Frame.h"
#include "UI/Text.h"

namespace UI
{
void SetTextColor(Text* pText, const std::optional<Color>& colour)
{
    pText->SetColor(colour ? *colour : pText->GetFrame()->m_Colors[6]);
}
} // namespace UI
