#pragma once

#include "Util/String.h"

#include <vector>

namespace UI
{
class Skin;

// Looks every key of the vocabulary up in the skin with the look-up of its type (decoding
// every image) and returns the messages of the look-ups that failed, in table order; empty
// for a complete skin. An optional image counts only when the skin holds its file, and must
// then decode. UI thread only.
std::vector<String> ValidateSkin(const Skin& skin);
} // namespace UI
