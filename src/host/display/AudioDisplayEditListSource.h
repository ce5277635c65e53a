#pragma once

#include "host/display/AudioDisplaySource.h"
#include "host/engine/EditList.h"

#include "Util/SharedPtr.h"
#include "Util/checked_uint.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Travik
{
class Clip;
}

namespace UI
{
class AudioCanvas;

// A display source over one version of a clip's edit list, read through a reader of its
// own. The rate is the canvas's, not the clip's. The clip, the canvas and the reader's edit
// list must outlive the source; the display drops its sources before the clip is removed.
//
// One thread at a time (the updater's, the UI thread, or a worker of the calculator's while
// that thread waits); the clip's reads and the reader's operations take the clip's lock
// themselves.
class AudioDisplayEditListSource : public AudioDisplaySource
{
public:
    // Takes over the reader (from the clip's CreateReader). A null reader (a clip whose
    // source did not open) gives an empty source whose reads fail.
    AudioDisplayEditListSource(AudioCanvas* pCanvas, const String& strName, Travik::Clip* pClip,
                               std::unique_ptr<Travik::EditList::Reader> pReader);
    ~AudioDisplayEditListSource() override;

    float GetSamplingRate() override;
    int32_t GetChannelCount() override;
    // The selected version's length; a version of 2^32 frames or more reads as 2^32 - 1
    // rather than wrapping to a short one.
    uint32_t GetLength() override;
    Travik::SampleIndex GetPosition() override;
    void Seek(Travik::SampleIndex position) override;
    bool ReadInterleavedFloat(uint32_t n, float* pDestination) override;
    bool ReadInterleavedDouble(uint32_t n, double* pDestination) override;
    bool ReadFloat(uint32_t n, float** ppChannels) override;
    bool ReadDouble(uint32_t n, double** ppChannels) override;

    // That version of the edit list (an unset value the last, an index past the last
    // version 0); the next read starts at frame 0.
    void SelectVersion(const checked_uint& version);
    // A source on the same canvas, clip and version, with a reader of its own at frame 0:
    // the two share nothing that reading changes.
    SharedPtr<AudioDisplaySource> Clone();

    Travik::Clip* GetClip() const noexcept { return m_pClip; }
    // The edit-list version the reader walks; 0 without a reader.
    uint32_t GetVersion() const noexcept { return m_pReader ? m_pReader->uVersion : 0; }

private:
    template <typename Sample>
    bool ReadInterleaved(uint32_t n, Sample* pDestination, uint32_t* puRead);
    template <typename Sample>
    bool ReadChannels(uint32_t n, Sample** ppChannels);

    AudioCanvas* m_pCanvas;
    Travik::Clip* m_pClip;
    std::unique_ptr<Travik::EditList::Reader> m_pReader;
    // The interleaved frames of the per-channel reads; keeps its largest size.
    std::vector<std::byte> m_buffer;
};
} // namespace UI
