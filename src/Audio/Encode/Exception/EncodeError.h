#pragma once

#include "Util/Exception/Base.h"
#include "Util/String.h"

#include <cstdint>

namespace Audio::Encode::Exception
{
// An encoder used out of order, or asked for a sample format it cannot produce.
class EncodeError : public ::Exception::Base
{
public:
    explicit EncodeError(const String& strMessage);
    EncodeError(const EncodeError&) = default;
    EncodeError& operator=(const EncodeError&) = default;
    ~EncodeError() override;

    // The base description, then "\nEncodeError: <code>\n".
    String GetDescription() const override;

    int32_t GetCode() const { return m_iCode; }

private:
    int32_t m_iCode = -1;
};
} // namespace Audio::Encode::Exception
