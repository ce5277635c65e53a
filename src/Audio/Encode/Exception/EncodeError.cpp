#include "Audio/Encode/Exception/EncodeError.h"

namespace Audio::Encode::Exception
{
EncodeError::EncodeError(const String& strMessage) : ::Exception::Base(strMessage) {}

EncodeError::~EncodeError() = default;

String EncodeError::GetDescription() const
{
    // Joined, not substituted: a "%1" in the message stays as it is.
    return ::Exception::Base::GetDescription() + "\nEncodeError: " + String("%1").Arg(int(m_iCode)) + "\n";
}
} // namespace Audio::Encode::Exception
