#include "UI/Native/ExposedAreas.h"

#include "platform/EventLoop.h"

namespace UI::Native
{
void PaintExposedAreas(bool bSync)
{
    // The windows paint their exposed areas as they do in the loop: an Expose event's last
    // rectangle paints the frame's dirty areas.
    Platform::EventLoop::Instance().DeliverExposures(bSync);
}
} // namespace UI::Native
