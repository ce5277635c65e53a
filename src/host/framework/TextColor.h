#pragma once

#include <optional>

#include "UI/Color.h"

namespace UI
{
class Text;

// Gives a widget's text the colour, or the frame's default text colour when unset.
void SetTextColor(Text* pText, const std::optional<Color>& colour);
} // namespace UI
