#pragma once

// What the processor offers beyond the baseline, found once. Compiled for the baseline, so
// that kernels built for a wider instruction set can ask before they run.
namespace Util
{
bool HasAvx();
bool HasAvx2();
bool HasAvx512(); // the foundation set
} // namespace Util
