#pragma once

// Runs a program on a machine whose own temporary folder, /tmp, is read-only: the program gets
// a mount namespace of its own (unshare) in which /tmp is bound over itself read-only, while one
// folder the caller names (the test's, which may lie below /tmp) stays writable. Nothing changes
// for any other process. Mounting needs the right to mount, as ScratchDisk does (root has it on
// a developer's machine and in CI); IsAvailable says whether this machine gives it, WhyNot why
// not, for the test to skip with.
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace TestSupport
{
class ReadOnlySystemTemp
{
public:
    explicit ReadOnlySystemTemp(const std::filesystem::path& writable) : m_writable(writable)
    {
        const Command probe = Wrap("/bin/sh", {"-c", "! touch /tmp/.tamboro-read-only-probe 2>/dev/null"});
        std::string strLine = "'" + probe.executable.string() + "'";
        for (const std::string& strArgument : probe.arguments)
            strLine += " '" + strArgument + "'";
        m_bAvailable = RunCommand(strLine + " 2>/dev/null") == 0;
        if (!m_bAvailable)
            m_strWhyNot = "a mount namespace with a read-only /tmp could not be made (unshare -m and mount need the "
                          "right to mount)";
    }

    bool IsAvailable() const { return m_bAvailable; }
    const std::string& WhyNot() const { return m_strWhyNot; }

    // The program and its arguments as a command that runs it there; the process keeps its id
    // (each step replaces itself with the next).
    struct Command
    {
        std::filesystem::path executable;
        std::vector<std::string> arguments;
    };
    Command Wrap(const std::filesystem::path& program, const std::vector<std::string>& arguments) const
    {
        // The writable folder is bound over itself first, so that the recursive binding of /tmp
        // carries it; only the top of that binding is then made read-only.
        Command command{"/usr/bin/unshare",
                        {"-m", "--", "/bin/sh", "-c",
                         "set -e; mount --bind \"$1\" \"$1\"; mount --rbind /tmp /tmp; "
                         "mount -o remount,bind,ro /tmp; shift; exec \"$@\"",
                         "sh", m_writable.string(), program.string()}};
        command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
        return command;
    }

private:
    std::filesystem::path m_writable;
    bool m_bAvailable = false;
    std::string m_strWhyNot;
};
} // namespace TestSupport
