#pragma once

// What the file workflows of the end-to-end suite add to ProgramDriver.h: choosing an entry of
// the drum editor's command menu (MenuDriver.h), the option boxes of the program's file dialog
// (FileDialogDriver.h), closing the program's window as a window manager does, and reading
// files the program wrote with outside tools (python3, soxi), waited for until they are whole.

#include "FactoryKit.h"
#include "FileDialogDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"
#include "ProgramDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace E2E
{
// What soxi says of an audio file: rate, channels, length in frames (0s when it cannot read it).
struct AudioInfo
{
    long lRate = 0;
    long lChannels = 0;
    long lFrames = 0;
};
inline AudioInfo SoxInfo(const fs::path& file)
{
    const auto number = [&](const char* pszOption) {
        const std::string strOut =
            TestSupport::CommandOutput("soxi " + std::string(pszOption) + " '" + file.string() + "' 2>/dev/null");
        return strOut.empty() ? 0L : std::atol(strOut.c_str());
    };
    return {number("-r"), number("-c"), number("-s")};
}

// The larger of the two channels' magnitudes at every frame, as sox decodes the file.
inline std::vector<float> SoxMagnitudes(const fs::path& file)
{
    const std::string strRaw = TestSupport::CommandOutput("sox '" + file.string() + "' -t f32 -c 2 - 2>/dev/null");
    std::vector<float> interleaved(strRaw.size() / sizeof(float));
    if (interleaved.empty())
        return {};
    std::memcpy(interleaved.data(), strRaw.data(), interleaved.size() * sizeof(float));
    std::vector<float> magnitudes(interleaved.size() / 2);
    for (size_t i = 0; i < magnitudes.size(); ++i)
        magnitudes[i] = std::max(std::fabs(interleaved[2 * i]), std::fabs(interleaved[2 * i + 1]));
    return magnitudes;
}

inline float PeakOf(const std::vector<float>& samples, long lFrom, long lTo)
{
    float fPeak = 0.0f;
    for (long i = std::max(lFrom, 0L); i < std::min(lTo, long(samples.size())); ++i)
        fPeak = std::max(fPeak, samples[size_t(i)]);
    return fPeak;
}

// The python interpreter that can import mido (Debian's python3-mido), or "" when none can.
inline std::string MidoPython()
{
    for (const char* pszCandidate : {"/usr/bin/python3", "python3"})
        if (TestSupport::RunCommand(std::string(pszCandidate) + " -c 'import mido' >/dev/null 2>&1") == 0)
            return pszCandidate;
    return std::string();
}

// What a folder holds, for a failure's message.
inline std::string Listing(const fs::path& folder)
{
    return TestSupport::CommandOutput("ls -lR '" + folder.string() + "' 2>&1");
}

// Waits until the file exists and its size has stopped changing (a bounce writes as it
// renders), and soxi reads frames from it.
inline bool WaitForFinishedFile(const fs::path& file, std::chrono::milliseconds limit = 30000ms)
{
    std::error_code error;
    uintmax_t uLast = uintmax_t(-1);
    int iSteady = 0;
    return WaitFor(
        [&] {
            const uintmax_t uSize = fs::exists(file, error) ? fs::file_size(file, error) : uintmax_t(-1);
            iSteady = uSize != uintmax_t(-1) && uSize == uLast && uSize > 44 ? iSteady + 1 : 0;
            uLast = uSize;
            if (iSteady < 300)
                return false;
            return SoxInfo(file).lFrames > 0;
        },
        limit);
}

// The file a bounce wrote for the name typed without an extension: the dialog's format (WAV or
// AIFF) gives the extension. Waited for until it exists and is finished; empty when none came.
inline fs::path WaitForBounce(const fs::path& folder, const std::string& strName,
                              std::chrono::milliseconds limit = 30000ms)
{
    fs::path file;
    WaitFor(
        [&] {
            for (const char* pszExtension : {".wav", ".aif"})
                if (fs::exists(folder / (strName + pszExtension)))
                    file = folder / (strName + pszExtension);
            return !file.empty();
        },
        limit);
    return !file.empty() && WaitForFinishedFile(file, limit) ? file : fs::path();
}

// Save As... of the command menu of the editor into the bundle (its dialog shot once drawn
// when a name is given): the bundle's kit file once it is there (the kit file is written last,
// beside its place and then moved there, so there means whole); empty, with the test failed,
// when the dialog stayed or no kit file came in time.
inline fs::path SaveKitAs(const Screen& screen, const ScreenRect& editor, const fs::path& bundle,
                          const std::string& strShot = std::string(), std::chrono::milliseconds limit = 15000ms)
{
    const ::Window dialog = MenuDriver(screen).ChooseCommandForWindow(editor, "Save As...");
    if (!dialog)
        return {};
    if (!strShot.empty())
        screen.ShootWhenDrawn(dialog, strShot);
    if (!AnswerFileDialog(screen, dialog, bundle.string()))
    {
        ADD_FAILURE() << "the Save As dialog stays";
        return {};
    }
    const fs::path kitFile = KitFileOf(bundle);
    if (!WaitFor([&] { return fs::is_regular_file(kitFile); }, limit))
    {
        ADD_FAILURE() << "no kit saved at " << bundle << "\n" << Listing(bundle.parent_path());
        return {};
    }
    return kitFile;
}

// A fixture with the workflows' own actions on the running program.
class FileWorkflowTest : public ProgramTest
{
protected:
    // Chooses the command menu's entry and waits for the window it opens
    // (MenuDriver::ChooseCommandForWindow); 0 when none came.
    ::Window ChooseCommandForWindow(const std::string& strEntry) const
    {
        return MenuDriver(m_screen).ChooseCommandForWindow(Editor(), strEntry);
    }
    // Chooses the entry of the command menu that opens no window (a right click on strip i's
    // sample name opens it); true once the menu is gone, false when no menu came.
    bool ChooseCommand(const std::string& strEntry, int iStrip = 0)
    {
        const MenuDriver menus(m_screen);
        const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
        const ::Window menu = menus.OpenAt(Editor().x + name.x, Editor().y + name.y, 3);
        if (!menu)
            return false;
        menus.ClickEntry(menu, strEntry);
        return m_screen.WaitUntilGone(menu);
    }

    // Save As... into the bundle (E2E::SaveKitAs), the program's errors told on a failure.
    fs::path SaveKitAs(Program& program, const fs::path& bundle, const std::string& strShot = std::string(),
                       std::chrono::milliseconds limit = 15000ms) const
    {
        const fs::path kitFile = E2E::SaveKitAs(m_screen, Editor(), bundle, strShot, limit);
        if (kitFile.empty())
            ADD_FAILURE() << program.Err();
        return kitFile;
    }

    // The program's window with the editor in it: the program prints its start-up line once
    // the editor is open and its first idle moment came (a loaded machine can take seconds).
    bool WaitForReadyEditor(Program& program)
    {
        if (!WaitForEditor(program))
            return false;
        if (!WaitFor([&] { return program.Out().find("start-up:") != std::string::npos; }, 60000ms))
        {
            ADD_FAILURE() << "the editor never came up\n" << program.Out() << program.Err();
            return false;
        }
        return WaitForPainted(EditorWindow());
    }

    // The window once it has drawn itself (Screen::ShootWhenDrawn), saved for a person to look at.
    Shot GrabDrawn(::Window window, const std::string& strSaveAs) const
    {
        return m_screen.ShootWhenDrawn(window, strSaveAs);
    }
    // Clicks option box i of an open file dialog.
    void ClickDialogOption(::Window dialog, int iOption) const { ClickFileDialogOption(m_screen, dialog, iOption); }
    // Chooses item iItem (0 WAV, 1 AIFF) of the save dialog's file-type pop-up with the mouse
    // (ChooseFileDialogType).
    bool ChooseDialogFormat(::Window dialog, int iOptions, int iItem) const
    {
        return ChooseFileDialogType(m_screen, dialog, iOptions, iItem);
    }

    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void CloseWindow(::Window window) const { m_screen.SendDeleteWindow(window); }
};
} // namespace E2E
