#pragma once

// Marks what the platform layer exports to the programs and modules that load it. The
// core module is built with hidden visibility; what it calls here must stay visible.
#define TAMBORO_PLATFORM_API __attribute__((visibility("default")))
