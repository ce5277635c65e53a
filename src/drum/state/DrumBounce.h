#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"
#include "Util/checked_uint.h"
#include "drum/state/BounceType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DSP
{
class ElementHost;
}

namespace DSP::Drum
{
class Drum;
class DrumState;

// Renders a document into audio files offline, through a private drum element of its own at
// 44100 Hz: the element and its host, the encoders and the render loop. The document's
// engine goes on playing untouched. UI thread only.
class DrumBounce
{
public:
    // A file that could not be written whole: its path and the system's error number of its
    // first failure (0 when the failure had none).
    struct Failure
    {
        FilePath file;
        int iErrno = 0;
    };

    DrumBounce();
    ~DrumBounce();
    DrumBounce(const DrumBounce&) = delete;
    DrumBounce& operator=(const DrumBounce&) = delete;

    // Frames of one bar at 44100 Hz and the tempo.
    static uint32_t GetFramesPerBar(double dTempo);
    // The file a bounce writes: the chosen name with the type's extension, or, for the
    // channel at that list position, the chosen name's base with "_01", "_02" ... added.
    static String GetFileName(const String& strChosen, BounceType type, checked_uint uChannelIndex);

    // Makes a new private element holding the document: tempo, swing, pattern, the song from
    // its first bar, channel k of the list in slot k, transport started. Each channel plays
    // the sample the document holds for it; at another engine rate than the bounce's its file
    // is loaded anew at the bounce's rate, or, when that file is gone or no longer loads, the
    // held sample is converted to it. False only when a held sample could be had neither way:
    // rendering then would give that channel silence. Throws std::bad_alloc when the element
    // or a channel's sample at the bounce's rate does not fit in memory.
    bool Prepare(DrumState& document);
    // The prepared element hears the channel in that slot as in the mix, whatever its mute
    // or solo.
    void IgnoreMuteAndSolo(uint32_t uSlot);
    // Renders uFrames from where the element stands: the mix into the one file, or with
    // bStems channel k's own sound into file k. False without a prepared element or when a
    // file could not be written whole (the others are written all the same); each such file
    // is added to failures, in the order of the files. fnProgress (may be empty) is called
    // after every block, on the calling thread, so that its caller keeps its windows drawn.
    bool Render(const std::vector<FilePath>& files, uint32_t uFrames, BounceType type, bool bStems,
                std::vector<Failure>& failures, const std::function<void()>& fnProgress = {});
    // The element lets go of the document's samples, which the document's cache may then
    // free, and goes with the samples it loaded itself; Prepare makes the next one.
    void Release();

private:
    std::unique_ptr<ElementHost> m_pHost;
    // Owns the private element; declared after its host, so destroyed before it.
    struct DrumDeleter
    {
        void operator()(Drum* pDrum) const;
    };
    std::unique_ptr<Drum, DrumDeleter> m_pDrum;
};
} // namespace DSP::Drum
