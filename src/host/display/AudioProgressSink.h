#pragma once

namespace UI
{
// An optional observer of a calculator's pass. Called on the thread that runs the pass.
class AudioProgressSink
{
public:
    virtual ~AudioProgressSink() = default;

    // True when the pass should stop.
    virtual bool IsStopRequested() = 0;
    // The completed fraction (0 to 1) of the pass.
    virtual void SetProgress(float fFraction) = 0;
};
} // namespace UI
