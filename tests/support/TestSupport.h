#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport
{
// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Ends a child process: SIGTERM, then SIGKILL when it has not ended within the grace time, so
// that a server that hangs on its way out never holds a test. Returns its wait status.
int EndChild(int iPid, std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

// Runs a shell command line built by the test itself; returns its exit status.
int RunCommand(const std::string& strCommand);

// Runs a command line and returns what it printed on standard output.
std::string CommandOutput(const std::string& strCommand);

// True when the named program is found on PATH.
bool HaveProgram(const std::string& strName);

// Polls the condition (every millisecond) until it holds; false when the limit passed first.
// For tests whose other threads make it true.
bool WaitUntil(const std::function<bool()>& fnCondition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// The names of the folder's entries, sorted byte-wise.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// What a python3 script prints when it reads the bytes: the bytes are written to a file, and
// the script runs with `struct` and `sys` imported and the file's content in `b`.
std::string PythonReads(const std::vector<uint8_t>& bytes, const std::string& strScript);
} // namespace TestSupport
