#pragma once

#include "Util/String.h"
#include "Util/float_range.h"
#include "host/engine/SampleRange.h"

namespace Travik
{
class Clip;
}

// The audio editor that the standalone main window shows around a core whose editor does
// not fill the window: the track view with its selection and play head, and the status bar
// with its loop button. The main window reads and drives it through this seam; the editor
// reports the user's play-head and selection changes to the window's slotSeek and
// slotSetSelection. UI thread only.
class StandaloneEditor
{
public:
    StandaloneEditor() = default;
    StandaloneEditor(const StandaloneEditor&) = delete;
    StandaloneEditor& operator=(const StandaloneEditor&) = delete;
    virtual ~StandaloneEditor() = default;

    // The selection, {1, 0} when none, with its band.
    virtual Travik::SampleRange GetSelection(float_range& band) = 0;
    virtual void SetSelection(const Travik::SampleRange& selection, const float_range& band) = 0;
    // The clip shown (not owned), named after its file; ClearClip shows none.
    virtual void SetClip(Travik::Clip* pClip, const String& strName) = 0;
    virtual void ClearClip() = 0;
    // The number of samples of the clip shown; 0 without one.
    virtual Travik::SampleCount GetLength() = 0;
    virtual void SetPlayHead(Travik::SampleIndex position) = 0;
    virtual bool IsLoopOn() = 0;
    // Places the editor's windows in a main window of this size whose top iTop rows are
    // covered (by the menu strip).
    virtual void Layout(int32_t iTop, int32_t iWidth, int32_t iHeight) = 0;
};
