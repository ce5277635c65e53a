#pragma once

#include "Util/CriticalSection.h"
#include "Util/checked_uint.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Travik
{
// The audio of one clip as numbered versions, each an ordered run of segments. A segment
// says where a stretch of the version's frames comes from: the clip's source file (read
// through its decoder at a frame position) or the clip's temporary file of processed audio
// (at a byte offset, interleaved 32-bit float frames). Version 0 is the source as opened;
// processing copies the current version and replaces a range of the copy with audio
// appended to the temporary file. Versions are never removed, so every stage of the clip
// stays readable.
//
// Readers walk one version and report, run by run, where to fetch the frames; the clip
// does the fetching. The list and its readers share the owning clip's recursive lock, which
// every operation takes for its whole run: the UI thread, the disk reader thread and the
// offline host may use one list at once. Never the audio thread.
//
// Positions and lengths are frames; versions are shorter than 2^32 frames (their sources
// are WAV and AIFF files).
class EditList
{
public:
    struct Segment
    {
        uint64_t uStart = 0; // first frame within the version
        uint64_t uLength = 0;
        bool bInTemp = false;     // false: source file; true: temporary file
        uint64_t uSourcePos = 0;  // source frame of the first frame (source segments)
        uint64_t uTempOffset = 0; // byte offset of the first frame (temporary-file segments)

        bool operator==(const Segment&) const = default;
    };

    struct Version
    {
        uint64_t uLength = 0;
        float fSampleRate = 0.0f;
        int nBits = 0;
        bool bFloat = false;
        std::vector<Segment> segments; // increasing uStart, each starting where the last ends
    };

    // Replaces uReplaceLength frames from uStart by uNewLength frames of the temporary file
    // at uTempOffset: no replaced frames inserts, no new frames deletes.
    struct SegmentEdit
    {
        uint64_t uStart = 0;
        uint64_t uReplaceLength = 0;
        uint64_t uTempOffset = 0;
        uint64_t uNewLength = 0;
    };

    class Reader;

    // A list and a version index.
    struct Handle
    {
        EditList* pList = nullptr;
        uint32_t uVersion = 0;

        // Another reader on the same list and version, at frame 0.
        std::unique_ptr<Reader> CreateReader();
    };

    // Walks one version. Its fields are read directly (under the list's lock) by the audio
    // displays. Created by CreateReader, owned by its creator, deleted before the list.
    class Reader : public Handle
    {
    public:
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // That version when it exists; version 0 for an index past the end; the last version
        // when none is given. Rewinds to frame 0.
        void SelectVersion(const checked_uint& version);
        // Moves to uPos; nothing when it stands there already.
        void Seek(uint64_t uPos);
        // The next run of at most uFrames frames, never crossing a segment border: where it
        // comes from (*pbInTemp, and *puSourcePos or *puTempOffset, the other set to 0) and
        // its length, which is 0 at the end of the version.
        uint32_t Read(uint32_t uFrames, bool* pbInTemp, uint64_t* puSourcePos, uint64_t* puTempOffset);

        Version* pVersion = nullptr;
        uint64_t uPosition = 0; // the next frame to read
        checked_uint segment;   // the segment that holds uPosition, if any

    private:
        friend class EditList;
        Reader(EditList* pList, uint32_t uVersion);
    };

    // Version 0 with one source segment over the whole source. pLock is the owning clip's
    // lock ("Travik Clip %1"), not owned.
    EditList(Util::CriticalSection* pLock, uint32_t uChannels, uint64_t uLength, float fSampleRate, int nBits,
             bool bFloat);
    // Readers must be deleted first.
    virtual ~EditList();
    EditList(const EditList&) = delete;
    EditList& operator=(const EditList&) = delete;

    // 0 (0 and false for the format) for a version that does not exist.
    uint64_t GetLength(uint32_t uVersion);
    float GetSampleRate(uint32_t uVersion);
    void GetFormat(uint32_t uVersion, int* pnBits, bool* pbFloat);
    // Ignored for a version that does not exist.
    void SetSampleRate(uint32_t uVersion, float fSampleRate);
    void SetFormat(uint32_t uVersion, int nBits, bool bFloat);

    // Appends empty versions until uTo exists, then makes uTo a copy of uFrom. Nothing when
    // uFrom does not exist. Readers are not re-aimed.
    void CopyVersion(uint32_t uTo, uint32_t uFrom);
    // Replaces a range of a version; an edit reaching past the version's end is ignored.
    // Every reader looks its segment up again.
    void AddSegment(uint32_t uVersion, const SegmentEdit& edit);
    // After the clip has appended its whole source, frame 0 on, to the temporary file at
    // uBaseOffset: every source segment of every version becomes a temporary-file segment.
    void MoveSourceToTemp(uint64_t uBaseOffset);
    // Every segment but the last is not empty and is followed by one starting where it ends.
    static bool IsContiguous(const std::vector<Segment>& segments);

    // A reader at frame 0 of the version (version 0 when it does not exist).
    std::unique_ptr<Reader> CreateReader(uint32_t uVersion);

    uint32_t GetChannelCount() const { return m_uChannels; }
    uint32_t GetVersionCount();
    // A copy of a version (empty for one that does not exist).
    Version GetVersion(uint32_t uVersion);
    Util::CriticalSection& GetLock() { return *m_pLock; }

private:
    Version* FindVersion(uint32_t uVersion);
    static checked_uint FindSegment(const std::vector<Segment>& segments, uint64_t uPos);
    void SplitSegment(std::vector<Segment>& segments, uint64_t uPos) const;
    static size_t RemoveRange(std::vector<Segment>& segments, uint64_t uStart, uint64_t uLength);
    uint64_t TempBytes(uint64_t uFrames) const { return uFrames * m_uChannels * 4; }

    Util::CriticalSection* m_pLock;
    uint32_t m_uChannels;
    std::deque<Version> m_versions; // appending keeps references to versions valid
    std::vector<Reader*> m_readers;
};
} // namespace Travik
