/*
 * Guards one open file and its parsed header with a single lock, taken by each public call. The
 * base constructor only opens the file; the derived one then calls ReadHeaderIfOpened. Open
 * repeats both steps on the same object.
 */
#include "host/engine/Decode/FileDecoder.h"

#include "Util/ScopedLock.h"

namespace Travik::Decode
{
FileDecoder::FileDecoder(const FilePath& path, bool* pbOk)
    : m_pLock(std::make_unique<Util::CriticalSection>(String("Travik Decoder %1").Arg(path.GetString())))
    , m_file(path, pbOk, Travik::File::kRead, nullptr)
{
}

void FileDecoder::ReadHeaderIfOpened(bool* pbOk)
{
    if (*pbOk)
    {
        Util::ScopedLock lock(*m_pLock);
        *pbOk = ReadHeader();
    }
}

uint32_t FileDecoder::GetChannelCount()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uChannels;
}

float FileDecoder::GetSampleRate()
{
    Util::ScopedLock lock(*m_pLock);
    return m_fSampleRate;
}

uint64_t FileDecoder::GetFileSize()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uFileSize;
}

uint64_t FileDecoder::GetFrameCount()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uFrames;
}

bool FileDecoder::IsOpen()
{
    Util::ScopedLock lock(*m_pLock);
    return m_file.IsOpen();
}

bool FileDecoder::Close()
{
    Util::ScopedLock lock(*m_pLock);
    return m_file.Close();
}

bool FileDecoder::Open(const FilePath& path)
{
    Util::ScopedLock lock(*m_pLock);
    if (!path.IsEmpty())
        m_file.SetPath(path);
    // When the file does not open, ReadHeader is skipped and the former header's fields stay.
    return m_file.Open(Travik::File::kRead, nullptr) && ReadHeader();
}

// Takes no lock itself: it runs inside ReadHeader, whose callers hold it. A failed read leaves the
// cursor in place.
bool FileDecoder::ReadAt(uint32_t uLen, void* pBuf)
{
    if (!m_file.Read(uLen, pBuf, checked_uint64(m_uCursor), nullptr))
        return false;
    m_uCursor += uLen;
    return true;
}
} // namespace Travik::Decode
