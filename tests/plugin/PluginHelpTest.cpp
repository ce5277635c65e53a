/*
 * The tests check where a plugin's help lies, which language and page it names, and what the user
 * is told when it can't be opened. Alerts go through a replaced handler into one static list,
 * which the tests compare word for word. Launch tests point PATH and XDG_DATA_DIRS at a temporary
 * folder, so what is found there depends on what the test put in it. The last two tests drive
 * HelpOpening directly: Watch takes over a launch outcome, and later calls of Check report a
 * failure once or let it pass.
 */
#include "PluginTestSupport.h"

#include "Util/FilePath.h"
#include "Util/Preferences.h"
#include "plugin/HelpOpening.h"
#include "plugin/MessageAlert.h"
#include "plugin/OpenHelpPage.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace PluginTest;
namespace fs = std::filesystem;

namespace
{
// Static because the handler is a plain function with no object to write to; it therefore outlives
// a test and is emptied in SetUp.
std::vector<std::string> s_alerts;
// Joins caption and text with a colon, so one string comparison covers both.
void RecordAlert(const String& strCaption, const String& strText)
{
    s_alerts.push_back(std::string(strCaption.GetCString()) + ": " + strText.GetCString());
}

class Help : public PluginFixture
{
protected:
    void SetUp() override
    {
        s_alerts.clear();
        MessageAlert::SetHandler(&RecordAlert);
    }
    void TearDown() override
    {
        // The recorder is taken out before the fixture tears down, so alerts from then on don't
        // land in the list.
        MessageAlert::SetHandler(nullptr);
        PluginFixture::TearDown();
    }
    // Writes the language into the preferences named after the key, such as "<key>.Tamboro". Call
    // it before MakeWithKey with the same key, so that the plugin finds the value stored.
    void SetLanguage(const std::string& strKey, const char* szLanguage)
    {
        Util::Preferences prefs(String("%1.Tamboro").Arg(String(strKey.c_str())));
        prefs.SetString("Lang", szLanguage);
    }
};
} // namespace

TEST_F(Help, TheVersionTextNamesTheHostKind)
{
    // The index is the host kind. The last two entries are kinds without a name: 8, and the 1000
    // that stands in for 9 below.
    const char* names[] = {"Standalone", "DX", "VST", "RTAS", "AS", "HTDM", "AU", "MAS", "?", "?"};
    for (uint32_t uKind = 0; uKind < 10; ++uKind)
    {
        // The tenth pass sends 1000, so that a kind far out of range is tried as well as 8, the
        // first one past the names.
        Make(44100.0f, 1, uKind == 9 ? 1000 : uKind);
        EXPECT_EQ(m_pPlugin->GetVersionString(), String("v1.63.275.Linux.x86_64.") + names[uKind]) << uKind;
    }
}

TEST_F(Help, TheLanguageComesFromThePreferencesWhenSupported)
{
    // A supported code comes back in the case it was stored in, so "FR" stays "FR"; the
    // unsupported "pt" and the empty text both fall back to "en".
    const std::pair<const char*, const char*> cases[] = {{"FR", "FR"}, {"ja", "ja"}, {"pt", "en"}, {"", "en"}};
    for (auto [szStored, szExpected] : cases)
    {
        // A new key for each case keeps the language stored by the case before out of this one.
        std::string strKey = NewKey();
        SetLanguage(strKey, szStored);
        MakeWithKey(strKey);
        EXPECT_EQ(m_pPlugin->GetLanguageCode(), szExpected) << szStored;
    }
    Make();
    EXPECT_EQ(m_pPlugin->GetLanguageCode(), "en");
}

TEST_F(Help, TheHelpFileLiesBelowTheMakersFolder)
{
    std::string strKey = NewKey();
    SetLanguage(strKey, "de");
    MakeWithKey(strKey);
    // The variable must be set, because a std::string can't be built from the null that getenv
    // gives otherwise. Its whole value is used as one folder, so it must not be a list.
    std::string strData = std::getenv("XDG_DATA_DIRS");
    EXPECT_EQ(m_pPlugin->GetHelpFilePath().GetString(),
              String((strData + "/Korvane/Tamboro/Help/de_mac/index.html").c_str()));

    // The template replaces everything below the maker's folder, so neither the product folder nor
    // the language appears in the path.
    m_setup.strHelpTemplate = "Manual/start.html";
    Make();
    EXPECT_EQ(m_pPlugin->GetHelpFilePath().GetString(), String((strData + "/Korvane/Manual/start.html").c_str()));
    // The template is still set here, so this shows that an explicit help file wins over it and is
    // taken unchanged.
    m_setup.strHelpFile = "/opt/manual/index.html";
    Make();
    EXPECT_EQ(m_pPlugin->GetHelpFilePath().GetString(), "/opt/manual/index.html");
    // With neither a file nor a template the path is empty; the next test relies on this to get a
    // missing help file.
    m_setup.strHelpFile.clear();
    m_setup.strHelpTemplate.clear();
    Make();
    EXPECT_TRUE(m_pPlugin->GetHelpFilePath().IsEmpty());
}

TEST_F(Help, AMissingHelpFileIsShownOnlyWithAnEditor)
{
    m_setup.strHelpTemplate.clear();
    Make();
    // Without an editor the failure shows in the return value alone.
    EXPECT_FALSE(m_pPlugin->LaunchHelp(checked_uint(), 0, nullptr));
    EXPECT_TRUE(s_alerts.empty());
    int iParent = 0;
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(&iParent, 0, 0, 0, holder));
    EXPECT_FALSE(m_pPlugin->LaunchHelp(checked_uint(), 0, nullptr));
    // Exactly one alert: the launch before the editor opened added none. The empty path leaves the
    // parentheses in the text empty.
    ASSERT_EQ(s_alerts.size(), 1u);
    EXPECT_EQ(s_alerts[0], "Help Not Found: The help file () was not found. Please reinstall Tamboro in order to "
                           "access its help file.");
}

TEST_F(Help, ThePageAddressNamesAKnownPageLowerCased)
{
    // The space in the folder name shows that the address carries the path as it is, without
    // escaping.
    FilePath help("/usr/share/Korvane/Help Files/index.html");
    // 1003 stands twice, and the first entry must win. 1004 is a known number with no page name,
    // which gives the plain address, just as the unlisted 1999 does.
    const HelpPage pages[] = {{1002, "Other.htm"}, {1003, "Mixer Panel.HTM"}, {1004, nullptr}, {1003, "second.htm"}};
    // 1003 matches "Mixer Panel.HTM", which is lowered and put behind "pages/". The folders before
    // it keep their case, since file names on Linux are case-sensitive.
    EXPECT_EQ(Util::MakeHelpPageAddress(help, 1003, 4, pages),
              "file:///usr/share/Korvane/Help Files/index.html?page=pages/mixer panel.htm");
    EXPECT_EQ(Util::MakeHelpPageAddress(help, 1004, 4, pages), "file:///usr/share/Korvane/Help Files/index.html");
    EXPECT_EQ(Util::MakeHelpPageAddress(help, 1999, 4, pages), "file:///usr/share/Korvane/Help Files/index.html");
    // A default-constructed checked_uint asks for no particular page.
    EXPECT_EQ(Util::MakeHelpPageAddress(help, checked_uint(), 4, pages),
              "file:///usr/share/Korvane/Help Files/index.html");
    // With a count of 0 the table isn't searched, although it holds 1003.
    EXPECT_EQ(Util::MakeHelpPageAddress(help, 1003, 0, pages), "file:///usr/share/Korvane/Help Files/index.html");
}

TEST_F(Help, AnInstalledHelpFileOpensInTheDesktopsApplication)
{
    TestSupport::TempDir temp;
    fs::path bin = temp.Path() / "bin";
    fs::create_directories(bin);
    fs::path opened = temp.Path() / "opened.txt";
    {
        // The inner block closes the stream before the script is run: Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream script(bin / "xdg-open");
        // The script writes its first argument without a newline, so the text read back can be
        // compared with the address exactly.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    TestSupport::EnvironmentGuard env;
    // The folder with the script comes first and so hides an installed xdg-open.
    env.Set("PATH", bin.string() + ":/usr/bin:/bin");
    env.Set("XDG_DATA_DIRS", (temp.Path() / "share").string());
    fs::path page = temp.Path() / "share/Korvane/Tamboro/Help/en_mac/index.html";
    fs::create_directories(page.parent_path());
    // The temporary stream closes at the end of the statement, so the page is on disk before the
    // launch looks for it.
    std::ofstream(page) << "<html></html>";

    Make();
    EXPECT_TRUE(m_pPlugin->LaunchHelp(checked_uint(), 0, nullptr));
    // The opener is a process of its own and LaunchHelp doesn't wait for it, so its output is
    // polled for up to 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && !fs::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file before printf fills it, so a file that exists may still be empty
    // for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(opened);
    std::string strAddress((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strAddress, "file://" + page.string());
}

// Help with no opener on PATH says so at once, naming the help file, to be opened by hand.
TEST_F(Help, AMissingOpenerIsSaidAtOnceWithTheHelpFile)
{
    TestSupport::TempDir temp;
    TestSupport::EnvironmentGuard env;
    // This folder is not created, so the search for xdg-open comes up empty.
    env.Set("PATH", (temp.Path() / "no-programs").string());
    env.Set("XDG_DATA_DIRS", (temp.Path() / "share").string());
    // The page does exist, so the alert must blame the opener ("Help Not Opened") and not the file
    // ("Help Not Found").
    const fs::path page = temp.Path() / "share/Korvane/Tamboro/Help/en_mac/index.html";
    fs::create_directories(page.parent_path());
    std::ofstream(page) << "<html></html>";
    Make();
    int iParent = 0;
    SharedPtr<HostWindowHolder> holder;
    ASSERT_TRUE(m_pPlugin->OpenEditor(&iParent, 0, 0, 0, holder));

    // The alert is compared right after the call, with no waiting: a missing opener has to be
    // known before LaunchHelp returns.
    EXPECT_FALSE(m_pPlugin->LaunchHelp(checked_uint(), 0, nullptr));
    EXPECT_EQ(s_alerts, std::vector<std::string>{"Help Not Opened: The help file (" + page.string() +
                                                 ") could not be opened: xdg-open was not found. Please open it in "
                                                 "a web browser."});
}

// The watch over an opening: an opener that failed, or none, is said once with the help file;
// one that succeeded, or still runs, says nothing.
TEST_F(Help, AnOpeningIsSaidOnlyWhenItsOpenerFailed)
{
    using State = Platform::LaunchOutcome::State;
    const FilePath help("/usr/share/Korvane/Help Files/index.html");
    const std::string strWhy = "Help Not Opened: The help file (/usr/share/Korvane/Help Files/index.html) could not be "
                               "opened: ";
    // An empty strAlert means that no alert is expected, and it also decides the result expected
    // from Check.
    const struct
    {
        const char* pszProgram;
        const char* pszScript;
        State eEnded;
        std::string strAlert;
    } cases[] = {
        {"sh", "exit 0", State::Succeeded, ""},
        {"sh", "exit 4", State::Failed, strWhy + "sh ended with status 4. Please open it in a web browser."},
        {"tamboro-no-such-opener", "", State::NotFound,
         strWhy + "tamboro-no-such-opener was not found. Please open it in a web browser."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszScript);
        s_alerts.clear();
        Platform::LaunchOutcome outcome = Platform::LaunchDetached(c.pszProgram, {"-c", c.pszScript});
        // The opener must have ended before its outcome is moved into the HelpOpening, or the
        // first Check could still find it running and say nothing.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return outcome.Poll() != State::Running; }));
        ASSERT_EQ(outcome.Poll(), c.eEnded);
        HelpOpening opening;
        // Launch and check both happen at 0 ms, which lies within the grace, so the end state
        // alone decides here.
        opening.Watch(std::move(outcome), help, 0);
        // Check returns false when it raises an alert and true when there is nothing to say.
        EXPECT_EQ(opening.Check(nullptr, 0), c.strAlert.empty());
        EXPECT_TRUE(opening.Check(nullptr, 0)) << "said once";
        EXPECT_EQ(s_alerts, c.strAlert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.strAlert});
    }

    // An opener that still runs says nothing yet; it ends once the gate opens (or its folder goes).
    s_alerts.clear();
    TestSupport::TempDir temp;
    const fs::path gate = temp.Path() / "gate";
    HelpOpening running;
    // After the script, "sh" becomes $0, the gate $1 and the folder $2.
    running.Watch(Platform::LaunchDetached("sh", {"-c", "while [ ! -e \"$1\" ] && [ -d \"$2\" ]; do sleep 0.01; done",
                                                  "sh", gate.string(), temp.Str()}),
                  help, 0);
    EXPECT_TRUE(running.Check(nullptr, 0));
    EXPECT_TRUE(s_alerts.empty());
    // Creating the gate ends the script's loop, so the process doesn't outlive the test for long.
    std::ofstream(gate) << "open";
}

// An opener's failure is the page's only within the grace from its launch: one first seen
// later says nothing (the opener waited for a browser that showed the page and ended badly
// since), on a clock that may wrap in between. A launch the system refused names what failed.
TEST_F(Help, AnOpenersFailureIsSaidOnlyWithinTheGraceFromItsLaunch)
{
    using State = Platform::LaunchOutcome::State;
    const FilePath help("/usr/share/Korvane/Help Files/index.html");
    const std::string strSaid = "Help Not Opened: The help file (/usr/share/Korvane/Help Files/index.html) could not "
                                "be opened: sh ended with status 1. Please open it in a web browser.";
    constexpr uint32_t kGrace = HelpOpening::kOpenerGraceMs;
    // Elapsed time is the unsigned difference. The launch at 0xFFFFFFFF - 1000 lies 1001 ms before
    // the clock reaches 0, so a check at kGrace - 1002 comes after kGrace - 1 ms and is still
    // within, while kGrace - 1001 is exactly the grace and too late.
    const struct
    {
        const char* pszCase;
        uint32_t uLaunchedMs;
        uint32_t uCheckedMs;
        bool bSaid;
    } cases[] = {
        {"just within", 1000, 1000 + kGrace - 1, true},
        {"at the grace", 1000, 1000 + kGrace, false},
        {"long after", 1000, 1000 + 10 * kGrace, false},
        {"within, across the wrap", 0xFFFFFFFFu - 1000, kGrace - 1002, true},
        {"after, across the wrap", 0xFFFFFFFFu - 1000, kGrace - 1001, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        s_alerts.clear();
        Platform::LaunchOutcome outcome = Platform::LaunchDetached("sh", {"-c", "exit 1"});
        // The failure is already known before Watch, so the cases differ in nothing but the time
        // of the check.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return outcome.Poll() != State::Running; }));
        HelpOpening opening;
        opening.Watch(std::move(outcome), help, c.uLaunchedMs);
        EXPECT_EQ(opening.Check(nullptr, c.uCheckedMs), !c.bSaid);
        // Checked at the launch time, where a failure would still count; true shows that a late
        // failure is dropped for good, just like one already reported.
        EXPECT_TRUE(opening.Check(nullptr, c.uLaunchedMs)) << "watched no more";
        EXPECT_EQ(s_alerts, c.bSaid ? std::vector<std::string>{strSaid} : std::vector<std::string>{});
    }

    s_alerts.clear();
    HelpOpening refused;
    // Refused makes an outcome for a launch that started no process; its reason is passed on into
    // the alert.
    refused.Watch(Platform::LaunchOutcome::Refused("xdg-open", "pipe2 failed: Too many open files"), help, 0);
    EXPECT_FALSE(refused.Check(nullptr, 0));
    EXPECT_EQ(s_alerts, std::vector<std::string>{"Help Not Opened: The help file (/usr/share/Korvane/Help "
                                                 "Files/index.html) could not be opened: xdg-open could not be "
                                                 "started: pipe2 failed: Too many open files. Please open it in a "
                                                 "web browser."});
}
