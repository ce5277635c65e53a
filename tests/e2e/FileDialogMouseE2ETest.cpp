// The file dialog of the shipped program driven by the mouse alone wherever the mouse can go:
// the Up button, the name field, the Choose and Cancel buttons, the places, a double click on
// a folder and on a file, the scroll bar's track and its thumb, and the Replace and No buttons
// of the question about a file that exists. Each path is judged by what it leads to: the file
// that becomes a strip (only the right one is a sample), the dialog gone or still there, the
// file on disk.
#include "FileDialogDriver.h"
#include "FileWorkflowsDriver.h"

#include <fstream>

namespace
{
using namespace E2E;

class FileDialogMouse : public FileWorkflowTest
{
protected:
    // Opens the add-sample dialog with "+" and waits until it has drawn itself.
    ::Window OpenAddSample(Program& program)
    {
        const ::Window dialog = OpenAddSampleDialog(program);
        if (dialog)
            GrabDrawn(dialog, "file-dialog-mouse-opened");
        return dialog;
    }
    // A click at a point of the dialog, in its own coordinates.
    void ClickIn(::Window dialog, int x, int y) const
    {
        const ScreenRect rect = m_screen.Rect(dialog);
        m_screen.Click(rect.x + x, rect.y + y);
    }
    // Two clicks at once at a point of the dialog; what they did is waited for by the caller.
    void DoubleClickIn(::Window dialog, int x, int y) const
    {
        const ScreenRect rect = m_screen.Rect(dialog);
        m_screen.MoveTo(rect.x + x, rect.y + y);
        for (int i = 0; i < 2; ++i)
        {
            m_screen.Button(1, true);
            m_screen.Button(1, false);
        }
    }
    void ClickButton(::Window dialog, int x) const
    {
        ClickIn(dialog, x, DialogLayout::ButtonY(m_screen.Rect(dialog).height));
    }
    // The list's row r as the dialog shows it now.
    std::vector<uint32_t> Row(::Window dialog, int r) const
    {
        const Shot shot = m_screen.Grab(dialog);
        std::vector<uint32_t> pixels;
        if (shot.IsEmpty())
            return pixels;
        for (int y = DialogLayout::RowY(r) - 8; y < DialogLayout::RowY(r) + 8; ++y)
            for (int x = DialogLayout::kListLeft + 2; x < DialogLayout::kTrackX - 10; ++x)
                pixels.push_back(shot.At(x, y));
        return pixels;
    }
    // Waits until the dialog's list shows something else than the row it showed.
    bool WaitForListChange(::Window dialog, const std::vector<uint32_t>& before, int r = 0) const
    {
        return WaitFor([&] { return Row(dialog, r) != before; });
    }
};

TEST_F(FileDialogMouse, UpTheNameFieldChooseCancelPlacesDoubleClicksAndTheScrollBarWorkByMouse)
{
    E2E_REQUIRE_SCREEN();
    // Only ~/Music/Tom.wav, ~/Paged/f20.wav and ~/Paged/f40.wav are samples; the other 38 files
    // of ~/Paged only look like ones.
    const fs::path deeper = Home() / "Music" / "Deep" / "Deeper";
    fs::create_directories(deeper);
    ASSERT_TRUE(MakeSample(Home() / "Music" / "Tom.wav", 150.0, 0.4, -6.0));
    const fs::path paged = Home() / "Paged";
    fs::create_directories(paged);
    for (int i = 1; i <= 40; ++i)
    {
        char acName[24];
        std::snprintf(acName, sizeof acName, "f%02d.wav", i);
        if (i == 20 || i == 40)
            ASSERT_TRUE(MakeSample(paged / acName, 200.0 + i, 0.4, -6.0));
        else
            std::ofstream(paged / acName) << "not a sample";
    }

    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // Into ~/Music/Deep/Deeper by keys, up twice with the Up button, then the name typed after
    // a click in the name field and the Choose button: ~/Music/Tom.wav.
    Shot before = GrabEditor();
    ::Window dialog = OpenAddSample(program);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    m_screen.Type(deeper.string() + "\n");
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<uint32_t> row = Row(dialog, 0);
        ClickIn(dialog, DialogLayout::kUpX, DialogLayout::kUpY);
        EXPECT_TRUE(WaitForListChange(dialog, row)) << "the Up button does not change the folder";
    }
    m_screen.Grab(dialog).Save("file-dialog-mouse-up");
    ClickIn(dialog, DialogLayout::kNameX, DialogLayout::kNameY);
    m_screen.Type("Tom.wav");
    ClickButton(dialog, DialogLayout::kOkX);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "Up, Up and Tom.wav did not choose ~/Music/Tom.wav\n"
                                                << program.Err();
    EXPECT_TRUE(WaitForStripName(0, before, "file-dialog-mouse-tom")) << "Tom.wav did not become a strip";

    // Cancel: the dialog goes and nothing is added.
    before = GrabEditor();
    dialog = OpenAddSample(program);
    ASSERT_NE(dialog, 0u);
    ClickButton(dialog, DialogLayout::kCancelX);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "Cancel did not close the dialog";
    const EditorPoint second = StripControl(1, "ChannelSampleNameRect");
    const DefaultSkin::RectEntry nameRect = SkinRect("ChannelSampleNameRect");
    {
        const Shot after = GrabEditor("file-dialog-mouse-cancelled");
        int iChanged = 0;
        for (int y = second.y - nameRect.height / 2; y < second.y + nameRect.height / 2; ++y)
            for (int x = second.x - nameRect.width / 2; x < second.x + nameRect.width / 2; ++x)
                iChanged += Shot::Distance(after.At(x, y), before.At(x, y)) > 40;
        EXPECT_EQ(iChanged, 0) << "Cancel added a strip";
    }

    // The Home place, a double click on Paged/ (the second of the two folders there), a click
    // in the scroll bar's track below the thumb (a page down: f15 on top), a click on the
    // sixth row (f20) and Choose.
    dialog = OpenAddSample(program);
    ASSERT_NE(dialog, 0u);
    std::vector<uint32_t> row = Row(dialog, 0);
    ClickIn(dialog, DialogLayout::kPlaceX, DialogLayout::PlaceY(0));
    EXPECT_TRUE(WaitForListChange(dialog, row)) << "the Home place does not change the folder";
    row = Row(dialog, 0);
    DoubleClickIn(dialog, DialogLayout::kListLeft + 60, DialogLayout::RowY(1));
    EXPECT_TRUE(WaitForListChange(dialog, row)) << "a double click on a folder does not enter it";
    row = Row(dialog, 0);
    ClickIn(dialog, DialogLayout::kTrackX, DialogLayout::RowY(DialogLayout::kRows - 1));
    EXPECT_TRUE(WaitForListChange(dialog, row)) << "a click in the track does not page";
    row = Row(dialog, 5);
    ClickIn(dialog, DialogLayout::kListLeft + 60, DialogLayout::RowY(5));
    EXPECT_TRUE(WaitForListChange(dialog, row, 5)) << "a click on a row does not select it";
    m_screen.Grab(dialog).Save("file-dialog-mouse-paged");
    before = GrabEditor();
    ClickButton(dialog, DialogLayout::kOkX);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    EXPECT_TRUE(WaitForStripName(1, before, "file-dialog-mouse-f20")) << "the page down did not lead to f20.wav";

    // The dialog opens in ~/Paged again: the thumb dragged to the bottom of the track shows
    // f40 on the last row, and a double click on it chooses it.
    before = GrabEditor();
    dialog = OpenAddSample(program);
    ASSERT_NE(dialog, 0u);
    const ScreenRect at = m_screen.Rect(dialog);
    row = Row(dialog, DialogLayout::kRows - 1);
    // The thumb lies somewhere in the track's upper half while the top rows show.
    int iThumbY = -1;
    {
        const Shot shot = m_screen.Grab(dialog);
        for (int y = DialogLayout::kListTop;
             y < DialogLayout::kListTop + DialogLayout::kRows * DialogLayout::kRow && iThumbY < 0; ++y)
            if (Shot::Distance(shot.At(DialogLayout::kTrackX, y), 0xA0A0A0) < 8)
                iThumbY = y + 8;
    }
    ASSERT_GE(iThumbY, 0) << "no thumb in the track";
    // Dragged at once to below the track's end.
    const int yEnd = DialogLayout::kListTop + DialogLayout::kRows * DialogLayout::kRow + 40;
    m_screen.Drag(at.x + DialogLayout::kTrackX, at.y + iThumbY, at.x + DialogLayout::kTrackX, at.y + yEnd,
                  (yEnd - iThumbY) / 20 + 1, 0ms);
    EXPECT_TRUE(WaitForListChange(dialog, row, DialogLayout::kRows - 1)) << "the thumb does not scroll";
    m_screen.Grab(dialog).Save("file-dialog-mouse-thumb");
    DoubleClickIn(dialog, DialogLayout::kListLeft + 60, DialogLayout::RowY(DialogLayout::kRows - 1));
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "a double click on a file does not choose it\n" << program.Err();
    EXPECT_TRUE(WaitForStripName(2, before, "file-dialog-mouse-f40")) << "the thumb did not lead to f40.wav";
}

// A save dialog given the name of a file that exists asks first: its No button keeps the file
// and the dialog, its Replace button writes over the file.
TEST_F(FileDialogMouse, TheQuestionAboutAnExistingFileIsAnsweredWithNoAndThenReplace)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path midi = Home() / "Groove.mid";
    std::ofstream(midi) << "an older file";
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    const ::Window dialog = ChooseCommandForWindow("Save Pattern As MIDI...");
    ASSERT_NE(dialog, 0u) << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    const Shot drawn = GrabDrawn(dialog, "file-dialog-mouse-midi");
    SelectTypedName();
    m_screen.Type(midi.string());
    ClickButton(dialog, DialogLayout::kOkX);
    // The question replaces the option rows' area below the list: the dialog's picture changes.
    Shot asking;
    ASSERT_TRUE(WaitFor([&] {
        asking = m_screen.Grab(dialog);
        const int y = DialogLayout::kListTop + DialogLayout::kRows * DialogLayout::kRow + 20;
        return !asking.IsEmpty() &&
               asking.CountUnlike(12, y, 500, 60, 0xE8E8E8, 8) > drawn.CountUnlike(12, y, 500, 60, 0xE8E8E8, 8) + 50;
    })) << "no question about the existing file";
    asking.Save("file-dialog-mouse-replace-question");
    ClickButton(dialog, DialogLayout::kCancelX); // No
    // The question goes; the dialog stays.
    EXPECT_TRUE(WaitFor([&] {
        const Shot now = m_screen.Grab(dialog);
        return now.iWidth == asking.iWidth && now.iHeight == asking.iHeight && now.pixels != asking.pixels;
    })) << "No did not end the question";
    m_screen.Grab(dialog).Save("file-dialog-mouse-replace-no");
    EXPECT_TRUE(m_screen.IsShown(dialog)) << "No closed the dialog";
    EXPECT_EQ(ReadFile(midi), "an older file");

    ClickButton(dialog, DialogLayout::kOkX); // Save, asked again
    ASSERT_TRUE(WaitFor([&] { return m_screen.Grab(dialog).pixels == asking.pixels; }))
        << "the question does not come again";
    ClickButton(dialog, DialogLayout::kOkX); // Replace
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    EXPECT_TRUE(WaitFor([&] { return ReadFile(midi).rfind("MThd", 0) == 0; })) << "the file was not replaced";
}
} // namespace
