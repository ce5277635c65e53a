#pragma once

// Background work on a thread of its own, joined by its owner (docs/threads.md): the platform
// layer's, so that one kind of task serves every layer and module of the process.
#include "platform/Task.h"

namespace Util
{
using Platform::Task;
} // namespace Util
