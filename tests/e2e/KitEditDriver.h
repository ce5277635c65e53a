#pragma once

// Editing the factory kit's channels as a musician does, for the suites that then judge what
// is heard, bounced or saved: selecting a strip, the info panel's sliders and combo boxes, the
// kit's changed mark and Save, and a bounce with one file per channel.

#include "BounceDriver.h"
#include "CardDriver.h"
#include "ControlTravelDriver.h"
#include "FileWorkflowsDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace E2E
{
// Opens the pop-up of a combo box of an info panel window (the standalone program's or one a
// host shows) and clicks the row iRows below the one that lies over the box (the selected
// item's): the item that many after it. True once the pop-up is gone.
inline bool ChooseInfoPanelComboRow(const Screen& screen, ::Window panel, const char* pszRect, int iRows)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    const ScreenRect where = screen.Rect(panel);
    const std::vector<::Window> before = screen.TopLevels();
    const int x = where.x + rect.x + rect.width / 2, y = where.y + rect.y + rect.height / 2;
    screen.Click(x, y);
    const ::Window popup = screen.WaitForNewWindow(before);
    if (!popup)
        return false;
    screen.WaitForPainted(popup);
    screen.Grab(popup).Save(std::string("combo-popup-") + pszRect);
    // The list is as wide as its items, from the box's left edge.
    const ScreenRect list = screen.Rect(popup);
    screen.Click(list.x + list.width / 2, y + iRows * DefaultSkin::kPopupItemHeight);
    return screen.WaitUntilGone(popup);
}

// Opens the pop-up of a combo box of an info panel window and clicks item iItem (from the top
// of the pop-up, wherever it was placed); true once the pop-up is gone.
inline bool ChooseInfoPanelComboItem(const Screen& screen, ::Window panel, const char* pszRect, int iItem)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    const ScreenRect where = screen.Rect(panel);
    const std::vector<::Window> before = screen.TopLevels();
    screen.Click(where.x + rect.x + rect.width / 2, where.y + rect.y + rect.height / 2);
    const ::Window popup = screen.WaitForNewWindow(before);
    if (!popup)
        return false;
    screen.WaitForPainted(popup);
    const ScreenRect place = screen.Rect(popup);
    screen.Click(place.x + place.width / 2,
                 place.y + 1 + iItem * DefaultSkin::kPopupItemHeight + DefaultSkin::kPopupItemHeight / 2);
    return screen.WaitUntilGone(popup);
}

// The list an info panel's pop-up shows (UI::DrumComboBoxPopup): its items in rows of the
// skin's item height below a margin of 5 pixels, a check mark before the selected item between
// that margin and the items' text, and for a list taller than the screen an arrow at each end it
// can still scroll to, which scrolls it while the pointer rests on it.
inline constexpr int kPopupListMargin = 5;

// The middle row of the check mark before the selected item in a shot of an open pop-up's list
// (the mark is drawn in the middle of its row); -1 while that item's row is out of view, or
// only part of it in view. In the mark's column no other row shows anything but its own
// background (its colour at the list's right margin).
inline int CheckMarkRow(const Shot& list)
{
    constexpr int kMarkRows = 8; // the rows the mark's stroke covers of its picture's
    const DefaultSkin::ImageEntry check = SkinImage("mac_resources/InfoPanelComboBoxPopupCheckImage.png");
    int iFirst = -1, iLast = -1;
    for (int y = 1; y + 1 < list.iHeight; ++y)
    {
        const uint32_t background = list.At(list.iWidth - 4, y);
        for (int x = kPopupListMargin; x < kPopupListMargin + check.width; ++x)
            if (Shot::Distance(list.At(x, y), background) > 80)
            {
                iFirst = iFirst < 0 ? y : iFirst;
                iLast = y;
                break;
            }
    }
    return iFirst >= 0 && iLast - iFirst + 1 >= kMarkRows ? (iFirst + iLast + 1) / 2 : -1;
}

// Opens the pop-up of a combo box of an info panel window (the standalone program's or one a
// host shows) and clicks item iItem of its iItems, iSelected being the item the box shows,
// wherever the list lies: it lays the selected row over the box as far as the screen lets it,
// and a list taller than the screen shows part of its rows. The selected row is found by its
// check mark; an item out of view is brought into view by resting the pointer on the arrow
// towards it until its row is seen in view (from the check mark) or the list stops at its end
// (the arrow gone: the rows are then counted from that end). True once the pop-up is gone.
inline bool ChooseInfoPanelListItem(const Screen& screen, ::Window panel, const char* pszRect, int iSelected, int iItem,
                                    int iItems)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    const ScreenRect where = screen.Rect(panel);
    const std::vector<::Window> before = screen.TopLevels();
    screen.Click(where.x + rect.x + rect.width / 2, where.y + rect.y + rect.height / 2);
    const ::Window popup = screen.WaitForNewWindow(before);
    if (!popup || !screen.WaitForPainted(popup))
        return false;
    const ScreenRect list = screen.Rect(popup);
    const int iRow = DefaultSkin::kPopupItemHeight;
    // A list that shows all its rows has no arrows.
    const bool bScrolls = list.height < iItems * iRow + 2 * kPopupListMargin;
    const int iArrow = bScrolls ? SkinImage("mac_resources/InfoPanelComboBoxPopupDownArrowImage.png").height : 0;
    const bool bDown = iItem > iSelected;
    // The middle of the item's row in the list as the shot shows it, from the check mark, or
    // from the end the list stopped at (-1 at neither); in view when clear of the arrows.
    int iEnd = 0; // 1: stopped at its bottom, -1: at its top
    const auto itemMiddle = [&](const Shot& shot) {
        const int yChecked = CheckMarkRow(shot);
        if (yChecked >= 0)
            return yChecked + (iItem - iSelected) * iRow;
        if (iEnd > 0)
            return list.height - kPopupListMargin - (iItems - iItem) * iRow + iRow / 2;
        if (iEnd < 0)
            return kPopupListMargin + iItem * iRow + iRow / 2;
        return -1;
    };
    const auto inView = [&](int y) {
        const int iTop = iEnd < 0 ? 0 : iArrow, iBottom = iEnd > 0 ? list.height : list.height - iArrow;
        return y - iRow / 2 >= iTop + 1 && y + iRow / 2 <= iBottom - 1;
    };
    if (!bScrolls)
        iEnd = -1;
    if (!inView(itemMiddle(screen.Grab(popup))))
    {
        // The arrow towards the item, as the list shows it before it scrolls.
        const ScreenRect arrow{list.x, bDown ? list.y + list.height - iArrow : list.y, list.width, iArrow};
        const Shot shown = screen.Grab(arrow);
        screen.MoveTo(list.x + list.width / 2, arrow.y + iArrow / 2);
        const bool bReached = WaitFor(
            [&] {
                if (screen.Grab(arrow).pixels != shown.pixels)
                    iEnd = bDown ? 1 : -1;
                return iEnd != 0 || inView(itemMiddle(screen.Grab(popup)));
            },
            30000ms);
        // Off the arrow the list stands still; it is looked at again where it stopped.
        screen.MoveTo(list.x + list.width / 2, list.y + list.height / 2);
        if (!bReached || !screen.WaitForPainted(popup))
            return false;
    }
    const int y = itemMiddle(screen.Grab(popup));
    if (!inView(y))
    {
        ADD_FAILURE() << "item " << iItem << " of " << pszRect << " never came into view";
        return false;
    }
    screen.MoveTo(list.x + list.width / 2, list.y + y);
    screen.Click(list.x + list.width / 2, list.y + y);
    return screen.WaitUntilGone(popup);
}

class KitEditTest : public FileWorkflowTest
{
protected:
    // How many pixels of two shots differ clearly.
    static int Differing(const Shot& a, const Shot& b)
    {
        int iDiffer = 0;
        for (int y = 0; y < std::min(a.iHeight, b.iHeight); ++y)
            for (int x = 0; x < std::min(a.iWidth, b.iWidth); ++x)
                iDiffer += Shot::Distance(a.At(x, y), b.At(x, y)) > 40;
        return iDiffer;
    }

    // The kit's name above the channel list, where a changed kit shows its mark.
    Shot KitName() const
    {
        const DefaultSkin::RectEntry name = SkinRect("ChannelViewProjectNameRect");
        return m_screen.Grab(ScreenRect{Editor().x + name.x, Editor().y + name.y, name.width, name.height});
    }

    // After an edit: the kit shows itself changed, and Save (of the command menu, opened on
    // strip i) writes it and takes the mark away. False (with a failure that names the edit)
    // when either is missing.
    bool ShowsChangedThenSaves(const Shot& clean, const std::string& strEdit, int iStrip = 0)
    {
        if (!WaitFor([&] { return Differing(KitName(), clean) > 5; }))
        {
            ADD_FAILURE() << strEdit << " does not mark the kit changed";
            return false;
        }
        const auto before = fs::last_write_time(KitFile());
        if (!ChooseCommand("Save", iStrip) ||
            !WaitFor([&] { return fs::last_write_time(KitFile()) != before && Differing(KitName(), clean) <= 5; },
                     10000ms))
        {
            ADD_FAILURE() << "Save after " << strEdit << " did not write the kit";
            return false;
        }
        return true;
    }

    // Mutes every channel of the installed factory kit's file but the strips', so that only
    // their hits are heard.
    bool KeepOnlyChannelsHeard(const std::vector<int>& heard) const
    {
        return PatchKitFile(KitFile(), std::nan(""), MuteFactoryChannelsBut(heard));
    }
    bool KeepOnlyChannelHeard(int iStrip) const { return KeepOnlyChannelsHeard({iStrip}); }

    // Selects the strip and opens the info panel on it, painted; 0 when it did not open.
    ::Window InfoPanelOn(int iStrip)
    {
        ClickEditor(StripBody(iStrip));
        const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
        if (panel)
            WaitForPainted(panel);
        return panel;
    }

    // Clicks a slider of the open info panel at the given part of its track.
    void ClickSlider(::Window panel, const char* pszRect, double dPart) const
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        const int iTrack = rect.width - DefaultSkin::kSliderHandleWidth;
        m_screen.Click(where.x + rect.x + DefaultSkin::kSliderHandleWidth / 2 + int(dPart * iTrack),
                       where.y + rect.y + DefaultSkin::kSliderTrackTop + DefaultSkin::kSliderTrackHeight / 2);
    }

    // Clicks a control of the open info panel (a button's rectangle of the skin) at its centre.
    void ClickPanel(::Window panel, const char* pszRect) const
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        m_screen.Click(where.x + rect.x + rect.width / 2, where.y + rect.y + rect.height / 2);
    }

    // Chooses item iItem (from the top) of a combo box of the info panel from the pop-up its
    // click opens; true once the pop-up is gone.
    bool ChooseComboItem(::Window panel, const char* pszRect, int iItem)
    {
        return ChooseInfoPanelComboItem(m_screen, panel, pszRect, iItem);
    }

    // Opens the pop-up of a combo box of the info panel and clicks the row iRows below the
    // one that lies over the box (the selected item's): the item that many after it.
    bool ChooseComboRow(::Window panel, const char* pszRect, int iRows)
    {
        return ChooseInfoPanelComboRow(m_screen, panel, pszRect, iRows);
    }

    // Installs the factory kit's bundle as the start-up kit with a kit file of its own: one
    // channel c that plays a short tone of 2 kHz (Root()/samples/Tick.wav), straight at the
    // tempo; the python script then gives c its steps. False when sox or python3 could not.
    bool InstallToneKit(double dTempo, const std::string& strSteps) const
    {
        InstallFactoryKit();
        const fs::path tone = Root() / "samples" / "Tick.wav";
        fs::create_directories(tone.parent_path());
        return MakeSample(tone, 2000.0, 0.04) &&
               RewriteKitFile(KitFile(), "kit = new_kit()\nkit['tempo'] = " + std::to_string(dTempo) +
                                             "\nc = new_channel('" + tone.string() + "', 36)\nchannels = [c]\n" +
                                             strSteps);
    }

    // Bounces with the command menu's entry ("Bounce Pattern..." or "Bounce Song...") under the
    // name into Root()/bounces, as the dialog's box for one file per channel stands, and waits
    // for the file of that name; its path, empty (with the test failed) when none came.
    fs::path BounceFile(Program& program, const std::string& strEntry, const std::string& strName)
    {
        const fs::path out = BounceFolder();
        if (!AnswerBounceDialog(program, BounceRequest(out / strName).Entry(strEntry)))
            return {};
        const fs::path file = WaitForBounce(out, strName);
        if (file.empty())
            ADD_FAILURE() << "no bounce " << strName << "\n" << Listing(out) << program.Err();
        return file;
    }

    // Bounces the pattern with one file per channel under the name (the dialog's box for one
    // file per channel clicked when asked; the dialog keeps it) into Root()/bounces, and waits
    // for the uParts files; their paths by channel, none when the bounce failed.
    std::vector<fs::path> BouncePartFiles(Program& program, const std::string& strName, size_t uParts,
                                          bool bChooseParts)
    {
        const fs::path out = BounceFolder();
        if (!AnswerBounceDialog(
                program,
                BounceRequest(out / strName).ClickOnePerChannel(bChooseParts).ShotAs("bounce-parts-" + strName)))
            return {};
        const std::vector<fs::path> files = BounceDriver::WaitForParts(out, strName, uParts);
        if (files.empty())
            ADD_FAILURE() << program.Err();
        return files;
    }

private:
    // Root()/bounces, where the suites' bounces go.
    fs::path BounceFolder() const
    {
        const fs::path out = Root() / "bounces";
        fs::create_directories(out);
        return out;
    }

    // The bounce dialog answered as asked; false (with the test failed) when it stayed.
    bool AnswerBounceDialog(Program& program, const BounceRequest& request) const
    {
        if (BounceDriver(m_screen, Editor()).Bounce(request))
            return true;
        ADD_FAILURE() << "the bounce dialog stayed\n" << program.Err();
        return false;
    }
};
} // namespace E2E
