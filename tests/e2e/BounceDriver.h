#pragma once

// The bounce dialog from outside: the save dialog that Bounce Pattern... and Bounce Song... of
// the command menu open, with its box for one file per channel (read from its pixels, and
// clicked until it shows the other state) and its format pop-up; the name typed, and the files
// the bounce writes waited for until they are whole. A fixture holds one beside its screen
// (BounceDriver bounces(m_screen, Editor())).

#include "FileWorkflowsDriver.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace E2E
{
// The file of channel uPart (from 1) of a bounce with one file per channel, without the
// extension the format gives it.
inline std::string PartName(const std::string& strName, size_t uPart)
{
    char acName[64];
    std::snprintf(acName, sizeof acName, "%s_%02zu", strName.c_str(), uPart);
    return acName;
}

// A bounce as a musician asks for it in the dialog: the name typed, and what else is done
// there, each set by name (BounceRequest(out / "Mix").Format(0).ShotAs("mix-dialog")).
struct BounceRequest
{
    explicit BounceRequest(fs::path typedName) : typed(std::move(typedName)) {}
    BounceRequest& Entry(const std::string& strCommand)
    {
        strEntry = strCommand;
        return *this;
    }
    BounceRequest& ClickOnePerChannel(bool bClick = true)
    {
        bClickOnePerChannel = bClick;
        return *this;
    }
    BounceRequest& Format(int iItem)
    {
        iFormat = iItem;
        return *this;
    }
    BounceRequest& ShotAs(const std::string& strName)
    {
        strShot = strName;
        return *this;
    }

    // The name typed: a path, with an extension or without (the format then gives it).
    fs::path typed;
    // The command menu's entry that opens the dialog.
    std::string strEntry = "Bounce Pattern...";
    // The box for one file per channel clicked (it keeps its state from one dialog to the next;
    // a new user's starts unticked), or left as it shows.
    bool bClickOnePerChannel = false;
    // The format chosen from the pop-up first (0 WAV, 1 AIFF), or -1 for the one it proposes.
    int iFormat = -1;
    // The dialog's picture, once drawn, saved under this name (none when empty).
    std::string strShot;
};

class BounceDriver
{
public:
    // The screen and the editor whose command menu opens the dialog.
    BounceDriver(const Screen& screen, const ScreenRect& editor) : m_screen(screen), m_editor(editor) {}

    // Opens the dialog of the command menu's entry and waits until it has drawn itself; its
    // picture then goes to drawn and is saved under the name given. 0 (with the test failed)
    // when no dialog came.
    ::Window Open(const std::string& strEntry, const std::string& strShot = std::string(), Shot* pDrawn = nullptr) const
    {
        const ::Window dialog = MenuDriver(m_screen).ChooseCommandForWindow(m_editor, strEntry);
        if (!dialog)
            return 0;
        const Shot shot = m_screen.ShootWhenDrawn(dialog, strShot);
        if (pDrawn)
            *pDrawn = shot;
        return dialog;
    }
    // Whether the open dialog's box for one file per channel shows its tick.
    bool OnePerChannel(::Window dialog) const { return FileDialogOptionTicked(m_screen, dialog, 0); }
    // Clicks the box for one file per channel and waits until it shows the other state; false
    // when it stays as it was.
    bool ClickOnePerChannel(::Window dialog) const { return ToggleFileDialogOption(m_screen, dialog, 0); }
    // Chooses the format from the pop-up below the box: 0 WAV, 1 AIFF.
    bool ChooseFormat(::Window dialog, int iItem) const { return ChooseFileDialogType(m_screen, dialog, 1, iItem); }
    // Types the name and Return; true once the dialog is gone (false when it stays: it asked
    // something itself).
    bool Answer(::Window dialog, const fs::path& typed) const
    {
        return AnswerFileDialog(m_screen, dialog, typed.string());
    }

    // The whole request: the dialog opened, its format and box set as asked, the name typed.
    // True once the dialog is gone; false (with the test failed where a step did not take)
    // when it stays or never came.
    bool Bounce(const BounceRequest& request) const
    {
        const ::Window dialog = Open(request.strEntry, request.strShot);
        if (!dialog)
            return false;
        if (request.iFormat >= 0 && !ChooseFormat(dialog, request.iFormat))
        {
            ADD_FAILURE() << "no format menu";
            return false;
        }
        if (request.bClickOnePerChannel && !ClickOnePerChannel(dialog))
            ADD_FAILURE() << "the box for one file per channel does not show the click";
        return Answer(dialog, request.typed);
    }

    // The uParts files of a bounce with one file per channel of the name typed without an
    // extension into the folder, each waited for until it is whole; none (with the test
    // failed) when they did not all come.
    static std::vector<fs::path> WaitForParts(const fs::path& folder, const std::string& strName, size_t uParts)
    {
        // The files are written side by side as the bounce renders: the last one whole means all.
        if (WaitForBounce(folder, PartName(strName, uParts)).empty())
        {
            ADD_FAILURE() << "no file per channel for " << strName << "\n" << Listing(folder);
            return {};
        }
        std::vector<fs::path> files;
        for (size_t v = 1; v <= uParts; ++v)
            files.push_back(WaitForBounce(folder, PartName(strName, v)));
        return files;
    }

private:
    const Screen& m_screen;
    ScreenRect m_editor;
};
} // namespace E2E
