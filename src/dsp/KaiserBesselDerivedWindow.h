#pragma once

#include <cstdint>

namespace DSP
{
// Kaiser-Bessel-derived window of nLength doubles with parameter dAlpha, computed in double
// throughout (the float form is in dsp/Window.h). Power complementary for even lengths:
// w[j]^2 + w[j + n/2]^2 = 1. An odd length gets 1 as its middle sample. Writes the window.
void KaiserBesselDerivedWindow(double* pOut, int32_t nLength, double dAlpha);
} // namespace DSP
