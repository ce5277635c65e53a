#pragma once

#include "host/engine/EditList.h"
#include "host/engine/RingHolder.h"
#include "host/engine/SampleRange.h"

#include "Util/CriticalSection.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/checked_uint.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Travik
{
class ClipChannelBuffers;
class ErrorContext;
class File;

namespace Decode
{
class Decoder;
}

// Long clip operations report progress and learn of a cancel through this.
class ProgressReporter
{
public:
    virtual bool IsCancelled() = 0;
    // Unused places of the interface, kept so that its layout stays as designed.
    virtual void Reserved1() {}
    virtual void SetProgress(float fFraction) = 0;
    // Unused, as Reserved1.
    virtual void Reserved2() {}
    virtual void SetText(const char* pszText) = 0;
    virtual ~ProgressReporter() = default;
};

// One audio file opened into the engine: its decoder (the source), the edit list of every
// version of its audio, a temporary file of its own for processed audio, and the ring of
// realtime-processed audio. Every read of a clip's audio goes through the clip, which
// fetches each run from the source or from the temporary file under its own lock.
//
// The clip's temporary file is made exclusively in the engine's private temporary folder
// and deleted with the clip; a file the clip did not create is never deleted. A file that
// was decoded for the clip (an MP3) can be handed to the clip, which then deletes it too.
//
// Threads: the disk reader thread, the UI thread, the offline host; never the audio thread
// (the render reads only the rings). Every read and every edit-list operation holds the
// clip's recursive lock ("Travik Clip <path>"), which the edit list shares. A reader belongs
// to one thread at a time and must be deleted before its clip.
class Clip
{
public:
    // Opens the source (eType 2 WAV, 3 AIFF) and creates the temporary file in tempFolder.
    // Failures go to errors ("Opening temp file" with the system's error number, "Decode
    // error" with 0) and leave a clip that the caller must discard.
    Clip(ErrorContext& errors, uint32_t uID, const FilePath& path, const FolderPath& tempFolder, int eType,
         SampleIndex uPosition);
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    uint32_t GetID() const { return m_uID; }
    // Where the clip's frame 0 plays on the engine's timeline. The disk reader's thread.
    SampleIndex GetPosition() const { return m_uPosition.load(std::memory_order_acquire); }
    void SetPosition(SampleIndex uPosition) { m_uPosition.store(uPosition, std::memory_order_release); }

    // ---- The source decoder (under the lock unless said otherwise)
    int GetSourceType();
    void GetSourceFormat(int* pnBits, bool* pbFloat);
    uint32_t GetChannelCount();
    // The source's frame count cut to 32 bits.
    uint32_t GetSourceFrameCount();
    float GetSourceSampleRate();
    uint64_t GetSourceFileSize();
    // Without the lock.
    bool IsSourceOpen();
    bool CloseSource();
    // An empty path reopens the current source; otherwise a new decoder of the type (2, 3)
    // replaces it. False for any other type (nothing changes) or when the open fails.
    bool ReopenSource(const FilePath& path, int eType);

    // ---- The edit list
    // A reader at frame 0 of the version; it must go before the clip.
    // Null for a clip whose source did not open.
    std::unique_ptr<EditList::Reader> CreateReader(uint32_t uVersion);
    SampleCount GetLength(uint32_t uVersion);
    float GetSampleRate(uint32_t uVersion);
    void GetFormat(uint32_t uVersion, int* pnBits, bool* pbFloat);
    uint32_t GetVersionCount();
    EditList* GetEditList() { return m_pEditList.get(); }

    // ---- Reading
    // uFrames interleaved frames from where the reader stands; *puRead the frames
    // delivered (fewer at the end of the version). False on a failed fetch, with the file's
    // or decoder's error number in *pError (may be null).
    bool ReadFloat(EditList::Reader& reader, uint32_t uFrames, float* pDst, uint32_t* puRead, int* pError);
    bool ReadDouble(EditList::Reader& reader, uint32_t uFrames, double* pDst, uint32_t* puRead, int* pError);
    // Copies version 0 into the temporary file and points every version there.
    bool CopySourceToTemp(ProgressReporter* pProgress, bool* pbCancelled, int* pError);

    // ---- Files and rings
    // The clip's own temporary file (empty when it could not be made).
    const FilePath& GetTempPath() const { return m_tempPath; }
    // The temporary file itself, append and read (null when it could not be made); offline
    // processing appends its audio there.
    File* GetTempFile() { return m_pTempFile.get(); }
    // The clip deletes this file (a file decoded for it) when it goes.
    void AdoptDecodedFile(const FilePath& path) { m_decodedPath = path; }
    // The ring of realtime-processed audio and its flush request; null when the source did
    // not open.
    ProcessedRingHolder* GetProcessedRing() { return m_pProcessedHolder.get(); }

private:
    template <typename Sample>
    bool Read(EditList::Reader& reader, uint32_t uFrames, Sample* pDst, uint32_t* puRead, int* pError);
    // Fetches one run of the temporary file as floats.
    bool ReadTemp(uint64_t uOffset, uint32_t uFrames, float* pDst, int* pError);

    std::unique_ptr<Util::CriticalSection> m_pLock;
    uint32_t m_uID;
    std::atomic<SampleIndex> m_uPosition;
    std::unique_ptr<Decode::Decoder> m_pSource;
    std::unique_ptr<EditList> m_pEditList;
    std::unique_ptr<File> m_pTempFile;
    FilePath m_tempPath; // set only when this clip created the file
    FilePath m_decodedPath;
    bool m_bSourceInTemp = false;
    std::unique_ptr<ClipChannelBuffers> m_pProcessedRing;
    std::unique_ptr<ProcessedRingHolder> m_pProcessedHolder;
};
} // namespace Travik
