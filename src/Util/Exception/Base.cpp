/*
 * Turns an exception's message and its recorded place of throw into one text. Throw calls
 * SetThrowLocation on its own copy first, so an exception that was never thrown that way describes
 * itself with an empty source and line -1.
 */
#include "Util/Exception/Base.h"

#include <cstring>

namespace Exception
{
Base::Base(const String& strMessage) : m_strMessage(strMessage) {}

Base::~Base() = default;

String Base::GetDescription() const
{
    String strDescription("Base:\n\t");
    strDescription += m_strMessage;
    strDescription += String("\n\t");
    // The message is appended, never substituted into: a "%1" inside it stays as it is.
    strDescription +=
        String("%1 (%2): Thrown, GetLastError(): %3\n").Arg(m_strSourceFile).Arg(static_cast<int>(m_iLine)).Arg(0);
    return strDescription;
}

void Base::SetThrowLocation(const char* pSourceFile, int32_t iLine)
{
    const char* pShown = pSourceFile;
    if (pSourceFile)
    {
        // The last "/src/" wins, and each search starts one character on, so
        // "/src/src/Util/File.cpp" still gives "Util/File.cpp"; a path without one is kept whole.
        for (const char* p = std::strstr(pSourceFile, "/src/"); p; p = std::strstr(p + 1, "/src/"))
            pShown = p + 5;
    }
    m_strSourceFile = String(pShown);
    m_iLine = iLine;
    m_iLastError = 0;
}
} // namespace Exception
