/*
 * Checks how requests to open documents reach the application's main window and leave it as a
 * signal. A request enters through the static OpenDocuments or as a drop on the host window; the
 * main window emits one list of paths, which a connected log object stores. The windows register
 * themselves in shared static state, so a test that leaves one alive would change the handler
 * counts and results seen by the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "host/framework/ApplicationMainWindow.h"

namespace
{
using UI::ApplicationMainWindow;
using Lists = std::vector<std::vector<String>>;

// Collects every list of documents the main window announces.
class DocumentLog : public Object
{
    TAMBORO_OBJECT(DocumentLog, Object, SLOTS((slotFilenamesDropped, (const std::vector<String>&, strFilenames))))

public:
    explicit DocumentLog(ApplicationMainWindow* pWindow) : Object("DocumentLog")
    {
        // The leading 2 and 1 mark the signal and the slot in these strings. The result is checked
        // because a failed connection would leave the log empty, and tests expecting no
        // announcement would then pass for the wrong reason.
        EXPECT_TRUE(Connect(pWindow, "2sigFilenamesDropped(const std::vector<String>&)", this,
                            "1slotFilenamesDropped(const std::vector<String>&)"));
    }
    // Stores one entry per emission, so the size of lists also counts how often the signal fired.
    void slotFilenamesDropped(const std::vector<String>& strFilenames) { lists.push_back(strFilenames); }
    Lists lists;
};

class ApplicationMainWindowTest : public ::testing::Test
{
protected:
    // Must be declared before the host window, which takes its address and is destroyed first.
    UI::Context context{"Tamboro", 1, 0, "", "UI/Layout"};
    UI::Native::HostWindow hostWindow{&context, "Tamboro Host Window"};
};

TEST_F(ApplicationMainWindowTest, TheMainWindowIsATopLevelWindowOfTheHostWindowsFrameNamedAfterTheProduct)
{
    ApplicationMainWindow window(&context, &hostWindow);
    EXPECT_EQ(window.GetName(), "Tamboro Main Window");
    EXPECT_EQ(window.GetFrame(), hostWindow.GetFrame());
    EXPECT_EQ(window.GetParent(), nullptr);
    EXPECT_EQ(window.GetHostWindow(), &hostWindow);
    EXPECT_STREQ(window.GetClassName(), "UI::ApplicationMainWindow");
}

TEST_F(ApplicationMainWindowTest, OneOpenDocumentsRequestEmitsOneListOfAbsolutePathsInOrder)
{
    ApplicationMainWindow window(&context, &hostWindow);
    DocumentLog log(&window);
    // Relative paths are resolved against the current directory: from /tmp, the second path would
    // become /tmp/kits/a kit.aif. Absolute ones pass unchanged.
    const std::string strHere = std::filesystem::current_path().string();
    EXPECT_EQ(ApplicationMainWindow::OpenDocuments({"/music/b.wav", "kits/a kit.aif", "/music/Ünïcode ♪.mp3"}), 0);
    ASSERT_EQ(log.lists.size(), 1u);
    EXPECT_EQ(log.lists[0], (std::vector<String>{"/music/b.wav", String((strHere + "/kits/a kit.aif").c_str()),
                                                 "/music/Ünïcode ♪.mp3"}));
}

TEST_F(ApplicationMainWindowTest, AnEmptyRequestEmitsNothingAndAPathThatIsNotTextKeepsItsPlaceEmpty)
{
    ApplicationMainWindow window(&context, &hostWindow);
    DocumentLog log(&window);
    EXPECT_EQ(ApplicationMainWindow::OpenDocuments({}), 0);
    EXPECT_TRUE(log.lists.empty());
    // The bytes FF and FE never occur in valid UTF-8. The unreadable path becomes an empty string,
    // so the paths after it keep their index.
    EXPECT_EQ(ApplicationMainWindow::OpenDocuments({"/a.wav", "/bad\xff\xfe.wav", "/c.wav"}), 0);
    EXPECT_EQ(log.lists, (Lists{{"/a.wav", "", "/c.wav"}}));
}

TEST_F(ApplicationMainWindowTest, RequestsGoToTheNewestLivingMainWindowAndNowhereOnceAllAreGone)
{
    // Holds only if no main window from an earlier test is still alive. Without a window the
    // request returns -1, not 0.
    EXPECT_EQ(ApplicationMainWindow::GetHandlerUseCount(), 0u);
    EXPECT_EQ(ApplicationMainWindow::OpenDocuments({"/x.wav"}), -1);
    auto first = std::make_unique<ApplicationMainWindow>(&context, &hostWindow);
    DocumentLog firstLog(first.get());
    EXPECT_EQ(ApplicationMainWindow::GetHandlerUseCount(), 1u);
    {
        // Leaving this scope destroys the second window, which must hand the requests back to the
        // first.
        UI::Native::HostWindow secondHost(&context, "Second Host Window");
        ApplicationMainWindow second(&context, &secondHost);
        DocumentLog secondLog(&second);
        EXPECT_EQ(ApplicationMainWindow::GetHandlerUseCount(), 2u);
        ApplicationMainWindow::OpenDocuments({"/one.wav"});
        EXPECT_EQ(secondLog.lists, (Lists{{"/one.wav"}}));
        EXPECT_TRUE(firstLog.lists.empty());
    }
    EXPECT_EQ(ApplicationMainWindow::GetHandlerUseCount(), 1u);
    ApplicationMainWindow::OpenDocuments({"/two.wav"});
    EXPECT_EQ(firstLog.lists, (Lists{{"/two.wav"}}));
    // The log outlives the window it is connected to, so the connection must survive the sender's
    // destruction.
    first.reset();
    EXPECT_EQ(ApplicationMainWindow::GetHandlerUseCount(), 0u);
    EXPECT_EQ(ApplicationMainWindow::OpenDocuments({"/three.wav"}), -1);
}

TEST_F(ApplicationMainWindowTest, FilesDroppedOnTheHostWindowAreDocumentsToOpen)
{
    ApplicationMainWindow window(&context, &hostWindow);
    DocumentLog log(&window);
    // Emits the host window's signal directly, so no native window or real drag is needed; the
    // main window forwards the list once and unchanged.
    hostWindow.sigFilenamesDropped(std::vector<String>{"/dropped.wav"});
    EXPECT_EQ(log.lists, (Lists{{"/dropped.wav"}}));
}
} // namespace
