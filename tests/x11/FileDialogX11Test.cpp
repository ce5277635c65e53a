// The file dialog window under Xvfb: the test answers it as a user would, from a thread with
// an X connection of its own (the program's thread runs the dialog's modal loop), and
// writes screenshots of what it showed.
#include "X11Fixture.h"

#include <X11/keysym.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "UI/Native/FileDialog.h"
#include "UI/Native/HostWindow.h"

namespace
{
using namespace UI::Native;

class FileDialogX11Threads : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The dialogs belong to a window of the context: they find their context through it.
        m_pParent = std::make_unique<HostWindow>(m_pContext.get(), "Dialog Parent");
        m_pParent->Create(nullptr, "Parent", Rect(0, 99, 0, 99), false, false, nullptr, true);
        std::filesystem::create_directory(m_folder.Path() / "Kits");
        for (const char* sz : {"a.wav", "notes.txt", "Snare.aif"})
            std::ofstream(m_folder.Path() / sz) << "x";
    }
    void TearDown() override
    {
        m_pParent.reset();
        X11Test::TearDown();
    }
    FilePath Save(const char* szName)
    {
        return ShowSaveFileDialog(FolderPath(m_folder.Str().c_str()), szName, "", "", 0, "Save Pattern", Parent(), 0, 0,
                                  0, 0, nullptr, nullptr, nullptr, false, false, nullptr, nullptr);
    }
    PlatformWindow* Parent() const { return m_pParent->GetNativeWindow(); }
    TestSupport::TempDir m_folder;
    std::unique_ptr<HostWindow> m_pParent;

    // Waits for the dialog's window, shoots it, clicks into its name field and types the keys.
    static void AnswerDialog(const std::string& strDisplay, const std::string& strShot, const std::vector<KeySym>& keys)
    {
        Display* pDisplay = XOpenDisplay(strDisplay.c_str());
        Window root = DefaultRootWindow(pDisplay);
        Window dialog = 0;
        for (int i = 0; i < 500 && !dialog; ++i)
        {
            int x = 0, y = 0;
            Window child = 0;
            XWindowAttributes a;
            if (XTranslateCoordinates(pDisplay, root, root, 210, 160, &x, &y, &child) && child &&
                XGetWindowAttributes(pDisplay, child, &a) && a.map_state == IsViewable && a.width == 640)
                dialog = child;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!dialog)
        {
            XCloseDisplay(pDisplay);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // painted
        auto shoot = [&](const std::string& strName) {
            XWindowAttributes a;
            XGetWindowAttributes(pDisplay, dialog, &a);
            XImage* pImage =
                XGetImage(pDisplay, dialog, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
            if (!pImage)
                return;
            std::vector<uint32_t> pixels;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFF);
            XDestroyImage(pImage);
            Screenshot(strName, pixels, a.width, a.height);
        };
        shoot(strShot);
        // Into the name field (its middle, right of the places), as a user clicks before typing.
        int iLeft = 0, iTop = 0;
        Window child = 0;
        XTranslateCoordinates(pDisplay, dialog, root, 0, 0, &iLeft, &iTop, &child);
        XTestFakeMotionEvent(pDisplay, -1, iLeft + 400, iTop + 71, CurrentTime);
        XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const KeySym key = keys[i];
            XSync(pDisplay, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(i + 1 == keys.size() ? 300 : 50));
            if (i > 0 && i + 1 == keys.size())
                shoot(strShot + "-last"); // what the user sees before the last key
            XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, key), True, CurrentTime);
            XTestFakeKeyEvent(pDisplay, XKeysymToKeycode(pDisplay, key), False, CurrentTime);
        }
        XSync(pDisplay, False);
        XCloseDisplay(pDisplay);
    }
};

TEST_F(FileDialogX11Threads, ATypedNameAndReturnGiveTheFolderAndName)
{
    std::thread user(AnswerDialog, m_pServer->Display(), "file-dialog-save",
                     std::vector<KeySym>{XK_n, XK_e, XK_w, XK_Return});
    const FilePath chosen = Save("");
    user.join();
    EXPECT_EQ(std::string(chosen.GetString().GetCString()), m_folder.Str() + "/new");
}

TEST_F(FileDialogX11Threads, AnExistingNameAsksBeforeItIsReplaced)
{
    std::thread user(AnswerDialog, m_pServer->Display(), "file-dialog-replace",
                     std::vector<KeySym>{XK_Return, XK_Return});
    const FilePath chosen = Save("a.wav");
    user.join();
    EXPECT_EQ(std::string(chosen.GetString().GetCString()), m_folder.Str() + "/a.wav");
}

TEST_F(FileDialogX11Threads, NoToTheReplaceQuestionKeepsTheFile)
{
    // Return asks, Escape answers No and goes back to the name, Escape then cancels.
    std::thread user(AnswerDialog, m_pServer->Display(), "file-dialog-replace-no",
                     std::vector<KeySym>{XK_Return, XK_Escape, XK_Escape});
    const FilePath chosen = Save("a.wav");
    user.join();
    EXPECT_TRUE(chosen.IsEmpty());
    std::ifstream file(m_folder.Path() / "a.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), "x");
}

TEST_F(FileDialogX11Threads, TheOpenDialogListsTheFilteredFolderAndOpensATypedName)
{
    std::thread user(AnswerDialog, m_pServer->Display(), "file-dialog-open",
                     std::vector<KeySym>{XK_a, XK_period, XK_w, XK_a, XK_v, XK_Return});
    const FilePath chosen = ShowOpenFileDialog(FolderPath(m_folder.Str().c_str()), "", "", "", 0, checked_uint(),
                                               checked_uint(), ".wav\n.aif", "Open Sample", Parent(), 0, 0, 0, 0,
                                               nullptr, false, nullptr, nullptr, nullptr, false);
    user.join();
    EXPECT_EQ(std::string(chosen.GetString().GetCString()), m_folder.Str() + "/a.wav");
}

TEST_F(FileDialogX11Threads, EscapeCancels)
{
    std::thread user(AnswerDialog, m_pServer->Display(), "file-dialog-cancel", std::vector<KeySym>{XK_Escape});
    EXPECT_TRUE(Save("a.wav").IsEmpty());
    user.join();
}
} // namespace

namespace
{
// The sample dialog of the drum editor as it opens with the transport stopped, in German (the
// longest label of its languages), and the bounce dialog with its WAV/AIFF choice and its
// option: the check boxes and labels must be whole and legible.
TEST_F(FileDialogX11Threads, TheSampleAndBounceDialogsShowTheirOptionsWhole)
{
    std::vector<FileDialogOptions> sampleOptions(2);
    sampleOptions[0].uCheckBoxID = 129;
    sampleOptions[0].bChecked = true;
    sampleOptions[0].strLabel = "Preview";
    sampleOptions[1].uCheckBoxID = 229;
    sampleOptions[1].bChecked = true;
    sampleOptions[1].bEnabled = false;
    sampleOptions[1].strLabel = "Sample im Kanal vorhören (nur bei Wiedergabe)";
    std::thread sampleUser(AnswerDialog, m_pServer->Display(), "file-dialog-sample", std::vector<KeySym>{XK_Escape});
    EXPECT_TRUE(ShowOpenFileDialog(FolderPath(m_folder.Str().c_str()), "", "", "", 0, checked_uint(), checked_uint(),
                                   ".wav\n.aif", "Sample laden", Parent(), 0, 0, 0, 0, nullptr, true, &sampleOptions,
                                   nullptr, nullptr, true)
                    .IsEmpty());
    sampleUser.join();

    std::vector<FileDialogOptions> bounceOptions(1);
    bounceOptions[0].uCheckBoxID = 129;
    bounceOptions[0].strLabel = "Bounce channels to separate files";
    int32_t iType = -1;
    std::thread bounceUser(AnswerDialog, m_pServer->Display(), "file-dialog-bounce", std::vector<KeySym>{XK_Escape});
    EXPECT_TRUE(ShowSaveFileDialog(
                    FolderPath(m_folder.Str().c_str()), "Pattern 00", "", "", 1, "Bounce Pattern", Parent(), 0, 0, 0, 0,
                    &iType, [](void*, PlatformWindow*) {}, nullptr, true, true, &bounceOptions, nullptr)
                    .IsEmpty());
    bounceUser.join();
    EXPECT_EQ(iType, 1);
}
} // namespace
