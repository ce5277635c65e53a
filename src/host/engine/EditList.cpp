/*
 * Describes edited audio without moving samples: each version is an ordered list of segments, and
 * a segment maps a run of frames to a place in the source or in temporary storage. An edit splits
 * the list at the borders of the replaced range, swaps in one new segment and shifts the later
 * ones. Readers hold a position and the index of the segment around it, and are registered with
 * the list so that AddSegment can look that index up again. All of them share the lock passed in,
 * which must outlive the list and its readers.
 */
#include "host/engine/EditList.h"

#include "Util/ScopedLock.h"

#include <algorithm>

namespace Travik
{
EditList::EditList(Util::CriticalSection* pLock, uint32_t uChannels, uint64_t uLength, float fSampleRate, int nBits,
                   bool bFloat)
    : m_pLock(pLock)
    , m_uChannels(uChannels)
{
    Version& version = m_versions.emplace_back();
    version.uLength = uLength;
    version.fSampleRate = fSampleRate;
    version.nBits = nBits;
    version.bFloat = bFloat;
    // Version 0 starts as one segment covering the whole source from its frame 0.
    version.segments.push_back({0, uLength, false, 0, 0});
}

EditList::~EditList() = default;

EditList::Version* EditList::FindVersion(uint32_t uVersion)
{
    return uVersion < m_versions.size() ? &m_versions[uVersion] : nullptr;
}

uint64_t EditList::GetLength(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    const Version* pVersion = FindVersion(uVersion);
    return pVersion ? pVersion->uLength : 0;
}

float EditList::GetSampleRate(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    const Version* pVersion = FindVersion(uVersion);
    return pVersion ? pVersion->fSampleRate : 0.0f;
}

void EditList::GetFormat(uint32_t uVersion, int* pnBits, bool* pbFloat)
{
    Util::ScopedLock lock(*m_pLock);
    const Version* pVersion = FindVersion(uVersion);
    if (pnBits)
        *pnBits = pVersion ? pVersion->nBits : 0;
    if (pbFloat)
        *pbFloat = pVersion ? pVersion->bFloat : false;
}

void EditList::SetSampleRate(uint32_t uVersion, float fSampleRate)
{
    Util::ScopedLock lock(*m_pLock);
    if (Version* pVersion = FindVersion(uVersion))
        pVersion->fSampleRate = fSampleRate;
}

void EditList::SetFormat(uint32_t uVersion, int nBits, bool bFloat)
{
    Util::ScopedLock lock(*m_pLock);
    if (Version* pVersion = FindVersion(uVersion))
    {
        pVersion->nBits = nBits;
        pVersion->bFloat = bFloat;
    }
}

uint32_t EditList::GetVersionCount()
{
    Util::ScopedLock lock(*m_pLock);
    return uint32_t(m_versions.size());
}

EditList::Version EditList::GetVersion(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    const Version* pVersion = FindVersion(uVersion);
    // A copy, so the caller can look through it after the lock is released.
    return pVersion ? *pVersion : Version();
}

void EditList::CopyVersion(uint32_t uTo, uint32_t uFrom)
{
    Util::ScopedLock lock(*m_pLock);
    if (uFrom >= m_versions.size())
        return;
    // Numbers in between become default versions: with 2 versions, copying 0 to 4 also creates 2
    // and 3.
    while (m_versions.size() <= uTo)
        m_versions.emplace_back();
    if (uTo != uFrom)
        m_versions[uTo] = m_versions[uFrom];
}

// Returns an empty value when no segment covers uPos, as at the end of the list. Comparing the
// difference avoids overflow in uStart + uLength, and segments of length 0 never match.
checked_uint EditList::FindSegment(const std::vector<Segment>& segments, uint64_t uPos)
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].uStart <= uPos && uPos - segments[i].uStart < segments[i].uLength)
            return checked_uint(uint32_t(i));
    return checked_uint();
}

// Makes uPos the start of a segment unless it is one already or lies outside. Splitting start 100,
// length 50, source 1000 at 120 leaves length 20 in front, then start 120, length 30, source 1020.
void EditList::SplitSegment(std::vector<Segment>& segments, uint64_t uPos) const
{
    const checked_uint found = FindSegment(segments, uPos);
    if (!found || segments[found.Value()].uStart == uPos)
        return;
    const size_t i = found.Value();
    Segment second = segments[i];
    const uint64_t d = uPos - second.uStart;
    second.uStart += d;
    second.uLength -= d;
    if (second.bInTemp)
        second.uTempOffset += TempBytes(d);
    else
        second.uSourcePos += d;
    segments[i].uLength = d;
    segments.insert(segments.begin() + std::ptrdiff_t(i) + 1, second);
}

// Expects both ends of the range to be segment borders already, which is why AddSegment splits
// first. Returns the index where a replacement belongs.
size_t EditList::RemoveRange(std::vector<Segment>& segments, uint64_t uStart, uint64_t uLength)
{
    if (segments.empty())
        return 0;
    if (uStart == segments.back().uStart + segments.back().uLength)
        return segments.size(); // appending
    auto itFirst =
        std::find_if(segments.begin(), segments.end(), [uStart](const Segment& s) { return s.uStart == uStart; });
    if (itFirst == segments.end())
        return 0;
    const size_t i = size_t(itFirst - segments.begin());
    if (uLength != 0)
    {
        // When the range ends with the list, no segment starts there and everything from itFirst
        // on is erased.
        auto itLast = std::find_if(itFirst, segments.end(),
                                   [uEnd = uStart + uLength](const Segment& s) { return s.uStart == uEnd; });
        segments.erase(itFirst, itLast);
    }
    return i;
}

// Replacing frames 20 to 29 of a single 100-frame source segment with 15 new ones gives 0 to 19,
// 20 to 34 and 35 to 104, the last reading from source frame 30.
void EditList::AddSegment(uint32_t uVersion, const SegmentEdit& edit)
{
    Util::ScopedLock lock(*m_pLock);
    Version* pVersion = FindVersion(uVersion);
    if (!pVersion)
        return;
    std::vector<Segment>& segments = pVersion->segments;
    const uint64_t uEnd = segments.empty() ? 0 : segments.back().uStart + segments.back().uLength;
    if (edit.uStart > uEnd || edit.uReplaceLength > uEnd - edit.uStart)
        return;

    // Lengths grow or shrink by the difference, in modular arithmetic.
    const uint64_t uShift = edit.uNewLength - edit.uReplaceLength;
    // Replacing 100 frames by 30 makes uShift 2^64 - 70, and adding it to a length of 500 wraps
    // round to 430.
    pVersion->uLength += uShift;
    SplitSegment(segments, edit.uStart);
    if (edit.uReplaceLength != 0)
        SplitSegment(segments, edit.uStart + edit.uReplaceLength);
    size_t i = RemoveRange(segments, edit.uStart, edit.uReplaceLength);
    if (edit.uNewLength != 0)
    {
        segments.insert(segments.begin() + std::ptrdiff_t(i),
                        Segment{edit.uStart, edit.uNewLength, true, 0, edit.uTempOffset});
        ++i;
    }
    for (; i < segments.size(); ++i)
        segments[i].uStart += uShift;

    // Insertions and removals change the indices, so each reader looks its position up again. A
    // reader waiting at the end thereby picks up appended frames.
    for (Reader* pReader : m_readers)
        pReader->segment = FindSegment(pReader->pVersion->segments, pReader->uPosition);
}

void EditList::MoveSourceToTemp(uint64_t uBaseOffset)
{
    Util::ScopedLock lock(*m_pLock);
    for (Version& version : m_versions)
        for (Segment& segment : version.segments)
            if (!segment.bInTemp)
            {
                segment.bInTemp = true;
                // uBaseOffset is taken as the place of source frame 0. Starts and lengths stay as
                // they are, so the readers' indices need no new lookup.
                segment.uTempOffset = uBaseOffset + TempBytes(segment.uSourcePos);
                segment.uSourcePos = 0;
            }
}

bool EditList::IsContiguous(const std::vector<Segment>& segments)
{
    // Writing i + 1 keeps an empty list from underflowing. The last segment's own length is not
    // checked.
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        if (segments[i].uLength == 0 || segments[i + 1].uStart != segments[i].uStart + segments[i].uLength)
            return false;
    return true;
}

std::unique_ptr<EditList::Reader> EditList::CreateReader(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    std::unique_ptr<Reader> pReader(new Reader(this, uVersion < m_versions.size() ? uVersion : 0));
    // A plain pointer: the caller owns the reader, whose destructor takes it off this list, so the
    // EditList has to outlive it.
    m_readers.push_back(pReader.get());
    return pReader;
}

std::unique_ptr<EditList::Reader> EditList::Handle::CreateReader()
{
    Util::ScopedLock lock(pList->GetLock());
    return pList->CreateReader(uVersion);
}

// ---- Reader

EditList::Reader::Reader(EditList* pListIn, uint32_t uVersionIn)
{
    pList = pListIn;
    uVersion = uVersionIn;
    pVersion = &pList->m_versions[uVersion];
    uPosition = 0;
    segment = FindSegment(pVersion->segments, 0);
}

EditList::Reader::~Reader()
{
    Util::ScopedLock lock(*pList->m_pLock);
    std::erase(pList->m_readers, this);
}

void EditList::Reader::SelectVersion(const checked_uint& version)
{
    Util::ScopedLock lock(*pList->m_pLock);
    const uint32_t uCount = uint32_t(pList->m_versions.size());
    // An empty number means the newest version, an unknown one version 0: with 3 versions, empty
    // gives 2 and 7 gives 0.
    if (!version)
        uVersion = uCount - 1;
    else
        uVersion = version.Value() < uCount ? version.Value() : 0;
    pVersion = &pList->m_versions[uVersion];
    uPosition = 0;
    segment = FindSegment(pVersion->segments, 0);
}

void EditList::Reader::Seek(uint64_t uPos)
{
    Util::ScopedLock lock(*pList->m_pLock);
    if (uPos == uPosition)
        return;
    // A position past the end is allowed: segment becomes empty and Read returns 0.
    uPosition = uPos;
    segment = FindSegment(pVersion->segments, uPos);
}

// Describes one run inside a single segment and moves the position past it, so callers repeat it
// until it returns 0. At position 15 of a segment ending with frame 19, a request for 10 gives 5.
uint32_t EditList::Reader::Read(uint32_t uFrames, bool* pbInTemp, uint64_t* puSourcePos, uint64_t* puTempOffset)
{
    Util::ScopedLock lock(*pList->m_pLock);
    const std::vector<Segment>& segments = pVersion->segments;
    if (!segment || segment.Value() >= segments.size())
        return 0;
    const Segment& s = segments[segment.Value()];
    const uint64_t uRel = uPosition - s.uStart;
    if (uPosition < s.uStart || uRel >= s.uLength)
        return 0;
    *pbInTemp = s.bInTemp;
    *puSourcePos = s.bInTemp ? 0 : s.uSourcePos + uRel;
    *puTempOffset = s.bInTemp ? s.uTempOffset + pList->TempBytes(uRel) : 0;

    const uint64_t uLeft = s.uLength - uRel;
    if (uLeft > uFrames)
    {
        uPosition += uFrames;
        return uFrames;
    }
    const uint32_t uNext = segment.Value() + 1;
    segment = uNext < segments.size() ? checked_uint(uNext) : checked_uint();
    uPosition += uLeft;
    return uint32_t(uLeft);
}
} // namespace Travik
