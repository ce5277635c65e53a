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
    // What the display paints: the passes copy what they drew into it under the updater's
    // image lock.
    Image image;
    // What the calculator draws into; only the thread that runs the job's pass touches its
    // pixels, and they stay from one pass to the next.
    Image drawing;
    // Images of a new size made while the job is offloaded; they become image and drawing
    // when the job is next prepared, so that a running pass keeps drawing into the old ones.
    Image pendingImage;
    Image pendingDrawing;
    SharedPtr<AudioViewGeometry> pGeometry;
    // The display's settings record as last sent; empty until the first send.
    std::vector<uint8_t> settings;
    // Samples whose analysis must be recomputed (compared unsigned; {1, 0} when none).
    Travik::SampleRange dirty;
    // The whole image must be redrawn.
    bool bFullRedraw = false;
};
} // namespace UI
