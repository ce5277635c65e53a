#pragma once

#include "UI/Image.h"
#include "Util/SharedPtr.h"
#include "host/display/AudioCalculator.h"
#include "host/display/AudioViewGeometry.h"
#include "host/engine/SampleRange.h"

#include <cstdint>
#include <vector>

namespace UI
{
// The updater's record of one display's job. A value: copying shares the calculator, both
// images and the geometry and copies the settings bytes. The job table moves records, but
// the calculator and the image records never move.
struct AudioUpdaterJob
{
    // The job's calculator; its address is the job's handle. Deleted with the last record.
    SharedPtr<AudioCalculator> pCalculator;
    // True: computed by the updater thread; false: at once by the thread that changes it.
    bool bOffloaded = false;
    // What the calculator draws into and the display paints.
    Image image;
    // An image of a new size made while the job is offloaded; it becomes image when the job
    // is next prepared, so that a running pass keeps drawing into the old one.
    Image pendingImage;
    SharedPtr<AudioViewGeometry> pGeometry;
    // The display's settings record as last sent; empty until the first send.
    std::vector<uint8_t> settings;
    // Samples whose analysis must be recomputed (compared unsigned; {1, 0} when none).
    Travik::SampleRange dirty;
    // The whole image must be redrawn.
    bool bFullRedraw = false;
};
} // namespace UI
