#pragma once

// The foreign host (tests/e2e/peer/ForeignHost.c): a plain C program that loads the core bundle
// as a host that is not ours would, opens the editor in an X window of its own and prints
// "ready <window id>"; on SIGTERM it writes the instance's state to a file and ends. What the
// core renders it may record, pair by pair (HostRecordings), and its transport starts and stops
// on SIGUSR1 and SIGUSR2 (SetForeignHostTransport). SIGHUP closes its session and the next one
// opens it again in the same process; FOREIGN_HOST_QUIT_OPEN makes it quit without freeing the
// instance (see the program's header).

#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CardDriver.h"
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

// The core's editor in the host's window (the child of the editor's size) once the host is ready
// and the editor has drawn itself; nothing (with the test failed) when it never came.
inline std::optional<ScreenRect> WaitForForeignHostEditor(const Screen& screen, Program& host)
{
    const ::Window parent = WaitForForeignHostWindow(host);
    if (!parent)
    {
        ADD_FAILURE() << "the foreign host did not start\n" << host.Err();
        return std::nullopt;
    }
    std::optional<ScreenRect> editor;
    WaitFor(
        [&] {
            return (editor = screen.ChildOfSize(parent, DefaultSkin::kEditorWidth, DefaultSkin::kEditorHeight))
                .has_value();
        },
        10000ms);
    if (!editor)
        ADD_FAILURE() << "the core made no editor window in the host's window";
    else if (!screen.WaitForPainted(*editor))
        ADD_FAILURE() << "the core's editor never drew itself\n" << host.Err();
    return editor;
}

// Starts (SIGUSR1) or stops (SIGUSR2) the host's transport and waits for the host to say so:
// the recorded frame from which its blocks carry the new state, or -1 (with the test failed).
inline long SetForeignHostTransport(Program& host, bool bPlay)
{
    const auto transportLines = [&] {
        std::vector<std::string> lines;
        std::istringstream out(host.Out());
        for (std::string strLine; std::getline(out, strLine);)
            if (strLine.rfind("transport ", 0) == 0)
                lines.push_back(strLine);
        return lines;
    };
    const size_t uBefore = transportLines().size();
    host.Signal(bPlay ? SIGUSR1 : SIGUSR2);
    std::vector<std::string> lines;
    if (!WaitFor([&] { return (lines = transportLines()).size() > uBefore; }, 10000ms))
    {
        ADD_FAILURE() << "the host did not acknowledge its transport\n" << host.Out();
        return -1;
    }
    std::istringstream line(lines.back());
    std::string strWord, strState;
    long lFrame = -1;
    line >> strWord >> strState >> lFrame;
    EXPECT_EQ(strState, bPlay ? "playing" : "stopped");
    return lFrame;
}

// What the host records of every block the core renders (FOREIGN_HOST_RECORD): its main pair
// (0) and its auxiliary pairs (1 to N), each a file of 32-bit float stereo at the host's rate,
// flushed block by block, in the core's own order.
class HostRecordings
{
public:
    static constexpr long kRate = 44100; // the host's rate without FOREIGN_HOST_RATE

    HostRecordings(const fs::path& folder, int iAuxPairs) : m_folder(folder), m_iAuxPairs(iAuxPairs)
    {
        fs::create_directories(folder);
    }
    // What a host run needs to record here with that many auxiliary pairs.
    Environment HostEnvironment() const
    {
        return {{"FOREIGN_HOST_RECORD", m_folder.string()}, {"FOREIGN_HOST_AUX_BUSES", std::to_string(m_iAuxPairs)}};
    }
    int AuxPairs() const { return m_iAuxPairs; }

    fs::path File(int iPair) const
    {
        return m_folder / (iPair == 0 ? std::string("main.f32") : "aux" + std::to_string(iPair) + ".f32");
    }
    // The frames recorded of the pair so far.
    long Frames(int iPair) const
    {
        std::error_code error;
        const uintmax_t uBytes = fs::file_size(File(iPair), error);
        return error ? 0 : long(uBytes / 8);
    }
    // The frames recorded of every pair.
    long Frames() const
    {
        long lFrames = Frames(0);
        for (int iPair = 1; iPair <= m_iAuxPairs; ++iPair)
            lFrames = std::min(lFrames, Frames(iPair));
        return lFrames;
    }
    // Waits until every pair has lFrames frames from lFrom on.
    bool WaitForFramesAfter(long lFrom, long lFrames) const
    {
        return WaitFor([&] { return Frames() >= lFrom + lFrames; }, 60000ms);
    }
    // What the pair holds from lFrom up to lTo.
    Stereo Heard(int iPair, long lFrom, long lTo) const
    {
        std::ifstream file(File(iPair), std::ios::binary);
        lFrom = std::max(lFrom, 0L);
        file.seekg(std::streamoff(lFrom) * 8);
        std::string strBytes(size_t(std::max(0L, lTo - lFrom)) * 8, '\0');
        file.read(strBytes.data(), std::streamsize(strBytes.size()));
        strBytes.resize(size_t(file.gcount()) / 8 * 8);
        return StereoFromFloats(strBytes);
    }

private:
    fs::path m_folder;
    int m_iAuxPairs;
};
} // namespace E2E
