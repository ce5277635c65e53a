#pragma once

#include "dsp/DataTailT.h"

namespace DSP
{
// The float data tail the processors keep their buffers, delay lines and rings in; the
// behaviour is that of DataTailT (see there).
class DataTail : public DataTailT<float>
{
public:
    using DataTailT<float>::DataTailT;
    DataTail() = default;
};
} // namespace DSP
