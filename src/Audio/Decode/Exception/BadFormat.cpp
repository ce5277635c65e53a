#include "Audio/Decode/Exception/BadFormat.h"

namespace Audio::Decode::Exception
{
BadFormat::BadFormat(const String& strMessage, const FilePath& file, int32_t iErrno)
    : ::Exception::Base(strMessage)
    , m_strFile(file.GetString())
    , m_iErrno(iErrno)
{
}

BadFormat::~BadFormat() = default;

String BadFormat::GetDescription() const
{
    // Joined, not substituted: a "%1" in the message or the path stays as it is.
    return ::Exception::Base::GetDescription() + "\nBadFormat: '" + m_strFile + "'\n";
}
} // namespace Audio::Decode::Exception
