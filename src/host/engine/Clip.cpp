/*
 * Gives access to one audio file whose samples may lie partly in the source and partly in a
 * temporary file. The constructor creates the temporary file, opens the decoder, then builds the
 * edit list and the ring, stopping at the first failure, so later members can be null. For a read,
 * the edit list's reader names one run after another and the clip fetches each from the place it
 * lies in. CopySourceToTemp moves the source audio over, after which the edit list points to the
 * copy.
 */
#include "host/engine/Clip.h"

#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/Decode/AIFF/Decoder.h"
#include "host/engine/Decode/WAV/Decoder.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/File.h"
#include "host/engine/TempFiles.h"

#include "Util/ScopedLock.h"
#include "dsp/VecConvert.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace Travik
{
namespace
{
constexpr uint32_t kTempFileTries = 256;
constexpr uint32_t kCopyFrames = 8192;

// An unknown type gives null, but a failed open still gives a decoder, so callers must go by *pbOk
// and not by the pointer.
std::unique_ptr<Decode::Decoder> MakeDecoder(const FilePath& path, int eType, bool* pbOk)
{
    *pbOk = false;
    if (eType == 2)
        return std::make_unique<Decode::WAV::Decoder>(path, pbOk);
    if (eType == 3)
        return std::make_unique<Decode::AIFF::Decoder>(path, pbOk);
    return nullptr;
}

void RemoveFile(const FilePath& path)
{
    if (!path.IsEmpty())
        unlink(path.GetString().GetCString());
}
} // namespace

Clip::Clip(ErrorContext& errors, uint32_t uID, const FilePath& path, const FolderPath& tempFolder, int eType,
           SampleIndex uPosition)
    : m_pLock(std::make_unique<Util::CriticalSection>(String("Travik Clip %1").Arg(path.GetString())))
    , m_uID(uID)
    , m_uPosition(uPosition)
{
    FilePath tempPath;
    int iError = 0;
    const int iFd = MakeUniqueFile(tempFolder, "KvTravik", "tmp", kTempFileTries, tempPath, &iError);
    if (iFd < 0)
    {
        errors.SetError("Opening temp file", iError);
        return;
    }
    // Recorded as soon as the file exists, so the destructor deletes it even when a later step
    // here fails.
    m_tempPath = tempPath;
    bool bOpened = false;
    m_pTempFile = std::make_unique<File>(tempPath, iFd, &bOpened, &iError);
    if (!bOpened)
    {
        errors.SetError("Opening temp file", iError);
        return;
    }

    bool bDecoderOk = false;
    // A decoder that failed to open stays in m_pSource while m_pEditList is still null, which is
    // why Read checks both.
    m_pSource = MakeDecoder(path, eType, &bDecoderOk);
    if (!bDecoderOk)
    {
        errors.SetError("Decode error", 0);
        return;
    }
    int nBits = 0;
    bool bFloat = false;
    m_pSource->GetFormat(&nBits, &bFloat);
    const uint32_t uChannels = m_pSource->GetChannelCount();
    // Reached only with the temporary file open, so a clip that has an edit list also has
    // m_pTempFile; ReadTemp relies on this.
    m_pEditList = std::make_unique<EditList>(m_pLock.get(), uChannels, m_pSource->GetFrameCount(),
                                             m_pSource->GetSampleRate(), nBits, bFloat);
    // A source of an unusable channel count gets no ring: the clip loading refuses it
    // before anything reads it.
    if (uChannels >= 1 && uChannels <= 2)
    {
        const uint64_t uFrames = m_pSource->GetFrameCount();
        // The minimum is taken in 64 bits before narrowing; narrowed first, 4294967297 frames
        // would turn into 1.
        m_pProcessedRing = std::make_unique<ClipChannelBuffers>(
            uID, uChannels, uint32_t(std::min<uint64_t>(uFrames, ProcessedChunk::kMaxFrames)));
        m_pProcessedHolder = std::make_unique<ProcessedRingHolder>();
        m_pProcessedHolder->pRing = m_pProcessedRing.get();
    }
}

Clip::~Clip()
{
    // The temporary file is closed before it is deleted. The holder goes before the ring it points
    // to, and the edit list while the lock it shares still exists.
    m_pTempFile.reset();
    RemoveFile(m_tempPath);
    RemoveFile(m_decodedPath);
    m_pProcessedHolder.reset();
    m_pProcessedRing.reset();
    m_pEditList.reset();
    m_pSource.reset();
}

int Clip::GetSourceType()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pSource ? m_pSource->GetType() : -1;
}

void Clip::GetSourceFormat(int* pnBits, bool* pbFloat)
{
    Util::ScopedLock lock(*m_pLock);
    // Without a source the outputs keep the caller's values, unlike in GetFormat, which zeroes
    // them.
    if (m_pSource)
        m_pSource->GetFormat(pnBits, pbFloat);
}

uint32_t Clip::GetChannelCount()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pSource ? m_pSource->GetChannelCount() : 0;
}

uint32_t Clip::GetSourceFrameCount()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pSource ? uint32_t(m_pSource->GetFrameCount()) : 0;
}

float Clip::GetSourceSampleRate()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pSource ? m_pSource->GetSampleRate() : 0.0f;
}

uint64_t Clip::GetSourceFileSize()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pSource ? m_pSource->GetFileSize() : 0;
}

bool Clip::IsSourceOpen()
{
    return m_pSource && m_pSource->IsOpen();
}

bool Clip::CloseSource()
{
    return m_pSource && m_pSource->Close();
}

bool Clip::ReopenSource(const FilePath& path, int eType)
{
    if (path.IsEmpty())
        return m_pSource && m_pSource->Open(FilePath());
    // Checked before the assignment, so a wrong type leaves the current source in place, whereas a
    // failed open has already replaced it. The edit list is not rebuilt: its source positions then
    // refer to the new file.
    if (eType != 2 && eType != 3)
        return false;
    bool bOk = false;
    m_pSource = MakeDecoder(path, eType, &bOk);
    return bOk;
}

std::unique_ptr<EditList::Reader> Clip::CreateReader(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    return m_pEditList ? m_pEditList->CreateReader(uVersion) : nullptr;
}

SampleCount Clip::GetLength(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    return m_pEditList ? m_pEditList->GetLength(uVersion) : 0;
}

float Clip::GetSampleRate(uint32_t uVersion)
{
    Util::ScopedLock lock(*m_pLock);
    return m_pEditList ? m_pEditList->GetSampleRate(uVersion) : 0.0f;
}

void Clip::GetFormat(uint32_t uVersion, int* pnBits, bool* pbFloat)
{
    Util::ScopedLock lock(*m_pLock);
    if (m_pEditList)
        m_pEditList->GetFormat(uVersion, pnBits, pbFloat);
    else
    {
        *pnBits = 0;
        *pbFloat = false;
    }
}

uint32_t Clip::GetVersionCount()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pEditList ? m_pEditList->GetVersionCount() : 0;
}

bool Clip::ReadTemp(uint64_t uOffset, uint32_t uFrames, float* pDst, int* pError)
{
    // Samples in the temporary file are interleaved floats: 1000 stereo frames take 8000 bytes.
    const uint32_t uBytes = uFrames * m_pEditList->GetChannelCount() * uint32_t(sizeof(float));
    return m_pTempFile->Read(uBytes, pDst, checked_uint64(uOffset), pError);
}

template <typename Sample>
bool Clip::Read(EditList::Reader& reader, uint32_t uFrames, Sample* pDst, uint32_t* puRead, int* pError)
{
    // Held from locating a run to fetching it, so CopySourceToTemp cannot repoint the edit list in
    // between.
    Util::ScopedLock lock(*m_pLock);
    *puRead = 0;
    if (uFrames == 0)
        return true;
    if (!m_pEditList || !m_pSource)
        return false;
    const uint32_t uChannels = m_pEditList->GetChannelCount();
    std::vector<float> temp;
    while (*puRead < uFrames)
    {
        bool bInTemp = false;
        uint64_t uSourcePos = 0, uTempOffset = 0;
        // The reader advances itself and returns one run lying in a single place. For 1000 frames
        // it may give 600 from the source and then 400 from the temporary file, the latter written
        // 600 frames into pDst. A run of 0 is the end of the version and counts as success.
        const uint32_t uRun = reader.Read(uFrames - *puRead, &bInTemp, &uSourcePos, &uTempOffset);
        if (uRun == 0)
            return true;
        Sample* pRunDst = pDst + size_t(uChannels) * *puRead;
        bool bOk = false;
        // The temporary file holds floats only, so a read of doubles goes through a float buffer
        // and is converted. The choice is made at compile time because ReadTemp cannot take a
        // double pointer.
        if constexpr (std::is_same_v<Sample, float>)
            bOk = bInTemp ? ReadTemp(uTempOffset, uRun, pRunDst, pError)
                          : m_pSource->ReadFloat(uSourcePos, uRun, pRunDst, pError);
        else if (bInTemp)
        {
            temp.assign(size_t(uRun) * uChannels, 0.0f);
            bOk = ReadTemp(uTempOffset, uRun, temp.data(), pError);
            if (bOk)
                DSP::Vec::ConvertFloatToDouble(uint32_t(temp.size()), temp.data(), pRunDst);
        }
        else
            bOk = m_pSource->ReadDouble(uSourcePos, uRun, pRunDst, pError);
        // *puRead then counts just the runs before the failed one, though the reader has already
        // moved on.
        if (!bOk)
            return false;
        *puRead += uRun;
    }
    return true;
}

bool Clip::ReadFloat(EditList::Reader& reader, uint32_t uFrames, float* pDst, uint32_t* puRead, int* pError)
{
    return Read(reader, uFrames, pDst, puRead, pError);
}

bool Clip::ReadDouble(EditList::Reader& reader, uint32_t uFrames, double* pDst, uint32_t* puRead, int* pError)
{
    return Read(reader, uFrames, pDst, puRead, pError);
}

bool Clip::CopySourceToTemp(ProgressReporter* pProgress, bool* pbCancelled, int* pError)
{
    if (m_bSourceInTemp)
        return true;
    if (!m_pEditList || !m_pTempFile)
        return false;
    const std::unique_ptr<EditList::Reader> pReader = CreateReader(0);
    const uint32_t uChannels = m_pEditList->GetChannelCount();
    std::vector<float> buffer(size_t(uChannels) * kCopyFrames, 0.0f);
    const SampleCount length = GetLength(0);
    uint64_t uFirstOffset = 0;
    for (SampleCount position = 0; position < length;)
    {
        if (pProgress != nullptr)
        {
            // Reported before each block, so it stays below 1: for 20000 frames the values are 0,
            // 0.4096 and 0.8192.
            pProgress->SetProgress(float(double(position) / double(length)));
            if (pProgress->IsCancelled())
            {
                // Set only on a cancel and not cleared otherwise, so the caller must start it as
                // false. Blocks already written stay in the file, and a later call starts again at
                // frame 0.
                if (pbCancelled != nullptr)
                    *pbCancelled = true;
                return false;
            }
        }
        const uint32_t n = uint32_t(std::min<SampleCount>(kCopyFrames, length - position));
        uint32_t uRead = 0;
        // A short read counts as failure; otherwise the end of the buffer would write out samples
        // of the previous block.
        if (!ReadFloat(*pReader, n, buffer.data(), &uRead, pError) || uRead < n)
            return false;
        uint64_t uOffset = 0;
        if (!m_pTempFile->Write(n * uChannels * uint32_t(sizeof(float)), buffer.data(), &uOffset, pError))
            return false;
        // Only the first block's offset is kept, so the blocks must lie back to back, with no
        // other append to this file during the copy.
        if (position == 0)
            uFirstOffset = uOffset;
        position += n;
    }
    // The switch comes after the last write and under the lock, so a read sees either the source
    // or the complete copy.
    Util::ScopedLock lock(*m_pLock);
    m_pEditList->MoveSourceToTemp(uFirstOffset);
    m_bSourceInTemp = true;
    return true;
}
} // namespace Travik
