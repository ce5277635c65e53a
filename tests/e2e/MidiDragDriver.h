#pragma once

// The pattern dragged out of the editor as a MIDI file (the master view's MIDI area), from
// outside: the press and the move that start the drag, another program's window that takes the
// drop (an XDND target of the test's own, as a file manager's or a music program's window), the
// folder of the user's own where the program writes the file, and mido's reading of it against
// the kit's pattern. A fixture holds one beside its screen (MidiDragDriver drags(m_screen)).

#include "FileWorkflowsDriver.h"
#include "MidiFileJudge.h"
#include "ProgramDriver.h"
#include "x11/XdndTarget.h"

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace E2E
{
// The master view's MIDI drag source, in editor coordinates.
inline EditorPoint MidiDragSource()
{
    return MasterControl("MasterMidiDragRect");
}

// The folder below a temporary folder where the program writes the patterns dragged out: the
// user's own, named with the user's number.
inline fs::path DragFolderIn(const fs::path& temp)
{
    return temp / ("Tamboro-" + std::to_string(geteuid()));
}

// The path of a "file://" address as XDND's text/uri-list carries it: after the host name,
// with every "%XX" read back as its byte. Empty for any other address.
inline std::string PathOfFileUri(const std::string& strUri)
{
    if (strUri.rfind("file://", 0) != 0)
        return std::string();
    const size_t uPath = strUri.find('/', 7);
    if (uPath == std::string::npos)
        return std::string();
    std::string strPath;
    for (size_t u = uPath; u < strUri.size(); ++u)
    {
        if (strUri[u] == '%' && u + 2 < strUri.size())
        {
            strPath += char(std::stoi(strUri.substr(u + 1, 2), nullptr, 16));
            u += 2;
        }
        else
            strPath += strUri[u];
    }
    return strPath;
}

class MidiDragDriver
{
public:
    explicit MidiDragDriver(const Screen& screen) : m_screen(screen) {}

    // Presses on the MIDI drag source of the editor in the window and moves away, never
    // letting go; true once the drag has begun (another client owns the drag's selection).
    bool StartDrag(::Window window) const
    {
        const ScreenRect rect = m_screen.Rect(window);
        const EditorPoint source = MidiDragSource();
        const int x = rect.x + source.x, y = rect.y + source.y;
        m_screen.MoveTo(x, y);
        m_screen.Button(1, true);
        m_screen.MoveAlong(x, y, x - 80, y - 200, 10, 30ms);
        return DragHasBegun();
    }
    // True once another client owns the drag's selection, waited for.
    bool DragHasBegun(std::chrono::milliseconds limit = 5000ms) const
    {
        return WaitFor(
            [&] { return XGetSelectionOwner(m_screen.X(), XInternAtom(m_screen.X(), "XdndSelection", False)) != None; },
            limit);
    }

    // Drags the pattern out of the editor in the window onto a window of another program beside
    // it, which accepts the drop as a copy: the path of the file the drop brought; empty when
    // no drop came.
    std::string DropOnAnotherProgram(::Window window) const
    {
        const ScreenRect rect = m_screen.Rect(window);
        // Beside the editor, on the side where there is room.
        const int iLeft = rect.x >= kTargetSize + 40 ? 20 : rect.x + rect.width + 20;
        DropTarget target(m_screen.Name(), Rect(Point(iLeft, 20), Size(kTargetSize, kTargetSize)));
        std::thread serving([&] { target.Serve(30000); });
        const EditorPoint source = MidiDragSource();
        const int x = rect.x + source.x, y = rect.y + source.y;
        m_screen.MoveTo(x, y);
        m_screen.Button(1, true);
        m_screen.MoveAlong(x, y, iLeft + kTargetSize / 2, 20 + kTargetSize / 2, 20, 30ms);
        // Let go once the target has been offered the drag and answered.
        const bool bOffered = WaitFor([&] { return target.bAccepted.load(); }, 10000ms);
        m_screen.Button(1, false);
        if (!bOffered)
            target.bDone = true;
        serving.join();
        std::istringstream list(target.strList);
        std::string strFirst;
        std::getline(list, strFirst);
        if (!strFirst.empty() && strFirst.back() == '\r')
            strFirst.pop_back();
        return PathOfFileUri(strFirst);
    }

    // The first MIDI file in the folder that fnTake accepts, once there is one (empty when none
    // comes).
    static fs::path WaitForMidiFile(const fs::path& folder, const std::function<bool(const fs::path&)>& fnTake)
    {
        fs::path found;
        WaitFor([&] {
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
                if (it->path().extension() == ".mid" && fnTake(it->path()))
                    found = it->path();
            return !found.empty();
        });
        return found;
    }
    // A dragged pattern's file holds the pattern the kit shows (iPattern), one bar of it, not
    // the song of eight: each note from its step until the next step at the kit's swing, the
    // file ending with the last note's end (MidiFileJudge.h), read by mido once it reads the
    // file whole.
    static void ExpectOneBarOfNotes(const fs::path& dragged, const KitRead& kit, int iPattern = 0)
    {
        std::multiset<MidiNote> expected;
        AddExportedBar(expected, kit, iPattern, AnchorsOfSwing(kit.iSwing), 0);
        ExpectExportedNotes(ReadMidiFile(dragged), expected, 1);
    }

private:
    static constexpr int kTargetSize = 200;

    // Accepts every position with the copy action.
    class DropTarget : public X11Testing::XdndTarget
    {
    public:
        using XdndTarget::XdndTarget;
        std::atomic<bool> bAccepted{false};

    protected:
        void OnPosition(const Point&) override
        {
            Accept();
            bAccepted = true;
        }
    };

    const Screen& m_screen;
};
} // namespace E2E
