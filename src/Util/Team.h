#pragma once

// Data-parallel work on the process's one team of helpers (docs/threads.md): the platform
// layer's, so that every module of the process shares it.
#include "platform/Team.h"

namespace Util
{
using Platform::Team;
} // namespace Util
