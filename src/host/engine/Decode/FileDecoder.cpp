#include "host/engine/Decode/FileDecoder.h"

#include "Util/ScopedLock.h"

namespace Travik::Decode
{
FileDecoder::FileDecoder(const FilePath& path, bool* pbOk)
    : m_pLock(std::make_unique<Util::CriticalSection>(String("Travik Decoder %1").Arg(path.GetString()))),
      m_file(path, pbOk, Travik::File::kRead, nullptr)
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

bool FileDecoder::Open(const FilePath& path)
{
    Util::ScopedLock lock(*m_pLock);
    if (!path.IsEmpty())
        m_file.SetPath(path);
    return m_file.Open(Travik::File::kRead, nullptr) && ReadHeader();
}

bool FileDecoder::ReadAt(uint32_t uLen, void* pBuf)
{
    if (!m_file.Read(uLen, pBuf, checked_uint64(m_uCursor), nullptr))
        return false;
    m_uCursor += uLen;
    return true;
}
} // namespace Travik::Decode
