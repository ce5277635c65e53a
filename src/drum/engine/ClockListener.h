#pragma once

#include <cstdint>

namespace DSP
{
// Receiver of a clock's events. The clock calls its listeners on the processing thread,
// in the order in which they were added.
class ClockListener
{
public:
    virtual ~ClockListener() = default;

    // One tick: iPosition is the number of the tick being fired, uSampleOffset the frame
    // of the current block at which it falls.
    virtual void OnTick(const int64_t& iPosition, uint32_t uSampleOffset) = 0;
    // The clock jumped to iPosition (the offset is always 0).
    virtual void OnLocate(const int64_t& iPosition, uint32_t uSampleOffset) = 0;
    virtual void OnStart(uint32_t uSampleOffset) = 0;
    virtual void OnStop(uint32_t uSampleOffset) = 0;
};
} // namespace DSP
