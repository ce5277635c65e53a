#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"
#include "drum/state/FlaggedValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Drum
{
class Sample;
class SampleCache;

// The document as it was before a kit was opened over it, kept so that an opening that runs
// out of memory half-way -- the new kit's file bytes, its channel records, the engine slots'
// steps, the editor's strips -- can bring it back rather than end the program with a kit
// neither old nor new. It holds the kit's byte stream (sample paths absolute), one more use
// of every sample its channels play, so that the cache keeps them and bringing the kit back
// reads no sample file, the project location, the changed flag and the selected channel.
// The uses go with it. Made and brought back by the drum state (DrumState::KeepKit and
// DrumState::BringBack); UI thread only.
//
// It also holds a reserve of address space for bringing the kit back, let go just before: what
// the failed opening took is not all free by then (its engine commands wait for the processing
// thread and the slots keep the steps they were given), and the kept kit's channel records,
// engine commands and strips must fit beside it. The reserve is never written, so it costs no
// memory, only room in the address space.
class KeptKit
{
public:
    explicit KeptKit(SampleCache& cache) : m_pCache(&cache) {}
    ~KeptKit();
    KeptKit(const KeptKit&) = delete;
    KeptKit& operator=(const KeptKit&) = delete;

    // One more use of the sample while this lives (null changes nothing).
    void Hold(Sample* pSample);
    // Takes the reserve (throws std::bad_alloc when it does not fit), and lets it go.
    void Reserve(size_t uBytes) { m_pReserve.reset(new char[uBytes]); }
    void ReleaseReserve() { m_pReserve.reset(); }

    std::vector<uint8_t> m_Stream;
    FlaggedValue<FolderPath> m_ProjectFolder;
    FlaggedValue<String> m_ProjectName;
    bool m_bDirty = false;
    int64_t m_iSelected = -1; // list position of the first selected channel; -1 none

private:
    SampleCache* m_pCache;
    std::vector<Sample*> m_Held;
    std::unique_ptr<char[]> m_pReserve;
};
} // namespace DSP::Drum
