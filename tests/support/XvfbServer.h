#pragma once

#include <string>
#include <sys/types.h>

namespace TestSupport
{
// An X server of the test's own: Xvfb on a display number it picks itself (-displayfd),
// with -nolisten tcp and one screen (24-bit unless asked otherwise). Not running when Xvfb is missing or does not
// come up; Error() then says why.
class XvfbServer
{
public:
    explicit XvfbServer(int iWidth = 1280, int iHeight = 800, int iDepth = 24);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // Ends the server now (a test of a server that goes away).
    void Stop();
    // ":N"
    const std::string& Display() const { return m_strDisplay; }
    const std::string& Error() const { return m_strError; }

    // True where a test that cannot get an X server must fail (CI=true) rather than skip.
    static bool MustRun();

private:
    pid_t m_pid = -1;
    std::string m_strDisplay;
    std::string m_strError;
};
} // namespace TestSupport
