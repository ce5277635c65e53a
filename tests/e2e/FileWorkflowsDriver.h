#pragma once

// What the file workflows of the end-to-end suite add to ProgramDriver.h: choosing an entry of
// the drum editor's command menu (MenuDriver.h), the option boxes of the program's
// file dialog, closing the program's window as a window manager does, and reading files the
// program wrote with outside tools (python3, soxi).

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
// The factory kit as it is made (tools/factorykit): each channel's name, MIDI note and the
// sixteenth-note slots of its demo pattern, in the kit's order.
struct FactoryVoice
{
    const char* pszName;
    int iNote;
    std::vector<int> slots;
};
inline const std::vector<FactoryVoice>& FactoryVoices()
{
    static const std::vector<FactoryVoice> kVoices = {
        {"Kick", 36, {0, 6, 10}}, {"Snare", 38, {4, 12}},
        {"Clap", 39, {12}},       {"Closed Hat", 42, {0, 2, 4, 6, 8, 10, 12}},
        {"Open Hat", 46, {14}},   {"Low Tom", 45, {11}},
        {"High Tom", 50, {15}},   {"Rim", 37, {3, 9}},
        {"Cowbell", 56, {7}},     {"Crash", 49, {0}},
    };
    return kVoices;
}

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

// A fixture with the workflows' own actions on the running program.
class FileWorkflowTest : public ProgramTest
{
protected:
    // Opens the command menu (a right click on the first strip), clicks the entry and waits for
    // the window that opens; the time from the click on the entry to the window goes to the
    // test's output. 0 when no menu or no window came.
    ::Window ChooseCommandForWindow(const std::string& strEntry)
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenuOnStrip(Editor());
        if (!menu)
        {
            ADD_FAILURE() << "no command menu";
            return 0;
        }
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = menus.ClickEntryForWindow(menu, strEntry);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (window)
        {
            std::printf("[ latency  ] %s: dialog after %lld ms\n", strEntry.c_str(), static_cast<long long>(ms));
            std::fflush(stdout); // before a later fork copies the buffer
        }
        else
            ADD_FAILURE() << strEntry << " opened no window";
        return window;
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

    // The window once it has drawn (a grab that is not one flat colour), saved for a person to
    // look at.
    Shot GrabDrawn(::Window window, const std::string& strSaveAs) const
    {
        // Drawn down to its last row (a dialog's background is light; a window not yet drawn
        // is black), then steady from one look to the next.
        WaitFor([&] {
            const Shot shot = m_screen.Grab(window);
            const bool bDrawn = !shot.IsEmpty() &&
                                shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, shot.At(0, 0)) > 100 &&
                                shot.CountUnlike(0, shot.iHeight - 1, shot.iWidth, 1, 0x000000, 0) > shot.iWidth / 2;
            if (!bDrawn)
                std::this_thread::sleep_for(10ms);
            return bDrawn;
        });
        m_screen.WaitForPainted(window);
        Shot shot = m_screen.Grab(window);
        shot.Save(strSaveAs);
        return shot;
    }

    // Clicks option box i of an open file dialog.
    void ClickDialogOption(::Window dialog, int iOption) const
    {
        const ScreenRect rect = m_screen.Rect(dialog);
        const EditorPoint pt = FileDialogOption(iOption);
        m_screen.Click(rect.x + pt.x, rect.y + pt.y);
    }

    // What a folder holds, for a failure's message.
    static std::string Listing(const fs::path& folder)
    {
        return TestSupport::CommandOutput("ls -lR '" + folder.string() + "' 2>&1");
    }

    // Chooses item iItem (0 WAV, 1 AIFF) of the save dialog's file-type pop-up with the mouse:
    // a click on its button, then on the item of the menu that opens. False when no menu came
    // or it stayed.
    bool ChooseDialogFormat(::Window dialog, int iOptions, int iItem) const
    {
        const ScreenRect rect = m_screen.Rect(dialog);
        const ScreenRect button = FileDialogTypeButton(iOptions);
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenAt(rect.x + button.x + button.width / 2, rect.y + button.y + button.height / 2);
        if (!menu)
            return false;
        menus.ClickRow(menu, MenuItemCentre(iItem));
        return m_screen.WaitUntilGone(menu);
    }

    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void CloseWindow(::Window window) const { m_screen.SendDeleteWindow(window); }

    // The file a bounce wrote for the name typed without an extension: the dialog's format
    // (WAV or AIFF) gives the extension. Waited for until it exists and is finished; empty
    // when none came.
    static fs::path WaitForBounce(const fs::path& folder, const std::string& strName,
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

    // Waits until the file exists and its size has stopped changing (a bounce writes as it
    // renders).
    static bool WaitForFinishedFile(const fs::path& file, std::chrono::milliseconds limit = 30000ms)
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
};
} // namespace E2E
