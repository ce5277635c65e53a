#pragma once

// What the file workflows of the end-to-end suite add to ProgramDriver.h: choosing an entry of
// the drum editor's command menu by its place on screen, the option boxes of the program's
// file dialog, closing the program's window as a window manager does, and reading files the
// program wrote with outside tools (python3, soxi).

#include "ProgramDriver.h"
#include "support/PythonKitStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace E2E
{
// The command menu's entries from the top, "" for a separator (src/drum/UI/CommandMenu.cpp
// builds it in this order).
inline const std::vector<std::string>& CommandMenuEntries()
{
    static const std::vector<std::string> kEntries = {"Help",
                                                      "",
                                                      "Insert New Channel...",
                                                      "Delete Selected Channel",
                                                      "",
                                                      "New",
                                                      "Open...",
                                                      "Save",
                                                      "Save As...",
                                                      "",
                                                      "Bounce Pattern...",
                                                      "Bounce Song...",
                                                      "Save Pattern As MIDI...",
                                                      "Save Part Preset...",
                                                      "Load Part Preset",
                                                      "",
                                                      "Copy Entire Pattern",
                                                      "Copy Part",
                                                      "Paste Entire Pattern",
                                                      "Paste Part",
                                                      "",
                                                      "Clear Entire Pattern",
                                                      "Clear Part",
                                                      "",
                                                      "Skins",
                                                      "",
                                                      "About..."};
    return kEntries;
}

// The centre of an entry's row below the menu window's top edge: a one-pixel border, rows of
// 20 pixels and separators of 7 (UI::Native::MenuLayout).
inline int CommandMenuRowCentre(const std::string& strEntry)
{
    int y = 1;
    for (const std::string& strName : CommandMenuEntries())
    {
        if (strName == strEntry)
            return y + 10;
        y += strName.empty() ? 7 : 20;
    }
    ADD_FAILURE() << "no command menu entry " << strEntry;
    return -1;
}

// The file dialog's option boxes lie below its name field and its fourteen-row list, a row
// and a margin down: option i's row centre, from the dialog's top-left corner
// (UI::Native::FileDialogWindow's layout).
inline EditorPoint FileDialogOption(int iOption)
{
    const int iListTop = 12 + 2 * 20 + 8 + 20 + 4 + 12;
    return {12 + 6, iListTop + 14 * 20 + 20 + 12 + iOption * 20 + 10};
}

// The save dialog's file-type pop-up button, in the row below its option boxes: its rectangle
// from the dialog's top-left corner. Its menu (WAV, then AIFF, rows of 20 pixels inside a
// one-pixel border) opens right below it.
inline ScreenRect FileDialogTypeButton(int iOptions)
{
    const int iListTop = 12 + 2 * 20 + 8 + 20 + 4 + 12;
    return {12 + 56, iListTop + 14 * 20 + 20 + 12 + iOptions * 20 - 1, 120, 22};
}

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

// One channel of a kit file as python3 reads it from the bytes on disk.
struct KitChannelRead
{
    std::string strSample; // the file name of the sample path
    std::string strPath;   // the sample path as the kit file holds it
    bool bSampleExists = false;
    bool bMute = false;
    bool bSolo = false;
    std::vector<int> steps;      // the steps of pattern 0 that are on
    std::vector<int> velocities; // their velocities, in the same order
};
struct KitRead
{
    double dTempo = 0.0;
    int iSwing = -1;
    std::vector<KitChannelRead> channels;
};

// Reads a Tamboro.kit with python3's struct (big-endian values, UTF-16 texts): the tempo, the
// swing, and per channel the sample, mute, solo and the steps of pattern 0.
inline KitRead ReadKitFile(const fs::path& kit)
{
    const std::string strBytes = ReadFile(kit);
    const std::string strOut = TestSupport::PythonReads(std::vector<uint8_t>(strBytes.begin(), strBytes.end()),
                                                        std::string(TestSupport::kPythonKitStreamHelpers) + R"(
import os
version, tempo, count, swing = take('ffII')
take('hH1000hhh')
print('tempo %.3f' % tempo)
print('swing %d' % swing)
for c in range(count):
    path = text()
    text()
    volume, pan, mute, solo, note, choke = take('ffBBBI')
    words = take('6400I')
    take('ifffiB')
    steps = [i for i in range(64) if (words[i] >> 8) & 0xFF]
    print('channel|%s|%d|%d|%d|%s|%s|%s' % (os.path.basename(path), os.path.isfile(path), mute, solo,
                                            ','.join(str(s) for s in steps), path,
                                            ','.join(str((words[s] >> 16) & 0xFF) for s in steps)))
)");
    KitRead read;
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        if (strLine.rfind("tempo ", 0) == 0)
            read.dTempo = std::stod(strLine.substr(6));
        else if (strLine.rfind("swing ", 0) == 0)
            read.iSwing = std::stoi(strLine.substr(6));
        else if (strLine.rfind("channel|", 0) == 0)
        {
            std::vector<std::string> fields;
            std::istringstream parts(strLine);
            std::string strField;
            while (std::getline(parts, strField, '|'))
                fields.push_back(strField);
            if (fields.size() < 5)
                continue;
            KitChannelRead channel;
            channel.strSample = fields[1];
            channel.bSampleExists = fields[2] == "1";
            channel.bMute = fields[3] == "1";
            channel.bSolo = fields[4] == "1";
            if (fields.size() > 6)
                channel.strPath = fields[6];
            if (fields.size() > 7)
            {
                std::istringstream velocities(fields[7]);
                while (std::getline(velocities, strField, ','))
                    channel.velocities.push_back(std::stoi(strField));
            }
            if (fields.size() > 5)
            {
                std::istringstream steps(fields[5]);
                while (std::getline(steps, strField, ','))
                    channel.steps.push_back(std::stoi(strField));
            }
            read.channels.push_back(channel);
        }
    }
    if (read.channels.empty())
        ADD_FAILURE() << "python3 read no channel from " << kit << ":\n" << strOut;
    return read;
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
        const std::vector<::Window> beforeMenu = m_screen.TopLevels();
        ClickEditor(StripControl(0, "ChannelSampleNameRect"), 3);
        const ::Window menu = m_screen.WaitForNewWindow(beforeMenu);
        if (!menu)
        {
            ADD_FAILURE() << "no command menu";
            return 0;
        }
        WaitForPainted(menu);
        const ScreenRect rect = m_screen.Rect(menu);
        const std::vector<::Window> before = m_screen.TopLevels();
        const auto start = std::chrono::steady_clock::now();
        m_screen.Click(rect.x + 40, rect.y + CommandMenuRowCentre(strEntry));
        ::Window window = 0;
        WaitFor([&] {
            for (::Window candidate : m_screen.TopLevels())
                if (candidate != menu && std::find(before.begin(), before.end(), candidate) == before.end())
                    window = candidate;
            return window != 0;
        });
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
        Shot shot;
        WaitFor([&] {
            shot = m_screen.Grab(window);
            return !shot.IsEmpty() && shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, shot.At(0, 0)) > 100;
        });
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
        const std::vector<::Window> before = m_screen.TopLevels();
        m_screen.Click(rect.x + button.x + button.width / 2, rect.y + button.y + button.height / 2);
        const ::Window menu = m_screen.WaitForNewWindow(before);
        if (!menu)
            return false;
        std::this_thread::sleep_for(200ms);
        const ScreenRect place = m_screen.Rect(menu);
        m_screen.Click(place.x + 40, place.y + 1 + iItem * 20 + 10);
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
