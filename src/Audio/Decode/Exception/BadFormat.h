#pragma once

#include "Util/Exception/Base.h"
#include "Util/FilePath.h"
#include "Util/String.h"

#include <cstdint>

namespace Audio::Decode::Exception
{
// Every failure of a decoder: a file it cannot read, an operation out of order, or a file
// error met on the way ("FileIO Error: %1", with the system's error number).
class BadFormat : public ::Exception::Base
{
public:
    BadFormat(const String& strMessage, const FilePath& file, int32_t iErrno);
    BadFormat(const BadFormat&) = default;
    BadFormat& operator=(const BadFormat&) = default;
    ~BadFormat() override;

    // The base description, then "\nBadFormat: '<file>'\n".
    String GetDescription() const override;

    // The native path text of the decoder's file.
    const String& GetFileText() const { return m_strFile; }
    // The system's error number of a file error reported as BadFormat, otherwise 0.
    int32_t GetErrno() const { return m_iErrno; }

private:
    String m_strFile;
    int32_t m_iErrno;
};
} // namespace Audio::Decode::Exception
