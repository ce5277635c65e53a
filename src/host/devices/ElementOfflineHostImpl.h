#pragma once

#include "host/engine/EditList.h"
#include "host/engine/SampleRange.h"

#include "Util/CriticalSection.h"
#include "Util/GetTimeMs.h"
#include "Util/String.h"
#include "Util/float_range.h"
#include "dsp/element/ElementOfflineHost.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Travik
{
class Clip;
class File;

// Who follows an offline run besides the host: asked for a cancel when the host has no
// cancel flag, told every changed progress value and every status text.
class OfflineProgressObserver
{
public:
    virtual bool IsCancelled() = 0;
    virtual void OnProgress(float fProgress) = 0;
    virtual void OnStatusText(const String& strText) = 0;
    virtual ~OfflineProgressObserver() = default;
};

// What a DSP element renders offline against: one version of an engine clip as input, read
// through the clip's edit list, and a new version of the same edit list as output, made as
// a copy of the input version on the first change and edited with segments of audio
// appended to the clip's temporary file. It also hands the element the selection and the
// frequency band, tells it of a cancel or a pause, and turns its progress into a
// remaining-time text.
//
// Threads: the element renders (reads, writes) on the thread that runs the offline render.
// Another thread may cancel (the atomic flag), pause and resume (SetPaused: the rendering
// thread then waits in IsCancelled) and read the status text; texts and progress are
// guarded by the host's text lock. Clip reads and edit-list edits take the clip's lock.
class ElementOfflineHostImpl final : public DSP::ElementOfflineHost
{
public:
    using Clock = uint32_t (*)();

    // pClip and pOutputFile (the clip's temporary file) outlive the host; the selection and
    // the band are copied (first > last: no selection; low > high: no band). pCancel and
    // pObserver may be null.
    ElementOfflineHostImpl(Clip* pClip, uint32_t uInputVersion, uint32_t uOutputVersion, File* pOutputFile,
                           const SampleRange& selection, const float_range& band,
                           const std::atomic<bool>* pCancel = nullptr, OfflineProgressObserver* pObserver = nullptr,
                           Clock clock = Util::GetTimeMs);
    ~ElementOfflineHostImpl() override;

    // Length of the input version.
    uint64_t GetInputLength() override;
    // Length of the output version, or of the input version while there is none.
    uint64_t GetOutputLength() override;
    void GetRange(uint64_t* puStart, uint64_t* puLength) override;
    bool GetFrequencyRange(float* pfLow, float* pfHigh) override;
    void SetResultRange(uint64_t uStart, uint64_t uLength) override;
    void SetResultFrequencyRange(float fLow, float fHigh) override;
    void ClearResultFrequencyRange() override;
    void SetResultValue(uint32_t uValue) override;
    void SetBlockSize(uint32_t uFrames, bool bFixed) override;
    bool ReadInput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override;
    bool ReadOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override;
    // Replaces frames of the output (which it must hold).
    bool WriteOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override;
    // Inserts frames anywhere up to the output's end.
    bool InsertOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override;
    // Removes frames the output holds; false (nothing changes) for frames past its end.
    bool DeleteOutput(uint64_t uStart, uint64_t uLength) override;
    bool IsCancelled() override;
    bool IsPaused() override { return m_bPaused.load(std::memory_order_acquire); }
    void SetPaused(bool bPaused) override;
    void SetProgress(float fProgress) override;
    void SetStatusText(const char* szText) override;

    // The status text followed by the remaining-time text.
    String GetStatusText();
    // The frames changed: the whole current version once frames were inserted or deleted,
    // else the union of the replaced ranges ({1, 0} until the first write).
    SampleRange GetModifiedRange();
    // A set bit stores the input of that channel in place of the element's output.
    void SetChannelPassThrough(uint32_t uChannel, bool bPassThrough);

    uint32_t GetCurrentVersion() const { return m_uCurrentVersion; }

    // The remaining-time text for s seconds (":  5 s remaining", ":  1 min 30 s remaining",
    // ":  1 h 2 min 5 s remaining").
    static String RemainingTimeText(uint32_t uSeconds);

private:
    bool Read(EditList::Reader& reader, uint64_t uLength, uint64_t uStart, uint32_t uFrames, float** ppBuffers);
    bool Store(uint64_t uStart, uint32_t uFrames, float** ppBuffers, bool bReplace);
    // Makes the output version (a copy of the input version) on the first change.
    void EnsureOutputVersion();

    std::unique_ptr<Util::CriticalSection> m_pTextLock;
    Clip* m_pClip;
    EditList* m_pEditList;
    std::unique_ptr<EditList::Reader> m_pInputReader;
    std::unique_ptr<EditList::Reader> m_pOutputReader;
    File* m_pOutputFile;
    SampleRange m_selection;
    float_range m_band;
    std::vector<bool> m_passThrough;
    SampleRange m_resultRange;
    bool m_bResultRangeSet = false;
    float_range m_resultBand;
    bool m_bResultBandSet = false;
    uint32_t m_uResultValue = 0;
    bool m_bResultValueSet = false;
    uint32_t m_uBlockSize = 0;
    bool m_bBlockSizeSet = false;
    bool m_bBlockFixed = false;
    SampleRange m_modified;
    bool m_bWholeVersionModified = false;
    const std::atomic<bool>* m_pCancel;
    OfflineProgressObserver* m_pObserver;
    std::atomic<std::thread::id> m_pausingThread{};
    std::atomic<bool> m_bPaused{false};
    float m_fLastProgress = 0.0f;
    bool m_bHasProgress = false;
    String m_strStatus;
    String m_strRemaining;
    std::vector<float> m_readBuffer;
    std::vector<float> m_writeBuffer;
    uint32_t m_uInputVersion;
    uint32_t m_uOutputVersion;
    uint32_t m_uCurrentVersion;
    bool m_bRemainingTimeEnabled = true;
    uint32_t m_uProgressUpdates = 0;
    Clock m_clock;
    uint32_t m_uStartTime;
};
} // namespace Travik
