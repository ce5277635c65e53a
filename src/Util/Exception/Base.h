#pragma once

#include "Util/String.h"

#include <cstdint>

namespace Exception
{
// Base of every exception the libraries throw. It carries the message the thrower formatted
// and the place of the throw, and renders both as one description text. Throw through
// TAMBORO_THROW so that the place is recorded; catch by reference.
//
// An exception and its copies belong to the thread that threw it (its strings share
// plain reference counts).
class Base
{
public:
    explicit Base(const String& strMessage);
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
    virtual ~Base();

    // Three lines, each ended by "\n":
    //   "Base:", a tab and the message, a tab and "<source> (<line>): Thrown, GetLastError(): 0".
    // Subclasses append a section of their own.
    virtual String GetDescription() const;

    const String& GetMessage() const { return m_strMessage; }
    // The throwing source file below the source root ("Util/File.cpp"); empty until thrown.
    const String& GetSourceFile() const { return m_strSourceFile; }
    // The line of the throw; -1 until thrown.
    int32_t GetLine() const { return m_iLine; }
    // -1 until thrown, then 0.
    int32_t GetLastError() const { return m_iLastError; }

    // Records the throw site and sets the last error to 0. A path that lies below a "src/"
    // folder is kept from that folder on, so descriptions do not depend on where the
    // sources were built.
    void SetThrowLocation(const char* pSourceFile, int32_t iLine);

private:
    String m_strMessage;
    String m_strSourceFile;
    int32_t m_iLine = -1;
    int32_t m_iLastError = -1;
};

// Records the throw site in a copy of the exception and throws that copy by value.
template <class TException>
[[noreturn]] void Throw(TException exception, const char* pSourceFile, int iLine)
{
    exception.SetThrowLocation(pSourceFile, iLine);
    throw exception;
}
} // namespace Exception

namespace Util::Exception
{
// So that code inside namespace Util can name the base as Exception::Base too.
using Base = ::Exception::Base;
} // namespace Util::Exception

// Throws an exception object after recording this source file and line in it:
//   TAMBORO_THROW(Util::Exception::FileIO(strMessage, path, uKind, iErrno));
#define TAMBORO_THROW(exception) ::Exception::Throw((exception), __FILE__, __LINE__)
