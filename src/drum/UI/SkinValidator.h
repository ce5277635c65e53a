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

// Decodes every image of the vocabulary whose file the skin holds (Skin::HoldsImageFile; an
// optional image only when Skin::ImageExists finds it, as its window asks) and throws the
// InvalidSkin of the first that fails: a picture that cannot be read or decoded (a broken
// PNG, an archive entry that is a link) leaves the editor as unusable as a broken description
// does. Images the skin lacks are left to the windows that read them. UI thread only.
void RequireSkinPictures(const Skin& skin);
} // namespace UI
