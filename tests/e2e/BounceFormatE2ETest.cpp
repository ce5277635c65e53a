// The bounce dialog's Format pop-up in the shipped program: it looks like a pop-up (a raised
// button face with a frame and a down arrow), opens a menu of WAV and AIFF below itself by mouse
// and by keyboard, and the chosen type decides the proposed name's extension and the file
// written. A name typed with the other type's extension keeps it and gets the chosen type's
// appended. The choice is the next session's too. An AIFF file's header counts the frames its
// sound data holds. Judged from outside: the dialog's pixels, its menu window, the written
// files by soxi and their bytes by python3.
#include "BounceDriver.h"

namespace
{
using namespace E2E;

constexpr uint32_t kButtonFace = 0xD0D0D0;
constexpr uint32_t kDialogBackground = 0xE8E8E8;

// What soxi says the file is ("wav", "aiff"), "" when it cannot read it.
std::string SoxType(const fs::path& file)
{
    std::string strType = TestSupport::CommandOutput("soxi -t '" + file.string() + "' 2>/dev/null");
    while (!strType.empty() && (strType.back() == '\n' || strType.back() == ' '))
        strType.pop_back();
    return strType;
}

// Whether the pixel is dark (the text, the frame and the arrow are; the face is not).
bool IsDark(uint32_t c, int iLimit = 0x90)
{
    return int((c >> 16) & 0xFF) < iLimit && int((c >> 8) & 0xFF) < iLimit && int(c & 0xFF) < iLimit;
}

class BounceFormat : public FileWorkflowTest
{
protected:
    // The bounce dialog starts in this folder (the remembered bounce folder, as a user who
    // bounced there before leaves it).
    fs::path Out() const { return Root() / "bounces"; }
    void RememberBounceFolder() const
    {
        fs::create_directories(Out());
        std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs")
            << "t\tLastBounceFolder\t" << Out().string() << "/\n";
    }
    // The files of the bounce folder (not the hidden ones a file is written into first).
    std::set<std::string> Written() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out()))
            if (entry.path().filename().string()[0] != '.')
                names.insert(entry.path().filename().string());
        return names;
    }
    // Waits for the one new file of the folder, finished; "" when none (or more) came.
    std::string WaitForNewFile(const std::set<std::string>& before)
    {
        std::string strNew;
        WaitFor(
            [&] {
                std::set<std::string> now = Written();
                for (const std::string& strName : before)
                    now.erase(strName);
                strNew = now.size() == 1 ? *now.begin() : std::string();
                return !strNew.empty();
            },
            30000ms);
        if (!strNew.empty() && !WaitForFinishedFile(Out() / strNew))
            return std::string();
        return strNew;
    }
    // The pop-up button of the bounce dialog (one option box above it), in the shot.
    static void ExpectPopUpLooks(const Shot& shot, const std::string& strWhat)
    {
        SCOPED_TRACE(strWhat);
        const ScreenRect button = FileDialogTypeButton(1);
        ASSERT_GE(shot.iWidth, button.x + button.width);
        ASSERT_GE(shot.iHeight, button.y + button.height);
        // A face of its own, unlike the dialog's background, over most of the button.
        const int iInside = (button.width - 4) * (button.height - 4);
        const int iFace =
            iInside - shot.CountUnlike(button.x + 2, button.y + 2, button.width - 4, button.height - 4, kButtonFace, 6);
        EXPECT_GT(iFace, iInside / 2) << "no button face";
        EXPECT_GT(
            shot.CountUnlike(button.x + 2, button.y + 2, button.width - 4, button.height - 4, kDialogBackground, 6),
            iInside / 2)
            << "the pop-up shows the dialog's background";
        // A frame: its top and bottom edges are drawn across the whole width.
        int iFrame = 0;
        for (int x = button.x; x < button.x + button.width; ++x)
            iFrame += (Shot::Distance(shot.At(x, button.y), kButtonFace) > 40 ? 1 : 0) +
                      (Shot::Distance(shot.At(x, button.y + button.height - 1), kButtonFace) > 40 ? 1 : 0);
        EXPECT_GT(iFrame, 2 * button.width * 9 / 10) << "no frame";
        // A down arrow in the right end: dark rows that narrow row by row to a point.
        std::vector<int> rows;
        for (int y = button.y + 3; y < button.y + button.height - 3; ++y)
        {
            int iDark = 0;
            for (int x = button.x + button.width - 22; x < button.x + button.width - 3; ++x)
                iDark += IsDark(shot.At(x, y)) ? 1 : 0;
            if (iDark > 0 && iDark < 15) // not the separating line alone (one pixel) nor a frame
                rows.push_back(iDark);
        }
        std::vector<int> arrow;
        for (int iDark : rows)
            if (iDark > 1 || !arrow.empty())
                arrow.push_back(iDark);
        ASSERT_GE(arrow.size(), 3u) << "no arrow";
        EXPECT_GE(arrow.front(), 6) << "no arrow";
        for (size_t i = 1; i < arrow.size() && arrow[i] > 1; ++i)
            EXPECT_LT(arrow[i], arrow[i - 1]) << "the arrow does not point down";
        // The type's name on the face, left of the arrow.
        EXPECT_GT(shot.CountUnlike(button.x + 4, button.y + 3, 50, button.height - 6, kButtonFace, 60), 15)
            << "no type shown";
    }
    // Opens the bounce dialog of the pattern, waits for it to draw and checks its pop-up.
    ::Window OpenBounceDialog(const std::string& strShot)
    {
        const ::Window dialog = BounceDriver(m_screen, Editor()).Open("Bounce Pattern...", strShot, &m_opened);
        if (dialog)
            ExpectPopUpLooks(m_opened, strShot);
        return dialog;
    }
    // Presses the key and waits for the pop-up's menu to open: its window, or 0.
    ::Window KeyForMenu(KeySym key) { return MenuDriver(m_screen).OpenByKey(key); }
    // Moves the keys from the name field to the pop-up (past the list) and checks that it
    // shows it has them: a focus colour on its frame.
    void TabToPopUp(::Window dialog, const std::string& strShot)
    {
        m_screen.Key(XK_Tab);
        m_screen.Key(XK_Tab);
        const ScreenRect button = FileDialogTypeButton(1);
        Shot shot;
        EXPECT_TRUE(WaitFor([&] {
            shot = m_screen.Grab(dialog);
            if (shot.IsEmpty())
                return false;
            const uint32_t c = shot.At(button.x + button.width / 2, button.y);
            return (c & 0xFF) > ((c >> 16) & 0xFF) + 60; // blue
        })) << "the pop-up does not show the keys' focus";
        shot.Save(strShot);
    }

    // The dialog as it was first drawn.
    Shot m_opened;
};

TEST_F(BounceFormat, ThePopUpChoosesTheTypeByMouseAndKeysAndTheFileFollowsIt)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    RememberBounceFolder();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // A new user's dialog proposes AIFF; the mouse chooses WAV from the pop-up's menu, which
    // opens right below the button, and the proposed name takes ".wav".
    const ::Window mouseDialog = OpenBounceDialog("bounce-format-aiff");
    ASSERT_NE(mouseDialog, 0u) << program.Err();
    const ScreenRect dialogRect = m_screen.Rect(mouseDialog);
    const ScreenRect button = FileDialogTypeButton(1);
    const MenuDriver menus(m_screen);
    const ::Window menu =
        menus.OpenAt(dialogRect.x + button.x + button.width / 2, dialogRect.y + button.y + button.height / 2);
    ASSERT_NE(menu, 0u) << "a click on the pop-up opens no menu\n" << program.Err();
    const ScreenRect menuRect = m_screen.Rect(menu);
    m_screen.Grab(ScreenRect{dialogRect.x, dialogRect.y, dialogRect.width, dialogRect.height + 60})
        .Save("bounce-format-menu");
    EXPECT_NEAR(menuRect.x, dialogRect.x + button.x, 2);
    EXPECT_NEAR(menuRect.y, dialogRect.y + button.y + button.height, 2);
    EXPECT_EQ(menuRect.height, 2 * 20 + 2) << "two items";
    menus.ClickRow(menu, MenuItemCentre(0)); // WAV
    EXPECT_TRUE(m_screen.WaitUntilGone(menu));
    // The button shows the new type.
    Shot wav;
    EXPECT_TRUE(WaitFor([&] {
        wav = m_screen.Grab(mouseDialog);
        if (wav.iWidth != m_opened.iWidth || wav.iHeight != m_opened.iHeight)
            return false;
        int iChanged = 0;
        for (int y = button.y + 3; y < button.y + button.height - 3; ++y)
            for (int x = button.x + 4; x < button.x + 54; ++x)
                iChanged += Shot::Distance(wav.At(x, y), m_opened.At(x, y)) > 60 ? 1 : 0;
        return iChanged > 10;
    })) << "the pop-up still shows AIFF";
    wav.Save("bounce-format-wav");
    ExpectPopUpLooks(wav, "after the choice");
    std::set<std::string> written = Written();
    m_screen.Key(XK_Return); // the proposed name, as it now stands
    EXPECT_TRUE(m_screen.WaitUntilGone(mouseDialog));
    std::string strFile = WaitForNewFile(written);
    ASSERT_FALSE(strFile.empty()) << Listing(Out()) << program.Err();
    EXPECT_EQ(strFile.rfind(".wav"), strFile.size() - 4) << strFile;
    EXPECT_EQ(strFile.find(".aif"), std::string::npos) << strFile;
    EXPECT_EQ(SoxType(Out() / strFile), "wav") << strFile;

    // The next dialog keeps WAV. By keys: Tab, Tab to the pop-up, Space opens its menu, Down
    // to AIFF, Return chooses it; back in the name, "Loop.wav" is typed: the file is AIFF,
    // named with ".aif" after what was typed.
    const ::Window keysDialog = OpenBounceDialog("bounce-format-wav-kept");
    ASSERT_NE(keysDialog, 0u) << program.Err();
    TabToPopUp(keysDialog, "bounce-format-focus");
    ::Window keyMenu = KeyForMenu(XK_space);
    ASSERT_NE(keyMenu, 0u) << "Space on the pop-up opens no menu\n" << program.Err();
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(m_screen.WaitUntilGone(keyMenu));
    m_screen.Key(XK_Tab); // back to the name
    written = Written();
    ASSERT_TRUE(AnswerFileDialog(keysDialog, "Loop.wav")) << program.Err();
    strFile = WaitForNewFile(written);
    EXPECT_EQ(strFile, "Loop.wav.aif") << Listing(Out());
    EXPECT_EQ(SoxType(Out() / "Loop.wav.aif"), "aiff");
    EXPECT_FALSE(fs::exists(Out() / "Loop.wav"));

    // And back: Down on the pop-up opens the menu, whose first entry is WAV; "Beat.aif" typed
    // gives the WAV file "Beat.aif.wav".
    const ::Window backDialog = OpenBounceDialog("bounce-format-aiff-kept");
    ASSERT_NE(backDialog, 0u) << program.Err();
    TabToPopUp(backDialog, "bounce-format-focus-again");
    keyMenu = KeyForMenu(XK_Down);
    ASSERT_NE(keyMenu, 0u) << "Down on the pop-up opens no menu\n" << program.Err();
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(m_screen.WaitUntilGone(keyMenu));
    m_screen.Key(XK_Tab);
    written = Written();
    ASSERT_TRUE(AnswerFileDialog(backDialog, "Beat.aif")) << program.Err();
    strFile = WaitForNewFile(written);
    EXPECT_EQ(strFile, "Beat.aif.wav") << Listing(Out());
    EXPECT_EQ(SoxType(Out() / "Beat.aif.wav"), "wav");

    ASSERT_TRUE(program.IsRunning()) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}
} // namespace

// WAV chosen in the pop-up is the next session's choice too: after the program was closed and
// started again, its bounce dialog shows WAV and writes a WAV file.
TEST_F(BounceFormat, TheChosenFormatIsTheNextSessionsToo)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    RememberBounceFolder();
    // The type's name on the pop-up's face.
    const ScreenRect button = FileDialogTypeButton(1);
    const auto typeShown = [&](const Shot& shot) {
        std::vector<uint32_t> pixels;
        for (int y = button.y + 3; y < button.y + button.height - 3; ++y)
            for (int x = button.x + 4; x < button.x + 54; ++x)
                pixels.push_back(shot.At(x, y));
        return pixels;
    };

    Program& first = Launch();
    ASSERT_TRUE(WaitForReadyEditor(first));
    const ::Window dialog = OpenBounceDialog("bounce-format-session-one");
    ASSERT_NE(dialog, 0u) << first.Err();
    const std::vector<uint32_t> aiff = typeShown(m_opened);
    ASSERT_TRUE(ChooseDialogFormat(dialog, 1, 0)) << "no format menu";
    std::vector<uint32_t> wav;
    ASSERT_TRUE(WaitFor([&] { return !Shot::SameCut(wav = typeShown(m_screen.Grab(dialog)), aiff); }))
        << "the pop-up still shows AIFF";
    std::set<std::string> written = Written();
    ASSERT_TRUE(AnswerFileDialog(dialog, "First")) << first.Err();
    EXPECT_EQ(WaitForNewFile(written), "First.wav") << Listing(Out());
    EXPECT_EQ(SoxType(Out() / "First.wav"), "wav");
    CloseWindow(EditorWindow());
    ASSERT_EQ(first.Wait(), 0) << first.Err();

    Program& second = Launch();
    ASSERT_TRUE(WaitForReadyEditor(second));
    const ::Window again = OpenBounceDialog("bounce-format-session-two");
    ASSERT_NE(again, 0u) << second.Err();
    EXPECT_TRUE(Shot::SameCut(typeShown(m_opened), wav)) << "the next session's pop-up does not show WAV";
    written = Written();
    ASSERT_TRUE(AnswerFileDialog(again, "Second")) << second.Err();
    EXPECT_EQ(WaitForNewFile(written), "Second.wav") << Listing(Out());
    EXPECT_EQ(SoxType(Out() / "Second.wav"), "wav");
    CloseWindow(EditorWindow());
    EXPECT_EQ(second.Wait(), 0) << second.Err();
}

// An AIFF bounce's header agrees with its sound data, its bytes read by python3: the FORM holds
// the whole file, the COMM chunk says two channels of 16 bits at 44100 frames a second and as
// many frames as the SSND chunk's data holds, and those are the bar soxi counts (two seconds at
// the factory kit's 120 beats a minute), with the kit's hits in them.
TEST_F(BounceFormat, AnAiffFilesHeaderCountsTheFramesItsSoundDataHolds)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("soxi") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    InstallFactoryKit();
    RememberBounceFolder();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window dialog = OpenBounceDialog("bounce-format-aiff-header");
    ASSERT_NE(dialog, 0u) << program.Err();
    const std::set<std::string> written = Written();
    ASSERT_TRUE(AnswerFileDialog(dialog, "Header")) << program.Err();
    ASSERT_EQ(WaitForNewFile(written), "Header.aif") << Listing(Out());
    const fs::path file = Out() / "Header.aif";

    const std::string strBytes = ReadFile(file);
    const std::string strOut = TestSupport::PythonReads(std::vector<uint8_t>(strBytes.begin(), strBytes.end()), R"(
kind, size, form = struct.unpack_from('>4sI4s', b, 0)
print('form', kind.decode(), form.decode(), size + 8 == len(b))
at = 12
while at + 8 <= len(b):
    kind, size = struct.unpack_from('>4sI', b, at)
    if kind == b'COMM':
        channels, frames, bits = struct.unpack_from('>HIH', b, at + 8)
        exponent, mantissa = struct.unpack_from('>HQ', b, at + 16)
        rate = mantissa * 2.0 ** ((exponent & 0x7FFF) - 16383 - 63)
        print('comm', channels, frames, bits, '%.3f' % rate)
    elif kind == b'SSND':
        offset = struct.unpack_from('>I', b, at + 8)[0]
        data = b[at + 16 + offset:at + 8 + size]
        peak = max(abs(v) for v in struct.unpack('>%dh' % (len(data) // 2), data[:len(data) // 2 * 2]))
        print('ssnd', len(data), peak)
    at += 8 + size + (size & 1)
)");
    std::istringstream lines(strOut);
    std::string strForm, strKind, strType, strWhole;
    long lChannels = 0, lFrames = 0, lBits = 0, lDataBytes = 0, lPeak = 0;
    double dRate = 0.0;
    for (std::string strLine; std::getline(lines, strLine);)
    {
        std::istringstream words(strLine);
        words >> strKind;
        if (strKind == "form")
            words >> strForm >> strType >> strWhole;
        else if (strKind == "comm")
            words >> lChannels >> lFrames >> lBits >> dRate;
        else if (strKind == "ssnd")
            words >> lDataBytes >> lPeak;
    }
    EXPECT_EQ(strForm, "FORM") << strOut;
    EXPECT_EQ(strType, "AIFF");
    EXPECT_EQ(strWhole, "True") << "the FORM's size is not the file's";
    EXPECT_EQ(lChannels, 2);
    EXPECT_EQ(lBits, 16);
    EXPECT_EQ(dRate, 44100.0);
    EXPECT_EQ(lFrames * lChannels * lBits / 8, lDataBytes) << "the COMM chunk counts other frames than SSND holds";
    EXPECT_EQ(lFrames, 2 * 44100) << "not one bar at 120 beats a minute";
    EXPECT_EQ(SoxInfo(file).lFrames, lFrames);
    EXPECT_GT(lPeak, 3000) << "the sound data is silent";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Err();
}
