#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"
#include "drum/state/FlaggedValue.h"

#include <cstdint>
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
class KeptKit
{
public:
    explicit KeptKit(SampleCache& cache) : m_pCache(&cache) {}
    ~KeptKit();
    KeptKit(const KeptKit&) = delete;
    KeptKit& operator=(const KeptKit&) = delete;

    // One more use of the sample while this lives (null changes nothing).
    void Hold(Sample* pSample);

    std::vector<uint8_t> m_Stream;
    FlaggedValue<FolderPath> m_ProjectFolder;
    FlaggedValue<String> m_ProjectName;
    bool m_bDirty = false;
    int64_t m_iSelected = -1; // list position of the first selected channel; -1 none

private:
    SampleCache* m_pCache;
    std::vector<Sample*> m_Held;
};
} // namespace DSP::Drum
