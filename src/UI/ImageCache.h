#pragma once

#include "UI/Image.h"
#include "Util/String.h"

namespace UI
{
// The image of that name from the process-wide cache or, on the first request, decoded
// from the process's resource archive. Names are case-sensitive. A name the archive lacks
// gives the empty image and is looked up again next time; an entry that fails to decode
// is cached as the empty image. Each image is decoded once per process and then shared:
// writing into its record changes it for every user. UI thread only (no lock).
Image LoadImage(const String& strName);
} // namespace UI
