#pragma once

// The foreign host (tests/e2e/peer/ForeignHost.c): a plain C program that loads the core bundle
// as a host that is not ours would, opens the editor in an X window of its own and prints
// "ready <window id>"; on SIGTERM it writes the instance's state to a file and ends.

#include <string>
#include <vector>

#include "ForeignHostPath.h"
#include "ProgramDriver.h"

namespace E2E
{
// The foreign host's arguments: the core's module from the build tree's bundle, and the file
// for the instance's state.
inline std::vector<std::string> ForeignHostArguments(const fs::path& state)
{
    return {(CoreBundle() / "Contents/Linux/tamborocore.so").string(), state.string()};
}

// The host's window once it says it is ready; 0 when it ended or did not say so in time.
inline ::Window WaitForForeignHostWindow(Program& host)
{
    WaitFor([&] { return host.Out().rfind("ready ", 0) == 0 || !host.IsRunning(); }, 30000ms);
    const std::string strOut = host.Out();
    if (strOut.rfind("ready ", 0) != 0)
        return 0;
    return ::Window(std::stoul(strOut.substr(6)));
}
} // namespace E2E
