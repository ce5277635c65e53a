#pragma once

// The value type lives with the foundation's other optional values; the display's own
// users keep including it from here.
#include "Util/float_range.h"
