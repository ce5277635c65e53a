/*
 * Gives tests a scratch folder, shell commands with their output, and time-limited waits on
 * conditions and child processes. PythonReads builds on the others: data and script go into a
 * TempDir, CommandOutput runs them, and the folder goes when the function returns. The waits
 * measure against steady_clock, so a change of the system time neither cuts them short nor
 * stretches them.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace TestSupport
{
TempDir::TempDir()
{
    // mkdtemp overwrites the six X's in place, so it needs a writable string; afterwards
    // strTemplate holds the real folder name.
    std::string strTemplate = (std::filesystem::temp_directory_path() / "tamboro-test-XXXXXX").string();
    if (!mkdtemp(strTemplate.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = strTemplate;
}

TempDir::~TempDir()
{
    // With an error_code a failed removal does not throw, which would end the program from a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

int RunCommand(const std::string& strCommand)
{
    const int iStatus = std::system(strCommand.c_str());
    // -1 stands for a shell ended by a signal or never started; real exit codes are 0 to 255.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

std::string CommandOutput(const std::string& strCommand)
{
    std::string strOut;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (!pPipe)
        return strOut;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), pPipe)) > 0)
        strOut.append(buf.data(), n);
    pclose(pPipe);
    return strOut;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

bool HaveProgram(const std::string& strName)
{
    return RunCommand("command -v " + strName + " >/dev/null 2>&1") == 0;
}

int EndChild(int iPid, std::chrono::milliseconds grace)
{
    kill(iPid, SIGTERM);
    int iStatus = 0;
    const auto end = std::chrono::steady_clock::now() + grace;
    for (;;)
    {
        const pid_t ended = waitpid(iPid, &iStatus, WNOHANG);
        if (ended == iPid || (ended < 0 && errno != EINTR))
            return iStatus;
        if (std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught or ignored, so the wait below may block; it also reaps the child.
    kill(iPid, SIGKILL);
    while (waitpid(iPid, &iStatus, 0) < 0 && errno == EINTR)
    {
    }
    return iStatus;
}

bool WaitUntil(const std::function<bool()>& fnCondition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fnCondition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string PythonReads(const std::vector<uint8_t>& bytes, const std::string& strScript)
{
    TempDir dir;
    const std::string strData = (dir.Path() / "data.bin").string();
    const std::string strCode = (dir.Path() / "read.py").string();
    // The temporary stream closes at the end of the statement, so the data is on file before
    // python3 opens it.
    std::ofstream(strData, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(strCode) << "import struct, sys\nb = open(sys.argv[1], 'rb').read()\n" << strScript;
    return CommandOutput("python3 " + strCode + " " + strData);
}
} // namespace TestSupport
